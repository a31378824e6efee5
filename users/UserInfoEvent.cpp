/*
 * Queries the logged events of one user over a period and lists them. LoadEvents remembers the
 * user, works out a period ending today and sets the pickers to it; the button repeats the query
 * for the same user with the dates then in the pickers. Both go through QueryEvents, which
 * replaces the records in m_events and the lines of the list together.
 */
#include "users/UserInfoEvent.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/DatePicker.h"
#include "app/core/EventNames.h"
#include "app/core/ManagerHub.h"
#include "app/core/TimeConv.h"
#include "app/records/ops/RosterOps.h"
#include "platform/ui/MessageBox.h"

namespace {

constexpr int IDS_FAIL_TO_RECEIVE = 10772;
constexpr int32_t kSecondsPerDay = 86400;

wxDateTime StartOfDay(const wxDateTime& date)
{
    wxDateTime day = date;
    return day.ResetTime();
}

// The last second of the day, so that a period ending on a date includes the whole of that date.
wxDateTime EndOfDay(const wxDateTime& date)
{
    wxDateTime day = date;
    return day.ResetTime().SetHour(23).SetMinute(59).SetSecond(59);
}

} // namespace

CUserInfoEvent::CUserInfoEvent(wxWindow* parent) : wxPanel(parent, wxID_ANY)
{
    const wxDateTime today = wxDateTime::Today();
    m_dateFrom = new CDatePicker(this, IDC_FROM, today);
    m_dateTo = new CDatePicker(this, IDC_TO, today);
    m_btnGetLog = new wxButton(this, IDC_GET_LOG, "Get Log");
    m_listEvents = new wxListCtrl(this, IDC_EVENT_LIST, wxDefaultPosition, wxDefaultSize,
                                  wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxLC_SINGLE_SEL);

    auto* period = new wxBoxSizer(wxHORIZONTAL);
    period->Add(new wxStaticText(this, wxID_ANY, "Period"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    period->Add(m_dateFrom, 0, wxALIGN_CENTER_VERTICAL);
    period->Add(new wxStaticText(this, wxID_ANY, "~"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 8);
    period->Add(m_dateTo, 0, wxALIGN_CENTER_VERTICAL);
    period->Add(m_btnGetLog, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 12);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(period, 0, wxALL, 8);
    top->Add(m_listEvents, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(top);

    // OnInitialUpdate: the four columns, all left-aligned.
    if (m_listEvents->GetColumnCount() == 0) {
        m_listEvents->AppendColumn("No", wxLIST_FORMAT_LEFT, 40);
        m_listEvents->AppendColumn("Date & Time", wxLIST_FORMAT_LEFT, 200);
        m_listEvents->AppendColumn("Device ID", wxLIST_FORMAT_LEFT, 100);
        m_listEvents->AppendColumn("Status", wxLIST_FORMAT_LEFT, 200);
    }
    m_btnGetLog->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedGetLog(); });
}

void CUserInfoEvent::LoadEvents(int nUserIdn, uint32_t nUserID, int nDays)
{
    m_nUserIdn = nUserIdn;
    m_nUserID = nUserID;
    const wxDateTime today = wxDateTime::Today();
    // Each day back counts as 86400 seconds: 0 gives today alone, and 3 starts 259200 seconds
    // before today's midnight.
    const int32_t from = DateTimeToTime(StartOfDay(today)) - nDays * kSecondsPerDay;
    const int32_t to = DateTimeToTime(EndOfDay(today));
    QueryEvents(from, to);
    wxDateTime start;
    TimeToDateTime(from, start);
    m_dateFrom->SetValue(start);
    m_dateTo->SetValue(today);
}

void CUserInfoEvent::OnBnClickedGetLog()
{
    const wxDateTime from = StartOfDay(m_dateFrom->GetValue());
    const wxDateTime to = EndOfDay(m_dateTo->GetValue());
    // The pickers are set to the full-day bounds that are queried.
    m_dateFrom->SetValue(from);
    m_dateTo->SetValue(to);
    QueryEvents(DateTimeToTime(from), DateTimeToTime(to));
}

void CUserInfoEvent::QueryEvents(int32_t from, int32_t to)
{
    // Cleared before the query, so a failed one leaves an empty list and not the events of an
    // earlier period.
    m_listEvents->DeleteAllItems();
    m_events.RemoveAll();
    if (OSTREL_CALL(Roster, SelectUserEventInfo, m_nUserID, UtcToLocalTime(from), UtcToLocalTime(to), &m_events) <
        0) {
        m_events.RemoveAll();
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
        return;
    }
    long row = 0;
    for (const LogDataInfo* entry : m_events.Items<LogDataInfo>()) {
        // Entries without a positive time, without a user or with an unknown code get no line. row
        // counts the lines shown, so the numbers in the first column have no gaps.
        if (entry->nTime <= 0 || EventHasNoUser(entry->nEventCode - 195) || IsUnknownEventCode(entry->nEventCode))
            continue;
        const long item = m_listEvents->InsertItem(row, wxString::Format("%ld", row + 1));
        m_listEvents->SetItem(item, kColDateTime, wxString::FromUTF8(FormatDateTime(entry->nTime)));
        // Only the low 24 bits of the device ID are shown: 0x01000005 appears as 5.
        m_listEvents->SetItem(item, kColDeviceID, wxString::Format("%u", entry->nDeviceID & 0xFFFFFFu));
        m_listEvents->SetItem(item, kColStatus, wxString::FromUTF8(GetEventName(entry->nEventCode)));
        ++row;
    }
}
