#pragma once

// The "Custom Fields Management" dialog: the list of custom-field definitions
// that give every user up to sixteen extra values. The four built-in user
// fields come first as fixed rows; the custom fields follow. Edits stay in
// memory until "Save" stores the whole list; "Cancel" drops them.

#include <wx/dialog.h>

#include "app/records/ObLinkedList.h"
#include "app/records/UserRecords.h"

class wxCheckBox;
class wxChoice;
class wxListCtrl;
class wxTextCtrl;

class CUserCustomField : public wxDialog {
public:
    enum {
        IDD = 377,
        IDC_TYPE = 1082,
        IDC_ADD = 1254,
        IDC_DELETE = 1255,
        IDC_MODIFY = 1301,
        IDC_ESSENTIAL = 1544,
        IDC_INITIALIZE = 1545,
        IDC_FIELD_LIST = 1546,
        IDC_ITEM_NAME = 1547,
        IDC_ITEM_DATA = 1548,
        IDC_ORDER = 1549,
        IDC_ONLY_DIGIT = 1550,
    };
    // The fixed rows before the custom ones.
    static constexpr int kFixedRows = 4;
    // Rows the list may hold before "Add" refuses.
    static constexpr int kMaxRows = 20;
    // Limits of the texts, in bytes.
    static constexpr int kNameMax = 32;
    static constexpr int kDataMax = 256;

    explicit CUserCustomField(wxWindow* pParent = nullptr);

    // Handlers, reachable from tests.
    bool OnInitDialog();
    void OnBnClickedAdd();
    void OnBnClickedModify();
    void OnBnClickedDelete();
    void OnBnClickedInitialize();
    void OnNMClickFieldList();
    void OnEnUpdateName();
    void OnEnUpdateData();
    void OnCbnSelchangeType();
    void OnOK(wxCommandEvent& event);

    // The smallest slot no definition uses; -1 when all sixteen are used.
    int FindFreeSlot() const;
    // Rows: the fixed rows, then one per definition.
    void FillFieldList();

    // Controls -> members, members -> controls.
    void ReadFields();
    void ShowFields();

    // ---- State ----
    CObLinkedList m_customFields; // the working copy, UserCustomFieldInfo in list order
    wxString m_strItemName;
    wxString m_strItemData;
    bool m_bEssential = false;
    bool m_bOnlyDigit = false;
    int m_nOrder = 0; // position in the order list ("5" is 0)
    int m_nType = 0;  // position in the type list ("Edit" is 0)

    wxListCtrl* m_listFields = nullptr;
    wxChoice* m_comboOrder = nullptr;
    wxChoice* m_comboType = nullptr;
    wxTextCtrl* m_editName = nullptr;
    wxTextCtrl* m_editData = nullptr;
    wxCheckBox* m_checkEssential = nullptr;
    wxCheckBox* m_checkOnlyDigit = nullptr;

private:
    // The definition of a row; null for a fixed row.
    UserCustomFieldInfo* RowField(long row) const;
    long FirstSelectedRow() const;
    // The name, data, type, essential mark and text kind of the edits into a definition.
    void TakeEdits(UserCustomFieldInfo& field) const;
    // The order list shows the next order number.
    void SelectNextOrder();
    void ShowOnlyDigit();
};

// Opens the dialog modally over `parent` (the main frame's "Custom Field
// Setting"); after "Save" the user detail page builds its custom fields again
// at its next load.
void RunUserCustomFieldDialog(wxWindow* parent);
