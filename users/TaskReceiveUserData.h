#pragma once

// "Select Target Device": the users a reader holds, each compared with the
// server's database and shown as one coloured row ("Same", "Different" or
// new). From there the operator receives users into the database, deletes
// them from the reader, or writes the list to a CSV file.
//
// The first page of 20 000 device users is compared by a worker thread; the
// worker touches no window: it hands its rows to the UI thread. While it runs
// the dialog refuses to close and ignores another device choice.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/treebase.h>

#include "app/records/DeviceListItem.h"
#include "app/records/ObLinkedList.h"
#include "app/records/TreeItemData.h"
#include "app/records/UserRecords.h"

class CPSDeviceTreeCtrl;
class CTaskResultReceive;
class wxButton;
class wxCheckBox;
class wxSpinButton;
class wxSpinEvent;
class wxStaticText;

// The result of comparing one device user with the database.
enum DeviceUserCompare : int {
    DEVICE_USER_NEW = 1,       // the user ID is not in the database
    DEVICE_USER_DIFFERENT = 2, // the user exists and differs
    DEVICE_USER_SAME = 4,      // the user exists and agrees
};

// Why a device user differs from its database copy.
enum DeviceUserDifference : int {
    DIFF_START_DATE = 1,
    DIFF_ADMIN_LEVEL = 2,
    DIFF_AUTH_MODE = 3,
    DIFF_EXPIRE_DATE = 4,
    DIFF_PASSWORD = 5,
    DIFF_PASSWORD2 = 6,
    DIFF_ACCESS_GROUP = 7,
    DIFF_BYPASS = 8,
    DIFF_CARD_ID = 9,
    DIFF_CARD_CUSTOM_ID = 10,
    DIFF_CHECKSUM = 11,
    DIFF_INDEX = 12,
    DIFF_TEMPLATE_NUM = 13,
    DIFF_DURESS = 14,
    DIFF_SECURITY_LEVEL = 15,
    DIFF_CHECKSUM2 = 16,
    DIFF_FACE_NUM = 17,
    DIFF_FACE_TYPE = 18,
};

class CTaskReceiveUserData;

// The list of compared users: a virtual list over the dialog's rows, so that
// tens of thousands of rows cost nothing to show.
class CUserRowList : public wxListCtrl {
public:
    CUserRowList(CTaskReceiveUserData* pOwner, wxWindow* parent);

    // Whether rows of result "Same" show blue text (after a deletion).
    bool m_bRecoloured = false;

    wxString OnGetItemText(long item, long column) const override;
    wxItemAttr* OnGetItemAttr(long item) const override;

private:
    CTaskReceiveUserData* m_pOwner;
    mutable wxItemAttr m_attr;
};

class CTaskReceiveUserData : public wxDialog {
public:
    enum {
        IDD = 214,
        IDC_CHECK_HIDE_SAME = 1054,
        IDC_LIST_USERS = 1074,
        IDC_BUTTON_DELETE = 1255,
        IDC_BUTTON_DELETE_ALL = 1256,
        IDC_TREE_DEVICE = 1351,
        IDC_BUTTON_RECEIVE = 1404,
        IDC_STATIC_USER_COUNT = 1406,
        IDC_STATIC_TEMPLATES = 1407,
        IDC_STATIC_PAGE = 1428,
        IDC_SPIN_PAGE = 2038,
        IDC_STATIC_FACES = 2614,
        IDC_BUTTON_EXPORT = 2621,
    };
    static constexpr int kPageUsers = 20000;
    static constexpr int kMinHeaderRoom = 2048;

    // One row of the list: the header it shows (an index into the device
    // user buffer) and the result of its comparison.
    struct Row {
        int nHeader = 0;
        int nResult = 0;
        int nReason = 0;
    };

    // `bModeless`: the dialog frees itself when its window is destroyed.
    CTaskReceiveUserData(wxWindow* pParent, bool bModeless);
    ~CTaskReceiveUserData() override;

    bool OnInitDialog();
    void OnTvnSelchangedTreeDevice(const wxTreeItemId& item);
    void OnBnClickedReceive();
    void OnBnClickedDelete();
    void OnBnClickedDeleteAll();
    void OnBnClickedHideSame();
    // +1 pages forward, -1 back.
    void OnDeltaposPage(int delta);
    void ExportToCsv();
    void OnNMDblclkUserList();
    // Refuses while the worker runs; otherwise the window goes.
    void OnClose(wxCloseEvent& event);

