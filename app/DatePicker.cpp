#include "app/DatePicker.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/calctrl.h>
#include <wx/dateevt.h>
#include <wx/generic/calctrlg.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "app/core/TimeConv.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"

void TimeToDateTime(int32_t t, wxDateTime& out)
{
    LocalDateTime dt;
    TimeToDateTime(t, dt);
    out.Set(wxDateTime::wxDateTime_t(dt.nDay), wxDateTime::Month(dt.nMonth - 1), dt.nYear,
            wxDateTime::wxDateTime_t(dt.nHour), wxDateTime::wxDateTime_t(dt.nMinute),
            wxDateTime::wxDateTime_t(dt.nSecond));
}

int32_t DateTimeToTime(const wxDateTime& dt)
{
    if (!dt.IsValid())
        return 0;
    const wxDateTime::Tm tm = dt.GetTm(wxDateTime::Local);
    return DateTimeToTime(LocalDateTime{tm.year, int(tm.mon) + 1, tm.mday, tm.hour, tm.min, tm.sec});
}

// ---------------------------------------------------------------------------

namespace {

// The calendar's year field while a year is typed into it. The calendar takes
// every change of the text as the year at once, so the "2" of "2031" would
// be the year 2, put back in range as the calendar's first year and shown in
// the field, and the digits typed next would follow that. The calendar hears
// of the text only once it holds a whole year that the calendar shows; when
// the field is left, the field itself settles what was typed.
class CYearTyping : public wxEvtHandler {
public:
    CYearTyping() { Bind(wxEVT_TEXT, &CYearTyping::OnText); }

private:
    static void OnText(wxCommandEvent& event)
    {
        const wxString text = event.GetString();
        long year = 0;
        const bool whole = text.length() == 4 && text.ToLong(&year) && year >= CDatePicker::FirstDate().GetYear() &&
                           year <= CDatePicker::LastDate().GetYear();
        if (whole)
            event.Skip();
    }
};

} // namespace

CCalendarDlg::CCalendarDlg(wxWindow* parent, const wxDateTime& date)
    : wxDialog(parent, wxID_ANY, "Calendar", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX)
{
    m_calendar = new wxGenericCalendarCtrl(this, wxID_ANY, date.IsValid() ? date : wxDateTime::Today(),
                                           wxDefaultPosition, wxDefaultSize, wxCAL_SHOW_SURROUNDING_WEEKS);
    m_calendar->SetDateRange(CDatePicker::FirstDate(), CDatePicker::LastDate());
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_calendar, 1, wxEXPAND | wxALL, 8);
    top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(top);
    // A double click on a day takes it.
    m_calendar->Bind(wxEVT_CALENDAR_DOUBLECLICKED, [this](wxCalendarEvent&) { ostrel::ui::EndDialog(this, wxID_OK); });
    m_yearField = m_calendar->GetYearControl();
    if (m_yearField)
        m_yearField->PushEventHandler(new CYearTyping);
}

CCalendarDlg::~CCalendarDlg()
{
    if (m_yearField)
        m_yearField->PopEventHandler(true);
}

wxDateTime CCalendarDlg::GetDate() const
{
    return m_calendar->GetDate();
}

// ---------------------------------------------------------------------------

namespace {

wxString WithCentury(wxString format)
{
    format.Replace("%y", "%Y");
    return format;
}

// The locale's format as wxDateTime writes and reads it: the day of month
// padded with a blank (%e, as the C library's long format has it) is written
// with a zero.
wxString AsWxFormat(wxString format)
{
    format.Replace("%e", "%d");
    return format;
}

wxBitmapBundle CalendarIcon()
{
    // The desktop's calendar icon where the theme has one.
    wxBitmapBundle icon = wxArtProvider::GetBitmapBundle("x-office-calendar", wxART_BUTTON);
    return icon.IsOk() ? icon : wxArtProvider::GetBitmapBundle(wxART_GO_DOWN, wxART_BUTTON);
}

} // namespace

