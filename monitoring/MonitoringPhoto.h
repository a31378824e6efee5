#pragma once

// The event photo panel and the real-size photo window of the monitoring
// pages. The panel shows the photo a reader took of an event (or, for the
// events of the event profile, the user's enrolled photo) beside five lines
// of text; it sits as a 150-pixel strip under its page's list or floats as a
// small topmost window. The real-size window shows the same photo at its own
// size and saves it as a JPEG file. Both draw the one event photo file
// (EventPhotoPath.h).

#include <array>
#include <cstdint>

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "app/records/UserRecords.h"

class wxButton;
class wxStaticBitmap;
class wxStaticText;
class wxToggleButton;

// One event as the pages list it: the realtime list's record, or a log
// entry's nine texts read into it.
struct EventPhotoEntry {
    int nImageFlag = 0;      // 1: the reader took a photo of the event
    wxString strDate;
    uint32_t nDeviceID = 0;  // the reader that logged the event
    wxString strDeviceName;
    wxString strEventName;
    wxString strUserID;
    wxString strUserName;
    wxString strStatus;
    int nEventIndex = 0;     // the event's log index on the server
};

// What the panel and the real-size window ask of the page that owns them.
class CMonitoringPhotoOwner {
public:
    virtual ~CMonitoringPhotoOwner() = default;
    // The panel's close icon: hide the panel (show/hide with mode 0).
    virtual void OnPhotoPanelClose() = 0;
    // The panel docked or floated: keep the flag and lay the page out again.
    virtual void OnPhotoPanelFloating(bool bFloating) = 0;
    // Show (when the page shows images) or hide the real-size window, then repaint it.
    virtual void OnPhotoRealSize(bool bShow) = 0;
    // The real-size window closed itself (its close icon, or the mode or tab
    // changed): the page hands it to the panel's RealSizeWindowClosed.
    virtual void OnRealSizeWindowClosed() = 0;
    // Whether the user's enrolled photo stands for events of this name (the
    // event profile); every event when the page has no profile.
    virtual bool IsProfileEventName(const wxString& strEventName) { (void)strEventName; return true; }
};

class CMonitoringPhoto : public wxPanel {
public:
    enum {
        IDD = 614,
        IDC_BUTTON_SHOW_POPUP = 2323,
        IDC_STATIC_CLOSE = 2324,
        IDC_BUTTON_REAL_SIZE = 2325,
        IDC_LABEL_USER_ID = 2329,
        IDC_LABEL_NAME = 1475,
        IDC_LABEL_DATE = 2326,
        IDC_LABEL_DEVICE = 2327,
        IDC_LABEL_EVENT = 1720,
        IDC_LABEL_TA_EVENT = 2328,
        IDC_TEXT_USER_ID = 2330,
        IDC_TEXT_USER_NAME = 2331,
        IDC_TEXT_DATE = 2332,
        IDC_TEXT_DEVICE = 2333,
        IDC_TEXT_EVENT = 2334,
        IDC_TEXT_TA_EVENT = 2335,
        IDC_TEXT_MESSAGE = 2336,
    };
    static constexpr int kDockedHeight = 150;
    static constexpr int kUserPhotoBytes = kMaxUserPhotoBytes; // as large as the store keeps

    // A docked child of the page; `pOwner` is told what the operator asks.
    CMonitoringPhoto(wxWindow* pOwnerPage, CMonitoringPhotoOwner* pOwner);
    ~CMonitoringPhoto() override;

    // The realtime page's loader: false when the panel shows no photo.
    bool ShowRecordPhoto(const EventPhotoEntry& entry, bool bProfile);
    // The event log page's loader over a log entry's nine texts (image flag,
    // date, device number, device name, event name, user ID, user name,
    // status, index). The texts show the reader's number only: the page gives
    // the reader's whole ID when it keeps one (0: the texts' number). A failed
    // read shows the box and leaves the panel as it is.
    bool ShowEntryPhoto(const std::array<wxString, 9>& texts, bool bProfile, uint32_t nDeviceID = 0);

