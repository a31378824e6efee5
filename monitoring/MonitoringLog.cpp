/*
 * Runs the page that looks up stored event logs, or one device's network setting history, and
 * shows them in a virtual list. OnGetLog drives the main path: QueryLogs fills a record list,
 * RemoveHiddenEntries applies the filters the query does not cover, and ShowLogs indexes the
 * remainder and gives the control its row count. m_listLogData holds the entries and m_arrRows
 * only points to them, so the index is cleared before entries go. m_bNetworkShown chooses which of
 * the two row stores is read. Deleting, uploading from readers, exporting and the photo panel work
 * on the same entries.
 */
#include "monitoring/MonitoringLog.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/DatePicker.h"
#include "app/PalisarApp.h"
#include "app/core/EventNames.h"
#include "app/core/ManagerHub.h"
#include "app/core/ResultCodes.h"
#include "app/core/TimeConv.h"
#include "app/records/ReaderNetworkHistoryInfo.h"
#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/RosterOps.h"
#include "app/records/ops/VigilOps.h"
#include "app/Settings.h"
#include "devices/SelectDeviceTreeDlg.h"
#include "monitoring/EventPhotoPath.h"
#include "monitoring/MonitoringEvent.h"
#include "monitoring/MonitoringEventProfileImage.h"
#include "monitoring/MonitoringRealTime.h"
#include "attendance/UploadLogTreeDlg.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"
#include "shell/StatusPopups.h"
#include "users/ExportWizard.h"
#include "users/SelectUserTreeDlg.h"

using ostrel::ui::MessageBox;
using ostrel::ui::MessageBoxId;

namespace {
constexpr char kNoRightToDeleteLogs[] = "You have no right to delete logs.";
constexpr char kNoRightToUploadLogs[] = "You have no right to upload logs.";
} // namespace

namespace {

constexpr int IDS_NO_SELECTED_DATA = 10542;
constexpr int IDS_FAIL_TO_RECEIVE = 10772;
constexpr int IDS_FAIL_TO_DELETE = 10774;
constexpr int IDS_NO_DATA_TO_EXPORT = 10787;
constexpr char kReadLogFailed[] = "Fail to read log data. Uploading finished.";

using Column = CMonitoringLog::Column;
// A column's position is its number in GetRowText, so the two must change together. Width 0 hides
// a column, as it does for the entry's index under "No".
const Column kEventColumns[CMonitoringLog::kColumns] = {
    {"", 25},         {"Date", 100},  {"Device ID", 50}, {"Device", 70}, {"Event", 150},
    {"User ID", 50},  {"User", 70},   {"Status", 100},   {"No", 0},      {"", 0},
};
// Positions match the texts that ShowLogs builds for each change. Both layouts have kColumns
// entries, so switching views only rewrites captions and widths.
const Column kNetworkColumns[CMonitoringLog::kColumns] = {
    {"", 0},        {"Date", 80},   {"Admin ID", 100}, {"Admin IP", 160},  {"Ethernet", 40},
    {"DHCP", 70},   {"Port", 100},  {"Server", 100},   {"RS485 Mode", 70}, {"No", 0},
};

bool UserlessEvent(int code)
{
    // The range test comes first so that EventHasNoUser gets an index from 0 to 19; code 200, for
    // instance, asks for index 5. Codes outside the range count as having a user.
    return code >= 195 && code <= 214 && EventHasNoUser(code - 195);
}

const char* RS485ModeText(uint32_t mode)
{
    // A mode without a case leaves the cell blank instead of showing its number.
    switch (mode) {
    case 0: return "Disable";
    case 4: return "Host";
    case 5: return "Slave";
    case 3: return "PC Connection";
    default: return "";
    }
}

// Local wall-clock seconds of a picked day at a time of day.
int32_t LocalSecondsOf(const wxDateTime& day, int hour, int minute, int second)
{
    // Works on a copy, as SetHour, SetMinute and SetSecond change the object they are called on.
    wxDateTime at = day;
    at.SetHour(static_cast<wxDateTime::wxDateTime_t>(hour));
    at.SetMinute(static_cast<wxDateTime::wxDateTime_t>(minute));
    at.SetSecond(static_cast<wxDateTime::wxDateTime_t>(second));
    return UtcToLocalTime(DateTimeToTime(at));
}

wxString Utf8(const std::string& text)
{
    // FromUTF8 gives an empty string when the bytes are not valid UTF-8, so a badly encoded name
    // shows as a blank cell.
    return wxString::FromUTF8(text);
}

// Takes the field as an array reference so that its size is still known when RecordTextOf is
// called; a plain pointer would lose it.
template <size_t N>
wxString RecordString(const char (&text)[N])
{
    return wxString::FromUTF8(std::string(RecordTextOf(text)));
}

} // namespace

// ---- The virtual record and the list ----

bool CReportsLogVirtualRecord::GetItemMetrics(long row, int column, wxString& text, int& icon) const
{
    // The record keeps no rows of its own and asks the page each time, so the control can request
    // a row the page has already dropped. Such a row is refused here, and text and icon stay as
    // the caller set them.
    if (row < 0 || row >= m_pPage->GetRowCount())
        return false;
    text = m_pPage->GetRowText(row, column);
    icon = m_pPage->GetRowIcon(row, column);
    return true;
}

int CReportsLogVirtualRecord::GetItemIcon(long row, int column) const
{
    // -1 tells the control to draw no image.
    if (row < 0 || row >= m_pPage->GetRowCount())
        return -1;
    return m_pPage->GetRowIcon(row, column);
}

CMonitoringLogList::CMonitoringLogList(wxWindow* parent, wxWindowID id)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL | wxBORDER_THEME)
{
}

