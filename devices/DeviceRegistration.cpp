// The last page of the device search wizard: the found devices with check
// boxes, and the registration of the checked ones.

#include <cstring>
#include <vector>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "app/PalisarApp.h"
#include "app/Settings.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/LocalHost.h"
#include "app/core/ManagerHub.h"
#include "app/core/ResultCodes.h"
#include "app/records/RecordText.h"
#include "app/records/ops/BastionOps.h"
#include "app/records/ops/DeployOps.h"
#include "app/records/ops/FleetOps.h"
#include "devices/DeviceListView.h"
#include "devices/DeviceSearchWizard.h"
#include "devices/DeviceStatus.h"
#include "platform/ui/MessageBox.h"
#include "shell/FrameRights.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"
#include "shell/PSListCtrl.h"

using ostrel::ui::LoadString;

namespace {

constexpr int IDS_DEVICE_ID = 10201;
constexpr int IDS_IP = 10202;
constexpr int IDS_TYPE = 10168;
constexpr int IDS_FAIL_TO_READ = 10575;
constexpr int IDS_FAIL_TO_SAVE = 10773;
constexpr int IDS_DEVICES_ADDED = 10812;
constexpr int IDS_FAIL_TO_ADD = 10813;
constexpr int IDS_ZELK_IO = 10153;
constexpr int IDS_MORVIO = 14308;
// The installation library's answer for an ID it has registered already.
constexpr int kDeviceAlreadyRegistered = -311;

// A module's nDeviceID is a slot number under its host, not an ID of its own, so RegisterDevice
// and OnAdd make this test before they use the number as a device ID.
bool IsModule(uint32_t model)
{
    return model == MODEL_ZELK_IO || model == MODEL_MORVIO;
}

} // namespace

CDeviceSearchWizardPageEnd::CDeviceSearchWizardPageEnd(CDeviceSearchWizard* wizard)
    : CWizardPage(wizard, IDD), m_pWizard(wizard)
{
    auto* text = new wxStaticText(this, wxID_ANY, "Select the device to be added and press [Add] button to finish.");
    m_listDevices = new CPSListCtrl(this, IDC_LIST, wxDefaultPosition, wxSize(420, 240), wxLC_REPORT | wxBORDER_SUNKEN);
    m_listDevices->EnableCheckBoxes();
    m_listDevices->AppendColumn(LoadString(IDS_DEVICE_ID), wxLIST_FORMAT_LEFT, 100);
    m_listDevices->AppendColumn(LoadString(IDS_IP), wxLIST_FORMAT_LEFT, 150);
    m_listDevices->AppendColumn(LoadString(IDS_TYPE), wxLIST_FORMAT_LEFT, 150);
    auto* add = new wxButton(this, IDC_ADD, "Add");

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(text, 0, wxEXPAND | wxBOTTOM, 8);
    sizer->Add(m_listDevices, 1, wxEXPAND | wxBOTTOM, 8);
    sizer->Add(add, 0, wxALIGN_RIGHT);
    SetSizer(sizer);

    m_listDevices->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& event) { OnColumnClick(event.GetColumn()); });
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); });
}

// Only the rows go. The results that their item data points at belong to page 3, which deletes
// them itself.
CDeviceSearchWizardPageEnd::~CDeviceSearchWizardPageEnd()
{
    m_listDevices->DeleteAllItems();
}

void CDeviceSearchWizardPageEnd::OnSetActive()
{
    FillList();
    m_pWizard->SetWizardButtons(ostrel::ui::CWizardSheet::PSWIZB_BACK | ostrel::ui::CWizardSheet::PSWIZB_FINISH);
}

// Back leads past the results to the page where the search was set up, so going forward again
// starts a new search. Searches by USB or behind a host skipped page 2 and return to page 1. Page
// 1's OnWizardNext and page 3's OnWizardBack make the same test, and the three must agree.
int CDeviceSearchWizardPageEnd::OnWizardBack()
{
    const int method = m_pWizard->m_pPage1->m_nMethod;
    if (m_pWizard->m_pHostDevice || method == METHOD_USB || method == METHOD_VIRTUAL_USB)
        return CDeviceSearchWizardPage1::IDD;
    return CDeviceSearchWizardPage2::IDD;
}

