/*
 * Keeps the program's one list of registered devices, shows it as grid rows and deletes devices on
 * request. GetDeviceList loads the list and drops devices that cannot be used from this PC, then
 * FillReport picks the records to show. The rows are plain pointers into the list, so a record
 * must leave m_rows before its node goes, which RemoveFromList sees to. The grid gets its contents
 * by calling back into CellText and CellNumber with a record index. The first successful load also
 * starts the connections to the local readers.
 */
#include "devices/DeviceListView.h"

#include <algorithm>
#include <cstring>

#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include "app/PalisarApp.h"
#include "app/Settings.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/DeviceModels.h"
#include "app/core/ManagerHub.h"
#include "app/records/ops/DeployOps.h"
#include "app/records/ops/FleetOps.h"
#include "devices/AutoLocking.h"
#include "devices/DeviceJobDialogs.h"
#include "devices/MenuCommands.h"
#include "devices/DeviceSearchWizard.h"
#include "devices/DeviceStatus.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ReportGrid.h"
#include "shell/FrameRights.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"

using ostrel::ui::CReportGrid;
using ostrel::ui::LoadString;
using ostrel::ui::MessageBoxId;
using ostrel::ui::ReportColumn;

namespace {

constexpr int IDS_NO_SELECTED_DATA = 10542;
constexpr int IDS_FAIL_TO_SAVE = 10773;
constexpr int IDS_DELETE_DEVICES_QUESTION = 10895;
// A format string: OnDeleteDevices fills in the host's displayed ID.
constexpr int IDS_DELETE_SLAVES_FIRST = 10988;

// Set by the constructor and cleared by the destructor, so it is null whenever no view exists.
CDeviceListView* g_pDeviceListView = nullptr;

// The width serves twice: as the column's starting width and as its share when the grid is
// resized.
struct ColumnEntry {
    int item;
    int captionId;
    int width;
};
constexpr ColumnEntry kColumns[] = {
    {CDeviceListView::kColDeviceID, 10201, 50}, {CDeviceListView::kColName, 10167, 100},
    {CDeviceListView::kColType, 10168, 100},    {CDeviceListView::kColIP, 10202, 100},
    {CDeviceListView::kColConnectType, 10221, 100},
};

// The length is bounded by the array, so a field filled to its last byte without a terminator is
// still read correctly.
template <size_t N>
wxString RecordText(const char (&field)[N])
{
    return wxString::FromUTF8(field, strnlen(field, N));
}

bool IsSerial(uint32_t connType)
{
    // Both line types count alike, so an RS232 device after an RS485 one needs the same pause as
    // two of a kind.
    return connType == CONN_RS485 || connType == CONN_RS232;
}

// Whether the administrator is offered the row menu's Delete.
bool MayDeleteDevices()
{
    // Administrators and operators may always delete. Custom levels need the full permission on
    // devices, and any other level is refused.
    const int level = ostrel::shell::LoggedInLevel();
    if (level == ADMIN_LEVEL_ADMINISTRATOR || level == ADMIN_LEVEL_OPERATOR)
        return true;
    return level >= ADMIN_LEVEL_CUSTOM_FIRST &&
           GetAuthority(TheApp().m_pAdminPrivilegeList.get(), FEATURE_DEVICE) >= PERMISSION_ALL;
}

} // namespace

CDeviceListView* GetDeviceListView()
{
    return g_pDeviceListView;
}

