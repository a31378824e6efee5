#pragma once

// The two dialogs that report a transfer of users to readers: the result line
// of every reader, and the users whose face data came with a problem marker.

#include <cstdint>
#include <vector>

#include <wx/dialog.h>

class wxButton;
class wxListCtrl;
class wxSizer;
class wxTextCtrl;

// One user whose face data came from the server with the problem marker
// (2032 bytes): its user index and the sub id and index after the marker.
struct DetailErrorRecord {
    int32_t nUserIdn;
    int32_t nSubID;
    int32_t nIndex;
    uint8_t reserved[2020];
};
static_assert(sizeof(DetailErrorRecord) == 2032);

// The records of the current transfer dialog's operations: emptied when a
// transfer dialog opens, added to by every operation of it.
extern std::vector<DetailErrorRecord> g_DetailErrorList;

// Lays out the transfer dialogs: `body` above a row of `leftButton` (may be
// null) and "Close" on the right, which Escape presses too; sizes the dialog
// to its contents and centres it on its parent.
void LayOutWithCloseRow(wxDialog* dialog, wxSizer* body, wxButton* leftButton = nullptr);

// "Transfer Result": the lines the caller appended to m_strResult, read-only.
class CTransferResultDlg : public wxDialog {
public:
    enum { IDC_EDIT_RESULT = 1951 };

    explicit CTransferResultDlg(wxWindow* pParent);
    bool OnInitDialog();

    wxString m_strResult;   // the lines to show; callers append
    wxTextCtrl* m_editResult = nullptr;
    wxString m_strShown;    // what the box shows
};

// "Detail Error Data": one row per record of g_DetailErrorList; "Go to User"
// shows the selected row's user in the main window's user tree.
class CTaskDetailData : public wxDialog {
public:
    enum { IDC_LIST_DETAIL = 1074, IDC_BUTTON_GO_TO_USER = 2625 };

    explicit CTaskDetailData(wxWindow* pParent);
    bool OnInitDialog();
    void OnBnClickedGoToUser();

    wxListCtrl* m_listDetail = nullptr;
    bool m_bInitialized = false;
    // The records the rows show (copies of g_DetailErrorList when it opened).
    std::vector<DetailErrorRecord> m_records;
};