// Borrows the result pointers from page 3's rows, in the order those rows stand, and lists them
// afresh with no box ticked. Page 3 stays the owner: its ClearResults empties m_listResults when
// it deletes the records.
void CDeviceSearchWizardPageEnd::FillList()
{
    while (m_listResults.GetHead()) // not owned: only the nodes go
        m_listResults.RemoveNode(m_listResults.GetHead());
    for (DeviceSearchResult* result : m_pWizard->m_pPage3->RowResults())
        m_listResults.AddTail(result);
    m_listDevices->DeleteAllItems();
    for (DeviceSearchResult* result : m_listResults.Items<DeviceSearchResult>()) {
        // A device given new network settings restarts with them: it is searched again first.
        if (result->nModified == kResultModified)
            continue;
        const long row = m_listDevices->InsertItem(m_listDevices->GetItemCount(),
                                                   wxString::Format("%d", static_cast<int>(DisplayDeviceID(result->nDeviceID))));
        m_listDevices->SetItem(row, 1, wxString::FromUTF8(std::string(RecordTextOf(result->szIPAddress))));
        m_listDevices->SetItem(row, 2, SearchResultTypeText(result->nModel));
        // OnAdd finds the result through this pointer and not by row number, because skipped
        // results have no row and the rows can be sorted.
        m_listDevices->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(result));
        m_listDevices->CheckItem(row, false);
    }
}

void CDeviceSearchWizardPageEnd::OnColumnClick(int column)
{
    // A second click on the same column turns the order round; another column starts ascending.
    // The comparison has to come before m_nSortColumn is overwritten, or it would always hold.
    m_bSortAscending = column == m_nSortColumn ? !m_bSortAscending : true;
    m_nSortColumn = column;
    m_listDevices->SortTextItems(column, m_bSortAscending);
}

// Registers the ticked rows one by one; a failure concerns its own row and the loop goes on.
// Failed rows keep their tick, so a further press tries them again. With three rows ticked, of
// which one is added, one is known already and one fails, the operator sees the failure during the
// loop, then a count of 1, then a list with one ID, and one tick remains.
void CDeviceSearchWizardPageEnd::OnAdd()
{
    int added = 0;
    std::vector<uint32_t> registeredAlready;
    {
        wxBusyCursor wait;
        for (long row = 0; row < m_listDevices->GetItemCount(); ++row) {
            if (!m_listDevices->IsItemChecked(row))
                continue;
            const auto* result = reinterpret_cast<const DeviceSearchResult*>(m_listDevices->GetItemData(row));
            const Registration outcome = RegisterDevice(*result);
            if (outcome == Registration::Failed) {
                ostrel::ui::MessageBox(wxString::Format(LoadString(IDS_FAIL_TO_ADD), DisplayDeviceID(result->nDeviceID)),
                                       wxOK | wxICON_ERROR, this);
                continue;
            }
            // A row done with is unticked: pressing "Add" again does not repeat it.
            m_listDevices->CheckItem(row, false);
            if (outcome == Registration::AlreadyRegistered) {
                registeredAlready.push_back(result->nDeviceID);
                continue;
            }
            ++added;
            // Modules and server-kind results count as added, but get no local reader and no
            // status read.
            if (IsModule(result->nModel) || result->nKind == SEARCH_KIND_SERVER)
                continue;
            AddLocalReader(result->nDeviceID);
            DeviceListItem device = FoundDeviceRecord(*result);
            // When this read fails, the template check and the status report are skipped, yet the
            // device stays registered and counted.
            if (OSTREL_CALL(Fleet, GetDeviceStatusFromDevice, &device) >= 0) {
                CheckDeviceTemplateSettings(&device);
                ReportDeviceStatus(&device);
            }
        }
    }
    if (added > 0) {
        ostrel::ui::MessageBox(wxString::Format(LoadString(IDS_DEVICES_ADDED), added), wxOK | wxICON_INFORMATION,
                               this);
        ShowAddedDevices();
    }
    if (!registeredAlready.empty()) {
        wxString text = "These devices are registered already:";
        for (uint32_t id : registeredAlready)
            text += wxString::Format("\nDevice[ID:%u]", DisplayDeviceID(id));
        ostrel::ui::MessageBox(text, wxOK | wxICON_INFORMATION, this);
    }
}