CDeviceListView::CDeviceListView(wxWindow* parent) : wxPanel(parent, wxID_ANY)
{
    // The grid is a child window, so wxWidgets destroys it with this panel and no delete is
    // needed.
    m_wndReport = new CReportGrid(this, 100);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_wndReport, 1, wxEXPAND);
    SetSizer(sizer);
    // Both callbacks look the record up in m_rows at the time of the call, so a change to a listed
    // record shows at the next repaint without copying text into the grid.
    m_wndReport->SetCellSource([this](size_t record, int item) { return CellText(record, item); },
                               [this](size_t record, int item) { return CellNumber(record, item); });
    m_wndReport->SetRowRightClickHandler([this](long row, const wxPoint& point) { OnReportRowRClick(row, point); });
    m_wndReport->SetRowDoubleClickHandler([this](long row, const wxPoint&) { OnReportRowDblClick(row); });
    m_pause = [](int ms) { wxMilliSleep(ms); };
    // The columns share the view's width in the proportions of their widths.
    m_wndReport->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // Lets the grid's own size handling run as well; without it this handler would swallow the
        // event.
        event.Skip();
        int total = 0;
        for (const ColumnEntry& entry : kColumns)
            total += entry.width;
        const int width = m_wndReport->GetClientSize().x - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X);
        // In a narrow view the columns keep the widths they have instead of being squeezed.
        if (width <= total)
            return;
        // The shares are rounded down, so the columns never exceed the room. With a total of 450
        // and 1000 pixels free, the ID column gets 50 * 1000 / 450 = 111 and the others 222 each,
        // 999 together.
        for (const ColumnEntry& entry : kColumns)
            m_wndReport->SetColumnWidth(entry.item, entry.width * width / total);
    });

    g_pDeviceListView = this;
    // The application points straight at this member, so the pointer is only good while the view
    // lives; the destructor takes it back.
    TheApp().m_pDeviceList = &m_listDevices;
    StartDeviceStatusReports();

    // OnCreate.
    for (const ColumnEntry& entry : kColumns) {
        ReportColumn column;
        column.item = entry.item;
        column.caption = LoadString(entry.captionId);
        column.width = entry.width;
        // Matches CellNumber, which has a real value for the ID column alone.
        column.numeric = entry.item == kColDeviceID;
        m_wndReport->AddColumn(column);
    }
    // The frame loads the list at its start for the other administrators.
    CMainFrame* frame = GetMainFrame();
    // All conditions must hold: a custom level, some right on devices, an existing frame and the
    // Device mode. Otherwise the view starts with columns but no rows.
    if (ostrel::shell::LoggedInLevel() >= ADMIN_LEVEL_CUSTOM_FIRST &&
        GetAuthority(TheApp().m_pAdminPrivilegeList.get(), FEATURE_DEVICE) != 0 && frame &&
        frame->m_nMode == kModeDevice) {
        GetDeviceList();
        FillReport(TREE_DEVICE_ROOT);
    }
}

CDeviceListView::~CDeviceListView()
{
    // The rows point into m_listDevices, so they go first and the list is freed last.
    m_rows.clear();
    m_wndReport->RemoveAllRecords();
    StopDeviceStatusReports();
    // The global is cleared only if it still names this view, so a view created later keeps its
    // registration.
    if (g_pDeviceListView == this)
        g_pDeviceListView = nullptr;
    // The virtual USB devices last only as long as this console runs.
    for (const DeviceListItem* device : m_listDevices.Items<DeviceListItem>())
        if (device->nConnType == CONN_VIRTUAL_USB &&
            OSTREL_CALL(Deploy, DeleteDeviceInfo, device->nDeviceID, static_cast<int>(TREE_DEVICE)) < 0)
            MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR);
    // The same care as for the global pointer: a list that another view has put in place is left
    // alone.
    if (TheApp().m_pDeviceList == &m_listDevices)
        TheApp().m_pDeviceList = nullptr;
    m_listDevices.RemoveAll();
}

// ---------------------------------------------------------------------------
// The list

void CDeviceListView::RemoveFromList(ObNode* node)
{
    // The record's address is taken while the node still exists. Rows are matched by address, not
    // by device ID, so another entry with the same ID keeps its row.
    const void* item = node->pItem;
    m_rows.erase(std::remove(m_rows.begin(), m_rows.end(), item), m_rows.end());
    m_listDevices.RemoveNode(node);
}

