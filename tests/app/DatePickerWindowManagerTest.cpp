// The date field's calendar on a screen with a window manager (openbox, on a
// display of the test's own), driven by real clicks and keys: the year is
// typed into the calendar's year field and OK takes the date.

#include <string>

#include <gtest/gtest.h>
#include <wx/calctrl.h>
#include <wx/dateevt.h>
#include <wx/frame.h>
#include <wx/generic/calctrlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "app/DatePicker.h"
#include "tests/support/UiTesting.h"
#include "tests/support/WindowManagerScript.h"

using namespace ostrel::test;

namespace {

// Looks through the top-level windows anew at each call, because the calendar exists only while it
// is open. Null means that none is on screen, which the script also uses to see that it has
// closed.
CCalendarDlg* ShownCalendar()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* calendar = dynamic_cast<CCalendarDlg*>(window); calendar && calendar->IsShownOnScreen())
            return calendar;
    return nullptr;
}

// Shows a frame with only the date field and counts its change events. Real clicks and keys go to
// whatever window is active, so the set-up waits for the frame to be shown and active before a
// test sends any.
class CalendarUnderWindowManager : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "Dates");
        picker = new CDatePicker(frame, wxID_ANY, wxDateTime(24, wxDateTime::Dec, 2026));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(picker, 0, wxALL, 10);
        frame->SetSizerAndFit(sizer);
        frame->Show();
        frame->Raise();
        picker->Bind(wxEVT_DATE_CHANGED, [this](wxDateEvent& event) { ++changes; event.Skip(); });
        PumpUntil([this] { return frame->IsShownOnScreen() && frame->IsActive(); }, 3000);
    }
    void TearDown() override
    {
        frame->Destroy();
        PumpPending();
        UiTest::TearDown();
    }

    wxFrame* frame = nullptr;
    CDatePicker* picker = nullptr;
    int changes = 0;

private:
    ScopedCDates m_dates; // month/day/year
};

} // namespace

TEST_F(CalendarUnderWindowManager, AYearTypedIntoTheCalendarIsTakenWithOk)
{
    wxSpinCtrl* year = nullptr;
    // Each step has a name, an action and a condition that must hold before the next step. The
    // first click opens a modal dialog, so the later steps run while that dialog is open.
    Script script(
        {
            {"the calendar opens below the field", [this] { Click(picker->GetCalendarButton()); },
             [] { return ShownCalendar() != nullptr; }},
            {"the year field takes the focus",
             [&year] {
                 // The first step ended only once a calendar was on screen, so there is one to ask
                 // here.
                 year = dynamic_cast<wxSpinCtrl*>(ShownCalendar()->m_calendar->GetYearControl());
                 ASSERT_NE(year, nullptr) << "the year is a number field";
                 // In the number's text, left of the field's buttons.
                 const wxRect rect = year->GetScreenRect();
                 // Half the height is used for both offsets: in a field 30 pixels high the click
                 // lands 15 pixels from the left edge and 15 down.
                 ClickAt(wxPoint(rect.x + rect.height / 2, rect.y + rect.height / 2));
             },
             [] { return true; }, 300},
            {"the typed year moves the calendar",
             [] {
                 wxUIActionSimulator input;
                 // End puts the caret behind the last digit, so four backspaces remove "2026"
                 // whole. Tab then leaves the field, which makes it take the typed number.
                 input.Char(WXK_END);
                 for (int i = 0; i < 4; ++i)
                     input.Char(WXK_BACK);
                 input.Text("2031");
                 input.Char(WXK_TAB);
             },
             [] {
                 // The condition is asked repeatedly, and the calendar may be gone by then, so
                 // null is checked first.
                 const CCalendarDlg* calendar = ShownCalendar();
                 return calendar && calendar->GetDate().GetYear() == 2031;
             }},
            {"OK takes the date", [] { Click(ShownCalendar()->FindWindow(wxID_OK)); },
             [] { return ShownCalendar() == nullptr; }},
        },
        [] {
            // Ends a calendar that is still open, as its modal loop would otherwise keep the test
            // from going on.
            if (CCalendarDlg* calendar = ShownCalendar(); calendar && calendar->IsModal())
                calendar->EndModal(wxID_CANCEL);
        });
    script.Start();
    ExpectRealModal();
    // Stops at the first failed step as well as at the end, so a failure is reported by its step
    // and not as a timeout.
    ASSERT_TRUE(PumpUntil([&] { return script.Finished() || !script.Failed().empty(); }, 20000));
    ASSERT_EQ(script.Failed(), "");
    EXPECT_EQ(picker->GetValue().FormatISODate(), "2031-12-24");
    EXPECT_EQ(picker->GetTextCtrl()->GetValue(), "12/24/2031");
    // Moving the calendar to 2031 must send nothing from the date field; only OK does.
    EXPECT_EQ(changes, 1);
}
