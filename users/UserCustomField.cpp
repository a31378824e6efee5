/*
 * Lets an operator edit the user-defined fields in a dialog whose list starts with four built-in
 * rows that cannot be changed. Opening it loads the definitions into m_customFields. Add, Modify
 * and Delete change only that list in memory, and Save sends it whole through one Roster call, so
 * Cancel drops the edits. Each custom row carries a pointer to its record in m_customFields, so a
 * record and its row have to go together. Values pass between controls and records through the
 * m_str, m_b and m_n members, which ReadFields fills and ShowFields displays.
 */
#include "users/UserCustomField.h"

#include <algorithm>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/RosterOps.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "users/UserCustomFieldText.h"
#include "users/UserInfoDetail.h"

using ostrel::ui::MessageBox;
using ostrel::ui::MessageBoxId;

namespace {

constexpr int IDS_FAIL_TO_RECEIVE = 10772;
constexpr int IDS_FAIL_TO_SAVE = 10773;

// The values are column indexes, so they must follow the order of the AppendColumn calls in
// OnInitDialog.
enum Column { kColOrder = 0, kColName, kColType, kColData };

struct FixedRow {
    const char* order;
    const char* name;
    const char* type;
};
constexpr FixedRow kFixedRowTexts[] = {
    {"1", "ID", "Edit"},
    {"2", "Start Date", "Date"},
    {"3", "Expire Date", "Date"},
    {"4", "Authentication Mode", "Combobox"},
};
// RowField, SelectNextOrder and the delete loop all tell built-in rows from custom ones by
// kFixedRows. A row added to the table alone would shift that border, so the build stops instead.
static_assert(std::size(kFixedRowTexts) == CUserCustomField::kFixedRows);

// Custom orders carry on after the four built-in rows. Index 0 of the order choice reads "5" and
// index 15 reads "20", so a custom row's choice index is its row number less kFixedRows.
constexpr int kFirstCustomOrder = 5;
constexpr int kLastCustomOrder = 20;

wxString FieldText(std::string_view text)
{
    // The length is passed along, so the view need not end in a null. Bytes that are not valid
    // UTF-8 give an empty string.
    return wxString::FromUTF8(text.data(), text.size());
}

// A text too long for its field: "Please enter no more than %dbyte.".
bool RefuseLongText(const wxString& text, int limit, wxWindow* parent)
{
    // The limit counts UTF-8 bytes, the form in which TakeEdits stores the text, not characters:
    // ten Hangul syllables already count as 30.
    if (text.empty() || text.utf8_string().size() <= static_cast<size_t>(limit))
        return false;
    MessageBox(wxString::Format("Please enter no more than %dbyte.", limit), wxOK | wxICON_EXCLAMATION, parent);
    return true;
}

} // namespace

CUserCustomField::CUserCustomField(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "Custom Fields Management", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    m_listFields = new wxListCtrl(this, IDC_FIELD_LIST, wxDefaultPosition, FromDIP(wxSize(560, 300)),
                                  wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
    m_comboOrder = new wxChoice(this, IDC_ORDER);
    m_comboType = new wxChoice(this, IDC_TYPE);
    m_editName = new wxTextCtrl(this, IDC_ITEM_NAME);
    m_editData = new wxTextCtrl(this, IDC_ITEM_DATA);
    m_checkEssential = new wxCheckBox(this, IDC_ESSENTIAL, "Essential");
    m_checkOnlyDigit = new wxCheckBox(this, IDC_ONLY_DIGIT, "Only Digit");
    auto* add = new wxButton(this, IDC_ADD, "Add");
    auto* modify = new wxButton(this, IDC_MODIFY, "Modify");
    auto* remove = new wxButton(this, IDC_DELETE, "Delete");
    auto* initialize = new wxButton(this, IDC_INITIALIZE, "Initialize");
    auto* save = new wxButton(this, wxID_OK, "Save");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");

    auto* grid = new wxFlexGridSizer(4, wxSize(10, 8));
    grid->AddGrowableCol(1, 1);
    grid->AddGrowableCol(3, 2);
    auto label = [&](const char* text) {
        grid->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
    };
    label("Order");
    grid->Add(m_comboOrder, 0, wxEXPAND);
    label("Item Name");
    grid->Add(m_editName, 0, wxEXPAND);
    label("Type");
    grid->Add(m_comboType, 0, wxEXPAND);
    label("Item Data");
    grid->Add(m_editData, 0, wxEXPAND);
    auto* checks = new wxBoxSizer(wxHORIZONTAL);
    checks->Add(m_checkEssential, 0, wxRIGHT, 16);
    checks->Add(m_checkOnlyDigit, 0);
    // Fills the label cell of the third row, so that the check boxes line up under the type
    // choice.
    grid->AddSpacer(0);
    grid->Add(checks, 0, wxEXPAND);

    auto* edits = new wxBoxSizer(wxHORIZONTAL);
    edits->Add(add, 0, wxRIGHT, 6);
    edits->Add(modify, 0, wxRIGHT, 6);
    edits->Add(remove, 0, wxRIGHT, 6);
    edits->Add(initialize, 0);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(edits, 0);
    buttons->AddStretchSpacer();
    buttons->Add(save, 0, wxRIGHT, 6);
    buttons->Add(cancel, 0);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_listFields, 1, wxEXPAND | wxALL, 12);
    top->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
    top->Add(buttons, 0, wxEXPAND | wxALL, 12);
    SetSizerAndFit(top);
    CentreOnParent();

    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    // Takes the place of wxDialog's own handling of wxID_OK, which would close the dialog at once.
    // OnOK closes it only after a successful save.
    Bind(wxEVT_BUTTON, &CUserCustomField::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedAdd(); }, IDC_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedModify(); }, IDC_MODIFY);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedDelete(); }, IDC_DELETE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedInitialize(); }, IDC_INITIALIZE);
    m_comboType->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnCbnSelchangeType(); });
    m_listFields->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { OnNMClickFieldList(); });
    m_editName->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnEnUpdateName(); });
    m_editData->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnEnUpdateData(); });
}