void CDeviceSearchWizardPageEnd::ShowAddedDevices()
{
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return;
    // In the Device mode its root is selected again, which rebuilds the tree
    // and reloads the list and the pane's lines. From another mode the Device
    // tree is rebuilt all the same, so that it, the list (read again when the
    // root is shown) and the pane's total agree once the mode is entered.
    if (CPSMainTreeCtrl* tree = frame->m_nMode == kModeDevice ? frame->GetActiveTreeCtrl() : nullptr) {
        TreeItemData root{};
        root.nType = TREE_DEVICE_ROOT;
        tree->SelectTreeItemData(&root);
        frame->ShowSelection();
    } else {
        // Also reached in Device mode when there is no active tree control.
        frame->ReloadTree(kModeDevice);
    }
    // A registered reader may stand in a door of the Monitoring tree, which
    // is rebuilt keeping a blinking door blinking.
    if (frame->m_pMonitoringTree)
        frame->m_pMonitoringTree->RefreshAlarmZones();
}

// Takes one of three ways: a module is inserted by its slot; a device behind a host reached
// through the server is inserted or updated without a socket being opened here; another device is
// connected if needed, read, inserted and put in the list view. A refused insert leaves the
// function before the rights and the network record are written.
CDeviceSearchWizardPageEnd::Registration CDeviceSearchWizardPageEnd::RegisterDevice(const DeviceSearchResult& result)
{
    // What a registration answers: the library refuses an ID it holds already.
    auto outcome = [](int code) {
        // An answer of 0 gives Added, -311 gives AlreadyRegistered and -5 gives Failed.
        if (code >= 0)
            return Registration::Added;
        return code == kDeviceAlreadyRegistered ? Registration::AlreadyRegistered : Registration::Failed;
    };
    const int method = m_pWizard->m_pPage1->m_nMethod;
    const DeviceListItem* host = m_pWizard->m_pHostDevice;
    DeviceListItem record = FoundDeviceRecord(result);

    DeviceBasicInfo info{};
    info.nDeviceID = result.nDeviceID;
    info.nModel = result.nModel;
    std::memcpy(info.szIPAddress, result.szIPAddress, sizeof info.szIPAddress);
    // The server-kind test comes first, so such a result gets host ID 0 even if the wizard was
    // opened for a host. Otherwise bServer is the reverse of the host's bDirect: a host with
    // bDirect 0 gives 1. With no host both fields stay 0.
    if (result.nKind == SEARCH_KIND_SERVER) {
        info.nHostID = 0;
        info.bServer = 1;
    } else if (host) {
        info.nHostID = host->nDeviceID;
        info.bServer = host->bDirect == 0 ? 1 : 0;
    }

    // A module registers under its host by its slot.
    if (IsModule(result.nModel)) {
        // Slot 2 gives the model's text followed by "[2]". This way returns before the console's
        // list is searched, since a slot number is not a device ID to look up.
        const bool zelk = result.nModel == MODEL_ZELK_IO;
        CopyRecordText(info.szName, wxString::Format("%s[%d]", LoadString(zelk ? IDS_ZELK_IO : IDS_MORVIO),
                                              static_cast<int>(result.nDeviceID))
                                 .utf8_string());
        const int code = zelk ? OSTREL_CALL(Deploy, InsertDeviceZelkIOInfo, &info)
                              : OSTREL_CALL(Deploy, InsertDeviceMorvIOInfo, &info);
        return outcome(code);
    }

    DeviceListItem listed{};
    listed.nDeviceID = result.nDeviceID;
    listed.nModel = result.nModel;
    listed.nParentID = host ? host->nDeviceID : 0;
    listed.bDirect = host ? host->bDirect : 1;

    // A device of the console's list is registered: it is neither read, nor
    // connected, nor registered again (one behind a host reached through the
    // server is brought up to date below instead).
    const bool serverReached = host && info.bServer == 1;
    // Page 3 leaves out devices that are in the console's list, so this catches one that entered
    // it after the search.
    if (!serverReached && TheApp().FindDevice(result.nDeviceID))
        return Registration::AlreadyRegistered;

    // A copy, because result is const and the port learned below has to reach both the connection
    // and the network record.
    DeviceSearchResult found = result;
    if (result.nKind == SEARCH_KIND_UDP) {
        // Its port, as the device tells it.
        UdpNetworkConfig config{};
        int length = sizeof config;
        int code;
        {
            wxBusyCursor wait;
            code = OSTREL_CALL(Deploy, ReadConfigUDPFromDevice, &record, result.szIPAddress, &config, &length);
        }
        // A locked device passes and keeps the port the search reported, as does one that answers
        // with port 0. Another negative code ends the registration before anything is stored.
        if (code >= 0 && config.net.nPort > 0)
            found.nPort = config.net.nPort;
        else if (code < 0 && code != DEVICE_STATUS_LOCKED)
            return Registration::Failed;
    }

    // Reached through the server behind its host: listed after the next reload.
    if (serverReached) {
        CopyRecordText(info.szName, std::to_string(DisplayDeviceID(result.nDeviceID)));
        // A device missing from the console's list is inserted; a listed one has its stored record
        // updated. Both then get a network record and count as added.
        if (!TheApp().FindDevice(result.nDeviceID)) {
            if (const Registration inserted = outcome(OSTREL_CALL(Deploy, InsertDeviceBasicInfo, &info));
                inserted != Registration::Added)
                return inserted;
            if (method != METHOD_SERIAL)
                GrantDevice(result.nDeviceID, TREE_SERVER);
        } else if (OSTREL_CALL(Deploy, UpdateDeviceBasicInfo, result.nDeviceID, 1, &info) < 0) {
            return Registration::Failed;
        }
        WriteNetworkRecord(found);
        return Registration::Added;
    }

    // A successful status read shows that the device can be reached already, so a connection is
    // tried only after a failed one.
    if (OSTREL_CALL(Fleet, GetDeviceStatusFromDevice, &record) < 0) {
        DeviceSearchTarget target{};
        target.nDeviceID = result.nDeviceID;
        target.nModel = result.nModel;
        bool connect = true;
        switch (method) {
        case METHOD_LAN:
            // The connection uses TCP even for a device found by UDP, with the port from found,
            // which may have been learned just above.
            target.nKind = SEARCH_KIND_TCP;
            std::memcpy(target.szAddress, result.szIPAddress, sizeof target.szAddress);
            target.nPort = found.nPort;
            break;
        case METHOD_SERIAL:
            // Behind a host the library reaches the device through the host.
            connect = host == nullptr;
            target.nKind = SEARCH_KIND_SERIAL;
            std::memcpy(target.szAddress, result.szIPAddress, sizeof target.szAddress);
            target.nPort = result.nPort;
            break;
        case METHOD_USB: target.nKind = SEARCH_KIND_USB; break;
        default:
            target.nKind = SEARCH_KIND_VIRTUAL_USB;
            std::memcpy(target.szAddress, result.szIPAddress, sizeof target.szAddress);
            target.nPort = result.nPort;
            break;
        }
        if (connect)
            OSTREL_CALL(Deploy, ConnectToDeviceSocket, &target, &DeviceConnectCallback); // its outcome stops nothing
    }

    // Serial devices skip this read and register with what the search told. For the other methods
    // a locked device passes without its reader data, while another error closes the socket and
    // gives up.
    if (method != METHOD_SERIAL) {
        ReaderInfo reader{};
        const int code = OSTREL_CALL(Fleet, GetReaderInfoFromDevice, &record, &reader);
        if (code < 0 && code != DEVICE_STATUS_LOCKED) {
            ostrel::ui::MessageBox(wxString::Format(LoadString(IDS_FAIL_TO_READ), DisplayDeviceID(result.nDeviceID)) +
                                       "\n" + LoadString(GetErrorMessageID(code)),
                                   wxOK | wxICON_EXCLAMATION, this);
            OSTREL_CALL(Deploy, CloseFromDeviceSocket, &record);
            return Registration::Failed;
        }
        // This copy overwrites the front of info, so DeviceBasicInfo must begin with the layout of
        // ReaderInfo and be no smaller. With ID 0 in the answer the values from the search stay.
        if (code >= 0 && reader.nDeviceID > 0)
            std::memcpy(&info, &reader, sizeof reader);
    }
    const std::string address = std::string(RecordTextOf(result.szIPAddress));
    const uint32_t number = DisplayDeviceID(result.nDeviceID);
    // Name and model are set after the copy above, which could overwrite them. Device 1234 is
    // named "1234" followed by its address in square brackets, or plain "1234" without an address.
    CopyRecordText(info.szName, address.empty() ? std::to_string(number) : std::to_string(number) + "[" + address + "]");
    info.nModel = result.nModel;
    if (const Registration inserted = outcome(OSTREL_CALL(Deploy, InsertDeviceBasicInfo, &info));
        inserted != Registration::Added) {
        OSTREL_CALL(Deploy, CloseFromDeviceSocket, &record);
        return inserted;
    }
    // Rights, network record and list row follow the insert, so a refused device gets none of
    // them.
    if (method != METHOD_SERIAL)
        GrantDevice(result.nDeviceID, TREE_DEVICE);
    WriteNetworkRecord(found);
    std::memcpy(listed.szIPAddress, result.szIPAddress, sizeof listed.szIPAddress);
    if (CDeviceListView* view = GetDeviceListView())
        view->AddDeviceItem(listed);
    return Registration::Added;
}

