#pragma once

// The user basic page: the right-hand view of the User mode for one user. Its
// "Basic Information" group holds the user's name, department (chosen with the
// picker), telephone, e-mail, password, level and photo; below it the tab
// pages Details, Fingerprints, Card and Event; under them "Add", "Delete" and
// "Apply". Apply stores the user, updates the user list, the user cache and
// the user tree, and with the automatic transfer on sends the user to every
// reader.

#include <cstdint>
#include <functional>
#include <string>

#include <wx/image.h>
#include <wx/panel.h>

#include "app/records/UserRecords.h"
#include "shell/FrameViews.h"

class wxButton;
class wxChoice;
class wxNotebook;
class wxSizerItem;
class wxBookCtrlEvent;
class wxTextCtrl;
class CUserInfoDetailTab;
class CUserInfoFingerprintTab;
class CUserInfoCardTab;
class CUserInfoEventTab;

class CUserInfoBasic : public wxPanel, public ostrel::shell::CUserBasicPage {
public:
    enum Control {
        IDC_TAB = 100,
        IDC_TAB_AREA = 1000,
        IDC_APPLY = 1004,
        IDC_NAME = 1006,
        IDC_TELEPHONE = 1007,
        IDC_DEPARTMENT = 1008,
        IDC_EMAIL = 1009,
        IDC_PASSWORD = 1010,
        IDC_DEPARTMENT_PICK = 1020,
        IDC_PRIVATE_INFO = 1021,
        IDC_PHOTO = 1022,
        IDC_ADD = 1061,
        IDC_DELETE = 1065,
        IDC_LEVEL = 1853,
    };
    // The tab pages, in their order.
    enum Tab { kTabDetails = 0, kTabFingerprints, kTabCard, kTabEvent, kTabCount };

    // Limits of the fields, in characters.
    static constexpr int kNameMax = 30;
    static constexpr int kTelephoneMax = 32;
    static constexpr int kEmailMax = 32;
    static constexpr int kPasswordMax = 16;
    // What the password field shows for a password the server keeps only as its digest.
    static constexpr char kPasswordMask[] = "******";

    // Creates the page (OnInitialUpdate): its controls and, when the
    // administrator may see users, the tab control.
    explicit CUserInfoBasic(wxWindow* parent);
    ~CUserInfoBasic() override;

    // ---- What the rest of the program calls ----
    int LoadUser(int nUserIdn) override;
    int GetTabCount() const override;
    void SelectTab(int index) override;
    void SetEventDays(int nDays) override { m_nEventDays = nDays; }
    // Gives the user of the page's record the default access group and puts
    // it into the row's first access-group slot.
    void SetUserAccessGroup(UserListItem& row) override;
    UserBasicInfo& GetUserRecord() override { return m_record; }
    // Sends the user to every reader of the device list.
    void TransferUserToDevices(int nUserIdn);
    // A tab page's window (which implements the interface of its kind); the
    // page shows it in its place among the tabs. False (the window destroyed)
    // when the page has no tab control or the tab is taken.
    bool AddTabPage(int tab, wxWindow* page, const wxString& caption);

    // ---- Handlers and the steps of Apply ----
    void OnBnClickedPrivateInfo();
    void OnBnClickedDepartment();
    void OnBnClickedAdd();
    void OnBnClickedDelete();
    void OnBnClickedApply();
    void OnEnChangeName();
    void OnTabSelChange();
    // Stores the basic record; true when the server took it.
    bool SaveBasicInfo();
    // Stores the private information and the photo at once.
    void SavePrivateInfoAndPhoto();
    // One reader's outcome of TransferUserToDevices. 0, or the failure of
    // reading the user's ID.
    int OnUserTransferResult(const UserDeviceProgress& progress);
    void LoadActiveTab();

    // Controls -> members, members -> controls.
    void ReadFields();
    void ShowFields();

    // ---- State ----
    UserBasicInfo m_record{};
    wxString m_strName;
    wxString m_strDepartment;
    wxString m_strTelephone;
    wxString m_strEmail;
    wxString m_strUserID;
    wxString m_strPassword;
    wxString m_strLoadedPassword;
    int m_nLevelSelection = 0;
    // The photo on show: its file in the temporary image folder (empty: none).
    std::string m_strPhotoPath;
    wxImage m_imgPhoto;
    // The user's private information.
    wxString m_strPrivateMessage;
    int m_nDisplayDays = 0;
    int m_nDisplayCount = 0;
    uint32_t m_nPhotoChecksum = 0;
    // The department chosen with "..." since the last load; -1: none.
    int m_nPickedDepartment = -1;
    // [EventView] User and [DefaultACGroup] Index of the settings file.
    int m_nEventDays = 1;
    int m_nDefaultACGroup = kAccessGroupFullAccess;
    // The tab kind of the page last loaded; -1 without tabs.
    int m_nCurrentTab = -1;
    bool m_bFocusPending = false;

    wxTextCtrl* m_editName = nullptr;
    wxTextCtrl* m_editDepartment = nullptr;
    wxTextCtrl* m_editTelephone = nullptr;
    wxTextCtrl* m_editEmail = nullptr;
    wxTextCtrl* m_editPassword = nullptr;
    wxChoice* m_comboLevel = nullptr;
    wxWindow* m_wndPhoto = nullptr;
    wxButton* m_btnDepartment = nullptr;
    wxButton* m_btnPrivateInfo = nullptr;
    wxButton* m_btnAdd = nullptr;
    wxButton* m_btnDelete = nullptr;
    wxButton* m_btnApply = nullptr;
    wxNotebook* m_wndTab = nullptr;
    wxSizerItem* m_pTabSpacer = nullptr;
    // The window of each tab kind, null while the kind has no page.
    wxWindow* m_pTabPages[kTabCount] = {};

    CUserInfoDetailTab* DetailTab() const;
    CUserInfoFingerprintTab* FingerprintTab() const;
    CUserInfoCardTab* CardTab() const;
    CUserInfoEventTab* EventTab() const;

private:
    void OnPaint();
    // The tab kind of a tab control position, -1 for none.
    int TabKindAt(int position) const;
    // Whether the logged-in administrator may change users.
    static bool MayModifyUsers();
    void EnableButtons();
    void LoadPhotoImage();
    // The basic part of the user's stored record, for the list after a
    // refused save; false when not known.
    bool StoredBasic(int nUserIdn, UserCacheEntry& basic) const;
    void UpdateUserTree(int nUserIdn);
};

// Registers the user basic page as page 1 of the main frame's view stack.
void RegisterUserBasicView();

// The tab pages a new basic page creates, in the order of their kinds: a
// factory makes the page's window as a child of the tab control (null when it
// cannot be made).
using UserTabPageFactory = std::function<wxWindow*(wxWindow* parent)>;
void RegisterUserTabPage(int tab, const wxString& caption, UserTabPageFactory factory);
void ClearUserTabPages();
// Registers the console's tab pages.
void RegisterUserTabPages();
