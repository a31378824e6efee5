#pragma once

// The console's main window: menu, toolbar and status bar; the shortcut bar of
// modes on the left; a caption row and the stack of right-hand views on the
// right; the status popups; the scanner layer's start and stop; and the
// closing sequence.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/longlong.h>
#include <wx/timer.h>
#include <wx/treebase.h>

#include "app/FrameServices.h"
#include "app/records/ObLinkedList.h"
#include "app/records/TreeItemData.h"
#include "app/records/ZoneRecords.h"
#include "shell/CustomizeDlg.h"
#include "shell/FrameViews.h"
#include "shell/LiftTransferWorkArea.h"
#include "shell/ScannerLayer.h"

class CCaptionBar;
class CPSMainTreeCtrl;
class CShortcutPane;
class CShortcutPaneDevice;
class CShortcutPaneDoors;
class CShortcutPaneLift;
class CShortcutPaneMonitoring;
class CShortcutPaneTA;
class CShortcutPaneUser;
class CMessageDlg;
class CProgressDlg;
class CPSSplitterWnd;
class CShortcutBar;
class CSplashDlg;
class wxConfigBase;
struct DeviceListItem;

// Modes of the shortcut bar (0 before any is chosen) and their items.
enum FrameMode {
    kModeNone = 0,
    kModeUser = 1,
    kModeDoors = 2,
    kModeMonitoring = 4,
    kModeDevice = 5,
    kModeTA = 6,
    kModeLift = 9
};
enum ShortcutItem { kItemUser = 1, kItemDoors = 2, kItemMonitoring = 7, kItemDevice = 8, kItemTA = 9, kItemLift = 14297 };

// Timers of the main frame.
enum FrameTimer {
    kTimerReselect = 9, // the tree's reselection after an insert, delete or rename
    kTimerSplash = 393,
    kTimerProgress = 394,
    kTimerMessage = 395,
    kTimerBlink = 1000, // the blink of an alarmed tree item
};

// Menu and toolbar commands keep their resource numbers (32771 "Back" ...);
// wx takes command ids below 32767, so a command's wx id is its number less
// 16384. The framework's own commands use wx's stock ids (wxID_EXIT, wxID_ABOUT).
constexpr int CommandId(int number)
{
    return number - 16384;
}
enum FrameCommand {
    ID_NAVIGATE_BACK = CommandId(32771),
    ID_NAVIGATE_FORWARD = CommandId(32772),
    ID_REFRESH = CommandId(32773),
    ID_FIND_USER = CommandId(32774),
    ID_VIEW_STATUS_BAR = CommandId(32775), // the framework's status bar switch
    // The menu's commands.
    ID_FILE_IMPORT = CommandId(32800),
    ID_FILE_EXPORT = CommandId(32801),
    ID_EVENT_VIEW_USER_1DAY = CommandId(32806),
    ID_EVENT_VIEW_USER_3DAY = CommandId(32807),
    ID_EVENT_VIEW_USER_7DAY = CommandId(32808),
    ID_OPTION_FINGERPRINT = CommandId(32815),
    ID_OPTION_MIFARE_SITEKEY = CommandId(32819),
    ID_OPTION_MIFARE_LAYOUT = CommandId(32820),
    ID_OPTION_ICLASS_SITEKEY = CommandId(32829),
    ID_OPTION_ICLASS_LAYOUT = CommandId(32830),
    ID_OPTION_USER_CUSTOM_FIELD = CommandId(32823),
    ID_OPTION_TRANSFER_AUTO = CommandId(32886),
    ID_OPTION_TRANSFER_MANUAL = CommandId(32887),
    ID_OPTION_DEVICE_SEARCH = CommandId(32828),
    ID_OPTION_FACTORY_DEFAULT = CommandId(32824),
    ID_OPTION_FIRMWARE_UPGRADE = CommandId(32821),
    ID_OPTION_DEVICE_TIME = CommandId(32817),
    ID_OPTION_AUTO_LOCKING = CommandId(32818),
    ID_OPTION_LOCK_ALL_DEVICES = CommandId(32883),
    ID_OPTION_UNLOCK_ALL_DEVICES = CommandId(32884),
    ID_OPTION_ALARM_SETTING = CommandId(32827),
    ID_OPTION_SOUND_SETTING = CommandId(32812),
    ID_OPTION_OUTPUT_PORT_SETTING = CommandId(32813),
    ID_OPTION_EMAIL_SETTING = CommandId(32814),
    ID_OPTION_PROFILE_IMAGE_SETTING = CommandId(33097),
    ID_OPTION_SCHEDULE = CommandId(33135),
    ID_ADMIN_ACCOUNT = CommandId(32822),
    ID_ADMIN_ACCESS_LOG = CommandId(33096),
    ID_VIEW_SHOW_EXPAND_BUTTON = CommandId(32767),
    ID_VIEW_ALLOW_FREE_RESIZE = CommandId(32769),
    ID_THEME_OFFICE2003 = CommandId(32756),
    ID_THEME_OFFICE2007 = CommandId(32770),
    ID_CUSTOMIZE = CommandId(35001),
};

