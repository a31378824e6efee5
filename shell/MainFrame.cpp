/*
 * Builds the application's main window, keeps its placement and bar state between sessions, and
 * shows the status popups. LoadFrame makes the native window and OnCreate fills it: the client
 * area with trees and views first, then status bar, menus, toolbar and the saved placement. The
 * popups share one scheme: a shown flag, a busy-cursor hold and a timer whose handler in OnTimer
 * hides them and releases the hold. Scanner changes arrive on another thread and are queued to the
 * UI thread. OnClose saves the state before the window is destroyed, and the destructor withdraws
 * the pointers and callbacks that lead to the frame.
 */
#include "shell/MainFrame.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include <wx/config.h>
#include <wx/display.h>
#include <wx/iconbndl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/time.h>
#include <wx/utils.h>

#include "app/PalisarApp.h"
#include "app/Registry.h"
#include "app/Settings.h"
#include "platform/ui/Images.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PopupPump.h"
#include "shell/AdminManageAccounts.h"
#include "shell/CaptionBar.h"
#include "shell/Commands.h"
#include "shell/FrameRights.h"
#include "shell/MainTreeCtrl.h"
#include "shell/PSSplitterWnd.h"
#include "shell/ShortcutBar.h"
#include "shell/StatusPopups.h"
#include "shell/TempImageFolder.h"

using namespace ostrel::shell;

namespace {

constexpr int IDS_USER = 1;
constexpr int IDS_MONITORING = 7;
constexpr int IDS_DEVICE = 8;
constexpr int IDS_TA = 9;
constexpr int IDS_DOORS = 2;
constexpr int IDS_CAPTION_DOORS = 19;
constexpr int IDS_CAPTION_TA = 26;
constexpr int IDS_LIFT = 14297;
constexpr int IDS_CAPTION_USER = 18;
constexpr int IDS_CAPTION_MONITORING = 24;
constexpr int IDS_CAPTION_DEVICE = 25;
constexpr int IDS_LOADING_USER_DATABASE = 10799;
constexpr int IDS_CHECKING_DEVICE_STATUS = 10798;
constexpr int IDS_BUILDING_MENU_TREE = 10801;
constexpr int IDS_QUIT_QUESTION = 10865;
constexpr int IDS_APP_TITLE = 57344;
// LoadTreeImages fails as a whole when one picture from 0 to 69 cannot be loaded, so this count
// must not exceed the embedded pictures.
constexpr int kTreeImageCount = 70;
// How long after the frame is first shown a placement that did not come from
// the frame itself counts as the window manager's.
constexpr int kPlacementWindowMs = 2000;
// The placement is saved this long after the frame last moved or changed its
// size or state, so that it outlives a session that does not end cleanly.
constexpr int kLayoutSaveDelayMs = 500;

// Null until the views have been made, so code that runs while a view is built gets null from
// GetMainFrame.
CMainFrame* g_pMainFrame = nullptr;

} // namespace

CMainFrame* GetMainFrame()
{
    return g_pMainFrame;
}

wxConfigBase* WindowStateConfig()
{
    return &GetRegistry();
}

int ScannerHotplugCallback(const char*, int, void* context)
{
    // Called on the scanner layer's thread: hand the change to the UI thread.
    auto* frame = static_cast<CMainFrame*>(context);
    // CallAfter only queues the call. OnScannerChange then runs from the event loop, so the
    // scanner members are changed on the UI thread and need no lock.
    if (frame)
        frame->CallAfter(&CMainFrame::OnScannerChange);
    return 1;
}

// ---------------------------------------------------------------------------
// Construction and destruction

CMainFrame::CMainFrame(IScannerLayer* scannerLayer) : m_pScannerLayer(scannerLayer)
{
    m_fontCaption = wxFont(wxFontInfo(wxSize(0, 15)).Bold().FaceName("Tahoma"));
    // Only the handlers are set here; the native window does not exist until LoadFrame calls
    // Create.
    Bind(wxEVT_TIMER, &CMainFrame::OnTimer, this);
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    BindNavigationCommands();

    // Without a scanner layer the frame runs with no scanner and no matcher; OnScannerChange and
    // the destructor make the same test.
    if (!m_pScannerLayer)
        return;
    char text[1024] = {};
    // A failed initialisation does not stop the frame from opening: the steps below still run and
    // take what the layer reports.
    if (int result = m_pScannerLayer->InitScanners(); result != 0)
        m_pScannerLayer->GetScannerErrorString(result, text);
    // Registered before the scanners are counted, so that a scanner plugged in during the count
    // still queues an OnScannerChange, which counts again.
    m_pScannerLayer->SetScannerChangeCallback(&ScannerHotplugCallback, this);

    m_nScannerCount = m_pScannerLayer->GetScannerCount();
    if (m_nScannerCount >= 1) {
        ScannerEntry first = m_pScannerLayer->GetScannerEntry(0);
        if (first && m_pScannerLayer->IsScannerEntryInUse(first))
            m_pCurrentScanner = first;
    }
    const int format = TemplateFormatCode(TheApp().m_nTemplateFormat);
    // Scanner and matcher are given the same format and the same flag, which is true for format
    // code 2002 alone. OnScannerChange repeats this call for a new current scanner; a change here
    // has to be made there and at the matcher too.
    if (m_pCurrentScanner)
        m_pScannerLayer->SetScannerTemplateFormat(m_pCurrentScanner, format, format == 2002);

    // The handle is set to null on failure, because the format call below and the destructor's
    // DeleteMatcher both go by it.
    if (int result = m_pScannerLayer->CreateMatcher(&m_hMatcher); result != 0) {
        m_pScannerLayer->GetMatcherErrorString(result, text);
        m_hMatcher = nullptr;
    }
    if (m_hMatcher)
        m_pScannerLayer->SetMatcherTemplateFormat(m_hMatcher, format, format == 2002);
    m_bSpecialUserShow = 0;
    m_bSpecialUserDetail = 0;
}

