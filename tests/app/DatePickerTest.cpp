// The console's date field: a typed date is kept as typed, checked only when
// the field is left or Enter is pressed, refused with a message when the
// field cannot take it; and the calendar's year takes typing.

#include <string>
#include <vector>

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

using namespace ostrel::test;

namespace {

std::string Ymd(const wxDateTime& date)
{
    // FormatISODate must not be called on an invalid date, so such a date is given as a word that
    // no expected value matches.
    return date.IsValid() ? date.FormatISODate().utf8_string() : "invalid";
}

// Shows a frame with a date field set to kStart and records the date of each change event in
// `changes`, so a test can tell a value taken from the user from one set by the program.
class DateField : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "Dates");
        picker = new CDatePicker(frame, wxID_ANY, kStart);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(picker, 0, wxALL, 10);
        // A second control that can take the focus when the date field is left.
        sizer->Add(new wxTextCtrl(frame, wxID_ANY), 0, wxALL, 10);
        frame->SetSizerAndFit(sizer);
        frame->Show();
        picker->Bind(wxEVT_DATE_CHANGED, [this](wxDateEvent& event) { changes.push_back(Ymd(event.GetDate())); });
    }
    void TearDown() override
    {
        frame->Destroy();
        // Destroy only queues a top-level window for deletion. Pumping the events deletes it here,
        // while the fixture its handler points to still exists.
        PumpPending();
        UiTest::TearDown();
    }

    wxTextCtrl* Field() const { return picker->GetTextCtrl(); }
    std::vector<std::string> Type(const std::string& text) { return TypeInto(Field(), text); }
    void Leave() { LeaveField(Field()); }
    void PressEnter() { PressEnterIn(Field()); }

    const wxDateTime kStart{15, wxDateTime::Jun, 2026};
    wxFrame* frame = nullptr;
    CDatePicker* picker = nullptr;
    std::vector<std::string> changes;

private:
    // As a member it is in force before SetUp creates the picker and until after TearDown.
    ScopedCDates m_dates; // month/day/year
};

} // namespace

TEST_F(DateField, ATypedDateIsKeptAsTypedAndCheckedWhenTheFieldIsLeftOrEnterIsPressed)
{
    // This is kStart in ISO form, the value each refused case falls back to. A null `value` in the
    // table marks such a case.
    const std::string refused = "2026-06-15";
    const struct {
        const char* typed;
        bool enter; // else the field is left
        const char* value;
        const char* shown;
    } cases[] = {
        {"12/31/2027", false, "2027-12-31", "12/31/2027"},
        {"1/1/2030", true, "2030-01-01", "01/01/2030"},
        {"02/29/2028", false, "2028-02-29", "02/29/2028"},
        {" 7/4/2026 ", true, "2026-07-04", "07/04/2026"},
        {"01/01/1902", false, "1902-01-01", "01/01/1902"},
        {"12/31/2037", true, "2037-12-31", "12/31/2037"},
        // Refused: the field keeps its last good date.
        {"02/30/2028", false, nullptr, "06/15/2026"},
        {"12/31/2", true, nullptr, "06/15/2026"},
        {"12/31/20", false, nullptr, "06/15/2026"},
        {"1/1/2038", false, nullptr, "06/15/2026"},
        {"12/31/1901", true, nullptr, "06/15/2026"},
        {"31/12/2027", false, nullptr, "06/15/2026"},
        {"12/31/2027x", true, nullptr, "06/15/2026"},
        {"tomorrow", false, nullptr, "06/15/2026"},
        {"", true, nullptr, "06/15/2026"},
    };
    // The limits are tried from both sides: 01/01/1902 and 12/31/2037 are taken, 12/31/1901 and
    // 1/1/2038 are refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        picker->SetValue(kStart);
        changes.clear();
        ClearModals();

        // Typing never rewrites the text, and the value waits for the check.
        const std::vector<std::string> shown = Type(c.typed);
        // shown[i] is the field's text after i + 1 typed characters: for "1/1/2030", shown[2] has
        // to be "1/1".
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown[i], std::string(c.typed).substr(0, i + 1));
        EXPECT_TRUE(changes.empty());

        // The box opens while the field is being left or Enter handled, so its answer has to be
        // prepared before that.
        if (!c.value)
            ExpectMessageBox();
        c.enter ? PressEnter() : Leave();
        EXPECT_EQ(Ymd(picker->GetValue()), c.value ? c.value : refused);
        EXPECT_EQ(Field()->GetValue().utf8_string(), c.value ? c.shown : "06/15/2026");
        // A date that is taken sends exactly one event, a refused one none.
        EXPECT_EQ(changes, c.value ? std::vector<std::string>{c.value} : std::vector<std::string>{});
        if (!c.value) {
            ASSERT_EQ(MessageTexts().size(), 1u);
            EXPECT_EQ(MessageTexts()[0], "The date \"" + std::string(c.typed) +
                                             "\" cannot be taken. Please enter a date between 01/01/1902 and "
                                             "12/31/2037.");
        }
    }
}

