#pragma once

// The right-hand views of the main frame. Each is created once, in this
// order, into the working area's view stack; its page number is the slot the
// frame keeps its view and view id in. A subsystem that builds one of these
// views registers a factory for its page before the frame is created; pages
// without a factory have no view.

#include <cstdint>
#include <functional>

struct DeviceListItem;
struct TreeItemData;
struct UserBasicInfo;
struct UserListItem;
class CObLinkedList;
class wxWindow;

namespace ostrel::shell {

enum FramePage {
    kPageUserList = 0,       // CUserListView: user root and departments
    kPageUserBasic = 1,      // CUserInfoBasic: a user
    kPageKavio = 4,          // CKVOReaderInfoBasic
    kPageOrvex = 5,          // CORXReaderInfoBasic
    kPageSelka = 6,          // CSLKReaderInfoBasic
    kPageRfReader = 7,       // CRFReaderInfoBasic
    kPageWenlo = 8,          // CWenloReaderInfoBasic
    kPageMonitoring = 17,    // CMonitoring
    kPageDeviceList = 18,    // CDeviceListView: device root and server item
    kPageTAItems = 19,       // CTAItemView: the T&A items of a kind
    kPageZoneConfig = 21,    // CZoneConfigView: a zone on the page of its type
    kPageTarvo = 37,         // CTRVReaderInfoBasic
    kPageUlvan = 38,         // CULVReaderInfoBasic
    kPageLunet = 39,         // CLNTReaderInfoBasic
    kPageYarrow = 40,        // CYarrowReaderInfoBasic
    kPageVimra = 41,         // CVMRReaderInfoBasic
    kPageRundo = 42,         // CRNDReaderInfoBasic
};
constexpr int kFramePageSlots = 43;

// The pages in the order their views are created.
inline constexpr int kFrameViewOrder[] = {
    kPageUserList, kPageUserBasic, kPageKavio, kPageTarvo, kPageUlvan,    kPageLunet,    kPageVimra, kPageOrvex,
    kPageSelka,    kPageRfReader,  kPageWenlo, kPageYarrow, kPageMonitoring, kPageDeviceList, kPageRundo,
    kPageTAItems, kPageZoneConfig,
};

// Makes the view of a page as a child of `parent`; null when it cannot be made.
using FrameViewFactory = std::function<wxWindow*(wxWindow* parent)>;

void RegisterFrameView(int page, FrameViewFactory factory);
const FrameViewFactory* FindFrameView(int page);
void ClearFrameViews();

// What the frame asks of a reader container page (the pages of the reader
// models): load one reader, and the tabs of its tab control.
class CReaderContainerPage {
public:
    virtual ~CReaderContainerPage() = default;
    // Loads the reader; while the application's reload flag is set, even the
    // reader the page already shows. 1 loaded, 0 not.
    virtual int LoadDevice(uint32_t deviceId) = 0;
    virtual int GetTabCount() const = 0;
    virtual void SelectTab(int index) = 0;
};

// What the frame asks of the user list view (page kPageUserList).
class CUserListPage {
public:
    virtual ~CUserListPage() = default;
    // Loads the users of a department (0: every user); while the application's
    // reload flag is clear, the department shown already is not read again.
    // 1, or 0 when the server could not be read.
    virtual int LoadUserList(int nDepartmentIdn) = 0;
    // Shows the rows loaded.
    virtual void RefillReport() = 0;
    // Users in the database, and users of the last load.
    virtual int GetTotalUsers() const = 0;
    virtual int GetRowCount() const = 0;
    // What the user tree changed: a user added, removed, renamed or moved.
    virtual void AddUser(const UserListItem& item) = 0;
    virtual void RemoveUser(uint32_t nUserIdn) = 0;
    virtual void RenameUser(const char* szName, uint32_t nUserIdn) = 0;
    virtual void SetUserDepartment(const char* szDepartment, int nDepartmentIdn, uint32_t nUserIdn) = 0;
    // The UserCacheEntry of every user in the database.
    virtual const CObLinkedList& GetUserCache() const = 0;
};

// What the frame asks of the device list view (page kPageDeviceList).
class CDeviceListPage {
public:
    virtual ~CDeviceListPage() = default;
    // Reloads the registered devices from the library: 1, or 0 when it failed.
    virtual int GetDeviceList() = 0;
    // Shows the devices of the device root (4000) or of the server item (2330).
    virtual void FillReport(int nRootType) = 0;
    // The model of a listed device, -1 when none is listed with that ID.
    virtual int GetDeviceType(uint32_t nDeviceID) = 0;
    // Reconnects the local readers of this PC that do not answer.
    virtual void ReconnectDevices() = 0;
    // Removes the first listed device with both IDs.
    virtual void RemoveDeviceItem(uint32_t nDeviceID, uint32_t nParentID) = 0;
    // Opens the connection of a device attached to this PC; its status
    // arrives through the device list's connection callback.
    virtual void ConnectDevice(DeviceListItem* pDevice) = 0;
};

// Opens the device search wizard, modally, owned by `owner`; with a host
// device it searches the serial line behind it. Registered by the devices'
// windows; null until then.
using DeviceSearchOpener = std::function<void(wxWindow* owner, DeviceListItem* host)>;
void RegisterDeviceSearch(DeviceSearchOpener opener);
const DeviceSearchOpener* FindDeviceSearch();

// Opens the transfer of users to readers, modally, owned by `owner`, for the
// users of a user-tree item (the root: every user). Registered by the user
// windows; null until then.
using UserTransferOpener = std::function<void(wxWindow* owner, const TreeItemData* item)>;
void RegisterUserTransfer(UserTransferOpener opener);
const UserTransferOpener* FindUserTransfer();

// Opens the dialog of a menu command, modally, owned by `owner`. Registered
// by the subsystem that builds the dialog; null until then.
using CommandDialogOpener = std::function<void(wxWindow* owner)>;
void RegisterCommandDialog(int command, CommandDialogOpener opener);
const CommandDialogOpener* FindCommandDialog(int command);

// What the frame asks of the user basic page (page kPageUserBasic).
class CUserBasicPage {
public:
    virtual ~CUserBasicPage() = default;
    // Loads the user; 1, or 0 when the index is negative or a read failed.
    virtual int LoadUser(int nUserIdn) = 0;
    // The tabs of its tab control.
    virtual int GetTabCount() const = 0;
    virtual void SelectTab(int index) = 0;
    // The days of events its Event tab shows ([EventView] User: 1, 3 or 7).
    virtual void SetEventDays(int nDays) = 0;
    // The page's record of its current user.
    virtual UserBasicInfo& GetUserRecord() = 0;
    // Gives the user of the page's record the default access group and puts
    // it into the row's first access-group slot (a failure is reported).
    virtual void SetUserAccessGroup(UserListItem& row) = 0;
};

// Runs the "Custom Fields Management" dialog modally over `owner`. Registered
// by the users' windows; null until then.
using CustomFieldDialogOpener = std::function<void(wxWindow* owner)>;
void RegisterCustomFieldDialog(CustomFieldDialogOpener opener);
const CustomFieldDialogOpener* FindCustomFieldDialog();

// What the frame asks of the monitoring view (page kPageMonitoring).
class CMonitoringPage {
public:
    virtual ~CMonitoringPage() = default;
    // Makes a tab current: 0 the realtime page, 1 the event log list.
    virtual void SelectPage(int index) = 0;
    // The doors of the Monitoring tree changed: their readers are read again.
    virtual void RefreshDoorStatusList() = 0;
    // The zones of the Monitoring tree changed: their readers are read again.
    virtual void RefreshZoneStatusList() = 0;
    // The doors under the Monitoring tree's current item become the monitored ones.
    virtual void CollectMonitoredDoors() = 0;
    // The event log list's task commands.
    virtual void ExportLogs() = 0;
    virtual void UploadLogsFromDevices() = 0;
    virtual void DeleteSelectedLogs() = 0;
    // The entries the event log list shows.
    virtual int GetLogCount() const = 0;
};

// What the frame asks of the T&A items' view (page kPageTAItems).
class CTAItemPage {
public:
    virtual ~CTAItemPage() = default;
    // Lists the items of a kind: time categories (6000), daily schedules
    // (6100) or shifts (6200); any other type lists all three.
    virtual void LoadItems(int nType) = 0;
    // An item was deleted in the library: it leaves the view's cache.
    virtual void RemoveItem(int nItemId) = 0;
};

// What the frame asks of the zone configuration view (page kPageZoneConfig).
class CZoneConfigPage {
public:
    virtual ~CZoneConfigPage() = default;
    // Shows the zone on the page of its type with its members read again.
    // 1, or 0 when the zone is unknown or a read failed.
    virtual int LoadZone(uint32_t nZoneID) = 0;
};

// The zone commands of the Doors-mode tree, registered by the zone windows.
class CZoneCommands {
public:
    virtual ~CZoneCommands() = default;
    // "Add Zone": 1 when a zone was added.
    virtual int AddZone(wxWindow* owner) = 0;
    // "Add Device" on a zone: 1 when its members were saved.
    virtual int AddDevice(uint32_t nZoneID) = 0;
    // "Delete Device" on a zone's reader, "Delete Zone": 1 when done.
    virtual int DeleteDevice(uint32_t nZoneID, uint32_t nDeviceID) = 0;
    virtual int DeleteZone(uint32_t nZoneID) = 0;
    // Whether the zone takes devices by these commands (not an interlock zone).
    virtual bool TakesDevices(uint32_t nZoneID) = 0;
};
void RegisterZoneCommands(CZoneCommands* commands);
CZoneCommands* FindZoneCommands();

} // namespace ostrel::shell