CMainFrame::~CMainFrame()
{
    // Each shared pointer is cleared only while it still names this frame, so that one set by
    // another frame is left alone.
    if (GetFrameServices() == this)
        SetFrameServices(nullptr);
    if (g_pMainFrame == this)
        g_pMainFrame = nullptr;
    if (auto* app = dynamic_cast<CPalisarApp*>(wxTheApp); app && app->m_pMainFrame == this)
        app->m_pMainFrame = nullptr;
    // The handler captures this frame, while the bar is a child window that wx destroys later, in
    // the base class destructor. Without the reset, a selection in between would call into a frame
    // already taken apart.
    if (m_wndShortcutBar)
        m_wndShortcutBar->SetSelectingHandler(nullptr);
    // Destroying a wxTimer stops it, so no tick can reach OnTimer while the members go.
    m_timers.clear();
    m_layoutSaveTimer.Stop();
    // The trees' items point into the lists, which go with the frame.
    for (CPSMainTreeCtrl* tree : {m_pUserTree, m_pMonitoringTree, m_pDeviceTree, m_pTATree, m_pDoorsTree, m_pLiftTree})
        if (tree)
            tree->DeleteAllItems();
    // The busy cursor is counted for the whole application: a hold not given back here would leave
    // the wait cursor on after the frame has gone.
    EndBusy(m_bMessageBusy);
    EndBusy(m_bProgressBusy);
    EndBusy(m_bSplashBusy);

    if (m_pScannerLayer) {
        char text[1024] = {};
        if (int result = m_pScannerLayer->UninitScanners(); result != 0)
            m_pScannerLayer->GetScannerErrorString(result, text);
        // The callback carries this frame as its context and has to be withdrawn before the object
        // is gone.
        m_pScannerLayer->SetScannerChangeCallback(nullptr, nullptr);
        if (m_hMatcher)
            m_pScannerLayer->DeleteMatcher(m_hMatcher);
        m_hMatcher = nullptr;
        m_pCurrentScanner = nullptr;
    }
}

bool CMainFrame::LoadFrame()
{
    // The size given here is only a start; RestoreWindowPos replaces it at the end of OnCreate
    // with the saved or the centred placement.
    if (!wxFrame::Create(nullptr, wxID_ANY, ostrel::ui::LoadString(IDS_APP_TITLE), wxPoint(0, 0), wxSize(1024, 768),
                         wxDEFAULT_FRAME_STYLE | wxCLIP_CHILDREN))
        return false;
    return OnCreate();
}

// ---------------------------------------------------------------------------
// Window creation

bool CMainFrame::OnCreate()
{
    SetIcons(ostrel::ui::ApplicationIcons());

    // The client area comes first and shows the splash while it loads. A failure ends creation
    // before any of the bars is made.
    if (!OnCreateClient())
        return false;

    wxStatusBar* statusBar = CreateStatusBar(4, wxSTB_DEFAULT_STYLE);
    if (!statusBar) {
        ostrel::ui::MessageBox("Failed to create status bar\n");
        return false;
    }
    // The first field takes the width that is left; the three of 48 pixels hold CAP, NUM and SCRL,
    // which UpdateLockIndicators fills by index.
    const int widths[] = {-1, 48, 48, 48};
    statusBar->SetStatusWidths(4, widths);
    // Idle events follow other input, so the fields keep up with the lock keys without a key
    // handler. Skip leaves the rest of wx's idle work to be done.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        UpdateLockIndicators();
        event.Skip();
    });

    wxMenuBar* menuBar = CreateMenuBar();
    if (!menuBar) {
        ostrel::ui::MessageBox("Failed to create menu bar.\n");
        return false;
    }
    SetMenuBar(menuBar);
    // Entries get their tooltips once their menus stand in the menu bar.
    for (size_t i = 0; i < menuBar->GetMenuCount(); ++i)
        MarkPendingEntries(menuBar->GetMenu(i));

    if (!CreateToolBarStandard()) {
        ostrel::ui::MessageBox("Failed to create toolbar\n");
        return false;
    }

    // The saved state shows or hides the bars and may rebuild the toolbar, so it is read only
    // after they exist.
    LoadBarState(reg::kCommandBars);
    SetMinSize(wxSize(1024, 768));
    RestoreWindowPos();
    // These handlers are bound after RestoreWindowPos, so events sent during the restore itself do
    // not reach them. Skip is needed for wxFrame to lay out its bars and client window after a
    // change of size.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        CorrectPlacementOfWindowManager();
        RememberNormalRect();
        SaveWindowPosSoon();
        event.Skip();
    });
    Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
        CorrectPlacementOfWindowManager();
        RememberNormalRect();
        SaveWindowPosSoon();
        event.Skip();
    });
    Bind(wxEVT_MAXIMIZE, [this](wxMaximizeEvent& event) {
        SaveWindowPosSoon();
        event.Skip();
    });
    Bind(wxEVT_ICONIZE, [this](wxIconizeEvent& event) {
        SaveWindowPosSoon();
        event.Skip();
    });
    // This timer handles its own event, so its tick does not pass through OnTimer and is not held
    // back while popup messages are pumped.
    m_layoutSaveTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { SaveWindowPos(); });
    return true;
}

