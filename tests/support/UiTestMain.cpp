// Test main for window tests: a real wxApp (GTK, under Xvfb when unattended),
// wx asserts reported as test failures, every modal dialog answered by the
// test hook of UiTesting.h.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        return true;
    }
};

void AssertToFailure(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE_AT(file.ToStdString().c_str(), line)
        << "wx assert in " << func.ToStdString() << ": " << cond.ToStdString() << " " << msg.ToStdString();
}

} // namespace

namespace ostrel::test {
// A test executable that needs the console's own application object defines
// this function (returning, say, a CPalisarApp that skips the start-up);
// the others get a plain application.
__attribute__((weak)) wxApp* MakeTestApp()
{
    return new TestApp;
}
} // namespace ostrel::test

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(ostrel::test::MakeTestApp());
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "cannot start wxWidgets (is DISPLAY set? run under xvfb-run)\n");
        return 1;
    }
    wxSetAssertHandler(AssertToFailure);
    if (!wxTheApp->CallOnInit()) {
        wxEntryCleanup();
        return 1;
    }
    int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