void CMonitoringLogList::SetRecord(std::unique_ptr<CReportsLogVirtualRecord> record, long rows)
{
    // The record goes in before the row count, because setting the count can make the control ask
    // for rows. A count below what the page holds, as in OnClear, hides rows without freeing them.
    m_pRecord = std::move(record);
    SetItemCount(rows);
    Refresh();
}

wxString CMonitoringLogList::OnGetItemText(long item, long column) const
{
    // Without a record, or for a refused row, this empty text is what the control draws.
    wxString text;
    int icon = -1;
    if (m_pRecord)
        m_pRecord->GetItemMetrics(item, static_cast<int>(column), text, icon);
    return text;
}

int CMonitoringLogList::OnGetItemColumnImage(long item, long column) const
{
    return m_pRecord ? m_pRecord->GetItemIcon(item, static_cast<int>(column)) : -1;
}

int CMonitoringLogList::OnGetItemImage(long item) const
{
    return OnGetItemColumnImage(item, 0);
}

// ---- The page ----

CMonitoringLog::CMonitoringLog(wxWindow* parent) : CPhotoPanelPage(parent, IDD, 1)
{
    // The controls must exist before the other calls use them. m_bInitialized is set last, so size
    // events that arrive during the build do not lay out the photo panel.
    CreateControls();
    SetColumns(kEventColumns);
    FillEventCombo();
    EnableFilterControls();
    m_bInitialized = true;
}

CMonitoringLog::~CMonitoringLog()
{
    // The timer goes first so that no repaint reaches a page being torn down, and the row pointers
    // go before the entries they point to.
    m_timerPhotoPaint.Stop();
    m_arrRows.clear();
    m_listLogData.RemoveAll();
    m_listNetworkHistory.RemoveAll();
    m_listEventSettings.RemoveAll();
}

void CMonitoringLog::CreateControls()
{
    const wxDateTime today = wxDateTime::Today();
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    // The period and the event filter.
    auto* row1 = new wxBoxSizer(wxHORIZONTAL);
    m_dateFrom = new CDatePicker(this, IDC_DATE_FROM, today);
    m_dateTo = new CDatePicker(this, IDC_DATE_TO, today);
    row1->Add(new wxStaticText(this, wxID_ANY, "Period"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row1->Add(m_dateFrom, 0, wxALIGN_CENTER_VERTICAL);
    row1->Add(new wxStaticText(this, wxID_ANY, "~"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
    row1->Add(m_dateTo, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 18);
    m_checkEvent = new wxCheckBox(this, IDC_CHECK_EVENT, "Event");
    m_comboEvent = new wxChoice(this, IDC_COMBO_EVENT, wxDefaultPosition, wxSize(220, -1));
    m_btnEventSetting = new wxButton(this, IDC_EVENT_SETTING, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    row1->Add(m_checkEvent, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row1->Add(m_comboEvent, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    row1->Add(m_btnEventSetting, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row1, 0, wxALL, 6);

    // The user and device filters.
    auto* row2 = new wxBoxSizer(wxHORIZONTAL);
    m_checkUser = new wxCheckBox(this, IDC_CHECK_USER, "User");
    m_editUser = new wxTextCtrl(this, IDC_EDIT_USER, wxEmptyString, wxDefaultPosition, wxSize(160, -1), wxTE_READONLY);
    m_btnSelectUser = new wxButton(this, IDC_SELECT_USER, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    m_checkDevice = new wxCheckBox(this, IDC_CHECK_DEVICE, "Device ID");
    m_editDevice =
        new wxTextCtrl(this, IDC_EDIT_DEVICE, wxEmptyString, wxDefaultPosition, wxSize(160, -1), wxTE_READONLY);
    m_btnSelectDevice = new wxButton(this, IDC_SELECT_DEVICE, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    m_checkNetworkLog = new wxCheckBox(this, IDC_CHECK_NETWORK_LOG, "Network Log");
    row2->Add(m_checkUser, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row2->Add(m_editUser, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    row2->Add(m_btnSelectUser, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 18);
    row2->Add(m_checkDevice, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row2->Add(m_editDevice, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    row2->Add(m_btnSelectDevice, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    row2->Add(m_checkNetworkLog, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row2, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);

    // The commands.
    auto* row3 = new wxBoxSizer(wxHORIZONTAL);
    m_checkShowImage = new wxCheckBox(this, IDC_CHECK_SHOW_IMAGE, "Show Image");
    m_btnGetLog = new wxButton(this, IDC_GET_LOG, "Get Log");
    m_btnClear = new wxButton(this, IDC_CLEAR, "Clear");
    row3->Add(m_checkShowImage, 0, wxALIGN_CENTER_VERTICAL);
    row3->AddStretchSpacer();
    row3->Add(m_btnGetLog, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row3->Add(m_btnClear, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row3, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);

    m_listLog = new CMonitoringLogList(this, IDC_LIST_LOG);
    // SetImageList does not take ownership, so the page keeps the images in m_imageList for as
    // long as the list control uses them.
    m_imageList = std::make_unique<wxImageList>(16, 16, true);
    // Filler pictures take the places before kImageIcon, so that the file icon added next gets
    // exactly the index GetRowIcon returns.
    for (int i = 0; i < kImageIcon; ++i)
        m_imageList->Add(wxArtProvider::GetBitmap(wxART_MISSING_IMAGE, wxART_MENU, wxSize(16, 16)));
    m_imageList->Add(wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_MENU, wxSize(16, 16)));
    m_listLog->SetImageList(m_imageList.get(), wxIMAGE_LIST_SMALL);
    // The columns are created blank with width 0. SetColumns only changes existing columns, so all
    // kColumns must be added here first.
    for (int column = 0; column < kColumns; ++column)
        m_listLog->AppendColumn(wxEmptyString, wxLIST_FORMAT_LEFT, 0);
    sizer->Add(m_listLog, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    SetSizer(sizer);

    m_checkEvent->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnCheckEvent(); });
    m_checkUser->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnCheckUser(); });
    m_checkDevice->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnCheckDevice(); });
    m_btnSelectUser->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectUser(); });
    m_btnSelectDevice->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectDevice(); });
    m_btnGetLog->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnGetLog(); });
    m_btnClear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClear(); });
    m_btnEventSetting->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnEventSetting(); });
    m_checkShowImage->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnCheckShowImage(); });
    m_timerPhotoPaint.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnPhotoPaintTimer(); });
    // The event is skipped so that the sizer still arranges the page; CallAfter puts off placing
    // the photo panel until this event has been handled.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        if (m_bInitialized && m_pPhoto)
            CallAfter([this] { LayoutPhotoPanel(); });
    });
    // Bound to selection and not to a mouse click, so moving through the rows with the keyboard
    // changes the photo too.
    m_listLog->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) {
        OnClickList(event.GetIndex());
        event.Skip();
    });
}