int CDeviceListView::GetDeviceList()
{
    // The list and the rows have no lock here, so they are rebuilt on the UI thread alone.
    wxASSERT(wxIsMainThread());
    // Rows and grid records are dropped before the list, because RemoveAll frees what they point
    // to.
    m_rows.clear();
    m_wndReport->RemoveAllRecords();
    m_listDevices.RemoveAll();
    if (OSTREL_CALL(Deploy, SelectDeviceList, &m_listDevices) < 0) {
        // A failed load may have added some records already; they are discarded so that callers
        // see either a full list or an empty one.
        m_listDevices.RemoveAll();
        return 0;
    }

    // Where each device is attached, by the Device tree's records: a device
    // attached directly to another PC is neither listed nor connected here.
    CMainFrame* frame = GetMainFrame();
    for (ObNode* node = m_listDevices.GetHead(); node;) {
        // The next node is read first, since RemoveFromList may free the current one.
        ObNode* next = node->pNext;
        auto* device = static_cast<DeviceListItem*>(node->pItem);
        // RF readers are skipped here and judged by their host in the second pass.
        if (device && device->nModel != MODEL_RF_READER) {
            const TreeItemData* record = nullptr;
            if (frame)
                for (const TreeItemData* candidate : frame->m_listDevices.Items<TreeItemData>())
                    if (candidate->nItemID == device->nDeviceID) {
                        record = candidate;
                        break;
                    }
            // With no frame, no matching record or a record of another type, the device counts as
            // reached through the server and bDirect becomes 0.
            if (record && record->nType == TREE_DEVICE) {
                device->bDirect = 1;
                // Only devices without a parent are dropped here. A slave follows its host: if
                // host 5 goes in this pass, a slave with parent 5 goes in the next.
                if (device->nParentID == 0 && !TheApp().IsLocalReader(device->nDeviceID))
                    RemoveFromList(node);
            } else {
                device->bDirect = 0;
            }
        }
        node = next;
    }
    // Slaves and RF readers whose host is not listed.
    for (ObNode* node = m_listDevices.GetHead(); node;) {
        ObNode* next = node->pNext;
        const auto* device = static_cast<const DeviceListItem*>(node->pItem);
        // Needs the first pass to be complete, because a host that it removes must no longer be
        // found here.
        if (device && (device->nModel == MODEL_RF_READER || device->nConnType == CONN_RS485) &&
            device->nParentID > 0 && !FindListedDevice(device->nParentID))
            RemoveFromList(node);
        node = next;
    }
    // Runs after the filtering, so that no connection is opened to a device that was just dropped.
    // ReconnectDevices sets the flag, which keeps later reloads from connecting again.
    if (!m_bConnectionsStarted) {
        ReconnectDevices();
        RegisterStatusCallback();
    }
    return 1;
}

void CDeviceListView::FillReport(int nRootType)
{
    wxASSERT(wxIsMainThread());
    m_rows.clear();
    for (DeviceListItem* device : m_listDevices.Items<DeviceListItem>()) {
        // The server item shows the devices reached through the server.
        if (nRootType == TREE_SERVER && device->bDirect == 1)
            continue;
        // Rows follow list order, so record index n in the grid is m_rows[n].
        AddReportRow(device);
    }
    // The grid learns the new count only here; code that adds or removes records has to call
    // FillReport for the rows to follow.
    m_wndReport->SetRecordCount(m_rows.size());
    m_wndReport->Populate();
    m_nRowCount = static_cast<int>(m_rows.size());
}

void CDeviceListView::AddReportRow(DeviceListItem* pDevice)
{
    // Stores the pointer only, so the record must stay in m_listDevices for as long as the row
    // does.
    m_rows.push_back(pDevice);
}

void CDeviceListView::AddDeviceItem(const DeviceListItem& device)
{
    // Adds no row: the copy is shown after the next FillReport.
    AddRecordCopy(m_listDevices, device);
}

void CDeviceListView::RemoveDeviceItem(uint32_t nDeviceID, uint32_t nParentID)
{
    for (ObNode* node = m_listDevices.GetHead(); node; node = node->pNext) {
        const auto* device = static_cast<const DeviceListItem*>(node->pItem);
        // Both IDs must match, so an entry for the same device under another parent stays.
        if (device && device->nDeviceID == nDeviceID && device->nParentID == nParentID) {
            RemoveFromList(node);
            // The loop has to end here, as the node it would step on from has been removed.
            return;
        }
    }
}

void CDeviceListView::ConnectDevice(DeviceListItem* pDevice)
{
    OSTREL_CALL(Deploy, ConnectJobToDeviceSocket, pDevice, &DeviceConnectCallback);
}

DeviceListItem* CDeviceListView::FindListedDevice(uint32_t nDeviceID)
{
    for (DeviceListItem* device : m_listDevices.Items<DeviceListItem>())
        if (device->nDeviceID == nDeviceID)
            return device;
    return nullptr;
}

int CDeviceListView::GetDeviceType(uint32_t nDeviceID)
{
    const DeviceListItem* device = FindListedDevice(nDeviceID);
    // -1 stands for a device that is not listed, so callers must test for it before using the
    // answer as a model.
    return device ? static_cast<int>(device->nModel) : -1;
}

