#pragma once

// The user list: the right-hand view of the User mode for the root and the
// departments, one row per user of the department shown, and the console's
// register of users: the rows, the user cache of every user in the database
// that the rest of the program reads instead of asking the server, the
// custom-field definitions that name its custom columns, and the export
// records. Its row menu deletes users (on the readers too when the settings
// ask for the automatic transfer).

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/panel.h>
#include <wx/treebase.h>

#include "app/core/UserCache.h"
#include "app/records/ObLinkedList.h"
#include "app/records/UserRecords.h"
#include "shell/FrameViews.h"

class wxMenu;

namespace ostrel::ui {
class CReportGrid;
}

class CUserListView : public wxPanel, public ostrel::shell::CUserListPage {
public:
    // Columns by item: 0 to 10 fixed, 11 to 26 the custom fields.
    enum Column {
        kColUserID = 0,
        kColName,
        kColDepartment,
        kColEmail,
        kColTelephone,
        kColStartDate,
        kColExpireDate,
        kColAdminLevel,
        kColCardNo,
        kColBypass,
        kColTemplateNum,
        kColCustomFirst = 11,
        kColCustomLast = 26,
        kColumnCount = 27,
    };
    // Commands of the row menu, the group-row menu and the header menu.
    enum Command {
        ID_DELETE_USER = 100,
        ID_EXPORT_USER,
        ID_COMMON_SETTING,
        ID_TRANSFER_USERS,
        ID_COLLAPSE_ALL_GROUPS,
        ID_EXPAND_ALL_GROUPS,
        ID_SORT_ASCENDING,
        ID_SORT_DESCENDING,
        ID_GROUP_BY_FIELD,
        ID_GROUP_BY_BOX,
        ID_REMOVE_COLUMN,
        ID_BEST_FIT,
        ID_SHOW_IN_GROUPS,
        ID_ALIGN_LEFT,
        ID_ALIGN_RIGHT,
        ID_ALIGN_CENTER,
        ID_COLUMNS_FIRST = 1000, // + the column's position among all columns
        ID_ARRANGE_FIRST = 2000, // + the column's item
    };

    // Creates the window (OnCreate): the columns, all users when the
    // administrator may see users, and the template-log purge.
    explicit CUserListView(wxWindow* parent);
    // OnDestroy: saves the layout.
    ~CUserListView() override;

    // ---- What the rest of the program calls ----
    int LoadUserList(int nDepartmentIdn) override;
    void RefillReport() override;
    int GetTotalUsers() const override { return m_nTotalUsers; }
    int GetRowCount() const override { return m_nRowCount; }
    void AddUser(const UserListItem& item) override;
    // 1 when the user's cache entry changed, else 0.
    int UpdateUser(uint32_t nUserIdn, int bCardChanged, const UserListItem& item);
    void RemoveUser(uint32_t nUserIdn) override;
    void RenameUser(const char* szName, uint32_t nUserIdn) override;
    void SetUserDepartment(const char* szDepartment, int nDepartmentIdn, uint32_t nUserIdn) override;
    const CObLinkedList& GetUserCache() const override { return m_listUserCache.List(); }
    // The rows of the selected report records (not owned), in selection order.
    CObLinkedList* GetSelectedUsers();
    // Opens the transfer of the selected users to readers.
    void TransferSelectedUsers();
    // One UserExchangeRecord per report record, after reloading every user
    // when the administrator's rights allow it.
    CObLinkedList* GetExportList();
    // Builds the export record of a row.
    static void FillExportRecord(const UserListItem& row, UserExchangeRecord& record);
    // The user's item in the main frame's user tree, or none.
    static wxTreeItemId FindUserTreeItem(uint32_t nUserIdn);

    // ---- Handlers ----
    void OnReportRowRClick(long row, const wxPoint& point);
    void OnReportRowDblClick(long row);
    void OnReportHeaderRClick(int item, const wxPoint& point);
    void DeleteSelectedUsers();

    // Shows a popup menu and answers the command chosen (wxID_NONE for none).
    // Tests replace it to choose from the menu themselves.
    std::function<int(wxMenu& menu, const wxPoint& point)> m_chooseFromMenu;

    // ---- State ----
    CObLinkedList m_listRows;        // UserListItem of the department shown
    CUserCache m_listUserCache;      // UserCacheEntry of every user
    CObLinkedList m_listSelection;   // rows of the selected records, not owned
    CObLinkedList* m_pSelection;
    CObLinkedList m_listCustomFields; // UserCustomFieldInfo in definition order
    CObLinkedList m_listExport;      // UserExchangeRecord
    char m_szCustomNames[16][64] = {};
    int m_nTotalUsers = 0;
    int m_nRowCount = 0;
    int m_nCurrentDepartment = -1;
    // The report records: each shows one row (null once its row is gone).
    std::vector<UserListItem*> m_records;
    ostrel::ui::CReportGrid* m_wndReport = nullptr;

    // The profile value that keeps the report's layout.
    static constexpr char kLayoutSection[] = "Palisar";
    static constexpr char kLayoutEntry[] = "UserList";

    void CreateColumns();
    // Reads the custom-field definitions and their names; false after
    // "Fail to save data to server".
    bool LoadCustomFieldNames();
    void RefreshCustomColumns();
    void SaveReportLayout();
    void LoadReportLayout();

private:
    wxString CellText(size_t record, int item) const;
    double CellNumber(size_t record, int item) const;
    void AddColumnOfTable(int item, const wxString& caption);
    int ChooseFromMenu(wxMenu& menu, const wxPoint& point);
    void RunHeaderCommand(int command, int item);
    void UpdateCaption();
};

// Registers the user views: the user list as page 0 of the main frame's view
// stack, the user basic page as page 1.
void RegisterUserViews();