// Builds the menus and binds the commands handled in this function; the Bind calls at the end
// connect further groups. The bar is only returned: OnCreate attaches it, and gives the entries
// their tooltips after that.
wxMenuBar* CMainFrame::CreateMenuBar()
{
    auto* menuBar = new wxMenuBar;
    auto* file = new wxMenu;
    file->Append(ID_FILE_IMPORT, "Import");
    file->Append(ID_FILE_EXPORT, "Export");
    file->AppendSeparator();
    file->Append(wxID_EXIT, "E&xit");
    menuBar->Append(file, "&File");

    auto* view = new wxMenu;
    auto* eventView = new wxMenu;
    auto* eventViewUser = new wxMenu;
    const int eventDays = TheApp().m_IniSettings.nEventViewUser;
    // One entry is checked when the setting is 1, 3 or 7; with another value all three stay
    // unchecked.
    for (const auto& [id, label, days] : {std::tuple{ID_EVENT_VIEW_USER_1DAY, "1 day", 1},
                                          std::tuple{ID_EVENT_VIEW_USER_3DAY, "3 day", 3},
                                          std::tuple{ID_EVENT_VIEW_USER_7DAY, "7 day", 7}})
        eventViewUser->AppendCheckItem(id, label)->Check(days == eventDays);
    eventView->AppendSubMenu(eventViewUser, "User");
    view->AppendSubMenu(eventView, "Event View");
    view->AppendCheckItem(ID_VIEW_STATUS_BAR, "&Status Bar");
    view->AppendSeparator();
    view->AppendCheckItem(ID_VIEW_SHOW_EXPAND_BUTTON, "Show Expand Button");
    view->AppendCheckItem(ID_VIEW_ALLOW_FREE_RESIZE, "Allow Free Resize");
    menuBar->Append(view, "&View");

    auto* theme = new wxMenu;
    theme->AppendCheckItem(ID_THEME_OFFICE2003, "Office 2003");
    theme->AppendCheckItem(ID_THEME_OFFICE2007, "Office 2007");
    menuBar->Append(theme, "&Theme");

    auto* option = new wxMenu;
    option->Append(ID_OPTION_FINGERPRINT, "Fingerprint");
    auto* mifare = new wxMenu;
    mifare->Append(ID_OPTION_MIFARE_SITEKEY, "Mifare Sitekey");
    mifare->Append(ID_OPTION_MIFARE_LAYOUT, "Mifare Layout");
    option->AppendSubMenu(mifare, "Mifare Card");
    auto* iclass = new wxMenu;
    iclass->Append(ID_OPTION_ICLASS_SITEKEY, "iCLASS Sitekey");
    iclass->Append(ID_OPTION_ICLASS_LAYOUT, "iCLASS Layout");
    option->AppendSubMenu(iclass, "iCLASS Card");
    auto* user = new wxMenu;
    user->Append(ID_OPTION_USER_CUSTOM_FIELD, "Custom Field Setting");
    auto* transfer = new wxMenu;
    // The two entries are opposites: mode 1 checks Auto, and any other value checks Manual.
    transfer->AppendCheckItem(ID_OPTION_TRANSFER_AUTO, "Auto")->Check(TheApp().m_nTransferMode == 1);
    transfer->AppendCheckItem(ID_OPTION_TRANSFER_MANUAL, "Manual")->Check(TheApp().m_nTransferMode != 1);
    user->AppendSubMenu(transfer, "Transfer Mode");
    option->AppendSubMenu(user, "User");
    auto* device = new wxMenu;
    device->Append(ID_OPTION_DEVICE_SEARCH, "Device Search/Add");
    device->Append(ID_OPTION_FACTORY_DEFAULT, "Factory Default");
    device->Append(ID_OPTION_FIRMWARE_UPGRADE, "Firmware Upgrade");
    device->Append(ID_OPTION_DEVICE_TIME, "Device Time");
    device->Append(ID_OPTION_AUTO_LOCKING, "Automatic Locking");
    device->AppendSeparator();
    device->Append(ID_OPTION_LOCK_ALL_DEVICES, "&Lock All Devices");
    device->Append(ID_OPTION_UNLOCK_ALL_DEVICES, "&Unlock All Devices");
    option->AppendSubMenu(device, "Device");
    auto* event = new wxMenu;
    event->Append(ID_OPTION_ALARM_SETTING, "Alarm Setting");
    event->Append(ID_OPTION_SOUND_SETTING, "Sound Setting");
    event->Append(ID_OPTION_OUTPUT_PORT_SETTING, "Output Port Setting");
    event->Append(ID_OPTION_EMAIL_SETTING, "Email Setting");
    event->Append(ID_OPTION_PROFILE_IMAGE_SETTING, "Profile Image Setting");
    option->AppendSubMenu(event, "Event");
    option->Append(ID_OPTION_SCHEDULE, "Schedule");
    menuBar->Append(option, "&Option");

    auto* administrator = new wxMenu;
    administrator->Append(ID_ADMIN_ACCOUNT, "Admin Account");
    administrator->Append(ID_ADMIN_ACCESS_LOG, "Access Log");
    menuBar->Append(administrator, "&Administrator");

    auto* help = new wxMenu;
    help->Append(wxID_ABOUT, "&About VARNEK Ostrel...");
    menuBar->Append(help, "&Help");

    // Close sends the close event, so leaving by the menu passes through the question and the
    // saving in OnClose.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_EXIT);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
            CAboutDlg dialog(this);
            dialog.ShowModal();
        }, wxID_ABOUT);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
            if (wxStatusBar* bar = GetStatusBar()) {
                // Showing or hiding the bar does not lay the frame out again; the size event makes
                // the client area take or give up the space.
                bar->Show(!bar->IsShown());
                SendSizeEvent();
            }
        }, ID_VIEW_STATUS_BAR);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
            event.Check(GetStatusBar() && GetStatusBar()->IsShown());
        }, ID_VIEW_STATUS_BAR);
    // The device search wizard, owned by the frame, for a right to change devices.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
            // The opener is looked up at each click, not when the menu is built, so a registration
            // made later is found. The null host means that no host device's serial line is
            // searched.
            if (const DeviceSearchOpener* open = FindDeviceSearch())
                (*open)(this, nullptr);
        }, ID_OPTION_DEVICE_SEARCH);
    // wx asks for this state again and again, so the entry follows both a late registration and a
    // change of rights without being told.
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) {
            event.Enable(FindDeviceSearch() && MenuRuleAllows(MenuRule::Dev));
        }, ID_OPTION_DEVICE_SEARCH);
    // Locking the local readers: Administrators, Operators and custom levels with all rights on devices.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { LockAllDevices(); }, ID_OPTION_LOCK_ALL_DEVICES);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { UnlockAllDevices(); }, ID_OPTION_UNLOCK_ALL_DEVICES);
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(MenuRightAtLeast(FEATURE_DEVICE, PERMISSION_ALL)); }, ID_OPTION_LOCK_ALL_DEVICES);
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(MenuRightAtLeast(FEATURE_DEVICE, PERMISSION_ALL)); },
         ID_OPTION_UNLOCK_ALL_DEVICES);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
            if (const CommandDialogOpener* open = FindCommandDialog(ID_OPTION_AUTO_LOCKING))
                (*open)(this);
        }, ID_OPTION_AUTO_LOCKING);
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) {
            event.Enable(FindCommandDialog(ID_OPTION_AUTO_LOCKING) && MenuRightAtLeast(FEATURE_DEVICE, PERMISSION_ALL));
        }, ID_OPTION_AUTO_LOCKING);
    // The account list, for Administrators only.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
            CAdminManageAccounts dialog(this);
            dialog.ShowModal();
        }, ID_ADMIN_ACCOUNT);
    // The level is compared for equality, so no custom level enables this entry, however many
    // rights it holds.
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) {
            event.Enable(LoggedInLevel() == ADMIN_LEVEL_ADMINISTRATOR);
        }, ID_ADMIN_ACCOUNT);
    BindOptionCommands();
    BindUserCommands();
    BindMenuRuleCommands();
    BindBarCommands();
    return menuBar;
}

// wx calls this before the frame's bound handlers. Returning true ends the handling of the update
// event there, so that a rule bound elsewhere cannot enable the entry again. All other events go
// on to wxFrame.
bool CMainFrame::TryBefore(wxEvent& event)
{
    // A command with nothing behind it stays disabled, whatever its own rule.
    if (event.GetEventType() == wxEVT_UPDATE_UI && PendingReason(event.GetId())) {
        static_cast<wxUpdateUIEvent&>(event).Enable(false);
        return true;
    }
    return wxFrame::TryBefore(event);
}