TEST_F(DateField, ADateTypedButNotYetCheckedIsWhatTheFieldHolds)
{
    // A window that reads the field while the focus is still in it.
    Type("3/9/2031");
    EXPECT_EQ(Ymd(picker->GetValue()), "2031-03-09");
    Type("3/9/20");
    // The answer is kStart and not 2031-03-09: reading the field earlier did not make that date
    // the last good one.
    EXPECT_EQ(Ymd(picker->GetValue()), "2026-06-15") << "not a date yet: the last good one";
    // Setting the same date again (a ticking clock does) leaves the typing alone.
    picker->SetValue(kStart);
    EXPECT_EQ(Field()->GetValue(), "3/9/20");
    // A different date does replace the unfinished text, unlike the same date above.
    picker->SetValue(wxDateTime(1, wxDateTime::Jan, 2027));
    EXPECT_EQ(Field()->GetValue(), "01/01/2027");
    EXPECT_TRUE(changes.empty()) << "values set by the program send no event";
}

TEST_F(DateField, TheCalendarOpensOnTheDateAndItsYearTakesTyping)
{
    picker->SetValue(wxDateTime(24, wxDateTime::Dec, 2026));
    const auto chooseYear = [this](int answer) {
        // The handler is registered first because OnCalendarButton opens the dialog and returns
        // only after it has been answered.
        ExpectModal([answer](wxDialog* shown) -> int {
            auto* dialog = dynamic_cast<CCalendarDlg*>(shown);
            EXPECT_NE(dialog, nullptr);
            if (!dialog)
                return wxID_CANCEL;
            EXPECT_EQ(Ymd(dialog->GetDate()), "2026-12-24");
            auto* year = dynamic_cast<wxSpinCtrl*>(dialog->m_calendar->GetYearControl());
            EXPECT_NE(year, nullptr) << "the year is a number field";
            if (!year)
                return wxID_CANCEL;
            // The year typed, then confirmed.
            year->SetValue("2031");
            // SetValue on a spin control sends no event, so the one that typing would cause is
            // built by hand to make the calendar follow.
            wxSpinEvent typed(wxEVT_SPINCTRL, year->GetId());
            typed.SetEventObject(year);
            typed.SetInt(2031);
            year->ProcessWindowEvent(typed);
            EXPECT_EQ(Ymd(dialog->GetDate()), "2031-12-24");
            return answer;
        });
        picker->OnCalendarButton();
    };
    // Cancel has to come first: the handler expects the calendar to open on 2026-12-24 both times,
    // which holds only while the first run leaves the date alone.
    chooseYear(wxID_CANCEL);
    EXPECT_EQ(Ymd(picker->GetValue()), "2026-12-24") << "Cancel keeps the date";
    EXPECT_TRUE(changes.empty());
    chooseYear(wxID_OK);
    EXPECT_EQ(Ymd(picker->GetValue()), "2031-12-24");
    EXPECT_EQ(Field()->GetValue(), "12/24/2031");
    EXPECT_EQ(changes, std::vector<std::string>{"2031-12-24"});
}