void CMonitoringLog::SetColumns(const Column (&columns)[kColumns])
{
    // Multiplying before dividing limits the rounding loss: width 25 with characters 7 pixels wide
    // gives 175 / 5 = 35. Width 0 stays 0, which keeps hidden columns hidden.
    for (int column = 0; column < kColumns; ++column) {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_WIDTH);
        item.SetText(columns[column].caption);
        // The widths are those of the console's small dialog font (about five
        // pixels a character); they grow with the font in use.
        item.SetWidth(columns[column].width * GetCharWidth() / 5);
        m_listLog->SetColumn(column, item);
    }
}

void CMonitoringLog::FillEventCombo()
{
    if (m_comboEvent->GetCount() > 0)
        return;
    m_arrEventData.clear();
    for (int priority = 0; priority < 5; ++priority) {
        m_comboEvent->Append(wxString::Format("Priority %d", priority));
        m_arrEventData.push_back(priority);
    }
    for (const EventNameEntry& entry : EventNameTable()) {
        // Code 255 closes the table.
        if (entry.code == 255)
            break;
        const std::string name = GetEventName(entry.code);
        // A code without a name gets neither a line nor an element, which keeps the positions in
        // step.
        if (name.empty())
            continue;
        m_comboEvent->Append(Utf8(name));
        m_arrEventData.push_back(entry.code);
    }
    m_comboEvent->SetSelection(0);
}

void CMonitoringLog::EnableFilterControls()
{
    const bool event = m_checkEvent->GetValue();
    m_comboEvent->Enable(event);
    m_btnEventSetting->Enable(event);
    const bool user = m_checkUser->GetValue();
    m_editUser->Enable(user);
    m_btnSelectUser->Enable(user);
    const bool device = m_checkDevice->GetValue();
    m_editDevice->Enable(device);
    m_btnSelectDevice->Enable(device);
    // The network history is read for one picked device, so it can be asked for only while the
    // device filter is on.
    m_checkNetworkLog->Enable(device);
}

void CMonitoringLog::OnCheckEvent()
{
    EnableFilterControls();
}

void CMonitoringLog::OnCheckUser()
{
    EnableFilterControls();
}

void CMonitoringLog::OnCheckDevice()
{
    // A disabled box would keep its tick and bring the network view back when the device filter is
    // next turned on.
    if (!m_checkDevice->GetValue())
        m_checkNetworkLog->SetValue(false);
    EnableFilterControls();
}

void CMonitoringLog::OnSelectUser()
{
    // Cancelling keeps the earlier pick. ID 0 is accepted here, unlike in OnSelectDevice, where
    // the ID must be above 0. A picked type other than department counts as a user.
    CSelectUserTreeDlg picker(CSelectUserTreeDlg::kModeUsersAndDepartments, this);
    if (picker.ShowModal() != wxID_OK || picker.m_nSelectedID < 0)
        return;
    m_nPickedID = picker.m_nSelectedID;
    m_nPickedKind = picker.m_nSelectedType == kPickedDepartment ? kPickedDepartment : kPickedUser;
    m_strPickedName = picker.GetSelectedName();
    m_editUser->SetValue(m_strPickedName);
}

void CMonitoringLog::OnSelectDevice()
{
    CSelectDeviceTreeDlg picker(0, true, wxEmptyString, this);
    if (picker.ShowModal() != wxID_OK || picker.m_nSelectedID <= 0)
        return;
    m_nPickedDeviceID = static_cast<uint32_t>(picker.m_nSelectedID);
    m_strPickedDeviceName = picker.GetSelectedName();
    m_editDevice->SetValue(m_strPickedDeviceName);
}

bool CMonitoringLog::ReadEventSettings()
{
    // Set before the call, so OnGetLog does not try again after a failure; RefreshPage, or OK in
    // the event settings dialog, does. Until then the settings are empty and a priority filter
    // shows no entries, because HasPriority finds nothing to match.
    m_bEventSettingsRead = true;
    m_listEventSettings.RemoveAll();
    if (OSTREL_CALL(Vigil, SelectEventList, &m_listEventSettings) < 0) {
        m_listEventSettings.RemoveAll();
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
        return false;
    }
    return true;
}

void CMonitoringLog::RefreshPage()
{
    ostrel::monitoring::DeleteEventPhoto();
    ReadEventSettings();
}

void CMonitoringLog::OnEventSetting()
{
    // The dialog may have changed priorities, and the filter works from the copy in
    // m_listEventSettings. Entries already on the page are not filtered again until the next
    // query.
    CMonitoringEvent dialog(this);
    if (dialog.ShowModal() == wxID_OK)
        ReadEventSettings();
}

// ---- Querying ----