bool CMainFrame::CreateToolBarStandard()
{
    wxToolBar* toolBar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT | wxTB_TEXT, wxID_ANY, "Standard");
    if (!toolBar)
        return false;
    // The defaults must be in place before LoadBarState, which starts from this setup and rebuilds
    // the toolbar only when the saved one differs.
    m_toolbarSetup.commands = DefaultToolbarCommands();
    RebuildToolBar();
    // Its context menu leads to the customisation.
    auto popup = [this, toolBar](wxEvent&) {
        // Made anew for each click and freed when the lambda returns; PopupMenu comes back only
        // after the menu has closed, so the menu outlives its use.
        std::unique_ptr<wxMenu> menu = MakeToolBarContextMenu();
        toolBar->PopupMenu(menu.get());
    };
    // A right click on a tool and a context menu request on the bar arrive as different events;
    // both lead to the same menu.
    toolBar->Bind(wxEVT_CONTEXT_MENU, popup);
    toolBar->Bind(wxEVT_TOOL_RCLICKED, popup);
    ConnectToolBarContextMenu();
    return true;
}

// Lays out two columns: the shortcut bar with its trees on the left, and on the right a second
// splitter with the caption above the working area. The order of the steps follows their use:
// popups and keys before the trees, trees before the views, and views before the lists that are
// loaded into them.
bool CMainFrame::OnCreateClient()
{
    m_wndSplitter = new CPSSplitterWnd(this, wxID_ANY);
    if (!m_wndSplitter->CreateStatic(1, 2))
        return false;

    m_pSplashDlg = new CSplashDlg(this);
    m_pMessageDlg = new CMessageDlg(this);
    m_bMessageShown = 0;
    m_pProgressDlg = new CProgressDlg(this);
    m_bProgressShown = 0;
    // Set once the three popups exist, since the loading that follows may report through the
    // frame. The destructor takes it back.
    SetFrameServices(this);

    // The encryption setting and the keys, before any view needs them.
    CPalisarApp& app = TheApp();
    app.LoadPersonalEncryptionOption();
    app.LoadPersonalKey();
    app.LoadTemplateOptions();
    app.LoadDataKey();

    ShowSplashTextByID(IDS_BUILDING_MENU_TREE);
    CreateShortcutBar();
    m_wndSplitter->SetFirstPaneSize(250, 0);

    m_wndSplitter2 = new CPSSplitterWnd(m_wndSplitter, wxID_ANY);
    m_wndSplitter2->CreateStatic(2, 1);
    m_wndSplitter2->SetFirstPaneSize(22, 0);
    m_wndSplitter->SetPane(0, 1, m_wndSplitter2);

    CreateCaptionBar();
    SwitchTheme(CShortcutBar::kThemeLight);
    // The working area stays empty until a view is shown in it.
    m_wndSplitter2->SetPane(1, 0, new wxPanel(m_wndSplitter2));

    // Only the splash text depends on the right to see users; CreateViews runs in either case.
    if (FeatureAuthority(FEATURE_USER) != 0)
        ShowSplashTextByID(IDS_LOADING_USER_DATABASE);
    CreateViews();

    g_pMainFrame = this;
    if (auto* app = dynamic_cast<CPalisarApp*>(wxTheApp))
        app->m_pMainFrame = this;
    // The doors were read with the trees, before the monitoring view was made.
    if (auto* monitoring = dynamic_cast<ostrel::shell::CMonitoringPage*>(m_pViews[kPageMonitoring]))
        monitoring->RefreshDoorStatusList();

    if (IsModeOffered(FEATURE_DEVICE)) {
        ShowSplashTextByID(IDS_CHECKING_DEVICE_STATUS);
        // A page without a registered factory has no view. The cast of a null pointer gives null,
        // so the load is then skipped.
        if (auto* list = dynamic_cast<CDeviceListPage*>(m_pViews[kPageDeviceList]))
            list->GetDeviceList();
    }

    // The splash is not hidden here but when the event loop delivers this timer, at least 300 ms
    // later, so it stays up for the rest of the creation.
    SetTimer(kTimerSplash, 300);
    // The settings file was read at start-up; the frame keeps its two values.
    m_bSpecialUserShow = TheApp().m_IniSettings.bEventSpecialUserShow ? 1 : 0;
    m_bSpecialUserDetail = TheApp().m_IniSettings.bEventSpecialUserDetail ? 1 : 0;
    Layout();
    return true;
}

// Adds an item with its tree for each mode the rights offer, and then fills the trees. The list
// behind a user, device, T&A or lift mode that gets no item is read all the same. Returns 0 when
// the tree pictures or the trees cannot be loaded.
int CMainFrame::CreateShortcutBar()
{
    m_wndShortcutBar = new CShortcutBar(m_wndSplitter, wxID_ANY);
    m_wndSplitter->SetPane(0, 0, m_wndShortcutBar);
    m_wndShortcutBar->SetSelectingHandler([this](int itemId) { return OnShortcutBarNotify(itemId); });

    struct ModeItem {
        int itemId;
        int captionId;
        int feature;
        int mode;
        const char* image;
    };
    // In bar order; each only when the rights offer its mode.
    const ModeItem items[] = {
        {kItemUser, IDS_USER, FEATURE_USER, kModeUser, "shortcut_user.png"},
        {kItemDoors, IDS_DOORS, FEATURE_DOORS, kModeDoors, "shortcut_doors.png"},
        {kItemDevice, IDS_DEVICE, FEATURE_DEVICE, kModeDevice, "shortcut_device.png"},
        {kItemMonitoring, IDS_MONITORING, FEATURE_MONITORING, kModeMonitoring, "shortcut_monitoring.png"},
        {kItemTA, IDS_TA, FEATURE_TA, kModeTA, "shortcut_ta.png"},
        {kItemLift, IDS_LIFT, FEATURE_LIFT, kModeLift, "shortcut_lift.png"},
    };
    CPSMainTreeCtrl* firstTree = nullptr;
    for (const auto& item : items) {
        // A pane that cannot be made leaves the bar without its item.
        wxWindow* pane = IsModeOffered(item.feature) ? CreateModePane(item.itemId, m_wndShortcutBar) : nullptr;
        if (!pane) {
            // Without the mode its list is still read: other windows use it.
            if (item.feature == FEATURE_USER)
                SelectUserTreeList();
            else if (item.feature == FEATURE_DEVICE)
                SelectDeviceTreeList();
            else if (item.feature == FEATURE_TA)
                SelectTATreeLists();
            else if (item.feature == FEATURE_LIFT)
                SelectLiftTreeList();
        } else {
            m_wndShortcutBar->AddItem(item.itemId, ostrel::ui::LoadString(item.captionId),
                                      ostrel::ui::LoadEmbeddedBitmap(item.image), pane);
            // Remembers the tree of the first item that was added; its root becomes the selected
            // item once the trees are filled.
            if (!firstTree)
                firstTree = item.mode == kModeUser         ? m_pUserTree
                            : item.mode == kModeDevice     ? m_pDeviceTree
                            : item.mode == kModeMonitoring ? m_pMonitoringTree
                            : item.mode == kModeDoors      ? m_pDoorsTree
                            : item.mode == kModeTA         ? m_pTATree
                                                           : m_pLiftTree;
            // Only the first item added passes this test, since it sets the mode. When User is not
            // offered but Doors is, the frame starts in Doors mode.
            if (m_nMode == kModeNone) {
                m_wndShortcutBar->SelectItem(item.itemId);
                m_nMode = item.mode;
            }
        }
        // This stands outside the pane test, so access groups, time zones and holidays are read
        // once, right after the users, whether or not the User mode is offered.
        if (item.feature == FEATURE_USER) {
            SelectAccessGroupTreeList();
            SelectTimezoneTreeList();
            SelectHolidayTreeList();
        }
    }
    m_wndShortcutBar->LoadState(WindowStateConfig(), reg::kShortcutBar);

    // Pictures come first, and when one is missing the trees are not loaded at all; the selected
    // item is then left unset here too.
    if (!LoadTreeImages() || !ReloadAllTrees())
        return 0;
    // The root is asked for only after ReloadAllTrees, because an item taken earlier could have
    // been replaced by the reload.
    if (firstTree)
        m_hSelectedItem = firstTree->GetRootItem();

    m_wndShortcutBar->SetExpandedLinesCount(static_cast<int>(m_wndShortcutBar->GetItemCount()));
    m_wndShortcutBar->LoadState(WindowStateConfig(), reg::kPalisarShortcutBar);
    m_wndShortcutBar->ShowExpandButton(true);
    return 1;
}

