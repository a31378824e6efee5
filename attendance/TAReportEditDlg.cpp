/*
 * Lets an administrator add, change and delete the T&A events of one user within one working day,
 * writing each change to the library at once and following it with a history entry. The caller
 * sets the range and the texts before showing the dialog, and afterwards reads m_bChanged to see
 * whether the day must be computed again. Events are owned by m_listEvents, while m_rowEvents
 * holds pointers to them in grid order, so FillGrid() has to follow every change to the list.
 * Event times are wall-clock seconds throughout, converted only where the library asks for a real
 * time. Adding and editing first check the picked time against the day's boundary and the loaded
 * events.
 */
#include "attendance/TAReportEditDlg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

#include "app/PalisarApp.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/LocalHost.h"
#include "app/core/ManagerHub.h"
#include "app/core/TimeConv.h"
#include "app/records/RecordText.h"
#include "app/records/ops/TimecardOps.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ReportGrid.h"
#include "shell/MainFrame.h"

using ostrel::ui::CReportGrid;
using ostrel::ui::MessageBox;
using ostrel::ui::MessageBoxId;

namespace {

wxString Utf8Text(std::string_view text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

constexpr int IDS_NOT_USE = 10261;
constexpr int IDS_EVENT_DATE = 10223;
constexpr int IDS_FAIL_TO_RECEIVE = 10772;
constexpr int IDS_FAIL_TO_SAVE = 10773;
constexpr int IDS_FAIL_TO_DELETE = 10774;

// A wall-clock time broken down as it stands (no zone conversion).
wxString WallText(int32_t wallClock, const char* format)
{
    const time_t value = wallClock;
    std::tm parts{};
    if (!gmtime_r(&value, &parts))
        return wxString();
    char text[64];
    return std::strftime(text, sizeof text, format, &parts) ? wxString::FromUTF8(text) : wxString();
}

// A number is stored directly in the pointer-sized client data of a list entry. It points at
// nothing, so it must not be followed or freed.
void* KeyData(int value)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(value));
}
// Reverses KeyData(). Device ids are unsigned and pass through int on the way, but come back whole
// after the cast to uint32_t: 4000000000 is held as -294967296 and returns as 4000000000.
int DataKey(void* data)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(data));
}

bool IsUserLevel()
{
    return TheApp().m_pAdminPrivilegeList->nLevel == ADMIN_LEVEL_USER;
}

} // namespace

// ---- History entries ----

TALogHistoryInfo MakeTAResultHistory(int32_t nDay, int nUserIdn)
{
    // The common base of the history entries: who made the change, from which host, for which user
    // and day. Callers then overwrite just the values that were changed.
    TALogHistoryInfo entry{};
    CopyRecordText(entry.szAdminID, RecordTextOf(TheApp().m_pAdminPrivilegeList->szAdminID));
    // If the local host cannot be looked up, the address stays empty and the entry is still made.
    if (const auto host = GetLocalHostEntry())
        CopyRecordText(entry.szIP, host->FirstAddressText());
    entry.nDay = nDay;
    entry.nUserIdn = nUserIdn;
    // Values that were not changed are marked -1, because 0 is a real value for them: midnight as
    // a time, or the first result code.
    entry.nFirstIn = -1;
    entry.nLastOut = -1;
    entry.nResult = -1;
    entry.nMinutes = -1;
    entry.nCategoryIdn = 0;
    entry.nChangeKind = TA_CHANGE_MODIFIED;
    return entry;
}

// Describes a change to an event instead of a day result. The day field receives the full time of
// the event here, not a midnight.
TALogHistoryInfo MakeTAEventHistory(const TALogDataInfo& event, int nChangeKind)
{
    TALogHistoryInfo entry = MakeTAResultHistory(event.nTime, event.nUserIdn);
    entry.nTAKey = event.nTAKey;
    entry.nDeviceID = static_cast<int32_t>(event.nDeviceID);
    // For a modified event the result fields keep the -1 mark for unchanged; for an added or
    // deleted one they are set to 0.
    const int32_t unchanged = nChangeKind == TA_CHANGE_MODIFIED ? -1 : 0;
    entry.nFirstIn = unchanged;
    entry.nLastOut = unchanged;
    entry.nResult = unchanged;
    entry.nMinutes = unchanged;
    entry.nChangeKind = nChangeKind;
    return entry;
}