bool CUserCustomField::OnInitDialog()
{
    // The columns survive DeleteAllItems, so they are added only once even if the dialog is
    // initialised again.
    if (m_listFields->GetColumnCount() == 0) {
        m_listFields->AppendColumn("Order", wxLIST_FORMAT_LEFT, 50);
        m_listFields->AppendColumn("Item Name", wxLIST_FORMAT_LEFT, 120);
        m_listFields->AppendColumn("Type", wxLIST_FORMAT_LEFT, 120);
        m_listFields->AppendColumn("Data", wxLIST_FORMAT_LEFT, 250);
    }
    m_comboOrder->Clear();
    for (int order = kFirstCustomOrder; order <= kLastCustomOrder; ++order)
        m_comboOrder->Append(wxString::Format("%d", order));
    m_comboType->Clear();
    // The rest of the code takes a choice index to be nType - 1. That holds only while
    // CUSTOM_FIELD_TEXT is 1 and the types up to CUSTOM_FIELD_DATE run without a gap.
    for (int type = CUSTOM_FIELD_TEXT; type <= CUSTOM_FIELD_DATE; ++type)
        m_comboType->Append(CustomFieldTypeName(type));
    m_nType = 0;
    m_customFields.RemoveAll();
    // A negative result means failure. The list is then emptied, so no partly received records are
    // shown, and the dialog stays open with just the built-in rows.
    if (OSTREL_CALL(Roster, SelectUserCustomFieldInfo, &m_customFields) < 0) {
        m_customFields.RemoveAll();
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
    }
    FillFieldList();
    // Must come after FillFieldList, because the next order is worked out from the number of rows.
    SelectNextOrder();
    ShowFields();
    return true;
}

// ---- The list ----

void CUserCustomField::FillFieldList()
{
    m_listFields->DeleteAllItems();
    long row = 0;
    for (const FixedRow& fixed : kFixedRowTexts) {
        const long item = m_listFields->InsertItem(row++, fixed.order);
        m_listFields->SetItem(item, kColName, fixed.name);
        m_listFields->SetItem(item, kColType, fixed.type);
        m_listFields->SetItemTextColour(item, *wxWHITE);
        m_listFields->SetItemBackgroundColour(item, wxColour(0, 128, 0));
        // Built-in rows have no record behind them; RowField turns them away by row number before
        // it reads the item data.
        m_listFields->SetItemPtrData(item, 0);
        m_listFields->EnsureVisible(item);
    }
    for (UserCustomFieldInfo* field : m_customFields.Items<UserCustomFieldInfo>()) {
        // The order shown is just the row's position: the first custom field sits in row 4 and
        // reads "5". It is not stored in the record.
        const long item = m_listFields->InsertItem(row, wxString::Format("%ld", row + 1));
        m_listFields->SetItem(item, kColName, FieldText(FieldView(field->szName)));
        m_listFields->SetItem(item, kColType, CustomFieldTypeName(field->nType));
        m_listFields->SetItem(item, kColData, FieldText(FieldView(field->szData)));
        // The row borrows the record, which m_customFields keeps. Removing a record without
        // deleting its row or refilling the list would leave a dangling pointer here.
        m_listFields->SetItemPtrData(item, reinterpret_cast<wxUIntPtr>(field));
        ++row;
    }
}

