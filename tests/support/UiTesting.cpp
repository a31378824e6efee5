/*
 * Answers modal dialogs in place of a user and drives windows without a main loop. One registered
 * hook holds the queue of expected answers, the standing answers and the record of dialogs seen;
 * the Expect and Answer functions fill it, and the fixture clears it around each test. The pumping
 * functions run events through a temporary loop where none is active, and the typing, focus and
 * screenshot helpers build on them. The hook's state has no lock.
 */
#include "tests/support/UiTesting.h"

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <deque>
#include <memory>
#include <thread>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

namespace ostrel::test {
namespace {

// What an expectation returns to let the dialog's own modal loop run.
constexpr int kRunRealModal = -0x6F5E;

class TestModalHook : public wxModalDialogHook {
public:
    std::deque<std::function<int(wxDialog*)>> expected;
    std::vector<ModalRecord> seen;
    int answerAll = wxID_NONE;
    int answerEvery = wxID_NONE;

protected:
    // wx calls this before it shows a dialog; a result other than wxID_NONE becomes ShowModal's
    // result and the dialog is not shown. A queued handler comes first, then the answer for
    // message boxes, then the one for all dialogs.
    int Enter(wxDialog* dialog) override
    {
        ModalRecord record;
        record.className = wxString(dialog->GetClassInfo()->GetClassName()).ToStdString();
        record.title = dialog->GetTitle().ToStdString(wxConvUTF8);
        auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        if (box) {
            record.isMessageBox = true;
            record.message = box->GetMessage().ToStdString(wxConvUTF8);
            record.style = box->GetMessageDialogStyle();
        }

        int result = wxID_CANCEL;
        if (!expected.empty()) {
            auto handler = std::move(expected.front());
            // Taken off the queue before it runs, so that a dialog opened from inside the handler
            // meets the next expectation and not this one again.
            expected.pop_front();
            result = handler(dialog);
        } else if (box && answerAll != wxID_NONE) {
            result = answerAll;
        } else if (answerEvery != wxID_NONE) {
            result = answerEvery;
        } else {
            ADD_FAILURE() << "Unexpected modal dialog " << record.className << " \"" << record.title
                          << "\": " << record.message;
        }
        // wxID_NONE makes wx really show the dialog: only when a test asked for it.
        if (result == kRunRealModal) {
            // Recorded with `result` still 0, as the user's answer is not known yet.
            seen.push_back(record);
            return wxID_NONE;
        }
        if (result == wxID_NONE)
            result = wxID_CANCEL;
        record.result = result;
        // Added after the handler has returned, so a dialog opened inside the handler stands
        // before this one in the record.
        seen.push_back(record);
        return result;
    }
};

TestModalHook& Hook()
{
    // Registered on first use and never deleted, so it stays in place until the process ends. The
    // ClearModals call in UiTest::SetUp is enough to install it.
    static TestModalHook* hook = [] {
        auto* h = new TestModalHook;
        h->Register();
        return h;
    }();
    return *hook;
}

} // namespace

void ExpectModal(std::function<int(wxDialog*)> handler)
{
    Hook().expected.push_back(std::move(handler));
}

void ExpectMessageBox(int answer)
{
    Hook().expected.push_back([answer](wxDialog* dialog) {
        EXPECT_TRUE(dynamic_cast<wxMessageDialogBase*>(dialog) != nullptr)
            << "expected a message box, got " << dialog->GetClassInfo()->GetClassName();
        return answer;
    });
}

void ExpectRealModal()
{
    Hook().expected.push_back([](wxDialog*) { return kRunRealModal; });
}

void AnswerAllMessageBoxes(int answer)
{
    // Queued expectations still go first; wxID_NONE turns the standing answer off again.
    Hook().answerAll = answer;
}

void AnswerAllDialogs(int answer)
{
    Hook().answerEvery = answer;
}

const std::vector<ModalRecord>& Modals()
{
    // This is the live list, which grows with each dialog and is emptied by ClearModals; copy it
    // to keep it.
    return Hook().seen;
}

std::vector<std::string> MessageTexts()
{
    std::vector<std::string> texts;
    for (const auto& record : Hook().seen)
        if (record.isMessageBox)
            texts.push_back(record.message);
    return texts;
}

void ClearModals()
{
    Hook().expected.clear();
    Hook().seen.clear();
    Hook().answerAll = wxID_NONE;
    Hook().answerEvery = wxID_NONE;
}

size_t PendingModals()
{
    return Hook().expected.size();
}

void PumpPending()
{
    if (!wxTheApp)
        return;
    // Tests run outside the main loop: without a loop of the moment no timer
    // would fire and no native event would arrive.
    std::unique_ptr<wxEventLoopBase> temporary;
    // Declared after the loop it activates, so it is destroyed first and the loop is no longer
    // active when it is deleted.
    std::unique_ptr<wxEventLoopActivator> activate;
    if (!wxEventLoopBase::GetActive()) {
        temporary.reset(wxTheApp->GetTraits()->CreateEventLoop());
        activate = std::make_unique<wxEventLoopActivator>(temporary.get());
    }
    // The bound keeps a steady stream of native events from holding the caller here; what is left
    // waits for the next call.
    for (int i = 0; i < 50 && wxTheApp->Pending(); ++i)
        wxTheApp->Dispatch();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is looked at before the clock, so one that already holds gives true even with
    // a timeout of 0. A long event handler can overrun the timeout, since it is checked only
    // between pumps.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        PumpPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string ScreenshotFolder()
{
    const char* folder = std::getenv("OSTREL_SCREENSHOT_DIR");
    return folder ? folder : "";
}

void SaveScreenshot(wxWindow* window, const std::string& name, bool settle)
{
    const std::string folder = ScreenshotFolder();
    if (folder.empty())
        return;
    if (settle) {
        // The condition never holds, so this simply runs events for 800 ms, and the call below for
        // 300 ms more after the repaint.
        PumpUntil([] { return false; }, 800);
        window->Refresh();
        window->Update();
        PumpUntil([] { return false; }, 300);
    }
    wxRect rect = window->GetScreenRect();
    // Cuts off what lies outside the display: a window 200 wide at x = -10 is taken as 190 wide at
    // x = 0.
    rect.Intersect(wxRect(wxPoint(0, 0), wxGetDisplaySize()));
    const std::string path = folder + "/" + name;
    // ImageMagick's import reads the screen afresh every time; without it the
    // toolkit's own screen copy serves, though on GTK it can repeat the first
    // picture a process took.
    if (std::system("command -v import >/dev/null 2>&1") == 0) {
        // A frame of 400 by 300 at (10, 20) gives the crop 400x300+10+20.
        const std::string command = "import -window root -crop " + std::to_string(rect.width) + "x" +
                                    std::to_string(rect.height) + "+" + std::to_string(rect.x) + "+" +
                                    std::to_string(rect.y) + " '" + path + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return;
    }
    wxBitmap bitmap(rect.GetSize());
    {
        // The inner block ends the memory DC, and with it its hold on the bitmap, before the
        // bitmap is saved.
        wxScreenDC screen;
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    EXPECT_TRUE(bitmap.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG)) << name;
}

void SaveHiddenWindowScreenshot(wxWindow* window, const std::string& name)
{
    // Checked here as well, so that without a folder the window is not even shown.
    if (ScreenshotFolder().empty())
        return;
    window->Show();
    SaveScreenshot(window, name);
    window->Hide();
}

std::vector<std::string> TypeInto(wxTextCtrl* field, const std::string& text)
{
    // The first character replaces the selection. Empty text has no such character, so the field
    // is cleared directly.
    field->SelectAll();
    if (text.empty())
        field->Remove(0, field->GetLastPosition());
    std::vector<std::string> shown;
    for (const char c : text) {
        field->WriteText(wxString(c));
        shown.push_back(field->GetValue().utf8_string());
    }
    return shown;
}

void LeaveField(wxWindow* window)
{
    // Only the event is sent and the real focus stays where it is; the handlers have run when
    // ProcessWindowEvent returns.
    wxFocusEvent lost(wxEVT_KILL_FOCUS, window->GetId());
    lost.SetEventObject(window);
    window->ProcessWindowEvent(lost);
    PumpPending();
}

void PressEnterIn(wxTextCtrl* field)
{
    wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
    enter.SetEventObject(field);
    // Handlers may read the text from the event, so it carries the field's value.
    enter.SetString(field->GetValue());
    field->ProcessWindowEvent(enter);
    PumpPending();
}

// A null locale only asks for the current name. It is copied because a later setlocale call may
// overwrite the returned string.
ScopedCDates::ScopedCDates() : m_previous(setlocale(LC_TIME, nullptr))
{
    setlocale(LC_TIME, "C");
}

ScopedCDates::~ScopedCDates()
{
    setlocale(LC_TIME, m_previous.c_str());
}

void UiTest::SetUp()
{
    ClearModals();
}

void UiTest::TearDown()
{
    // Checked before the queue is cleared, and with EXPECT so that the clearing still happens
    // after a failure. A fixture that overrides TearDown has to call this one to keep the check.
    EXPECT_EQ(PendingModals(), 0u) << "expected dialogs that never appeared";
    ClearModals();
}

} // namespace ostrel::test