// Acts only for an administrator whose level is ADMIN_LEVEL_CUSTOM_FIRST or above. The right is
// saved with the level first and added to the list in memory after that, so a failed save leaves
// the memory unchanged. The failure is shown to the operator but does not undo the registration.
void CDeviceSearchWizardPageEnd::GrantDevice(uint32_t nDeviceID, int nItemType)
{
    AdminPrivilegeList* admin = TheApp().m_pAdminPrivilegeList.get();
    if (!admin || admin->nLevel < ADMIN_LEVEL_CUSTOM_FIRST)
        return;
    PrivilegeInfo right{};
    right.nPermission = PERMISSION_ALL;
    right.nFeature = FEATURE_DEVICE;
    right.item.nItemID = nDeviceID;
    right.item.nType = nItemType;

    // The level as the server keeps it now, with its rights read afresh, so
    // that neither its name nor a right given meanwhile is lost.
    bool saved = false;
    CObLinkedList levels;
    if (OSTREL_CALL(Bastion, SelectPrivilegeList, &levels) >= 0) {
        for (PrivilegeLevelInfo* level : levels.Items<PrivilegeLevelInfo>()) {
            if (level->nLevelID != admin->nLevel)
                continue;
            CObLinkedList rights;
            // The write hands over the whole list of rights, so it is made only once the stored
            // ones were read and the new one was appended; the chain stops at the first failure.
            saved = OSTREL_CALL(Bastion, SelectPrivilegePermitInfo, level->nLevelID, &rights) >= 0 &&
                    AddRecordCopy(rights, right) && OSTREL_CALL(Bastion, UpdatePrivilegeInfo, level, &rights) >= 0;
            break;
        }
    }
    // Also reached when no stored level has the administrator's level ID.
    if (!saved) {
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
        return;
    }
    AddRecordCopy(*admin, right);
}