    void OnShowPopup();
    void OnRealSize();
    void OnCloseIcon();
    // The real-size window closed: the flag goes off and its button pops up.
    void RealSizeWindowClosed();
    void LayoutControls();

    bool IsFloating() const { return m_bFloating; }
    bool IsRealSize() const { return m_bRealSize; }
    // Where the photo area draws the event photo now; empty for the no-photo picture.
    wxRect PhotoRect() const;
    // The popup window while floating, else null.
    wxFrame* GetPopup() const { return m_pPopup; }

    wxWindow* m_pOwnerPage;
    CMonitoringPhotoOwner* m_pOwner;
    bool m_bFloating = false;
    bool m_bRealSize = false;
    bool m_bInitialized = false;
    int m_nImageFlag = 0;
    bool m_bProfile = false;
    long m_nUserID = 0;

    wxToggleButton* m_btnShowPopup = nullptr;
    wxToggleButton* m_btnRealSize = nullptr;
    wxStaticBitmap* m_icoClose = nullptr;
    std::array<wxStaticText*, 5> m_stLabels{};
    std::array<wxStaticText*, 5> m_stTexts{};
    wxStaticText* m_stTALabel = nullptr;
    wxStaticText* m_stTAText = nullptr;
    wxStaticText* m_stMessage = nullptr;

private:
    enum class Load { Photo, NoPhoto, Failed };
    bool Finish(Load result, const EventPhotoEntry& entry);
    Load LoadEventPhoto(const EventPhotoEntry& entry, bool bKeepEmpty);
    Load LoadUserPhoto(const EventPhotoEntry& entry);
    void ShowTexts(const EventPhotoEntry& entry);
    void ShowNoItems();
    void OnPaint(wxPaintEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnOwnerDestroy(wxWindowDestroyEvent& event);

    wxFrame* m_pPopup = nullptr;
    bool m_bOwnerGone = false;
    wxBitmap m_bmpNoPhoto;
    wxBitmap m_bmpPhoto;            // the photo scaled into its area
    uint64_t m_nPhotoGeneration = 0; // of the photo m_bmpPhoto was made of
};

class CMonitoringPhotoReal : public wxFrame {
public:
    enum { IDD = 615, IDC_STATIC_CLOSE = 2324, IDC_BUTTON_SAVE_AS = 2337, IDC_TEXT_CAPTION = 2421 };
    static constexpr int kCaptionHeight = 25;
    static constexpr int kMaxSide = 640;

    // Created hidden; it is destroyed with its page.
    CMonitoringPhotoReal(wxWindow* pOwnerPage, CMonitoringPhotoOwner* pOwner, int nPageIndex);
    ~CMonitoringPhotoReal() override;

    // Reads the event photo file again and sizes the window for it.
    void Reload();
    // Sizes and places the window for an image of that size (when it changed).
    void FitToImage(int nWidth, int nHeight);
    // Copies the event photo file's bytes into `path`; false when either file fails.
    bool SaveAs(const wxString& path);
    void OnSaveAs();
    void OnCloseIcon();
    // The half-second check: closes the window while the main frame is not in
    // the Monitoring mode on this window's page.
    void CheckMode();

    wxWindow* m_pOwnerPage;
    CMonitoringPhotoOwner* m_pOwner;
    int m_nPageIndex;
    wxSize m_sizeLast;
    bool m_bInitialized = false;
    bool m_bHasImage = false;
    wxBitmap m_bmpImage;
    wxStaticText* m_stCaption = nullptr;
    wxButton* m_btnSaveAs = nullptr;
    wxStaticBitmap* m_icoClose = nullptr;

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnOwnerDestroy(wxWindowDestroyEvent& event);
    bool m_bOwnerGone = false;

    wxTimer m_timer;
};