void CDeviceListView::ReconnectDevices()
{
    for (DeviceListItem* device : m_listDevices.Items<DeviceListItem>()) {
        // Only this PC's own readers without a parent are connected here; slaves and devices
        // behind the server are passed over.
        if (!device->bDirect || device->nParentID != 0 || !TheApp().IsLocalReader(device->nDeviceID))
            continue;
        // A device that answers the status query is left alone, so a repeated call does not
        // disturb working connections.
        if (OSTREL_CALL(Fleet, GetDeviceStatusFromDevice, device) >= 0)
            continue;
        // The old connection is closed before a new one is opened to the same device.
        OSTREL_CALL(Deploy, CloseFromDeviceSocket, device);
        // Two serial lines opened back to back need a pause between them.
        if (IsSerial(device->nConnType) && IsSerial(m_nLastConnType))
            m_pause(kSerialConnectPauseMs);
        OSTREL_CALL(Deploy, ConnectJobToDeviceSocket, device, &DeviceConnectCallback);
        // Only devices opened here count. RS485 followed by RS232 waits 300 ms, while RS485, USB,
        // RS232 does not wait, since the last type is then USB. The member outlives the call, so
        // the first serial device of a later call may wait too.
        m_nLastConnType = device->nConnType;
    }
    // Set even when the list is empty or a connection failed: the flag means that the attempt was
    // made.
    m_bConnectionsStarted = true;
}

void CDeviceListView::RegisterStatusCallback()
{
    OSTREL_CALL(Deploy, SetServerDeviceStatusCallback, &ServerDeviceStatusCallback); // a failure changes nothing
}

// ---------------------------------------------------------------------------
// The rows

wxString CDeviceListView::CellText(size_t record, int item) const
{
    // RemoveFromList can shorten m_rows before FillReport gives the grid its new count, so an
    // index past the end is answered with an empty text.
    if (record >= m_rows.size())
        return {};
    const DeviceListItem& device = *m_rows[record];
    switch (item) {
    case kColDeviceID: return wxString::Format("%u", DisplayDeviceID(device.nDeviceID));
    case kColName: return RecordText(device.szName);
    case kColType: return LoadString(GetDeviceTypeTextID(device.nModel));
    case kColIP: return RecordText(device.szIPAddress);
    case kColConnectType: return LoadString(GetConnTypeTextID(device.nConnType));
    default: return {};
    }
}

double CDeviceListView::CellNumber(size_t record, int item) const
{
    if (record >= m_rows.size() || item != kColDeviceID)
        return 0;
    // Uses the displayed ID, as CellText does, so that number and text agree.
    return DisplayDeviceID(m_rows[record]->nDeviceID);
}

int CDeviceListView::ChooseFromMenu(wxMenu& menu, const wxPoint& point)
{
    if (m_chooseFromMenu)
        return m_chooseFromMenu(menu, point);
    // The point is relative to the grid, but the menu is opened by this panel, so it is converted
    // by way of screen coordinates.
    return GetPopupMenuSelectionFromUser(menu, ScreenToClient(m_wndReport->ClientToScreen(point)));
}

void CDeviceListView::OnReportRowRClick(long row, const wxPoint& point)
{
    size_t record;
    // Without the right to delete no menu opens at all, since Delete is its only command.
    if (!m_wndReport->GetRowRecord(row, record) || !MayDeleteDevices())
        return;
    wxMenu menu;
    menu.Append(ID_DELETE_DEVICES, "Delete");
    if (ChooseFromMenu(menu, point) == ID_DELETE_DEVICES)
        OnDeleteDevices();
}

void CDeviceListView::OnReportRowDblClick(long row)
{
    size_t record;
    CMainFrame* frame = GetMainFrame();
    if (!frame || !m_wndReport->GetRowRecord(row, record) || record >= m_rows.size())
        return;
    // The row's record and the tree's record are separate objects, so the device ID links them.
    const uint32_t id = m_rows[record]->nDeviceID;
    for (const TreeItemData* item : frame->m_listDevices.Items<TreeItemData>()) {
        if (item->nItemID != id)
            continue;
        if (item->hTreeItem)
            if (CPSMainTreeCtrl* tree = frame->GetActiveTreeCtrl())
                tree->SelectTreeItem(wxTreeItemId(item->hTreeItem));
        // The first record with the ID ends the search, even if it has no tree item to select.
        return;
    }
}