// ---- The dialog ----

CTAReportEditDlg::CTAReportEditDlg(wxWindow* pParent)
    : wxDialog(pParent, IDD, "Detailed editing", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto field = [this](int id) {
        auto* edit = new wxTextCtrl(this, id, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
        edit->SetMinSize(wxSize(FromDIP(150), -1));
        return edit;
    };
    m_editDate = field(IDC_EDIT_DATE);
    m_editName = field(IDC_EDIT_NAME);
    m_editUserID = field(IDC_EDIT_USER_ID);
    m_editResult = field(IDC_EDIT_RESULT);
    auto* fields = new wxFlexGridSizer(4, FromDIP(6), FromDIP(10));
    // The fields are laid out as label, edit, label, edit, so columns 1 and 3 take up extra width
    // while the labels keep theirs.
    fields->AddGrowableCol(1, 1);
    fields->AddGrowableCol(3, 1);
    // The sizer fills its cells in the order of the calls, so the order of the four calls below
    // decides where each pair appears.
    auto label = [&](const char* text, wxTextCtrl* edit) {
        fields->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
        fields->Add(edit, 1, wxEXPAND);
    };
    label("Date", m_editDate);
    label("Name", m_editName);
    label("User ID", m_editUserID);
    label("Result", m_editResult);

    m_staticReminder = new wxStaticText(
        this, wxID_ANY,
        "When you change events, you must refresh result list without checking 'Rebuild All'.\n"
        "If you refresh list with 'Rebuild All', all of result data will roll back in selected period.");

    m_wndReport = new CReportGrid(this, IDC_GRID);
    m_wndReport->SetMinSize(FromDIP(wxSize(380, 200)));

    m_comboDay = new wxChoice(this, IDC_COMBO_DAY);
    m_timePicker = new wxTimePickerCtrl(this, IDC_TIME);
    m_comboEvent = new wxChoice(this, IDC_COMBO_EVENT);
    m_comboEvent->SetMinSize(wxSize(FromDIP(120), -1));
    m_comboDevice = new wxChoice(this, IDC_COMBO_DEVICE);
    m_comboDevice->SetMinSize(wxSize(FromDIP(140), -1));
    auto* picks = new wxFlexGridSizer(2, FromDIP(6), FromDIP(10));
    picks->AddGrowableCol(1, 1);
    auto pick = [&](const char* text, wxWindow* control) {
        picks->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
        picks->Add(control, 1, wxEXPAND);
    };
    pick("Day", m_comboDay);
    pick("Time", m_timePicker);
    pick("Event", m_comboEvent);
    pick("Device", m_comboDevice);

    m_buttonAdd = new wxButton(this, IDC_BUTTON_ADD, "Add Event");
    m_buttonEdit = new wxButton(this, IDC_BUTTON_EDIT, "Edit Event");
    m_buttonDelete = new wxButton(this, IDC_BUTTON_DELETE, "Delete Event");
    auto* eventButtons = new wxBoxSizer(wxVERTICAL);
    for (wxButton* button : {m_buttonAdd, m_buttonEdit, m_buttonDelete})
        eventButtons->Add(button, 0, wxEXPAND | wxTOP, FromDIP(6));

    auto* side = new wxBoxSizer(wxVERTICAL);
    side->Add(picks, 0, wxEXPAND);
    side->Add(eventButtons, 0, wxEXPAND | wxTOP, FromDIP(6));
    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    middle->Add(m_wndReport, 1, wxEXPAND);
    middle->Add(side, 0, wxLEFT, FromDIP(10));

    // Both buttons end the dialog through the standard ids. Events are saved when their own
    // buttons are pressed, so closing with the second button does not undo anything.
    auto* accept = new wxButton(this, wxID_OK, "Accept");
    auto* close = new wxButton(this, wxID_CANCEL, "Close");
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->AddStretchSpacer(1);
    bottom->Add(accept, 0, wxRIGHT, FromDIP(6));
    bottom->Add(close, 0);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(fields, 0, wxEXPAND | wxALL, FromDIP(10));
    sizer->Add(m_staticReminder, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(10));
    sizer->Add(middle, 1, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(10));
    sizer->Add(bottom, 0, wxEXPAND | wxALL, FromDIP(10));
    SetSizerAndFit(sizer);
    // The fitted size becomes the smallest one, so resizing cannot squeeze the controls below the
    // space they need.
    SetMinSize(GetSize());

    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    m_buttonAdd->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedAddEvent(); });
    m_buttonEdit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedEditEvent(); });
    m_buttonDelete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedDeleteEvent(); });
    m_comboDevice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnCbnSelchangeDevice(); });
    // The handler runs when the selection in the grid changes and copies the selected event into
    // the controls, which then hold the starting values for an edit.
    m_wndReport->SetSelectionChangedHandler([this] { OnGridSelectionChanged(); });
}