class CMainFrame : public wxFrame, public IFrameServices {
public:
    // Starts the scanner layer and makes the matcher; the window comes with LoadFrame.
    explicit CMainFrame(ostrel::shell::IScannerLayer* scannerLayer = ostrel::shell::GetScannerLayer());
    ~CMainFrame() override;

    // Creates and shows the window with everything in it; false when it could
    // not be made (the program then ends).
    bool LoadFrame();

    // Status popups. The message window hides after `hideAfterMs` (0: until
    // HideMessageDlgs); the progress window hides 2000 ms after 100 percent.
    void ShowMessageDlg(const wxString& text, int hideAfterMs) override;
    void ShowMessageDlgByID(int stringId, int hideAfterMs) override;
    void ShowProgressDlg(const wxString& text, int percent);
    void ShowProgressDlgByID(int stringId, int percent) override;
    void HideMessageDlgs() override;
    void ShowSplashText(const wxString& text);
    void ShowSplashTextByID(int stringId);

    // Frame timers by id: arming again replaces the period.
    void SetTimer(int id, int periodMs);
    void KillTimer(int id);
    bool IsTimerArmed(int id) const;

    // Deletes every file of `folder` (empty: the temporary image folder) at
    // every level, keeping the folders; follows no link. Answers 1.
    int DeleteTempFiles(const std::string& folder);
    // Locks every local reader (the settings' lock-at-exit option asks for it at closing).
    virtual int LockAllDevices();

    // ---- Locking the local readers and the devices' T&A keys ----

    // How one reader came out of locking or unlocking.
    enum class LockOutcome { Done, NotLocked, Skipped, Failed };
    // 1 done or skipped by the operator, 0 aborted.
    int LockDevice(DeviceListItem* pDevice, LockOutcome* pOutcome = nullptr);
    void UnlockAllDevices();
    // 1 unlocked, not locked, not unlockable or skipped; 0 cancelled or aborted.
    int UnlockDevice(DeviceListItem* pDevice, LockOutcome* pOutcome = nullptr);
    // Gives every device without T&A event keys on the server its keys.
    void SyncDeviceEventKeys();
    void SyncDeviceEventKeysOfDevice(uint32_t nDeviceID);
    void WriteDefaultEventKeys(DeviceListItem* pDevice);

    // The caption bar's title for the mode shown.
    void UpdateCaptionTitle();
    // The images of every navigation tree; 0 when one is missing.
    int LoadTreeImages();
    wxImageList* GetTreeImageList() const { return m_ilTreeIcons.get(); }

    // The view of a page and its id (null and 0 for pages without a view).
    wxWindow* GetView(int page) const;
    int GetViewId(int page) const;