void CDeviceListView::OnDeleteDevices()
{
    if (m_wndReport->GetRowCount() == 0)
        return;
    const std::vector<size_t> selected = m_wndReport->GetSelectedRecords();
    if (selected.empty()) {
        MessageBoxId(IDS_NO_SELECTED_DATA, wxOK | wxICON_ERROR, this);
        return;
    }
    if (MessageBoxId(IDS_DELETE_DEVICES_QUESTION, wxYES_NO | wxICON_EXCLAMATION, this) != wxID_YES)
        return;

    // What the selected rows show, copied first: deleting frees listed records.
    std::vector<DeviceListItem> chosen;
    for (size_t record : selected)
        if (record < m_rows.size())
            chosen.push_back(*m_rows[record]);
    // Hosts wait for a second pass. With host 5 and its slave 7 selected in any order, 7 is
    // deleted first and 5 is then free to go; if slave 8 was not selected, 5 is refused.
    std::vector<DeviceListItem> hosts;
    for (const DeviceListItem& device : chosen) {
        if (device.nParentID != 0) {
            // A module or slave goes at once, so its host can follow.
            if (DeviceListItem* listed = FindListedDevice(device.nDeviceID))
                DeleteDevice(listed);
        } else {
            hosts.push_back(device);
        }
    }
    for (const DeviceListItem& host : hosts) {
        bool hasSlaves = false;
        // Checks the list as it stands now, so slaves whose deletion failed or that were never
        // selected still hold their host back.
        for (const DeviceListItem* device : m_listDevices.Items<DeviceListItem>())
            hasSlaves |= device->nParentID == host.nDeviceID;
        if (hasSlaves) {
            ostrel::ui::MessageBox(wxString::Format(LoadString(IDS_DELETE_SLAVES_FIRST),
                                                    DisplayDeviceID(host.nDeviceID)),
                                   wxOK | wxICON_ERROR, this);
            // One refused host does not stop the others.
            continue;
        }
        // Looked up again by ID, because the copies in `hosts` are not list records and
        // DeleteDevice needs a listed one.
        if (DeviceListItem* listed = FindListedDevice(host.nDeviceID))
            DeleteDevice(listed);
    }
    // Rebuilds the rows even if nothing was deleted, which brings grid and m_rows back in step.
    FillReport(TREE_DEVICE_ROOT);
    SelectDeviceRoot();
}

// On failure the list is left untouched. On success pDevice has been freed, so the caller must not
// use it again.
bool CDeviceListView::DeleteDevice(DeviceListItem* pDevice)
{
    // As the Device tree's Remove Device: the server first, then the connection or the host.
    if (!UnregisterDevice(pDevice, pDevice->nDeviceID, static_cast<int>(TREE_DEVICE_ROOT), this))
        return false;
    // Copied because the steps after RemoveDeviceItem still need the ID when the record is gone.
    const uint32_t id = pDevice->nDeviceID;
    RemoveDeviceItem(id, pDevice->nParentID); // frees pDevice
    RemoveLocalReader(id);
    if (CMainFrame* frame = GetMainFrame())
        frame->RemoveHistory(id, TREE_READER);
    return true;
}

void CDeviceListView::SelectDeviceRoot()
{
    // Only the Device tree has a device root to select.
    CMainFrame* frame = GetMainFrame();
    CPSMainTreeCtrl* tree = frame && frame->m_nMode == kModeDevice ? frame->GetActiveTreeCtrl() : nullptr;
    if (!tree)
        return;
    // A zeroed record with only the type set is enough to name the root for the search in the
    // tree.
    TreeItemData root{};
    root.nType = TREE_DEVICE_ROOT;
    tree->SelectTreeItemData(&root);
}

void RegisterDeviceViews()
{
    // Registers a factory: the view is built when the frame calls it with a parent window.
    ostrel::shell::RegisterFrameView(ostrel::shell::kPageDeviceList,
                                     [](wxWindow* parent) -> wxWindow* { return new CDeviceListView(parent); });
    ostrel::shell::RegisterDeviceSearch([](wxWindow* owner, DeviceListItem* host) {
        CDeviceSearchWizard wizard(owner, host);
        wizard.DoModal();
    });
    RegisterAutoLockingDialog();
    RegisterDeviceJobDialogs();
    RegisterDeviceMenuCommands();
}