void CMonitoringLog::OnGetLog()
{
    // Levels from Administrator to Manager may query; a custom level needs some authority on the
    // device feature. Anyone else gets no message and the list keeps its contents.
    const AdminPrivilegeList* admin = TheApp().m_pAdminPrivilegeList.get();
    if (!admin)
        return;
    const int level = admin->nLevel;
    const bool may = (level >= ADMIN_LEVEL_ADMINISTRATOR && level <= ADMIN_LEVEL_MANAGER) ||
                     (level >= ADMIN_LEVEL_CUSTOM_FIRST && GetAuthority(admin, FEATURE_DEVICE) != 0);
    if (!may)
        return;
    // A page current from the start never had a tab switch read the alarm
    // settings its priority filter needs.
    if (!m_bEventSettingsRead)
        ReadEventSettings();
    // On failure QueryLogs has already emptied the list, so there is nothing left to filter or
    // show.
    if (!QueryLogs())
        return;
    // Hidden entries must go before ShowLogs, which indexes whatever m_listLogData still holds.
    RemoveHiddenEntries();
    ShowLogs();
}

LogFilterInfo CMonitoringLog::MakeLogFilter()
{
    // A ticked device box wins over the tree: the selection there is then ignored. Otherwise the
    // selected tree item narrows the query according to its type. A zone sets no field of the
    // filter; it is kept in m_nZoneID, and ShownEntries applies it after the query.
    LogFilterInfo filter{};
    m_nZoneID = 0;
    if (m_checkDevice->GetValue()) {
        filter.nDeviceID = m_nPickedDeviceID;
    } else if (CMainFrame* frame = GetMainFrame()) {
        CPSMainTreeCtrl* tree = frame->GetActiveTreeCtrl();
        const TreeItemData* item = tree ? tree->GetItemRecord(tree->GetSelection()) : nullptr;
        if (item) {
            switch (item->nType) {
            case TREE_DOOR_GROUP: filter.nDoorGroupID = static_cast<int32_t>(item->nItemID); break;
            case TREE_DOOR: filter.nDoorID = static_cast<int32_t>(item->nItemID); break;
            case TREE_ZONE: m_nZoneID = static_cast<int>(item->nItemID); break;
            default: filter.nDeviceID = item->nItemID; break;
            }
        }
    }
    // The same day in both pickers covers 00:00:00 to 23:59:59 of that day. A first day later than
    // the last one is passed on as it is, not swapped.
    filter.nFrom = LocalSecondsOf(m_dateFrom->GetValue(), 0, 0, 0);
    filter.nTo = LocalSecondsOf(m_dateTo->GetValue(), 23, 59, 59);
    if (m_checkEvent->GetValue()) {
        const int selection = m_comboEvent->GetSelection();
        // The five priorities are applied after the query.
        if (selection >= 5 && static_cast<size_t>(selection) < m_arrEventData.size())
            filter.nEventCode = m_arrEventData[static_cast<size_t>(selection)];
    }
    if (m_checkUser->GetValue()) {
        if (m_nPickedKind == kPickedUser) {
            char userId[32] = {};
            // The picker gives a record ID, while the filter wants the user's own ID, kept as
            // text. It is read as a decimal number, so "0042" becomes 42.
            if (OSTREL_CALL(Roster, SelectUserID, m_nPickedID, userId) >= 0)
                filter.nUserID =
                    static_cast<uint32_t>(std::strtoul(std::string(RecordTextOf(userId)).c_str(), nullptr, 10));
        } else if (m_nPickedKind == kPickedDepartment) {
            filter.nDepartmentID = m_nPickedID;
        }
    }
    return filter;
}

bool CMonitoringLog::QueryLogs()
{
    // The row pointers go before the entries, and the control is then set to zero rows, so it does
    // not go on asking for rows of the previous result while the query runs or if it fails.
    m_arrRows.clear();
    m_arrNetworkRows.clear();
    m_listLogData.RemoveAll();
    m_listNetworkHistory.RemoveAll();
    m_listLog->SetRecord(std::make_unique<CReportsLogVirtualRecord>(this), 0);
    // Cleared here as well, because the network branch returns without calling MakeLogFilter and
    // the zone of an earlier query would otherwise remain.
    m_nZoneID = 0;

    if (m_checkDevice->GetValue() && m_checkNetworkLog->GetValue()) {
        // The view flag changes before the call, so a failure leaves an empty network view.
        m_bNetworkShown = true;
        if (OSTREL_CALL(Fleet, SelectReaderNetworkInfoHistory, m_nPickedDeviceID, &m_listNetworkHistory) < 0) {
            m_listNetworkHistory.RemoveAll();
            MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
            return false;
        }
        return true;
    }
    m_bNetworkShown = false;
    // The filter is released right after the call, before the result is looked at, so success and
    // failure both give it back.
    auto* filter = NewRecord<LogFilterInfo>();
    if (!filter)
        return false;
    *filter = MakeLogFilter();
    int result;
    {
        // The inner scope restores the normal cursor before a message box can open.
        wxBusyCursor wait;
        result = OSTREL_CALL(Vigil, SelectLogList, filter, &m_listLogData);
    }
    FreeRecord(filter);
    if (result < 0) {
        m_listLogData.RemoveAll();
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
        return false;
    }
    return true;
}