    CPSSplitterWnd* GetMainSplitter() const { return m_wndSplitter; }
    CPSSplitterWnd* GetWorkSplitter() const { return m_wndSplitter2; }
    CShortcutBar* GetShortcutBar() const { return m_wndShortcutBar; }
    CCaptionBar* GetCaptionBar() const { return m_wndCaption; }

    // The look of the bars: the shortcut bar's theme (CShortcutBar::kThemeClassic
    // for "Office 2003", kThemeLight for "Office 2007") and the frame around it.
    void SwitchTheme(int shortcutTheme);
    // The Standard toolbar's commands and options, as customised and saved.
    const ToolbarSetup& GetToolbarSetup() const { return m_toolbarSetup; }
    void SetToolbarSetup(const ToolbarSetup& setup);
    static const std::vector<int>& DefaultToolbarCommands();
    // Every command the toolbar can carry: its own, then the menus'.
    std::vector<ToolbarCommand> ToolbarCommandPool() const;
    // The toolbar's context menu ("Customize...").
    std::unique_ptr<wxMenu> MakeToolBarContextMenu() const;

    // Popups and their shown flags (set from the first show until hidden).
    CSplashDlg* m_pSplashDlg = nullptr;
    CMessageDlg* m_pMessageDlg = nullptr;
    CProgressDlg* m_pProgressDlg = nullptr;
    int m_bMessageShown = 0;
    int m_bProgressShown = 0;

    // Scanner layer: the scanners it last reported, the scanner enrolment
    // uses (null when none) and the matcher.
    int m_nScannerCount = 0;
    ostrel::shell::ScannerEntry m_pCurrentScanner = nullptr;
    ostrel::shell::MatcherHandle m_hMatcher = nullptr;

    // What the frame shows: mode, page of the view stack and the tab kept for it.
    int m_nMode = kModeNone;
    int m_nPageIndex = 0;
    int m_nTabIndex = 0;
    int m_nViewIds[ostrel::shell::kFramePageSlots] = {};
    wxWindow* m_pViews[ostrel::shell::kFramePageSlots] = {};

    int m_nHistoryIndex = 0;
    bool m_bNavigating = false;
    // Whether the next unlock asks for the lock password first. Clear at the
    // start: a reader whose password was never changed unlocks with the empty
    // one, and the operator is asked only when the reader refuses it.
    bool m_bAskLockPassword = false;
    bool m_bKeepBlinking = true;
    int m_bSpecialUserShow = 0;
    int m_bSpecialUserDetail = 0;

    // Posted to the UI thread by the scanner layer's change callback.
    void OnScannerChange();

    // ---- Navigation trees and their lists ----

    // The records of the navigation trees, one owning list per kind. Visual
    // maps and cameras are never filled here, so every lookup of their kinds
    // finds nothing.
    CObLinkedList m_listRoots;          // the console's root items (2330, 4000, 1100, 5000)
    CObLinkedList m_listUsers;          // 1000, 1100
    CObLinkedList m_listDoors;          // 2000, 2100, 2300
    CObLinkedList m_listZones;          // 2200, 2300
    CObLinkedList m_listLifts;          // 2400, 2401, 2500, 2600
    CObLinkedList m_listAccessGroups;   // 3000
    CObLinkedList m_listTimezones;      // 3100
    CObLinkedList m_listHolidays;       // 3200
    CObLinkedList m_listMonitoring;     // copies of the door list
    CObLinkedList m_listDoorsMode;      // copies of the door list for the Doors tree
    CObLinkedList m_listDevices;        // 2300, 2310, 2320, 2340
    CObLinkedList m_listTimeCategories; // 6000
    CObLinkedList m_listDailySchedules; // 6100
    CObLinkedList m_listShifts;         // 6200
    CObLinkedList m_listVisualMaps;     // 7000
    CObLinkedList m_listCameraStatus;   // 312-byte camera records
    CObLinkedList m_listCameraInfo;     // 312-byte camera records
    CObLinkedList m_listCameras;        // 8000, 8100, 8101, 8200
    // The zones with their types (LoadZoneList fills it).
    ZoneListCache m_zoneCache;