int CMainFrame::CreateCaptionBar()
{
    // The text given here is only a start: UpdateCaptionTitle replaces it as soon as a mode is
    // set.
    m_wndCaption = new CCaptionBar(m_wndSplitter2, wxID_ANY, ostrel::ui::LoadString(IDS_USER));
    m_wndCaption->SetCaptionFont(m_fontCaption);
    m_wndCaption->SetCaptionColors(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT),
                                   wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
    m_wndCaption->SetCaptionIcon(ostrel::ui::LoadEmbeddedBitmap("app_icon_16.png"));
    m_wndSplitter2->SetPane(0, 0, m_wndCaption);
    UpdateCaptionTitle();
    return 1;
}

void CMainFrame::UpdateCaptionTitle()
{
    if (!m_wndCaption)
        return;
    switch (m_nMode) {
    case kModeUser:
        m_wndCaption->SetCaptionText(ostrel::ui::LoadString(IDS_CAPTION_USER));
        break;
    case kModeMonitoring:
        m_wndCaption->SetCaptionText(ostrel::ui::LoadString(IDS_CAPTION_MONITORING));
        break;
    case kModeDevice:
        m_wndCaption->SetCaptionText(ostrel::ui::LoadString(IDS_CAPTION_DEVICE));
        break;
    case kModeTA:
        m_wndCaption->SetCaptionText(ostrel::ui::LoadString(IDS_CAPTION_TA));
        break;
    case kModeDoors:
        m_wndCaption->SetCaptionText(ostrel::ui::LoadString(IDS_CAPTION_DOORS));
        break;
    case kModeLift:
        m_wndCaption->SetCaptionText(ostrel::ui::LoadString(IDS_LIFT));
        break;
    // Without a mode, as when no item could be added to the shortcut bar, the caption keeps the
    // text it had.
    default:
        break;
    }
}

// Makes the views in the order of kFrameViewOrder and then shows the start page. The page index is
// settled before the caption is updated and the history gets its first entry, so both describe the
// page that is shown.
int CMainFrame::CreateViews()
{
    for (int page : kFrameViewOrder) {
        const FrameViewFactory* factory = FindFrameView(page);
        if (!factory)
            continue;
        const int id = m_wndSplitter2->AddView(*factory);
        // A view that could not be made leaves its page without an id, and the loop goes on with
        // the other pages.
        if (id > 0) {
            m_nViewIds[page] = id;
            m_pViews[page] = m_wndSplitter2->GetView(id);
        }
    }

    m_nPageIndex = kPageUserList;
    // Levels below the first custom one start on the user list. A custom level starts on the
    // monitoring or device page when that is its start mode; with any other mode it starts on the
    // user list too.
    if (LoggedInLevel() >= ADMIN_LEVEL_CUSTOM_FIRST) {
        if (m_nMode == kModeMonitoring)
            m_nPageIndex = kPageMonitoring;
        else if (m_nMode == kModeDevice)
            m_nPageIndex = kPageDeviceList;
    }
    UpdateCaptionBar();
    UpdateCaptionTitle();
    AddHistory(0);
    m_wndSplitter2->ShowView(m_nViewIds[m_nPageIndex]);
    return 1;
}

// The pictures are added in the order of their numbers, so an index in the list is the number in
// the name: tree_07.png is picture 7. The list is built aside and replaces m_ilTreeIcons only when
// complete, so a failure leaves the member as it was.
int CMainFrame::LoadTreeImages()
{
    auto images = std::make_unique<wxImageList>(18, 18, true, kTreeImageCount);
    for (int i = 0; i < kTreeImageCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "tree_%02d.png", i);
        wxBitmap bitmap = ostrel::ui::LoadEmbeddedBitmap(name);
        if (!bitmap.IsOk())
            return 0;
        images->Add(bitmap);
    }
    m_ilTreeIcons = std::move(images);
    return 1;
}

// A number outside the 43 slots gives null instead of reading past the array, so callers can pass
// a page number unchecked.
wxWindow* CMainFrame::GetView(int page) const
{
    return page >= 0 && page < kFramePageSlots ? m_pViews[page] : nullptr;
}

int CMainFrame::GetViewId(int page) const
{
    return page >= 0 && page < kFramePageSlots ? m_nViewIds[page] : 0;
}

// ---------------------------------------------------------------------------
// Window state

wxRect CMainFrame::GetPlacementRect() const
{
    // The size the window manager's frame is put around: before the window is
    // shown wx can only guess that frame, from other windows' frames, and a
    // wrong guess would make the window a little larger at every start.
    wxSize size = GetSize();
#ifdef __WXGTK__
    GTKDoGetSize(&size.x, &size.y);
#endif
    return wxRect(GetPosition(), size);
}