namespace {

// What decides whether the page shows an entry, read from the page, the rights
// and the Monitoring tree once for a whole list of entries; what depends on
// an entry's code or device alone is worked out once per code or device.
class ShownEntries {
public:
    // Takes a snapshot of the page's choices, so an object is meant for one pass over the entries:
    // a later change to the boxes or the tree selection is not picked up, and answers already
    // worked out are kept.
    explicit ShownEntries(const CMonitoringLog& page) : m_page(page)
    {
        m_frame = GetMainFrame();
        const AdminPrivilegeList* admin = TheApp().m_pAdminPrivilegeList.get();
        // Lower levels see entries of any device; a custom level sees only those whose device the
        // main frame has an item for.
        m_devicesByRight = admin && admin->nLevel >= ADMIN_LEVEL_CUSTOM_FIRST;
        if (page.m_checkEvent->GetValue()) {
            const int selection = page.m_comboEvent->GetSelection();
            if (selection >= 0 && selection < 5)
                m_priority = selection;
        }
        m_withUser = page.m_checkUser->GetValue();
        if (page.m_nZoneID != 0 && m_frame) {
            CPSMainTreeCtrl* tree = m_frame->GetActiveTreeCtrl();
            const wxTreeItemId selected = tree ? tree->GetSelection() : wxTreeItemId();
            const TreeItemData* zone = selected.IsOk() ? tree->GetItemRecord(selected) : nullptr;
            // The selection is read again here and may have moved since the filter was made. If it
            // is no longer a zone, m_byZone stays off and the zone does not restrict the entries.
            if (zone && zone->nType == TREE_ZONE) {
                m_byZone = true;
                wxTreeItemIdValue cookie;
                for (wxTreeItemId child = tree->GetFirstChild(selected, cookie); child.IsOk();
                     child = tree->GetNextChild(selected, cookie)) {
                    // Only direct children that name the zone as their parent count. A zone
                    // without readers still has m_byZone set, so it shows no entries instead of
                    // all of them.
                    const TreeItemData* reader = tree->GetItemRecord(child);
                    if (reader && reader->nParentID == static_cast<uint32_t>(page.m_nZoneID))
                        m_zoneReaders.insert(reader->nItemID);
                }
            }
        }
    }

    bool Shows(const LogDataInfo& entry)
    {
        // The entry's own fields are tested first, as they need no search. Event code 0 and a time
        // that is negative or not a valid local time are refused whatever the filters say.
        if (entry.nTime < 0 || !IsValidLocalTime(entry.nTime) || entry.nEventCode == 0)
            return false;
        if (m_devicesByRight && !DeviceAllowed(entry.nDeviceID))
            return false;
        if (m_priority >= 0 && !HasPriority(entry.nEventCode))
            return false;
        if (m_withUser && UserlessEvent(entry.nEventCode))
            return false;
        return !m_byZone || m_zoneReaders.count(entry.nDeviceID) > 0;
    }

    bool IsKnownCode(uint16_t code)
    {
        // try_emplace looks up and inserts in one step. added is true only when the code is new to
        // the map, so IsUnknownEventCode runs once for each code.
        auto [at, added] = m_knownCodes.try_emplace(code, false);
        if (added)
            at->second = !IsUnknownEventCode(code);
        return at->second;
    }

private:
    bool DeviceAllowed(uint32_t device)
    {
        // Without a main frame no device can be confirmed, so a custom level is then shown
        // nothing.
        auto [at, added] = m_allowedDevices.try_emplace(device, false);
        if (added)
            at->second = m_frame && m_frame->HasDeviceItem(device);
        return at->second;
    }
    // The alarm setting of the code (its first one) has the chosen priority.
    bool HasPriority(uint16_t code)
    {
        // The search stops at the first setting for the code even when its priority differs. With
        // priority 2 chosen, a code whose first setting has 3 is refused, and so is a code without
        // a setting.
        auto [at, added] = m_priorityCodes.try_emplace(code, false);
        if (added)
            for (const EventInfo* setting : m_page.m_listEventSettings.Items<EventInfo>())
                if (setting->nEventCode == code) {
                    at->second = setting->nPriority == m_priority;
                    break;
                }
        return at->second;
    }

    // Held by reference, so the page must outlive this object.
    const CMonitoringLog& m_page;
    CMainFrame* m_frame = nullptr;
    bool m_devicesByRight = false;
    // -1 means no priority filter, since 0 is a priority that can be chosen.
    int m_priority = -1;
    bool m_withUser = false;
    bool m_byZone = false;
    std::unordered_set<uint32_t> m_zoneReaders;
    std::unordered_map<uint32_t, bool> m_allowedDevices;
    std::unordered_map<uint16_t, bool> m_priorityCodes;
    std::unordered_map<uint16_t, bool> m_knownCodes;
};

} // namespace

bool CMonitoringLog::IsLogEntryShown(const LogDataInfo& entry)
{
    // Does not ask IsKnownCode, so an entry with an unknown code can pass here and still be
    // dropped by RemoveHiddenEntries.
    return ShownEntries(*this).Shows(entry);
}

void CMonitoringLog::RemoveHiddenEntries()
{
    // Emptied first, since the loop removes entries the index may point to. Until ShowLogs runs,
    // the control may still ask for old rows; EntryAt then finds no entry and they draw blank.
    m_arrRows.clear();
    ShownEntries shown(*this);
    for (ObNode* node = m_listLogData.GetHead(); node;) {
        // Read before the node can be removed, because its link cannot be used afterwards.
        ObNode* next = node->pNext;
        const auto* entry = static_cast<const LogDataInfo*>(node->pItem);
        if (!entry || !shown.Shows(*entry) || !shown.IsKnownCode(entry->nEventCode))
            m_listLogData.RemoveNode(node);
        node = next;
    }
}

void CMonitoringLog::IndexEntries()
{
    // The pointers hold only while their entries stay in m_listLogData, so a removal there calls
    // for a new index.
    m_arrRows.clear();
    m_arrRows.reserve(static_cast<size_t>(m_listLogData.GetCount()));
    for (LogDataInfo* entry : m_listLogData.Items<LogDataInfo>())
        m_arrRows.push_back(entry);
}

