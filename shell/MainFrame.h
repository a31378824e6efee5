#pragma once

// The console's main window: menu, toolbar and status bar; the shortcut bar of
// modes on the left; a caption row and the stack of right-hand views on the
// right; the status popups; the scanner layer's start and stop; and the
// closing sequence.

#include <map>
#include <memory>
#include <string>

#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/timer.h>

#include "shell/FrameViews.h"
#include "shell/ScannerLayer.h"

class CCaptionBar;
class CMessageDlg;
class CProgressDlg;
class CPSSplitterWnd;
class CShortcutBar;
class CSplashDlg;
class wxConfigBase;

// Modes of the shortcut bar (0 before any is chosen) and their items.
enum FrameMode { kModeNone = 0, kModeUser = 1, kModeMonitoring = 4, kModeDevice = 5 };
enum ShortcutItem { kItemUser = 1, kItemMonitoring = 7, kItemDevice = 8 };

// Timers of the main frame.
enum FrameTimer { kTimerSplash = 393, kTimerProgress = 394, kTimerMessage = 395 };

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
};

class CMainFrame : public wxFrame {
public:
    // Starts the scanner layer and makes the matcher; the window comes with LoadFrame.
    explicit CMainFrame(ostrel::shell::IScannerLayer* scannerLayer = ostrel::shell::GetScannerLayer());
    ~CMainFrame() override;

    // Creates and shows the window with everything in it; false when it could
    // not be made (the program then ends).
    bool LoadFrame();

    // Status popups. The message window hides after `hideAfterMs` (0: until
    // HideMessageDlgs); the progress window hides 2000 ms after 100 percent.
    void ShowMessageDlg(const wxString& text, int hideAfterMs);
    void ShowMessageDlgByID(int stringId, int hideAfterMs);
    void ShowProgressDlg(const wxString& text, int percent);
    void ShowProgressDlgByID(int stringId, int percent);
    void HideMessageDlgs();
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
    bool m_bAskLockPassword = true;
    bool m_bKeepBlinking = true;
    int m_bSpecialUserShow = 0;
    int m_bSpecialUserDetail = 0;

    // Posted to the UI thread by the scanner layer's change callback.
    void OnScannerChange();

protected:
    // The steps of LoadFrame.
    virtual bool OnCreate();
    virtual bool OnCreateClient();
    int CreateShortcutBar();
    int CreateCaptionBar();
    int CreateViews();
    // The pane the shortcut bar shows for a mode item.
    virtual wxWindow* CreateModePane(int itemId, wxWindow* parent);
    // An operator selects a shortcut item: 1 done, 0 refused.
    virtual int OnShortcutBarNotify(int itemId);
    void OnTimer(wxTimerEvent& event);
    void OnClose(wxCloseEvent& event);

    void RestoreWindowPos();
    void SaveWindowPos();
    void LoadBarState(const wxString& key);
    void SaveBarState(const wxString& key);

    CPSSplitterWnd* m_wndSplitter = nullptr;  // shortcut bar | work splitter
    CPSSplitterWnd* m_wndSplitter2 = nullptr; // caption row over the view stack
    CShortcutBar* m_wndShortcutBar = nullptr;
    CCaptionBar* m_wndCaption = nullptr;
    wxFont m_fontCaption;
    std::unique_ptr<wxImageList> m_ilTreeIcons;

private:
    wxMenuBar* CreateMenuBar();
    bool CreateToolBarStandard();
    void CentrePopup(wxWindow* popup);
    void BeginBusy(bool& held);
    void EndBusy(bool& held);
    void UpdateLockIndicators();

    ostrel::shell::IScannerLayer* m_pScannerLayer = nullptr;
    std::map<int, std::unique_ptr<wxTimer>> m_timers;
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