void CMainFrame::SetPlacementRect(const wxRect& rect)
{
    // This first call lets wx say how much of the size it reckons as frame. With a saved 1200 x
    // 800 and a frame of 10 x 30, GetPlacementRect gives 1190 x 770; the second call then asks for
    // 1210 x 830, which leaves the saved 1200 x 800 inside.
    SetSize(rect);
    // Add the window manager's frame as wx reckons it now; the window then
    // keeps the saved size inside that frame once the real one is known.
    const wxSize frame = GetSize() - GetPlacementRect().GetSize();
    if (frame != wxSize(0, 0))
        SetSize(rect.x, rect.y, rect.width + frame.x, rect.height + frame.y);
}

void CMainFrame::RestoreWindowPos()
{
    WindowPlacement placement;
    if (ReadWindowPlacement(placement)) {
        // Only a point 20 pixels in from the top left corner is tested below, so a window partly
        // off the screen is still restored: a left edge at -10 is tested at 10.
        const wxRect rect(placement.x, placement.y, placement.width, placement.height);
        // A placement on a screen that is gone is not restored.
        if (wxDisplay::GetFromPoint(rect.GetTopLeft() + wxPoint(20, 20)) != wxNOT_FOUND) {
            SetPlacementRect(rect);
            // Taken before Maximize, so that closing a window that was maximised from the start
            // still saves the rectangle it returns to.
            m_rcNormal = GetPlacementRect();
            if (placement.bMaximized)
                Maximize();
            KeepPlacementAtShow(false);
            return;
        }
    }
    // Reached on a first start, or when the saved place lies on no display. Passing true makes the
    // later correction work out the centre again from the size the window has by then.
    SetSize(wxRect(0, 0, 1024, 768));
    Centre();
    m_rcNormal = GetPlacementRect();
    KeepPlacementAtShow(true);
}

// Notes where the window belongs and waits for its first showing. Checking stays off until
// OnFirstShow turns it on. With `centre` set, the noted point is not used: the centre is computed
// when it is needed.
void CMainFrame::KeepPlacementAtShow(bool centre)
{
    m_bCentreAtShow = centre;
    m_ptWanted = GetPosition();
    m_bCheckPlacement = false;
    Bind(wxEVT_SHOW, &CMainFrame::OnFirstShow, this);
}

void CMainFrame::OnFirstShow(wxShowEvent& event)
{
    event.Skip();
    if (!event.IsShown())
        return;
    // Only the first showing counts: without this, hiding and showing the frame later would open
    // the two-second window again and could undo a move of the operator's.
    Unbind(wxEVT_SHOW, &CMainFrame::OnFirstShow, this);
    // A window manager may place a new window by its own rule and ignore the
    // position asked for (openbox does): a placement elsewhere that does not
    // come from the frame itself, shortly after showing, is the window
    // manager's, and the frame moves back where it belongs, once. Later moves
    // are the operator's.
    m_bCheckPlacement = true;
    m_placementDeadline = wxGetLocalTimeMillis() + kPlacementWindowMs;
}

// SetSize, Move and Centre all end in this virtual function, so counting here marks the frame's
// own changes. Events sent during the call see a count above zero and are not taken for the window
// manager's. It is a counter because a handler may size the frame again inside the call.
void CMainFrame::DoSetSize(int x, int y, int width, int height, int sizeFlags)
{
    ++m_nOwnPlacements;
    wxFrame::DoSetSize(x, y, width, height, sizeFlags);
    --m_nOwnPlacements;
}

// Runs for each size and move event, but acts at most once after the first showing. The returns
// that leave m_bCheckPlacement set wait for another event; the ones that clear it end the watch.
void CMainFrame::CorrectPlacementOfWindowManager()
{
    if (!m_bCheckPlacement || m_nOwnPlacements > 0)
        return;
    // A maximised or iconised window has no normal place to correct, and a move after the deadline
    // belongs to the operator.
    if (IsMaximized() || IsIconized() || wxGetLocalTimeMillis() > m_placementDeadline) {
        m_bCheckPlacement = false;
        return;
    }
    // Until the window has its real size, wx reports a passing one.
    const wxSize size = GetSize();
    if (size.x < GetMinSize().x || size.y < GetMinSize().y)
        return;
    const wxPoint wanted = m_bCentreAtShow ? CentredPosition() : m_ptWanted;
    // Being in the right place does not end the watch, since the window manager may still move the
    // window before the deadline.
    if (GetPosition() == wanted)
        return;
    // Cleared before the move, so that a window manager that insists on its own place is not
    // fought over and over. The move is queued to keep it out of the event being handled, and the
    // maximised state is tested again because it can change before the queued call runs.
    m_bCheckPlacement = false;
    CallAfter([this, wanted] {
        if (!IsMaximized())
            Move(wanted);
    });
}

wxPoint CMainFrame::CentredPosition() const
{
    // A window that lies on no display is centred on display 0. The client area leaves out panels
    // and taskbars: an area of 1920 x 1040 at 0,0 puts a window of 1024 x 768 at 448,136.
    int display = wxDisplay::GetFromWindow(this);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    const wxSize size = GetSize();
    return wxPoint(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2);
}

// Keeps the last rectangle of the normal state. The size of a maximised, iconised or full-screen
// window must not replace it, since SaveWindowPos stores it as the place to return to.
void CMainFrame::RememberNormalRect()
{
    if (IsShown() && !IsMaximized() && !IsIconized() && !IsFullScreen())
        m_rcNormal = GetPlacementRect();
}

// StartOnce restarts a timer that is already running, so the 500 ms count from the last event.
// Before the first showing nothing is scheduled, which keeps passing sizes from replacing the
// stored placement.
void CMainFrame::SaveWindowPosSoon()
{
    // A drag or a resize sends a stream of events: saved once it rests.
    if (IsShown() && !IsBeingDeleted())
        m_layoutSaveTimer.StartOnce(kLayoutSaveDelayMs);
}

void CMainFrame::SaveWindowPos()
{
    // OnClose calls this directly, possibly with a delayed save still pending; stopping the timer
    // keeps that one from writing again.
    m_layoutSaveTimer.Stop();
    WindowPlacement placement;
    if (IsMaximized() || IsIconized()) {
        // The last normal position and size; only the state changes.
        if (!m_rcNormal.IsEmpty())
            placement = {m_rcNormal.x, m_rcNormal.y, m_rcNormal.width, m_rcNormal.height, false};
        else
            ReadWindowPlacement(placement);
        // Iconised is not stored as a state of its own: such a window is saved with its normal
        // rectangle and does not start iconised.
        placement.bMaximized = IsMaximized();
    } else {
        const wxRect rect = GetPlacementRect();
        placement = {rect.x, rect.y, rect.width, rect.height, false};
    }
    // A placement without an area is not written, so it cannot replace a usable one that is
    // already stored.
    if (placement.width > 0 && placement.height > 0)
        WriteWindowPlacement(placement);
}

