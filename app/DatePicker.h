#pragma once

// Date pickers hold wxDateTime values in local time; the libraries take
// 32-bit UTC seconds. These are the two conversions of app/core/TimeConv.h
// for wxDateTime, and the console's date field.

#include <cstdint>

#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/panel.h>

class wxFocusEvent;
class wxGenericCalendarCtrl;
class wxTextCtrl;

// The local date and time of UTC seconds; the hour is 0 when the value is 0 or less.
void TimeToDateTime(int32_t t, wxDateTime& out);
// UTC seconds of a local date and time; an invalid date gives 0.
int32_t DateTimeToTime(const wxDateTime& dt);

// The console's date field: a date typed whole into its text, or chosen from
// a calendar (whose year can be typed too) that its button opens below it.
// Typing never changes what the field shows; the typed text is checked when
// the field is left or Enter is pressed: a date the field can take becomes
// its value and is shown in the field's format, any other text gets a
// message and the field shows its last good date again. A changed value
// sends wxEVT_DATE_CHANGED (a wxDateEvent) from the field.
class CDatePicker : public wxPanel {
public:
    enum Format {
        kShortDate, // the user's short date format, with the century
        kLongDate,  // the user's long date format; short dates can be typed too
    };

    CDatePicker(wxWindow* parent, wxWindowID id, const wxDateTime& date = wxDefaultDateTime,
                Format format = kShortDate);

    // The date on show: the typed text when it is a date the field takes,
    // else the last good date.
    wxDateTime GetValue() const;
    // Shows the date (its day; an invalid date shows today). Sends no event.
    // The same date again leaves a text being typed alone.
    void SetValue(const wxDateTime& date);

    // The dates that can be typed or chosen: what 32-bit times hold.
    static wxDateTime FirstDate();
    static wxDateTime LastDate();

    // Reads a typed text as a date of the field's formats; false when it is
    // none of them or lies outside the dates the field takes.
    bool ParseText(const wxString& text, wxDateTime& date) const;
    wxString FormatDate(const wxDateTime& date) const;

    // Checks the typed text now, as leaving the field does: true when the
    // field shows a date it takes (the value then), false after the message.
    bool CommitText();
    // The calendar button: the calendar opens on the field's date; OK (or a
    // double click on a day) takes the date chosen there.
    void OnCalendarButton();

    wxTextCtrl* GetTextCtrl() const { return m_text; }
    wxWindow* GetCalendarButton() const { return m_button; }

private:
    // Makes `date` the value and shows it; sends the event when it changed.
    void ChooseDate(const wxDateTime& date);
    void OnTextKillFocus(wxFocusEvent& event);

    wxTextCtrl* m_text = nullptr;
    wxWindow* m_button = nullptr;
    wxDateTime m_value;
    wxString m_format;
    wxString m_shortFormat;
    bool m_bReporting = false;
};

// The calendar the date field's button opens: the generic calendar, whose
// year is a number field that takes typing; OK and Cancel.
class CCalendarDlg : public wxDialog {
public:
    CCalendarDlg(wxWindow* parent, const wxDateTime& date);
    ~CCalendarDlg() override;
    wxDateTime GetDate() const;
    wxGenericCalendarCtrl* m_calendar = nullptr;

private:
    wxWindow* m_yearField = nullptr; // carries the typing handler while the dialog lives
};