void CMonitoringLog::ShowLogs()
{
    if (!m_bNetworkShown) {
        SetColumns(kEventColumns);
        // The index must be complete before the control gets the row count, as the control fetches
        // its texts through it.
        IndexEntries();
        m_listLog->SetRecord(std::make_unique<CReportsLogVirtualRecord>(this), static_cast<long>(m_arrRows.size()));
        if (CMainFrame* frame = GetMainFrame())
            frame->UpdateCaptionBar();
        // EnsureVisible needs an existing row, so an empty result skips it and leaves the focus
        // where it was. Otherwise the view moves to the last row.
        if (!m_arrRows.empty()) {
            m_listLog->SetFocus();
            m_listLog->EnsureVisible(static_cast<long>(m_arrRows.size()) - 1);
        }
        return;
    }
    SetColumns(kNetworkColumns);
    m_arrRows.clear();
    m_arrNetworkRows.clear();
    for (const ReaderNetworkHistoryInfo* change : m_listNetworkHistory.Items<ReaderNetworkHistoryInfo>()) {
        // Network rows are formatted here in advance, while event rows are formatted when drawn.
        // Each row gets kColumns strings, so GetRowText can index any column; 0 and 9 stay empty.
        std::vector<wxString> texts(kColumns);
        const time_t when = change->nTime;
        texts[1] = wxDateTime(when).Format("%Y-%m-%d %H:%M:%S");
        texts[2] = RecordString(change->szAdminID);
        texts[3] = RecordString(change->szAdminAddress);
        // With DHCP on, only the address is shown; otherwise address, subnet and gateway are
        // joined with slashes.
        texts[4] = change->nDHCP == 1 ? RecordString(change->szIPAddress)
                                      : RecordString(change->szIPAddress) + "/" + RecordString(change->szSubnet) +
                                            "/" + RecordString(change->szGateway);
        texts[5] = change->nDHCP == 1 ? "Enable" : "Disable";
        texts[6] = wxString::Format("%d", change->nPort);
        texts[7] = RecordString(change->szServerIP);
        texts[8] = RS485ModeText(change->nRS485Mode);
        m_arrNetworkRows.push_back(std::move(texts));
    }
    m_listLog->SetRecord(std::make_unique<CReportsLogVirtualRecord>(this),
                         static_cast<long>(m_arrNetworkRows.size()));
    if (CMainFrame* frame = GetMainFrame())
        frame->UpdateCaptionBar();
}

int CMonitoringLog::GetRowCount() const
{
    return static_cast<int>(m_bNetworkShown ? m_arrNetworkRows.size() : m_arrRows.size());
}

LogDataInfo* CMonitoringLog::EntryAt(long row) const
{
    // Null in the network view as well as for a row outside the index. Row icons and photos rely
    // on this to stay off for network changes.
    if (m_bNetworkShown || row < 0 || static_cast<size_t>(row) >= m_arrRows.size())
        return nullptr;
    return m_arrRows[static_cast<size_t>(row)];
}

wxString CMonitoringLog::GetRowText(long row, int column) const
{
    if (m_bNetworkShown) {
        if (row < 0 || static_cast<size_t>(row) >= m_arrNetworkRows.size() || column < 0 || column >= kColumns)
            return {};
        return m_arrNetworkRows[static_cast<size_t>(row)][static_cast<size_t>(column)];
    }
    const LogDataInfo* entry = EntryAt(row);
    if (!entry)
        return {};
    const bool userless = UserlessEvent(entry->nEventCode);
    switch (column) {
    case 1: return Utf8(FormatDateTime(entry->nTime));
    // Only the low 24 bits make up the ID shown: 0x05000012 appears as 18. The name look-up below
    // uses the full value.
    case 2: return wxString::Format("%d", static_cast<int>(entry->nDeviceID & 0xFFFFFF));
    case 3: return Utf8(TheApp().GetDeviceName(entry->nDeviceID));
    case 4: return Utf8(GetEventName(entry->nEventCode));
    // For an event without a user the stored number is not shown as one: the ID becomes 0 and the
    // name stays blank.
    case 5: return wxString::Format("%u", userless ? 0u : entry->nUserID);
    case 6: return userless ? wxString() : Utf8(TheApp().GetUserNameByID(entry->nUserID));
    case 8: return wxString::Format("%d", entry->nIndex);
    default: return {};
    }
}

int CMonitoringLog::GetRowIcon(long row, int column) const
{
    const LogDataInfo* entry = EntryAt(row);
    return column == 0 && entry && entry->nImageFlag == 1 ? kImageIcon : -1;
}

void CMonitoringLog::OnClear()
{
    // Empties only the control; the entries stay in memory until the next query or upload.
    // DeleteSelectedLogs and ExportLogs test the control's row count, so after this they find
    // nothing to work on.
    m_listLog->SetRecord(std::make_unique<CReportsLogVirtualRecord>(this), 0);
}

void CMonitoringLog::OnClickList(long row)
{
    // Texts that are not empty prove that EntryAt found an entry, so the second call needs no null
    // test.
    const std::vector<wxString> texts = RowPhotoTexts(row);
    if (!texts.empty())
        ShowRowPhoto(texts, EntryAt(row)->nDeviceID);
}

std::vector<wxString> CMonitoringLog::RowPhotoTexts(long row) const
{
    const LogDataInfo* entry = EntryAt(row);
    if (!entry)
        return {};
    const bool userless = UserlessEvent(entry->nEventCode);
    // ShowEntryPhoto receives these nine texts by position, so their order must not change. The
    // eighth is left empty, and ShowRowPhoto turns away any other number of texts.
    return {wxString::Format("%d", entry->nImageFlag),
            Utf8(FormatDateTime(entry->nTime)),
            wxString::Format("%d", static_cast<int>(entry->nDeviceID & 0xFFFFFF)),
            Utf8(TheApp().GetDeviceName(entry->nDeviceID)),
            Utf8(GetEventName(entry->nEventCode)),
            wxString::Format("%u", userless ? 0u : entry->nUserID),
            userless ? wxString() : Utf8(TheApp().GetUserNameByID(entry->nUserID)),
            wxString(),
            wxString::Format("%d", entry->nIndex)};
}