bool CTAReportEditDlg::OnInitDialog()
{
    // Showing the dialog again (a picture of it, for one) keeps what it shows.
    if (m_bInitialised)
        return true;
    // Set before the work starts, so that a second init event returns above and does not reload
    // the events or reset the user's choices.
    m_bInitialised = true;
    m_editDate->ChangeValue(m_strDate);
    m_editName->ChangeValue(m_strName);
    m_editUserID->ChangeValue(m_strUserID);
    m_editResult->ChangeValue(m_strResult);

    if (m_wndReport->GetColumnCount() == 0) {
        const struct {
            int item;
            wxString caption;
            int width;
        } columns[] = {{kColEventDate, ostrel::ui::LoadString(IDS_EVENT_DATE), 80},
                       {kColEventTime, "Event time", 80},
                       {kColEvent, "Event", 100},
                       {kColDevice, "Device", 100}};
        for (const auto& c : columns) {
            ostrel::ui::ReportColumn column;
            column.item = c.item;
            column.caption = c.caption;
            // The width is the larger of the planned one and the caption's own width plus a
            // margin, so a longer translated caption is not cut off.
            column.width = std::max(FromDIP(c.width), GetTextExtent(c.caption).x + FromDIP(24));
            m_wndReport->AddColumn(column);
        }
        // The grid keeps no text of its own for these columns; it asks here with a record number
        // whenever it needs a cell. That is why m_rowEvents must match the list before the grid is
        // populated.
        m_wndReport->SetCellSource([this](size_t record, int item) -> wxString {
            if (record >= m_rowEvents.size())
                return wxString();
            const TALogDataInfo& event = *m_rowEvents[record];
            int code = 0;
            switch (item) {
            case kColEventDate: return WallText(event.nTime, "%Y-%m-%d");
            case kColEventTime: return WallText(event.nTime, " %H:%M:%S");
            case kColEvent: return wxString::FromUTF8(TheApp().GetTAEventKeyName(event.nDeviceID, event.nTAKey, code));
            case kColDevice: return wxString::FromUTF8(TheApp().GetDeviceName(event.nDeviceID));
            default: return wxString();
            }
        });
    }

    m_comboDay->Clear();
    // These two entries must stay in this order. ChosenDay() compares the selected position with
    // the day constant, and OnGridSelectionChanged() selects an entry by that constant.
    m_comboDay->Append("This Day", KeyData(kTAThisDay));
    m_comboDay->Append("Next Day", KeyData(kTANextDay));
    m_comboDay->SetSelection(0);
    m_nDay = kTAThisDay;
    m_comboDevice->Clear();
    if (CMainFrame* frame = GetMainFrame())
        for (const TreeItemData* device : frame->m_listDevices.Items<TreeItemData>())
            if (device->nType == TREE_READER || device->nType == TREE_DEVICE)
                m_comboDevice->Append(Utf8Text(RecordTextOf(device->szName)), KeyData(static_cast<int>(device->nItemID)));
    if (m_comboDevice->GetCount() > 0)
        m_comboDevice->SetSelection(0);

    m_listEvents.RemoveAll();
    if (OSTREL_CALL(Timecard, SelectTALogList, &m_range, &m_listEvents) < 0) {
        // After a failed read the list is emptied in case some events had already arrived. The
        // dialog stays open with an empty grid.
        m_listEvents.RemoveAll();
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
    }
    // The event configuration is reloaded before the grid is filled, since the cells ask the
    // application for the names of event keys.
    TheApp().ReloadTAEventConfigList();
    FillGrid();
    SyncEventControls();

    // The picker starts at the current hour with the smaller parts cleared: opened at 14:37:12, it
    // shows 14:00:00.
    wxDateTime now = wxDateTime::Now();
    now.SetMinute(0);
    now.SetSecond(0);
    now.SetMillisecond(0);
    m_timePicker->SetValue(now);

    // The user level is allowed to open this dialog, but only to look, so the three buttons that
    // write are disabled.
    if (IsUserLevel())
        for (wxButton* button : {m_buttonAdd, m_buttonEdit, m_buttonDelete})
            button->Disable();
    return true;
}