    // Each list refilled by its library; false (after a message box) when the
    // library fails, the list then empty.
    bool SelectUserTreeList();
    bool SelectZoneTreeList();
    // Door groups, doors and their readers; the Monitoring tree shows them.
    bool SelectDoorTreeList();
    // For a custom level: drops each item of the type (zone or door) with a
    // reader the level may not see, and that reader.
    void DropItemsWithHiddenReaders(CObLinkedList& list, int nParentType);
    bool SelectAccessGroupTreeList();
    bool SelectTimezoneTreeList();
    bool SelectHolidayTreeList();
    bool SelectDeviceTreeList();
    // The time categories, daily schedules and shifts of the T&A library.
    bool SelectTATreeLists();
    // The lift groups, lifts, floors and lift readers of the device library.
    bool SelectLiftTreeList();
    // A new root record of the type for the tree item, replacing the old one.
    TreeItemData* AddRootItem(int nType, const wxTreeItemId& item);
    void CopyDoorListForMonitoring();
    // Rebuilds a mode's tree from its list; the item shown before stays shown.
    int ReloadTree(int mode);
    // Rebuilds the tree of every mode the administrator may see.
    int ReloadAllTrees();

    // Lookups by type code and id; null, 0 or empty when absent.
    CObLinkedList* GetTreeItemList(int nType);
    TreeItemData* FindTreeItemData(int nType, uint32_t id);
    // The same among the Doors tree's records only (a reader's record of
    // another list holds an item of another tree).
    TreeItemData* FindDoorsTreeRecord(int nType, uint32_t id);
    wxString GetTreeItemName(uint32_t id, int nType);
    TreeItemData* GetTreeItemData(const wxTreeItemId& item);
    CPSMainTreeCtrl* GetActiveTreeCtrl() const;
    bool HasDeviceItem(uint32_t nDeviceID);
    bool HasZone(uint32_t nZoneID);
    int CountZonesOfReader(uint32_t nDeviceID);
    bool GetCameraInfo(uint32_t nCameraID, void* pRecord);
    // Appends (not owned) the users below a department, sub-departments included.
    void CollectDepartmentUsers(uint32_t nDepartmentID, CObLinkedList* pList);
    void CollectGroupDoors(uint32_t nGroupID, CObLinkedList* pList);
    // Marks the slots of a device that its Zelk I/O modules (0-3) or lift
    // boards (0-9) use, by the digits in their names.
    void GetUsedZIOSlots(uint32_t nDeviceID, int used[4]);
    void GetUsedLiftBoardSlots(uint32_t nDeviceID, int used[10]);
    // The device's item shows its connection status.
    void SetDeviceIcon(int nStatus, uint32_t nDeviceID) override;
    bool HasDeviceTree() const override { return m_pDeviceTree != nullptr; }
    // The state the selected Device item shows: -9998, -313, -9997 or 0.
    int GetSelectedDeviceState();
    void SetCameraStatus(uint32_t nCameraID, int nStatus);

    // The trees and panes of the modes (null when the mode is not offered).
    CPSMainTreeCtrl* m_pUserTree = nullptr;
    CPSMainTreeCtrl* m_pMonitoringTree = nullptr;
    CPSMainTreeCtrl* m_pDeviceTree = nullptr;
    CPSMainTreeCtrl* m_pTATree = nullptr;
    CPSMainTreeCtrl* m_pDoorsTree = nullptr;
    CPSMainTreeCtrl* m_pLiftTree = nullptr;
    CShortcutPaneUser* m_pPaneUser = nullptr;
    CShortcutPaneDevice* m_pPaneDevice = nullptr;
    CShortcutPaneMonitoring* m_pPaneMonitoring = nullptr;
    CShortcutPaneTA* m_pPaneTA = nullptr;
    CShortcutPaneDoors* m_pPaneDoors = nullptr;
    CShortcutPaneLift* m_pPaneLift = nullptr;
    // What the transfer of lift users works in, for the frame's whole life.
    LiftTransferWorkArea m_liftTransfer;

