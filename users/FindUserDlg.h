#pragma once

// "Find User": searches the users the user list view holds by name, user ID,
// department, access group and card (read on the spot at a reader) and lists
// the hits; a double click on a hit selects that user in the user tree and
// closes the dialog. It stores nothing.

#include <cstdint>
#include <vector>

#include <wx/dialog.h>

#include "app/records/UserRecords.h"

class wxChoice;
class wxListCtrl;
class wxListEvent;
class wxTextCtrl;

class CFindUserDlg : public wxDialog {
public:
    enum {
        IDD = 212,
        IDC_FIND = 1110,
        IDC_DELETE_ALL = 1256,
        IDC_ID = 1295,
        IDC_RESULT_LIST = 1303,
        IDC_NAME = 1306,
        IDC_DEPARTMENT = 1399,
        IDC_SELECT_DEPARTMENT = 1400,
        IDC_FILTER_RESET = 1401,
        IDC_DEVICE = 1442,
        IDC_CARD_TYPE = 1444,
        IDC_ACCESS_GROUP = 1455,
        IDC_CUSTOM_ID = 1595,
        IDC_CARD_ID = 1596,
        IDC_READ_CARD = 2310,
    };

    explicit CFindUserDlg(wxWindow* pParent = nullptr);

    // Handlers, reachable from tests.
    bool OnInitDialog();
    void OnSelectDepartment();
    void OnFind();
    void OnFilterReset();
    void OnClearResults();
    void OnReadCard();
    void OnCardTypeChange();
    // A double click on the result list's row (-1: no row under the click).
    void OnResultDblClk(long row);
    // Lists the devices of the main frame that read the chosen card type.
    void FillDeviceCombo();

    // The filters, each replacing the results.
    void FilterByName();
    void FilterByCard();
    void FilterByUserID();
    void FilterByDepartment();
    // False (after "Fail to receive data from server") leaves the results as they were.
    bool FilterByAccessGroup();

    // The text shown for a custom value read from a card: card type 1 packs
    // three numbers (bits 0-3, 4-10 and 11-30).
    static wxString FormatCustomID(uint32_t nCustomID, int nCardType);

    // The candidates: rows of the user list view (not owned).
    std::vector<const UserListItem*> m_results;
    wxListCtrl* m_listResult = nullptr;
    wxTextCtrl* m_editDepartment = nullptr;
    wxTextCtrl* m_editName = nullptr;
    wxTextCtrl* m_editID = nullptr;
    wxChoice* m_comboAccessGroup = nullptr;
    wxTextCtrl* m_editCustomID = nullptr;
    wxTextCtrl* m_editCardID = nullptr;
    uint32_t m_nCustomID = 0;
    uint32_t m_nCardID = 0;
    wxChoice* m_comboDevice = nullptr;
    wxChoice* m_comboCardType = nullptr;

private:
    void ShowResults();
    void SetCardValues(uint32_t nCardID, const wxString& cardText, uint32_t nCustomID, const wxString& customText);
};
