#pragma once

// "IO Board": for the users of a department (or every user, or one user) their
// latest T&A event of the last seven days, with an in or out mark from the
// reader's key, and its export as CSV. Modeless, one at a time (the
// application's in/out-board flag), beside the main window.

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/dialog.h>
#include <wx/treebase.h>

#include "app/records/ObLinkedList.h"
#include "app/records/TreeItemData.h"
#include "app/records/UserCacheEntry.h"

class CPSTreeCtrl;
class wxButton;
class wxImageList;
namespace ostrel::ui {
class CReportGrid;
}

class CTAIOBoardDlg : public wxDialog {
public:
    enum { IDD = 581, IDC_TREE = 2229, IDC_GRID = 1109, IDC_BUTTON_EXPORT_CSV = 2621 };
    // The grid's columns, by item.
    enum Column { kColStatus = 0, kColName = 1, kColTime = 2, kColEvent = 3 };
    // Icons of the status column.
    enum { kIconIn = 0, kIconOut = 1 };

    explicit CTAIOBoardDlg(wxWindow* pParent);
    ~CTAIOBoardDlg() override;

    // The open board, null when none is open.
    static CTAIOBoardDlg* Current();

    bool OnInitDialog();
    // Handlers, reachable from tests.
    void OnTvnSelchangedTree(const wxTreeItemId& item);
    void OnBnClickedExportCsv();
    void OnBnClickedClose();
    // Collects the users of the selection and reads their latest events.
    void CollectUsers();
    void LoadLatestEvents();
    // Writes the grid to the file; false after saying why.
    bool WriteCsvFile(const wxString& path);

    struct Row {
        int icon = kIconOut;
        wxString name;
        wxString time;
        wxString event;
        uint32_t nUserID = 0;
    };

    // ---- State ----
    TreeItemData m_rootRecord{};
    int m_nSelectedId = 0;
    int m_nSelectedType = TREE_DEPARTMENT;
    CObLinkedList m_listTreeItems;              // copies of the frame's department and user items
    std::vector<const UserCacheEntry*> m_users; // the selection's users, in the user cache
    std::vector<Row> m_rows;

    CPSTreeCtrl* m_tree = nullptr;
    ostrel::ui::CReportGrid* m_wndReport = nullptr;
    wxButton* m_buttonExport = nullptr;
    wxButton* m_buttonClose = nullptr;

    // Where Export CSV writes (tests answer without a person); empty: cancelled.
    std::function<wxString()> m_choosePath;

private:
    wxString CellText(size_t record, int item) const;
    void FitColumns();
    void OnCharHook(wxKeyEvent& event);
    std::unique_ptr<wxImageList> m_images;
    bool m_bInitialised = false;
};

// Makes the T&A pane's "In/Out Board" and "Holiday Rules" entries open their
// windows, and gives the T&A mode its view.
void RegisterTAItemWindows();