void CMonitoringLog::ShowRowPhoto(const std::vector<wxString>& texts, uint32_t nDeviceID)
{
    ShowPhotoPanel(1);
    if (!m_pPhoto || texts.size() != 9)
        return;
    std::array<wxString, 9> entry;
    std::copy(texts.begin(), texts.end(), entry.begin());
    // Read at each selection, so a change to the saved setting counts from the next row picked.
    const bool profile = ReadIniString(ostrel::monitoring::kEventProfileSection, ostrel::monitoring::kShowModeKey) == "1";
    m_pPhoto->ShowEntryPhoto(entry, profile, nDeviceID);
}

// ---- The photo panel ----

void CMonitoringLog::OnCheckShowImage()
{
    m_bShowImage = m_checkShowImage->GetValue();
    ShowPhotoPanel(m_bShowImage ? 1 : 0);
    // The repaint timer runs only while the panel is switched on.
    if (m_bShowImage)
        m_timerPhotoPaint.Start(kPhotoPaintMs);
    else
        m_timerPhotoPaint.Stop();
}

void CMonitoringLog::OnPhotoPaintTimer()
{
    RepaintPhotoPanel();
}

bool CMonitoringLog::IsProfileEventName(const wxString& strEventName)
{
    const CMonitoringRealTime* realtime = GetRealtimePage();
    // Without a realtime page to ask, any name counts as a profile event.
    return !realtime || realtime->IsProfileEventName(std::string(strEventName.utf8_str()));
}

// ---- Deleting ----