// Rebuilds the pointers from the list and tells the grid the new count. It must run after an event
// is added or removed, because a pointer to a removed event would otherwise remain in m_rowEvents.
void CTAReportEditDlg::FillGrid()
{
    m_rowEvents.clear();
    for (TALogDataInfo* event : m_listEvents.Items<TALogDataInfo>())
        m_rowEvents.push_back(event);
    m_wndReport->SetRecordCount(m_rowEvents.size());
    m_wndReport->Populate();
}

// ---- The event controls ----

TAEventDay CTAReportEditDlg::ChosenDay() const
{
    const int selection = m_comboDay->GetSelection();
    // Anything but the second entry counts as this day, including no selection at all.
    return selection == kTANextDay ? kTANextDay : kTAThisDay;
}

int CTAReportEditDlg::ChosenKey() const
{
    const int selection = m_comboEvent->GetSelection();
    // The key comes from the entry's client data, not from its position, because the first entry
    // stands for no key and the rest depend on the device.
    return selection == wxNOT_FOUND ? kTAKeyNone : DataKey(m_comboEvent->GetClientData(static_cast<unsigned>(selection)));
}

uint32_t CTAReportEditDlg::ChosenDevice() const
{
    // With no device selected the id is 0, and it is stored in an event that way.
    const int selection = m_comboDevice->GetSelection();
    return selection == wxNOT_FOUND
               ? 0
               : static_cast<uint32_t>(DataKey(m_comboDevice->GetClientData(static_cast<unsigned>(selection))));
}

// Selects the entry with this id. An unknown id leaves the first device selected, so the list
// shows a choice whenever it has entries.
void CTAReportEditDlg::SelectDevice(uint32_t nDeviceID)
{
    if (m_comboDevice->GetCount() == 0)
        return;
    m_comboDevice->SetSelection(0);
    for (unsigned i = 0; i < m_comboDevice->GetCount(); ++i)
        if (static_cast<uint32_t>(DataKey(m_comboDevice->GetClientData(i))) == nDeviceID) {
            m_comboDevice->SetSelection(static_cast<int>(i));
            break;
        }
}

// Loads the event names of one device and selects the given key. Event names belong to a device,
// so the choices are cleared and read again each time the device changes.
void CTAReportEditDlg::FillEventChoices(uint32_t nDeviceID, int nKey)
{
    m_comboEvent->Clear();
    SelectDevice(nDeviceID);
    CObLinkedList names;
    if (OSTREL_CALL(Timecard, SelectTADeviceEventName, nDeviceID, &names) < 0) {
        names.RemoveAll();
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
    }
    m_comboEvent->Append(ostrel::ui::LoadString(IDS_NOT_USE), KeyData(kTAKeyNone));
    // The entry for no event is selected first and stays selected when no name has the wanted key,
    // or when the names could not be read.
    m_comboEvent->SetSelection(0);
    for (const TADeviceEventName* name : names.Items<TADeviceEventName>()) {
        const int index = m_comboEvent->Append(Utf8Text(RecordTextOf(name->szName)), KeyData(name->nKey));
        if (name->nKey == nKey)
            m_comboEvent->SetSelection(index);
    }
    names.RemoveAll();
}

void CTAReportEditDlg::OnCbnSelchangeDevice()
{
    // The key -1 asks for no particular event after a change of device. Selecting the device again
    // from code sends no choice event, so this does not call itself.
    FillEventChoices(ChosenDevice(), -1);
}