void CMainFrame::LoadBarState(const wxString& key)
{
    wxConfigBase* config = WindowStateConfig();
    if (!config)
        return;
    // Read returns false when the key is missing, and the bar then keeps the visibility it has.
    bool shown = true;
    if (GetStatusBar() && config->Read(key + "/StatusBar", &shown))
        GetStatusBar()->Show(shown);
    if (GetToolBar() && config->Read(key + "/Standard", &shown))
        GetToolBar()->Show(shown);
    // Starts from the present setup, so a value that was never stored keeps its default. The
    // toolbar is rebuilt only when something differs.
    ToolbarSetup setup = m_toolbarSetup;
    wxString commands;
    if (config->Read(key + "/StandardCommands", &commands))
        setup.commands = ParseToolbarCommands(commands, ToolbarCommandPool());
    config->Read(key + "/LargeIcons", &setup.largeIcons);
    config->Read(key + "/ScreenTips", &setup.screenTips);
    if (!(setup == m_toolbarSetup))
        SetToolbarSetup(setup);
}

// The key names must stay the same as in LoadBarState, or the saved values are no longer found at
// the next start.
void CMainFrame::SaveBarState(const wxString& key)
{
    wxConfigBase* config = WindowStateConfig();
    if (!config)
        return;
    if (GetStatusBar())
        config->Write(key + "/StatusBar", GetStatusBar()->IsShown());
    if (GetToolBar())
        config->Write(key + "/Standard", GetToolBar()->IsShown());
    config->Write(key + "/StandardCommands", FormatToolbarCommands(m_toolbarSetup.commands));
    config->Write(key + "/LargeIcons", m_toolbarSetup.largeIcons);
    config->Write(key + "/ScreenTips", m_toolbarSetup.screenTips);
}

void CMainFrame::UpdateLockIndicators()
{
    wxStatusBar* bar = GetStatusBar();
    if (!bar || !bar->IsShown())
        return;
    const struct {
        int field;
        wxKeyCode key;
        const char* text;
    } indicators[] = {{1, WXK_CAPITAL, "CAP"}, {2, WXK_NUMLOCK, "NUM"}, {3, WXK_SCROLL, "SCRL"}};
    for (const auto& indicator : indicators) {
        // For these three lock keys wxGetKeyState tells whether the lock is on, not whether the
        // key is held down.
        const wxString text = wxGetKeyState(indicator.key) ? indicator.text : "";
        // This runs at each idle event, so the text is set only when it changes; otherwise the bar
        // would be repainted all the time.
        if (bar->GetStatusText(indicator.field) != text)
            bar->SetStatusText(text, indicator.field);
    }
}

// ---------------------------------------------------------------------------
// Scanner hot-plug

void CMainFrame::OnScannerChange()
{
    if (!m_pScannerLayer)
        return;
    const int count = m_pScannerLayer->GetScannerCount();
    // A negative count is treated like zero, and the current scanner is then dropped.
    m_nScannerCount = std::max(count, 0);
    if (m_nScannerCount == 0) {
        m_pCurrentScanner = nullptr;
        return;
    }
    // The first entry is the current scanner after every change: when the
    // first of several scanners goes, the next one moves into its place with
    // the format it was made with, so the console's format is set again.
    ScannerEntry first = m_pScannerLayer->GetScannerEntry(0);
    m_pCurrentScanner = first && m_pScannerLayer->IsScannerEntryInUse(first) ? first : nullptr;
    if (m_pCurrentScanner) {
        const int format = TemplateFormatCode(TheApp().m_nTemplateFormat);
        m_pScannerLayer->SetScannerTemplateFormat(m_pCurrentScanner, format, format == 2002);
    }
}

// ---------------------------------------------------------------------------
// Status popups

void CMainFrame::BeginBusy(bool& held)
{
    // Each popup holds the busy cursor at most once, however often its text changes. Three calls
    // of ShowMessageDlg followed by one hide therefore leave the count balanced.
    if (!held) {
        wxBeginBusyCursor();
        held = true;
    }
}

void CMainFrame::EndBusy(bool& held)
{
    if (held) {
        wxEndBusyCursor();
        held = false;
    }
}

void CMainFrame::CentrePopup(wxWindow* popup)
{
    const wxRect frame = GetRect();
    const wxSize size = popup->GetSize();
    popup->Move(frame.x + (frame.width - size.x) / 2, frame.y + (frame.height - size.y) / 2);
    popup->Refresh();
}

// Does not wait for the operator: the caller goes on working while the popup stands. With 0 for
// hideAfterMs this call sets no timer, and the popup stays until HideMessageDlgs or a timer set by
// another call hides it.
void CMainFrame::ShowMessageDlg(const wxString& text, int hideAfterMs)
{
    if (!m_pMessageDlg) {
        // Without the popup the text still has to be seen, so a message box takes its place; that
        // one does wait for an answer.
        ostrel::ui::MessageBox(text, wxOK, this);
        return;
    }
    m_pMessageDlg->m_strMessage = text;
    if (!m_bMessageShown) {
        CentrePopup(m_pMessageDlg);
        m_pMessageDlg->ShowWithoutActivating();
    }
    // The caller is often in the middle of long work and returns to the event loop late; pumping
    // here gets the popup drawn now.
    ostrel::ui::PumpPopupMessages();
    m_pMessageDlg->Raise();
    m_pMessageDlg->Refresh();
    m_pMessageDlg->Update();

    m_bMessageShown = 1;
    BeginBusy(m_bMessageBusy);
    // A further call with a time restarts the same timer, so the popup stays for the full time
    // after its latest text.
    if (hideAfterMs != 0)
        SetTimer(kTimerMessage, hideAfterMs);
}

void CMainFrame::ShowMessageDlgByID(int stringId, int hideAfterMs)
{
    ShowMessageDlg(ostrel::ui::LoadString(stringId), hideAfterMs);
}