void CMonitoringLog::DeleteSelectedLogs()
{
    // Checked here, whatever road led here: a Manager or a custom level
    // without the whole Monitoring right deletes nothing.
    if (!MayRunTask(TheApp().m_pAdminPrivilegeList.get(), FEATURE_MONITORING, PERMISSION_ALL)) {
        MessageBox(kNoRightToDeleteLogs, wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    // Network changes cannot be deleted here, and a list that is empty or was cleared ends the
    // command without a message.
    if (m_bNetworkShown || m_listLog->GetItemCount() == 0)
        return;
    // The row numbers are collected before the first deletion. They are positions in m_arrRows,
    // which the loop leaves unchanged, so they keep pointing at the chosen entries.
    std::vector<long> selected;
    for (long row = m_listLog->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = m_listLog->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        selected.push_back(row);
    if (selected.empty()) {
        MessageBoxId(IDS_NO_SELECTED_DATA, wxOK | wxICON_ERROR, this);
        return;
    }
    CMainFrame* frame = GetMainFrame();
    if (MessageBox("Do you want to delete selected log data from list?", wxYES_NO | wxICON_EXCLAMATION, this) ==
        wxID_YES) {
        wxBusyCursor wait;
        int shown = -1;
        for (size_t done = 0; done < selected.size(); ++done) {
            const LogDataInfo* entry = EntryAt(selected[done]);
            if (!entry)
                continue;
            if (OSTREL_CALL(Vigil, DeleteLogDataInfo, entry->nIndex) < 0) {
                if (frame)
                    frame->HideMessageDlgs();
                MessageBoxId(IDS_FAIL_TO_DELETE, wxOK | wxICON_ERROR, this);
                return;
            }
            // Counts the row just done: 3 rows give 33, 66 and 100. With 1000 rows about ten share
            // a value, and the comparison below updates the progress window once for them.
            const int percent = static_cast<int>((done + 1) * 100 / selected.size());
            if (percent != shown) {
                shown = percent;
                ShowProgressDlg(wxString::Format("%s - %d %%", "Deleting log data", percent), percent);
            }
        }
    }
    if (frame)
        frame->HideMessageDlgs();
    // Queries again so that the list matches the database. This also runs when the question was
    // answered with No.
    if (QueryLogs()) {
        RemoveHiddenEntries();
        ShowLogs();
    }
}

// ---- Uploading the readers' logs ----

void CMonitoringLog::UploadLogsFromDevices()
{
    if (!MayRunTask(TheApp().m_pAdminPrivilegeList.get(), FEATURE_MONITORING, PERMISSION_MODIFY)) {
        MessageBox(kNoRightToUploadLogs, wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    CUploadLogTreeDlg picker(this);
    if (picker.ShowModal() != wxID_OK)
        return;
    if (!picker.m_bUploadLog && !picker.m_bUploadAllLog && !picker.m_bGetRecentLog)
        return;
    // StoreDeviceLog applies the page's priority filter, which needs these settings.
    if (!m_bEventSettingsRead)
        ReadEventSettings();
    std::vector<DeviceListItem*> devices;
    // These pointers lead into the picker's own list, so the picker has to live until the upload
    // is over.
    for (DeviceListItem* device : picker.m_pChosenDevices->Items<DeviceListItem>())
        devices.push_back(device);

    m_arrRows.clear();
    m_listLogData.RemoveAll();
    // Uploaded entries are event logs, so the page leaves the network view.
    m_bNetworkShown = false;
    m_listLog->SetRecord(std::make_unique<CReportsLogVirtualRecord>(this), 0);
    wxBusyCursor wait;
    for (DeviceListItem* device : devices) {
        int from = picker.m_nFrom;
        int to = picker.m_nTo;
        if (picker.m_bGetRecentLog) {
            const int latest = OSTREL_CALL(Vigil, SelectLatestDate, device->nDeviceID);
            if (latest < 0) {
                MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
                return;
            }
            // Starts one second after the latest stored time, so that entry is not fetched again:
            // 1700000000 gives 1700000001. A device with nothing stored starts from 0.
            from = latest > 0 ? latest + 1 : 0;
            to = 0;
        }
        // Marks where this device's entries will begin. It is taken anew on each turn, because
        // RemoveHiddenEntries may have removed the node that was the tail before.
        ObNode* lastBefore = m_listLogData.GetTail();
        const bool ex = device->nModel == MODEL_TARVO || device->nModel == MODEL_ULVAN ||
                        device->nModel == MODEL_LUNET || device->nModel == MODEL_VIMRA;
        // Four models are read through the Ex call and the others through the plain one. The
        // entries must be added at the end of the list, since the search for the first new node
        // depends on it.
        const int read = ex ? OSTREL_CALL(Vigil, GetLogDataFromDeviceEx, device, from, to, &m_listLogData)
                            : OSTREL_CALL(Vigil, GetLogDataFromDevice, device, from, to, &m_listLogData);
        if (read < 0) {
            MessageBox(wxString(kReadLogFailed) + "\n" + ostrel::ui::LoadString(GetErrorMessageID(read)),
                       wxOK | wxICON_EXCLAMATION, this);
            return;
        }
        // If the list was empty before the call, the new entries begin at its head. Null means the
        // device added nothing; StoreDeviceLog then stores nothing and reports success.
        ObNode* firstNew = lastBefore ? lastBefore->pNext : m_listLogData.GetHead();
        if (!StoreDeviceLog(device, firstNew))
            return;
        if (m_nUploadPauseMs > 0)
            wxMilliSleep(static_cast<unsigned long>(m_nUploadPauseMs));
        // Must follow the storing: firstNew could be among the nodes removed here. Running it for
        // each device lets the list grow on screen as the upload goes on.
        RemoveHiddenEntries();
        ShowLogs();
    }
}

bool CMonitoringLog::StoreDeviceLog(DeviceListItem* pDevice, ObNode* firstNew)
{
    const wxString text =
        wxString::Format("Saving Device[ID:%u]'s Log data to database", pDevice->nDeviceID & 0xFFFFFF);
    // Counts skipped entries too, as walked does, so the percentages use one scale. It cannot be 0
    // inside the later loop, which divides by it, because that loop runs only when there is a
    // node.
    size_t total = 0;
    for (ObNode* node = firstNew; node; node = node->pNext)
        ++total;
    // The batch only borrows entries that stay in m_listLogData, so it is emptied with RemoveNodes
    // on success and on failure, before the next entries go in.
    CObLinkedList batch(false);
    // The entries are inserted before their images are fetched, because UploadLogImages may look
    // up an index for them. An empty batch counts as success.
    auto store = [&]() {
        if (batch.GetCount() == 0)
            return true;
        if (OSTREL_CALL(Vigil, InsertLogDataInfo, &batch) < 0) {
            ShowProgressDlg("Fail to save Log data to database", 100);
            batch.RemoveNodes();
            return false;
        }
        UploadLogImages(pDevice, batch);
        batch.RemoveNodes();
        return true;
    };
    size_t walked = 0;
    int shown = -1;
    for (ObNode* node = firstNew; node; node = node->pNext) {
        ++walked;
        auto* entry = static_cast<LogDataInfo*>(node->pItem);
        if (!entry || !IsLogEntryShown(*entry))
            continue;
        batch.AddTail(entry);
        const int percent = static_cast<int>(walked * 100 / total);
        if (percent != shown) {
            shown = percent;
            ShowProgressDlg(text, percent);
        }
        // Sends full batches of 100 as they fill; 250 entries make two here and leave 50 for the
        // call after the loop.
        if (batch.GetCount() == 100 && !store())
            return false;
    }
    if (!store())
        return false;
    // Entries skipped at the end do not update the progress, so the last step to 100 is made here.
    ShowProgressDlg(text, 100);
    return true;
}

void CMonitoringLog::UploadLogImages(DeviceListItem* pDevice, const CObLinkedList& batch)
{
    for (LogDataInfo* entry : batch.Items<LogDataInfo>()) {
        if (entry->nImageFlag <= 0)
            continue;
        const int result = OSTREL_CALL(Vigil, UploadImageLogInfo, pDevice, entry);
        if (result < 0) {
            MessageBox(wxString(kReadLogFailed) + "\n" + ostrel::ui::LoadString(GetErrorMessageID(result)),
                       wxOK | wxICON_EXCLAMATION, this);
            // Gives up the remaining images of this batch only. The entries are already stored,
            // and StoreDeviceLog carries on with the next batch.
            return;
        }
        // An entry without an index yet gets one by look-up, as DeleteSelectedLogs names entries
        // by it. If nothing is found, the entry stays as it is.
        if (entry->nIndex <= 0) {
            const int index = OSTREL_CALL(Vigil, SelectEventLogIdn, pDevice, entry);
            if (index > 0)
                CopyLogIndex(*entry, index);
        }
    }
}

void CMonitoringLog::CopyLogIndex(const LogDataInfo& entry, int index)
{
    // entry is itself in the list, so a copy keeps the compared values apart from the records
    // being written. Records that agree in device, event, time and user all get the same index.
    const LogDataInfo like = entry;
    for (LogDataInfo* other : m_listLogData.Items<LogDataInfo>())
        if (other->nDeviceID == like.nDeviceID && other->nEventCode == like.nEventCode && other->nTime == like.nTime &&
            other->nUserID == like.nUserID)
            other->nIndex = index;
}

// ---- Exporting ----

void CMonitoringLog::ExportLogs()
{
    // Looks at the control's count, so a cleared page exports nothing although its entries are
    // still in memory.
    if (m_bNetworkShown || m_listLog->GetItemCount() == 0) {
        ShowMessageDlg(ostrel::ui::LoadString(IDS_NO_DATA_TO_EXPORT), 2000);
        return;
    }
    CExportWizard wizard(this);
    wizard.SetExportData({"", "Date", "Device ID", "Device", "Event", "User ID", "User", "Status", "No"},
                         std::vector<int>(9, 0));
    // The wizard is lent the page's list and not a copy, so the entries must stay in place until
    // DoModal returns.
    wizard.m_pLogEntries = &m_listLogData;
    wizard.DoModal();
}