// Brings the device and event lists in line with the grid. The first selected event whose device
// is in the list wins; with none, the names of the currently chosen device are loaded.
void CTAReportEditDlg::SyncEventControls()
{
    const std::vector<size_t> selected = m_wndReport->GetSelectedRecords();
    if (selected.empty()) {
        FillEventChoices(ChosenDevice(), -1);
        return;
    }
    for (size_t record : selected) {
        if (record >= m_rowEvents.size())
            continue;
        const TALogDataInfo& event = *m_rowEvents[record];
        // The device is looked for before filling, because SelectDevice() would fall back to the
        // first entry and the event key would then be matched against another device's names.
        for (unsigned i = 0; i < m_comboDevice->GetCount(); ++i)
            if (static_cast<uint32_t>(DataKey(m_comboDevice->GetClientData(i))) == event.nDeviceID) {
                FillEventChoices(event.nDeviceID, event.nTAKey);
                return;
            }
    }
    FillEventChoices(ChosenDevice(), kTAKeyNone);
}

void CTAReportEditDlg::OnGridSelectionChanged()
{
    const std::vector<size_t> selected = m_wndReport->GetSelectedRecords();
    // An empty selection leaves the controls as they are, so the time and event already picked
    // remain available for adding.
    if (selected.empty() || selected.front() >= m_rowEvents.size())
        return;
    const TALogDataInfo event = *m_rowEvents[selected.front()];
    FillEventChoices(event.nDeviceID, event.nTAKey);
    // In C++ the remainder of a negative number is negative, so a day is added and the remainder
    // taken again: -1 becomes 86399, which is 23:59:59. Ordinary times are unchanged, 34200 giving
    // 09:30:00.
    const int32_t secondOfDay = static_cast<int32_t>(((event.nTime % 86400) + 86400) % 86400);
    wxDateTime time = m_timePicker->GetValue();
    time.SetHour(static_cast<wxDateTime::wxDateTime_t>(secondOfDay / 3600));
    time.SetMinute(static_cast<wxDateTime::wxDateTime_t>(secondOfDay / 60 % 60));
    time.SetSecond(static_cast<wxDateTime::wxDateTime_t>(secondOfDay % 60));
    m_timePicker->SetValue(time);
    // The calendar date decides: an event of the 1st after a range that
    // starts on the 31st lies on the next day.
    m_nDay = TAEventDayOf(event.nTime, m_range.nFrom, ChosenDay());
    // The day is set along with the time, because PickedEventTime() combines both; a stale day
    // would move an edited event by 24 hours.
    m_comboDay->SetSelection(m_nDay);
}

// ---- Checks ----

int32_t CTAReportEditDlg::PickedEventTime() const
{
    int hour = 0;
    int minute = 0;
    int second = 0;
    m_timePicker->GetTime(&hour, &minute, &second);
    // The picker supplies a time of day only. The date comes from the start of the range and the
    // chosen day, and the result is wall-clock seconds like the events' own times.
    return TAEventTimeOf(m_range.nFrom, ChosenDay(), hour, minute, second);
}

bool CTAReportEditDlg::CheckDayBoundary()
{
    // The library takes the day as a real time.
    const int32_t midnight = TAEventTimeOf(m_range.nFrom, kTAThisDay, 0, 0, 0);
    // The boundary is asked for the calendar day on which the range begins. The midnight found
    // above is a wall-clock value, so it is converted back for this call.
    const int start = OSTREL_CALL(Timecard, SelectDailyStartTime, 0, m_range.nUserIdn, LocalToUtcTime(midnight));
    int hour = 0;
    int minute = 0;
    int second = 0;
    m_timePicker->GetTime(&hour, &minute, &second);
    // Hour and minute are passed but not the seconds, so the boundary is checked to the minute.
    // Either refusal shows its own message and stops the caller before anything is written.
    switch (CheckTAEventDayBoundary(ChosenDay(), hour, minute, start)) {
    case TAEventTimeCheck::kTooFast: MessageBox("Too fast event time", wxOK | wxICON_WARNING, this); return false;
    case TAEventTimeCheck::kTooLate: MessageBox("Too late event time", wxOK | wxICON_WARNING, this); return false;
    default: return true;
    }
}

// Two events may not share a second. The excepted id lets an edited event keep its own time;
// without it, changing just the key or device would be refused. The comparison covers the events
// loaded for this range.
bool CTAReportEditDlg::CheckSameTime(int32_t nTime, int32_t nExceptIdn)
{
    for (const TALogDataInfo* event : m_listEvents.Items<TALogDataInfo>())
        if (event->nEventIdn != nExceptIdn && event->nTime == nTime) {
            MessageBox("Same time exists", wxOK | wxICON_WARNING, this);
            return false;
        }
    return true;
}