// Can be called again and again with a growing percentage: the first call centres and shows the
// popup, later ones update it. The caller ends with 100 or more, which hides it two seconds later,
// or calls HideMessageDlgs.
void CMainFrame::ShowProgressDlg(const wxString& text, int percent)
{
    if (!m_pProgressDlg)
        return;
    m_pProgressDlg->m_strText = text;
    m_pProgressDlg->m_nPercent = percent;
    if (m_bProgressShown) {
        if (percent != 100) {
            m_pProgressDlg->Update();
            m_pProgressDlg->Show();
            m_pProgressDlg->Raise();
        }
    } else {
        CentrePopup(m_pProgressDlg);
        m_pProgressDlg->Refresh();
        m_pProgressDlg->Show();
        m_pProgressDlg->Raise();
        m_bProgressShown = 1;
        BeginBusy(m_bProgressBusy);
    }
    ostrel::ui::PumpPopupMessages();
    m_pProgressDlg->UpdateProgress();
    if (percent >= 100)
        SetTimer(kTimerProgress, 2000);
}

void CMainFrame::ShowProgressDlgByID(int stringId, int percent)
{
    const wxString text = ostrel::ui::LoadString(stringId);
    // An empty text shows no progress at all, whereas ShowMessageDlgByID passes its text on
    // unchecked.
    if (!text.empty())
        ShowProgressDlg(text, percent);
}

void CMainFrame::HideMessageDlgs()
{
    if (!m_pMessageDlg)
        return;
    m_pMessageDlg->Hide();
    m_bMessageShown = 0;
    // The popup is hidden already; the timer fires once more, repeats the hiding and stops itself.
    // It also replaces a longer time that was still running. The progress timer below sets the
    // percentage back to 0 as well.
    SetTimer(kTimerMessage, 1000);
    if (m_pProgressDlg)
        m_pProgressDlg->Hide();
    m_bProgressShown = 0;
    SetTimer(kTimerProgress, 1000);
    EndBusy(m_bMessageBusy);
    EndBusy(m_bProgressBusy);
}

void CMainFrame::ShowSplashText(const wxString& text)
{
    if (!m_pSplashDlg)
        return;
    m_pSplashDlg->m_strStatus = text;
    // The hold lasts over all splash texts and is given back when kTimerSplash fires.
    BeginBusy(m_bSplashBusy);
    m_pSplashDlg->ShowWithoutActivating();
    m_pSplashDlg->Raise();
    m_pSplashDlg->Refresh();
    m_pSplashDlg->Update();
    // Loading goes on as soon as this returns, so the new text has to be drawn now rather than
    // when the event loop next runs.
    ostrel::ui::PumpPopupMessages();
}

void CMainFrame::ShowSplashTextByID(int stringId)
{
    ShowSplashText(ostrel::ui::LoadString(stringId));
}

// ---------------------------------------------------------------------------
// Timers

void CMainFrame::SetTimer(int id, int periodMs)
{
    // There is one timer per id, made on first use and then kept. Starting a running one restarts
    // it with the new period. The timers repeat, so a handler that wants a single tick has to call
    // KillTimer.
    auto& timer = m_timers[id];
    if (!timer)
        timer = std::make_unique<wxTimer>(this, id);
    timer->Start(periodMs, wxTIMER_CONTINUOUS);
}

void CMainFrame::KillTimer(int id)
{
    // The timer is stopped but stays in the map, because the handlers in OnTimer kill the very
    // timer whose event they are handling; erasing it would destroy the object during its own
    // event.
    auto it = m_timers.find(id);
    if (it != m_timers.end())
        it->second->Stop();
}

bool CMainFrame::IsTimerArmed(int id) const
{
    auto it = m_timers.find(id);
    return it != m_timers.end() && it->second->IsRunning();
}

void CMainFrame::OnTimer(wxTimerEvent& event)
{
    if (ostrel::ui::IsPumpingPopupMessages()) {
        // A timer's work may call the libraries: it waits until the popup
        // pump is over, like every other command.
        const int id = event.GetId();
        // Only the id is captured, and the timer is looked up again when the call runs: one that
        // was killed meanwhile does nothing. If messages are being pumped again by then, OnTimer
        // puts the work off once more.
        CallAfter([this, id] {
            auto it = m_timers.find(id);
            if (it != m_timers.end() && it->second->IsRunning()) {
                wxTimerEvent again(*it->second);
                OnTimer(again);
            }
        });
        return;
    }
    switch (event.GetId()) {
    case kTimerSplash:
        if (m_pSplashDlg)
            m_pSplashDlg->Hide();
        EndBusy(m_bSplashBusy);
        // The timers repeat, so each popup case stops its own one after the first tick.
        KillTimer(kTimerSplash);
        break;
    case kTimerProgress:
        if (m_pProgressDlg) {
            m_pProgressDlg->Hide();
            m_pProgressDlg->m_nPercent = 0;
            m_pProgressDlg->Refresh();
        }
        m_bProgressShown = 0;
        EndBusy(m_bProgressBusy);
        KillTimer(kTimerProgress);
        break;
    case kTimerMessage:
        if (m_pMessageDlg)
            m_pMessageDlg->Hide();
        m_bMessageShown = 0;
        EndBusy(m_bMessageBusy);
        KillTimer(kTimerMessage);
        break;
    default:
        // Ids that are not for the popups belong to the navigation; one it does not know either is
        // skipped, so that other handlers can see it.
        if (!OnNavigationTimer(event.GetId()))
            event.Skip();
        break;
    }
}

// ---------------------------------------------------------------------------
// Shut-down

int CMainFrame::DeleteTempFiles(const std::string& folder)
{
    // No folder is made only to be emptied.
    const std::string target = folder.empty() ? FindTempImageFolder() : folder;
    // The path is empty when no folder was named and no temporary image folder was found; nothing
    // is emptied then.
    if (!target.empty())
        EmptyFolderKeepingSubfolders(target);
    return 1;
}

void CMainFrame::OnClose(wxCloseEvent& event)
{
    // The question is asked only when the close can be refused. A forced close goes straight on to
    // the saving below.
    if (event.CanVeto() && ostrel::ui::MessageBoxId(IDS_QUIT_QUESTION, wxYES_NO, this) != wxID_YES) {
        event.Veto();
        return;
    }
    // The state is read from the living bars and window, so all saving comes before Destroy, and
    // the flush comes after the last write.
    SaveBarState(reg::kCommandBars);
    if (m_wndShortcutBar)
        m_wndShortcutBar->SaveState(WindowStateConfig(), reg::kShortcutBar);
    SaveWindowPos();
    FlushRegistry();

    DeleteTempFiles({});
    RemoveFreshTempImageFolder();
    // A missing or zero setting leaves the devices unlocked. The locking runs while the frame
    // still exists, since it is one of the frame's own methods.
    if (IniTextToInt(ReadIniString(ini::kOption, "LockDevice")) != 0)
        LockAllDevices();
    // wx does not delete a top-level window at once: the destructor runs later, after the events
    // still pending for it.
    Destroy();
}