    // Writes the list as shown to a CSV file: true, or false after telling
    // the operator.
    bool WriteCsvFile(const wxString& path);
    // Stores one device user into the database as a new user (bNew 1) or over
    // the existing one (0): 1 stored, 0 failed after a message.
    int DeviceUserDataToDB(UserHeaderInfo& header, int bNew);

    // The comparison of one device user; the reason of a difference into
    // `pReason`. Runs on the worker and on the UI thread alike: it reads only
    // the header and the device record it is given and the libraries.
    // `pReadFailed` is set when the server's copy could not be read.
    static int CompareDeviceUser(UserHeaderInfo& header, const DeviceListItem& device, int* pReason,
                                 bool* pReadFailed = nullptr);
    static wxString GetDifferenceText(int nReason);
    static wxString GetSecurityLevelText(int nLevel);
    static wxString GetResultText(int nResult);
    // The page count for a number of device users.
    static int PageCount(int nUserCount);

    void EnableTaskButtons(bool bOn);
    void ShowPage();
    void UpdatePageText();
    bool IsBusy() const { return m_bBusy.load() != 0; }
    // The cell texts of a shown row, in column order.
    std::vector<wxString> RowTexts(long row) const;

    // ---- Controls ----
    CPSDeviceTreeCtrl* m_treeDevice = nullptr;
    CUserRowList* m_listUsers = nullptr;
    wxStaticText* m_staticTemplates = nullptr;
    wxStaticText* m_staticFaces = nullptr;
    wxStaticText* m_staticUserCount = nullptr;
    wxStaticText* m_staticPage = nullptr;
    wxCheckBox* m_checkHideSame = nullptr;
    wxSpinButton* m_spinPage = nullptr;
    wxButton* m_btnReceive = nullptr;
    wxButton* m_btnDelete = nullptr;
    wxButton* m_btnDeleteAll = nullptr;
    wxButton* m_btnExport = nullptr;

    // ---- Data ----
    int m_nModel = 0;
    uint32_t m_nCurrentDevice = 0;
    int m_bHideSame = 0;
    std::atomic<int> m_bBusy{0};
    std::atomic<int> m_bComparing{0};
    int m_bAddingRow = 0;
    CObLinkedList m_listDepartments; // DepartmentInfo, read at opening
    TreeItemData* m_pRootRecord = nullptr;
    std::vector<UserHeaderInfo> m_deviceUsers; // the device user buffer
    std::vector<int> m_headerList;             // the header list: buffer positions, device order
    int m_nDeviceUserCount = 0;
    int m_nPage = 0;
    std::vector<Row> m_rows; // the rows shown, list order
    int32_t m_nReceiveTime = 0;
    CTaskResultReceive* m_pResultReceive = nullptr;

    // Tests and the picture-taker listen and answer here: the progress
    // window's line, the save-file path (empty = cancelled), the popup menu
    // of a double-click (the captions it offers).
    std::function<void(const wxString& text, int percent)> m_showProgress;
    std::function<wxString()> m_choosePath;
    std::function<void(const wxString& caption)> m_showDifference;

private:
    void StartCompare();
    void CompareThreadProc(DeviceListItem device, int nCount);
    void AddCompareRows(std::vector<Row> rows);
    void OnCompareDone(bool bReadFailed);
    void JoinWorker();
    void ClearDevice();
    void ShowCounts(int nTemplates, int nFaces);
    void RecolourRows();
    void ShowProgress(const wxString& text, int percent);
    void ShowReceiveResult();
    bool IsUserInList(const char* szUserID) const;
    // CCheckSync's answer for a user already in the database.
    int AskOverwriteUser(const UserHeaderInfo& header);
    int FindDepartmentByName(const char* szDepartment) const;
    DeviceListItem* CurrentDevice() const;
    // The selected rows of the user list that show a user, in order.
    std::vector<long> SelectedRows() const;

    bool m_bModeless = false;
    std::thread m_worker;
    std::atomic<bool> m_bStopWorker{false};
};

// Opens the dialog modeless over `pOwner`; a second request while it is open
// brings the open one forward.
void OpenManageUsersInDevice(wxWindow* pOwner);