    // ---- Modes, selection and history ----

    // A place of the navigation history.
    struct NavigationEntry {
        int nMode;
        wxTreeItemId hItem;
        int nTab;
        uint32_t nItemID;
        int32_t nType;
    };
    static constexpr size_t kHistoryMax = 20;

    wxTreeItemId m_hSelectedItem;      // the item whose content the view stack shows
    wxTreeItemId m_hSavedSelection[6]; // per mode: User, Monitoring, Device, T&A, Doors, Lift
    std::vector<NavigationEntry> m_arrHistory;
    bool m_bBlinkPhase = false;
    wxTreeItemId m_hBlinkItem;

    // An operator selects a shortcut item: 1 done, 0 refused.
    virtual int OnShortcutBarNotify(int itemId);
    void SaveSelection();
    int GetShortcutPosOfMode(int mode);
    // The shortcut item of a mode, 0 when the bar has none.
    int GetShortcutItemOfMode(int mode);
    void ShowSelection();
    void ShowUserSelection();
    void ShowMonitoringSelection();
    void ShowDeviceSelection();
    void ShowTASelection();
    void ShowDoorsSelection();
    void ReloadSelection() override;
    // The two Details lines of the mode's shortcut pane.
    void UpdateCaptionBar();
    NavigationEntry* AddHistory(int tab);
    void NavigateHistory();
    // Drops the current mode's places of an item and of its record (by id and
    // type); answers the places left. Called while the item still exists.
    int RemoveHistoryItem(const wxTreeItemId& item);
    // Drops the current mode's places of the record of that id and type (a
    // device's places whatever item type shows it).
    void RemoveHistory(uint32_t nItemID, int nType);
    // Gives the places of a mode the items of a rebuilt tree.
    void RebindHistoryItems(int mode);
    void ShowMonitoringPage(int tab);
    void BlinkTreeItem(const wxTreeItemId& item);
    // Timers 9 and 1000; false for any other.
    bool OnNavigationTimer(int id);
    // A tree item is gone: nothing keeps it.
    void ForgetTreeItem(const wxTreeItemId& item);
    // Every item of a mode's tree is forgotten as if it were gone (a refresh
    // that keeps the items ends as one that rebuilt them).
    void ForgetModeItems(int mode);

protected:
    // The steps of LoadFrame.
    virtual bool OnCreate();
    virtual bool OnCreateClient();
    int CreateShortcutBar();
    int CreateCaptionBar();
    int CreateViews();
    // The pane the shortcut bar shows for a mode item.
    virtual wxWindow* CreateModePane(int itemId, wxWindow* parent);
    void OnTimer(wxTimerEvent& event);
    // Toolbar commands of the navigation.
    void OnNavigateBack(wxCommandEvent& event);
    void OnNavigateForward(wxCommandEvent& event);
    void OnUpdateNavigateBack(wxUpdateUIEvent& event);
    void OnUpdateNavigateForward(wxUpdateUIEvent& event);
    void OnRefresh(wxCommandEvent& event);
    void OnFindUser(wxCommandEvent& event);
    void OnUpdateFindUser(wxUpdateUIEvent& event);
    void BindNavigationCommands();
    // The Option menu's commands that open the option dialogs.
    void BindOptionCommands();
    void OnOptionFingerprint(wxCommandEvent& event);
    void OnOptionDeviceTime(wxCommandEvent& event);
    // Administrator and Operator, or a custom level with All on Device.
    void OnUpdateDeviceAllCommand(wxUpdateUIEvent& event);
    // View > Event View > User and Option > User > "Custom Field Setting".
    void BindUserCommands();
    void OnEventViewUser(wxCommandEvent& event);
    void OnUpdateEventViewUser(wxUpdateUIEvent& event);
    void OnOptionUserCustomField(wxCommandEvent& event);
    void OnUpdateOptionUserCustomField(wxUpdateUIEvent& event);
    // The commands whose windows other subsystems register, and the transfer mode.
    void BindMenuRuleCommands();
    void BindBarCommands();
    void OnCustomize(wxCommandEvent& event);
    void RebuildToolBar();
    void ConnectToolBarContextMenu();
    void OnOptionTransferMode(wxCommandEvent& event);
    wxTreeItemId& SavedSelectionOf(int mode);
    void SelectShortcutItemOfMode(int mode);
    // Shows a page when its view exists; false keeps the view that is shown.
    bool ShowPage(int page);
    void MarkUsedSlots(uint32_t nDeviceID, int nModuleType, int* pUsed, int nSlots);
    void OnClose(wxCloseEvent& event);