// Stores how the device was reached, by the method chosen on page 1, with the administrator's ID
// and this PC's address where they are known. The record starts zeroed, so fields of the other
// methods stay 0.
void CDeviceSearchWizardPageEnd::WriteNetworkRecord(const DeviceSearchResult& result)
{
    ReaderNetworkInfoUpdate update{};
    ReaderNetworkInfo& network = update.info;
    switch (m_pWizard->m_pPage1->m_nMethod) {
    case METHOD_LAN:
        network.nConnType = CONN_ETHERNET;
        // With port 0 the default of the model takes its place.
        network.nPort = result.nPort > 0 ? result.nPort : DefaultDevicePort(result.nModel);
        std::memcpy(network.szIPAddress, result.szIPAddress, sizeof network.szIPAddress);
        if (result.nKind == SEARCH_KIND_SERVER)
            CopyRecordText(network.szServerIP, m_pWizard->m_pPage3->m_strServerAddress.utf8_string());
        break;
    case METHOD_SERIAL:
        network.nConnType = CONN_RS485;
        // For a serial result szIPAddress and nPort carry the serial address and port.
        std::memcpy(network.szSerialAddress, result.szIPAddress, sizeof network.szSerialAddress);
        network.nSerialPort = result.nPort;
        break;
    case METHOD_USB: network.nConnType = CONN_USB; break;
    default:
        network.nConnType = CONN_VIRTUAL_USB;
        std::memcpy(network.szIPAddress, result.szIPAddress, sizeof network.szIPAddress);
        break;
    }
    network.nValue8 = 1;
    network.nDHCP = 1;
    if (const AdminPrivilegeList* admin = TheApp().m_pAdminPrivilegeList.get())
        CopyRecordText(update.szAdminID, admin->szAdminID);
    if (auto entry = GetLocalHostEntry())
        CopyRecordText(update.szPCAddress, entry->FirstAddressText());
    OSTREL_CALL(Fleet, UpdateReaderNetworkInfo, result.nDeviceID, &update); // its result changes nothing
}