// With several rows selected, editing and deleting act on the first one alone. Null means that
// nothing usable is selected.
TALogDataInfo* CTAReportEditDlg::FirstSelectedEvent() const
{
    for (size_t record : m_wndReport->GetSelectedRecords())
        if (record < m_rowEvents.size() && m_rowEvents[record])
            return m_rowEvents[record];
    return nullptr;
}

// ---- Add, edit, delete ----

void CTAReportEditDlg::OnBnClickedAddEvent()
{
    // Both checks come before the insert, so a refused time leaves the library and the list
    // untouched.
    if (!CheckDayBoundary())
        return;
    const int32_t time = PickedEventTime();
    if (!CheckSameTime(time, 0))
        return;
    TALogDataInfo event{};
    event.nTime = time;
    event.nEventCode = kTAAddedEventCode;
    event.nTAKey = static_cast<uint16_t>(ChosenKey());
    event.nUserIdn = m_range.nUserIdn;
    // The numeric id is read from the leading digits of the displayed text: "1024" gives 1024, and
    // an id that starts with a letter gives 0.
    event.nUserID = static_cast<uint32_t>(std::strtoul(m_strUserID.utf8_str(), nullptr, 10));
    event.nDeviceID = ChosenDevice();
    const int id = OSTREL_CALL(Timecard, InsertTALogDataInfo, &event);
    if (id < 0) {
        MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
        return;
    }
    // The library assigns the id, and it must be in the record before the list takes its copy.
    // Later edits and deletes find the event by this id.
    event.nEventIdn = id;
    AddRecordCopy(m_listEvents, event);
    FillGrid();
    TALogHistoryInfo history = MakeTAEventHistory(event, TA_CHANGE_ADDED);
    if (OSTREL_CALL(Timecard, InsertTALogHistoryInfo, &history) < 0) {
        MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
        return;
    }
    m_bChanged = true;
}

void CTAReportEditDlg::OnBnClickedEditEvent()
{
    if (!CheckDayBoundary())
        return;
    const int32_t time = PickedEventTime();
    TALogDataInfo* event = FirstSelectedEvent();
    if (!event)
        return;
    // The event's own id is excepted, so saving it with an unchanged time is accepted.
    if (!CheckSameTime(time, event->nEventIdn))
        return;
    // The change is prepared on a copy, and the listed event is overwritten only after the library
    // has accepted it. Overwriting it in place keeps the pointers in m_rowEvents valid.
    TALogDataInfo changed = *event;
    changed.nTAKey = static_cast<uint16_t>(ChosenKey());
    changed.nDeviceID = ChosenDevice();
    changed.nTime = time;
    changed.nEdited = 1;
    // A refused change leaves the event as the library keeps it.
    if (OSTREL_CALL(Timecard, UpdateTALogDataInfo, &changed) < 0) {
        MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
        return;
    }
    *event = changed;
    FillGrid();
    TALogHistoryInfo history = MakeTAEventHistory(changed, TA_CHANGE_MODIFIED);
    if (OSTREL_CALL(Timecard, InsertTALogHistoryInfo, &history) < 0) {
        MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
        return;
    }
    m_bChanged = true;
}

void CTAReportEditDlg::OnBnClickedDeleteEvent()
{
    TALogDataInfo* event = FirstSelectedEvent();
    if (!event)
        return;
    // The library deletes first. If it refuses, the event stays in the list and the grid, in line
    // with what is stored.
    if (OSTREL_CALL(Timecard, DeleteTALogData, event->nEventIdn) < 0) {
        MessageBoxId(IDS_FAIL_TO_DELETE, wxOK | wxICON_ERROR, this);
        return;
    }
    // The history entry needs the event's values after its node is gone, so they are copied before
    // the record is released.
    const TALogDataInfo removed = *event;
    for (ObNode* node = m_listEvents.GetHead(); node; node = node->pNext)
        if (node->pItem == event) {
            m_listEvents.RemoveNode(node);
            break;
        }
    // This drops the pointer to the removed event before the grid asks for its cells again.
    FillGrid();
    TALogHistoryInfo history = MakeTAEventHistory(removed, TA_CHANGE_DELETED);
    if (OSTREL_CALL(Timecard, InsertTALogHistoryInfo, &history) < 0) {
        MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
        return;
    }
    m_bChanged = true;
}