    void RestoreWindowPos();
    void SaveWindowPos();
    // Saves the placement once the frame has rested after a move or a change
    // of size or state.
    void SaveWindowPosSoon();
    // Where the frame asked to be when it is first shown: centred on its
    // screen (first start) or at the restored placement.
    void KeepPlacementAtShow(bool centre);
    void OnFirstShow(wxShowEvent& event);
    // Moves the frame back where it asked to be when the window manager put
    // it elsewhere on showing it.
    void CorrectPlacementOfWindowManager();
    // Every placement the frame makes itself passes here.
    void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;
    // Keeps every command of the pending table disabled (shell/Commands.h).
    bool TryBefore(wxEvent& event) override;
    wxPoint CentredPosition() const;
    // The placement saved and restored: the window's position and its size
    // without the window manager's frame around it.
    wxRect GetPlacementRect() const;
    void SetPlacementRect(const wxRect& rect);
    // Keeps the position and size the window has when neither maximised nor
    // iconised: what a maximised window is saved with.
    void RememberNormalRect();
    void LoadBarState(const wxString& key);
    void SaveBarState(const wxString& key);

    CPSSplitterWnd* m_wndSplitter = nullptr;  // shortcut bar | work splitter
    CPSSplitterWnd* m_wndSplitter2 = nullptr; // caption row over the view stack
    CShortcutBar* m_wndShortcutBar = nullptr;
    CCaptionBar* m_wndCaption = nullptr;
    wxFont m_fontCaption;
    std::unique_ptr<wxImageList> m_ilTreeIcons;
    ToolbarSetup m_toolbarSetup;

private:
    wxMenuBar* CreateMenuBar();
    bool CreateToolBarStandard();
    void CentrePopup(wxWindow* popup);
    void BeginBusy(bool& held);
    void EndBusy(bool& held);
    void UpdateLockIndicators();

    ostrel::shell::IScannerLayer* m_pScannerLayer = nullptr;
    std::map<int, std::unique_ptr<wxTimer>> m_timers;
    wxRect m_rcNormal;
    bool m_bCentreAtShow = false;
    wxPoint m_ptWanted;
    bool m_bCheckPlacement = false;
    int m_nOwnPlacements = 0;
    wxTimer m_layoutSaveTimer;
    wxLongLong m_placementDeadline;
    // One busy-cursor level is held per popup while it is shown.
    bool m_bMessageBusy = false;
    bool m_bProgressBusy = false;
    bool m_bSplashBusy = false;
};

// The console's main frame once its client area stands (null before and after).
CMainFrame* GetMainFrame();

// The scanner layer's change callback: posts the change to the frame given as
// `context`; never touches a window itself. Answers 1.
int ScannerHotplugCallback(const char* scannerId, int event, void* context);

// The window-state registry stand-in that the frame saves its bars and placement in.
wxConfigBase* WindowStateConfig();