// Returns null for the built-in rows, for -1 (nothing selected) and for a row past the end, so
// callers must check the result.
UserCustomFieldInfo* CUserCustomField::RowField(long row) const
{
    if (row < kFixedRows || row >= m_listFields->GetItemCount())
        return nullptr;
    return reinterpret_cast<UserCustomFieldInfo*>(m_listFields->GetItemData(row));
}

long CUserCustomField::FirstSelectedRow() const
{
    return m_listFields->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

// Finds a slot number that no listed field uses, or returns -1. In the sorted slots, the first
// position j holding a value above j marks a gap: with 0, 1 and 3 in use, position 2 holds 3, so 2
// is returned. Repeated slots cannot make it return one already in use.
int CUserCustomField::FindFreeSlot() const
{
    std::vector<int> slots;
    for (const UserCustomFieldInfo* field : m_customFields.Items<UserCustomFieldInfo>()) {
        if (slots.size() == static_cast<size_t>(kCustomFieldSlots))
            break;
        slots.push_back(field->nSlot);
    }
    // Pads the unused positions with a value above every valid index, so the search also stops
    // just past the last used slot: 0 and 1 in use give 2, if there are that many slots.
    slots.resize(kCustomFieldSlots, kCustomFieldSlots);
    std::sort(slots.begin(), slots.end());
    for (int j = 0; j < kCustomFieldSlots; ++j)
        if (slots[static_cast<size_t>(j)] > j)
            return j;
    return -1;
}

// Copies the edit members, not the controls, so ReadFields must run first. The slot is left alone:
// Add sets it afterwards and Modify keeps the old one.
void CUserCustomField::TakeEdits(UserCustomFieldInfo& field) const
{
    CopyRecordText(field.szName, m_strItemName.utf8_string());
    CopyRecordText(field.szData, m_strItemData.utf8_string());
    // Turns the choice index into the stored type, which is one higher. An index of -1, meaning no
    // selection, counts as the first entry.
    field.nType = (m_nType < 0 ? 0 : m_nType) + 1;
    field.bEssential = m_bEssential ? 1 : 0;
    field.nTextKind = m_bOnlyDigit ? kCustomTextDigits : kCustomTextAny;
}

void CUserCustomField::SelectNextOrder()
{
    // Gives the choice index of the row that would be added next. With two custom fields there are
    // 6 rows, so index 2, which reads "7". With 20 rows the index is 16, past the last entry, and
    // ShowFields then leaves the order blank.
    m_nOrder = m_listFields->GetItemCount() - kFixedRows;
}

// ---- Data exchange ----

void CUserCustomField::ReadFields()
{
    m_strItemName = m_editName->GetValue();
    m_strItemData = m_editData->GetValue();
    m_bEssential = m_checkEssential->GetValue();
    m_bOnlyDigit = m_checkOnlyDigit->GetValue();
    m_nOrder = m_comboOrder->GetSelection();
    m_nType = m_comboType->GetSelection();
}

// ChangeValue sends no wxEVT_TEXT, so filling the edits from here does not set off the length
// checks. An order out of range shows as blank, while a type out of range falls back to the first
// entry.
void CUserCustomField::ShowFields()
{
    m_editName->ChangeValue(m_strItemName);
    m_editData->ChangeValue(m_strItemData);
    m_checkEssential->SetValue(m_bEssential);
    m_checkOnlyDigit->SetValue(m_bOnlyDigit);
    m_comboOrder->SetSelection(m_nOrder >= 0 && m_nOrder < static_cast<int>(m_comboOrder->GetCount()) ? m_nOrder
                                                                                                       : wxNOT_FOUND);
    m_comboType->SetSelection(m_nType >= 0 && m_nType < static_cast<int>(m_comboType->GetCount()) ? m_nType : 0);
    ShowOnlyDigit();
}

void CUserCustomField::ShowOnlyDigit()
{
    // Only text fields have the digits option. Hiding the box does not untick it, and ReadFields
    // still takes its value.
    m_checkOnlyDigit->Show(m_comboType->GetSelection() == CUSTOM_FIELD_TEXT - 1);
    Layout();
}

// ---- Handlers ----

void CUserCustomField::OnBnClickedAdd()
{
    ReadFields();
    if (m_strItemName.empty()) {
        MessageBox("Please enter name, first.", wxOK | wxICON_EXCLAMATION, this);
        m_editName->SetFocus();
        return;
    }
    if (m_listFields->GetItemCount() > kMaxRows) {
        MessageBox("Cannot add custom field Item.", wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    const int slot = FindFreeSlot();
    if (slot < 0) {
        MessageBox("Cannot add new Item.", wxOK | wxICON_EXCLAMATION, this);
        m_editName->SetFocus();
        return;
    }
    UserCustomFieldInfo field{};
    TakeEdits(field);
    field.nSlot = slot;
    AddRecordCopy(m_customFields, field);
    // The refill has to come before the edits are reset, since the reset counts the rows to pick
    // the next order.
    FillFieldList();
    // The edits start again for the next field.
    OnBnClickedInitialize();
}

void CUserCustomField::OnBnClickedModify()
{
    const long row = FirstSelectedRow();
    if (row < 0)
        return;
    ReadFields();
    UserCustomFieldInfo* field = RowField(row);
    if (field)
        TakeEdits(*field); // the slot stays
    // Rebuilding the rows also drops the selection, so another Modify needs a row to be selected
    // again.
    FillFieldList();
    ShowFields();
}

void CUserCustomField::OnBnClickedDelete()
{
    // Deleting shifts the rows below, so the first selected row is looked up afresh each time.
    // Built-in rows come first in the list: if one is selected along with custom rows, it is found
    // first and nothing is deleted.
    for (long row = FirstSelectedRow(); row >= 0; row = FirstSelectedRow()) {
        UserCustomFieldInfo* selected = RowField(row);
        if (!selected)
            return;
        // Copied out because the selected record is itself among those removed below.
        const int slot = selected->nSlot;
        // Every definition of that slot goes, and with it its row.
        for (ObNode* node = m_customFields.GetHead(); node;) {
            // Read before RemoveNode, after which the node can no longer be followed.
            ObNode* next = node->pNext;
            auto* field = static_cast<UserCustomFieldInfo*>(node->pItem);
            if (field && field->nSlot == slot) {
                // Runs from the bottom up, so a deletion does not move the rows still to be
                // checked. The row goes before its record does, while the pointers can still be
                // compared.
                for (long other = m_listFields->GetItemCount() - 1; other >= kFixedRows; --other)
                    if (RowField(other) == field)
                        m_listFields->DeleteItem(other);
                m_customFields.RemoveNode(node);
            }
            node = next;
        }
    }
}

void CUserCustomField::OnBnClickedInitialize()
{
    SelectNextOrder();
    m_nType = 0;
    m_strItemName.clear();
    m_strItemData.clear();
    m_bEssential = false;
    m_bOnlyDigit = false;
    ShowFields();
}

void CUserCustomField::OnNMClickFieldList()
{
    const long row = FirstSelectedRow();
    // Selecting a built-in row leaves the edits as they were.
    const UserCustomFieldInfo* field = row >= 0 ? RowField(row) : nullptr;
    if (!field)
        return;
    m_strItemName = FieldText(FieldView(field->szName));
    m_strItemData = FieldText(FieldView(field->szData));
    m_bEssential = field->bEssential != 0;
    m_bOnlyDigit = field->nTextKind == kCustomTextDigits;
    m_nType = field->nType - 1;
    m_nOrder = static_cast<int>(row) - kFixedRows;
    ShowFields();
}

void CUserCustomField::OnEnUpdateName()
{
    if (RefuseLongText(m_editName->GetValue(), kNameMax, this)) {
        // m_strItemName still holds the last text accepted, so the edit goes back to it.
        // ChangeValue keeps this from calling the handler again.
        m_editName->ChangeValue(m_strItemName);
        m_editName->SetInsertionPointEnd();
        return;
    }
    m_strItemName = m_editName->GetValue();
}

void CUserCustomField::OnEnUpdateData()
{
    if (RefuseLongText(m_editData->GetValue(), kDataMax, this)) {
        m_editData->ChangeValue(m_strItemData);
        m_editData->SetInsertionPointEnd();
        return;
    }
    m_strItemData = m_editData->GetValue();
}

void CUserCustomField::OnCbnSelchangeType()
{
    m_nType = m_comboType->GetSelection();
    ShowOnlyDigit();
}

void CUserCustomField::OnOK(wxCommandEvent&)
{
    // On failure the dialog stays open with m_customFields intact, so the operator can try Save
    // again.
    if (OSTREL_CALL(Roster, UpdateUserCustomFieldInfo, &m_customFields) < 0) {
        MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
        return;
    }
    InvalidateUserCustomControls();
    ostrel::ui::EndDialog(this, wxID_OK);
}

void RunUserCustomFieldDialog(wxWindow* parent)
{
    CUserCustomField dialog(parent);
    // The result can be ignored because OnOK has already saved by the time the dialog closes.
    dialog.ShowModal();
}