CDatePicker::CDatePicker(wxWindow* parent, wxWindowID id, const wxDateTime& date, Format format)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE)
{
    m_shortFormat = AsWxFormat(WithCentury(wxLocale::GetInfo(wxLOCALE_SHORT_DATE_FMT)));
    m_format = format == kLongDate ? AsWxFormat(wxLocale::GetInfo(wxLOCALE_LONG_DATE_FMT)) : m_shortFormat;
    if (m_format.empty())
        m_format = m_shortFormat;

    m_text = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    // Room for the longest date of the format.
    const wxString widest = FormatDate(wxDateTime(28, wxDateTime::Sep, 2037));
    m_text->SetMinSize(wxSize(m_text->GetTextExtent(widest + "MM").GetWidth(), -1));
    auto* button = new wxBitmapButton(this, wxID_ANY, CalendarIcon());
    button->SetToolTip("Calendar");
    m_button = button;
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_text, 1, wxALIGN_CENTER_VERTICAL);
    sizer->Add(button, 0, wxEXPAND | wxLEFT, 2);
    SetSizerAndFit(sizer);

    SetValue(date);

    m_text->Bind(wxEVT_KILL_FOCUS, &CDatePicker::OnTextKillFocus, this);
    m_text->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent& event) {
        // A date taken lets Enter go on to the window's default button.
        if (CommitText())
            event.Skip();
    });
    button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCalendarButton(); });
}

wxDateTime CDatePicker::FirstDate()
{
    return wxDateTime(1, wxDateTime::Jan, 1902);
}

wxDateTime CDatePicker::LastDate()
{
    return wxDateTime(31, wxDateTime::Dec, 2037);
}

wxString CDatePicker::FormatDate(const wxDateTime& date) const
{
    return date.IsValid() ? date.Format(m_format) : wxString();
}

bool CDatePicker::ParseText(const wxString& text, wxDateTime& date) const
{
    const wxString typed = wxString(text).Trim(true).Trim(false);
    for (const wxString& format : {m_format, m_shortFormat}) {
        wxDateTime parsed;
        wxString::const_iterator end;
        if (!parsed.ParseFormat(typed, format, wxDateTime::Today(), &end) || end != typed.end())
            continue;
        parsed.ResetTime();
        if (parsed.IsEarlierThan(FirstDate()) || parsed.IsLaterThan(LastDate()))
            return false;
        date = parsed;
        return true;
    }
    return false;
}

wxDateTime CDatePicker::GetValue() const
{
    wxDateTime typed;
    if (m_text->GetValue() != FormatDate(m_value) && ParseText(m_text->GetValue(), typed))
        return typed;
    return m_value;
}

void CDatePicker::SetValue(const wxDateTime& date)
{
    const wxDateTime day = date.IsValid() ? date.GetDateOnly() : wxDateTime::Today();
    // A panel with a ticking clock sets its date every second.
    if (m_value.IsValid() && day == m_value && m_text->GetValue() != FormatDate(m_value))
        return;
    m_value = day;
    m_text->ChangeValue(FormatDate(m_value));
}

void CDatePicker::ChooseDate(const wxDateTime& date)
{
    const wxDateTime day = date.GetDateOnly();
    const bool changed = !m_value.IsValid() || day != m_value;
    m_value = day;
    if (m_text->GetValue() != FormatDate(m_value))
        m_text->ChangeValue(FormatDate(m_value));
    if (changed) {
        wxDateEvent event(this, m_value, wxEVT_DATE_CHANGED);
        ProcessWindowEvent(event);
    }
}

bool CDatePicker::CommitText()
{
    wxDateTime typed;
    if (ParseText(m_text->GetValue(), typed)) {
        ChooseDate(typed);
        return true;
    }
    const wxString text = m_text->GetValue();
    m_text->ChangeValue(FormatDate(m_value));
    // One message at a time: leaving the field for the message box leaves it again.
    if (m_bReporting)
        return false;
    m_bReporting = true;
    ostrel::ui::MessageBox(wxString::Format("The date \"%s\" cannot be taken. Please enter a date between %s and %s.",
                                            text, FormatDate(FirstDate()), FormatDate(LastDate())),
                           wxOK | wxICON_EXCLAMATION, this);
    m_bReporting = false;
    return false;
}

void CDatePicker::OnCalendarButton()
{
    // What was typed counts, when it is a date.
    if (m_text->GetValue() != FormatDate(m_value) && !CommitText())
        return;
    CCalendarDlg calendar(this, m_value);
    // Below the field, where the eye already is.
    const wxRect field = GetScreenRect();
    calendar.Move(field.GetLeft(), field.GetBottom() + 1);
    if (calendar.ShowModal() == wxID_OK)
        ChooseDate(calendar.GetDate());
}

void CDatePicker::OnTextKillFocus(wxFocusEvent& event)
{
    event.Skip();
    if (m_text->GetValue() == FormatDate(m_value))
        return;
    // The message box would take the focus while it is still moving: checked
    // once the focus has arrived where it goes.
    CallAfter([this] {
        if (m_text->GetValue() != FormatDate(m_value))
            CommitText();
    });
}
