/*
 * Lets an administrator list, create, change and delete custom permission levels, each a named set
 * of rights on menus or on single departments and devices. The list dialog reads the levels into
 * m_LevelList and lends that list to the editor, which uses it to refuse duplicate names. Callers
 * set the editor's id and texts before ShowModal, since OnInitDialog loads the rights from them.
 * In the editor, rows and m_PermissionList change together, and nothing is stored until OnSave
 * passes the whole list to the data layer. Stored changes are then written to the audit trail.
 */
#include "shell/AdminCustomLevels.h"

#include <algorithm>
#include <cstring>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/AccessLog.h"
#include "app/core/AccessLogEntry.h"
#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/BastionOps.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "shell/AdminManageAccounts.h"
#include "shell/MainFrame.h"
#include "shell/TreeCtrls.h"

namespace {

constexpr int IDS_USER = 18;
constexpr int IDS_DEVICE = 25;
constexpr int IDS_NAME = 10167;
constexpr int IDS_DESCRIPTION = 10166;
constexpr int IDS_MENU = 10198;
constexpr int IDS_ITEM = 10199;
constexpr int IDS_PERMISSION = 10200;
constexpr int IDS_HINT = 10390;
constexpr int IDS_ITEM_EXISTS = 10392;
constexpr int IDS_CHECK_AUTHORITY = 10393;
constexpr int IDS_ENTER_NAME = 10394;
constexpr int IDS_ADD_ITEM = 10395;
constexpr int IDS_RIGHT_MODIFY = 10511;
constexpr int IDS_RIGHT_READ = 10512;
constexpr int IDS_RIGHT_ALL = 10513;
constexpr int IDS_NAME_EXISTS = 10708;
constexpr int IDS_CONFIRM_LEVEL_DELETE = 10709;
constexpr int IDS_RECEIVE_FAILED = 10772;
constexpr int IDS_SAVE_FAILED = 10773;

// Menu names by menu number, in the table's order; the editor offers User,
// Monitoring and Device.
struct MenuName {
    int menu;
    int stringId;
};
constexpr MenuName kMenuNames[] = {{1, 10119}, {2, 10120}, {7, 11685}, {8, 14248}, {9, 14300},
                                   {3, 10121}, {4, 10122}, {5, 10123}, {6, 10118}};
// The first entry has to stay FEATURE_USER: OnInitDialog selects index 0 of the combo and then
// shows the rights and check boxes for that menu without looking at the selection.
constexpr int kOfferedMenus[] = {FEATURE_USER, FEATURE_MONITORING, FEATURE_DEVICE};

// Searches kMenuNames for the number, so menu 7 gives string 11685. A number the table lacks gives
// an empty text, not an error.
wxString MenuText(int menu)
{
    for (const MenuName& entry : kMenuNames)
        if (entry.menu == menu)
            return ostrel::ui::LoadString(entry.stringId);
    return wxString();
}

// Any value other than PERMISSION_ALL or PERMISSION_MODIFY is shown as the read right.
wxString RightText(int right)
{
    return ostrel::ui::LoadString(right == PERMISSION_ALL      ? IDS_RIGHT_ALL
                                  : right == PERMISSION_MODIFY ? IDS_RIGHT_MODIFY
                                                               : IDS_RIGHT_READ);
}

// The template takes the field by reference so that its size N travels with it. The length is
// passed to FromUTF8 explicitly, so the conversion does not look for a terminator itself.
template <size_t N>
wxString TextOf(const char (&field)[N])
{
    const std::string_view text = RecordTextOf(field);
    return wxString::FromUTF8(text.data(), text.size());
}

template <size_t N>
void CopyText(char (&field)[N], const wxString& text)
{
    // The buffer has to live in a variable until the copy is done, because the string_view only
    // points into it.
    const wxScopedCharBuffer utf8 = text.utf8_str();
    CopyRecordText(field, std::string_view(utf8.data(), utf8.length()));
}

// Makes the record behind a tree's top node. It sets no item id, only the name and type. The
// caller owns the record; the editor frees both of its roots in its destructor.
TreeItemData* NewRoot(int type)
{
    TreeItemData* root = NewRecord<TreeItemData>();
    std::strcpy(root->szName, "All");
    root->nType = type;
    return root;
}

// Finds the node by the record's address, not by its contents. The walk stops at the removal
// because the node can't be used to go on; a record that is not in the list leaves it unchanged.
void RemoveRecord(CObLinkedList& list, const void* record)
{
    for (ObNode* node = list.GetHead(); node; node = node->pNext)
        if (node->pItem == record) {
            list.RemoveNode(node);
            return;
        }
}

// The audit entry of a change to a custom level: its id, name and rights.
void AuditLevel(const PrivilegeLevelInfo& level, const CObLinkedList* pRights, const char* action)
{
    // Callers reach this only after the data layer has accepted the change, so a failed save or
    // delete leaves no entry here. A deletion passes null for the rights, while insert and modify
    // pass the list just stored.
    AccessLogInfo entry{};
    SetAccessLogLevel(entry, level, pRights);
    WriteAccessLog(entry, "auth", action);
}

} // namespace

// ---------------------------------------------------------------------------
// Level list

CAdminManageCustomAuthority::CAdminManageCustomAuthority(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Custom Level List", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    m_listLevel = LayOutListDialog(this, IDC_LIST_LEVEL, wxSize(320, 240),
                                   {{IDC_BUTTON_ADD, "Add Custom Level"}, {IDC_BUTTON_MODIFY, "Modify"},
                                    {IDC_BUTTON_DELETE, "Delete"}});
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedAdd(); }, IDC_BUTTON_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedModify(); }, IDC_BUTTON_MODIFY);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedDelete(); }, IDC_BUTTON_DELETE);
}

int CAdminManageCustomAuthority::ShowModal()
{
    OnInitDialog();
    CentreOnParent();
    return wxDialog::ShowModal();
}

void CAdminManageCustomAuthority::OnInitDialog()
{
    // ShowModal calls this on each showing, and a second run would insert the columns again.
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    m_listLevel->InsertColumn(0, ostrel::ui::LoadString(IDS_NAME), wxLIST_FORMAT_LEFT, 100);
    m_listLevel->InsertColumn(1, ostrel::ui::LoadString(IDS_DESCRIPTION), wxLIST_FORMAT_LEFT, 200);
    RefreshLevelList();
}

// Rebuilds the rows from a fresh read. Both the rows and m_LevelList are emptied first, so nothing
// from an earlier read is mixed with the new one, and after a failed read the window shows no
// levels.
void CAdminManageCustomAuthority::RefreshLevelList()
{
    m_listLevel->DeleteAllItems();
    m_LevelList.RemoveAll();
    if (OSTREL_CALL(Bastion, SelectPrivilegeList, &m_LevelList) < 0) {
        ostrel::ui::MessageBoxId(IDS_RECEIVE_FAILED, wxOK | wxICON_ERROR, this);
        return;
    }
    long row = 0;
    for (const PrivilegeLevelInfo* level : m_LevelList.Items<PrivilegeLevelInfo>()) {
        // Levels below the custom range stay in m_LevelList but get no row. The row counter
        // advances only for shown levels, so row numbers and list positions can differ: with two
        // built-in levels ahead, the third record becomes row 0.
        if (level->nType < ADMIN_LEVEL_CUSTOM_FIRST)
            continue;
        const long index = m_listLevel->InsertItem(row++, TextOf(level->szName));
        m_listLevel->SetItem(index, 1, TextOf(level->szDescription));
        // The id kept with the row is how Modify and Delete find the level, as the row number says
        // nothing about its place in m_LevelList.
        m_listLevel->SetItemData(index, level->nLevelID);
    }
}

void CAdminManageCustomAuthority::OnBnClickedAdd()
{
    CAdminSetupCustomAuthority editor(this);
    // Id 0 marks a new level: the editor then skips loading rights and OnSave inserts instead of
    // updating. The list is read again afterwards, which also gives the new row its stored id.
    editor.m_nPrivilegeID = 0;
    editor.m_pLevelList = &m_LevelList;
    if (editor.ShowModal() == wxID_OK)
        RefreshLevelList();
}

void CAdminManageCustomAuthority::OnBnClickedModify()
{
    const long row = m_listLevel->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0)
        return;
    CAdminSetupCustomAuthority editor(this);
    editor.m_nPrivilegeID = static_cast<int>(m_listLevel->GetItemData(row));
    editor.m_strName = m_listLevel->GetItemText(row, 0);
    editor.m_strDescription = m_listLevel->GetItemText(row, 1);
    editor.m_pLevelList = &m_LevelList;
    if (editor.ShowModal() != wxID_OK)
        return;
    // OnSave has copied the edit fields into these two members before closing with wxID_OK, so the
    // row can be updated in place and keeps its id and selection.
    m_listLevel->SetItem(row, 0, editor.m_strName);
    m_listLevel->SetItem(row, 1, editor.m_strDescription);
}

// Handles the selected rows one at a time, asking about each. The search restarts from -1 on every
// pass because deleting a row shifts those below it. Answering anything but Yes, or a failed
// delete, ends the loop and leaves the remaining selected rows alone.
void CAdminManageCustomAuthority::OnBnClickedDelete()
{
    for (;;) {
        const long row = m_listLevel->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        if (row < 0)
            return;
        const int id = static_cast<int>(m_listLevel->GetItemData(row));
        const wxString question =
            wxString::Format(ostrel::ui::LoadString(IDS_CONFIRM_LEVEL_DELETE), m_listLevel->GetItemText(row, 0));
        if (ostrel::ui::MessageBox(question, wxYES_NO, this) != wxID_YES)
            return;
        // The audit entry needs the level's name after the record has left the list, so the record
        // is copied first. If no record matches, the entry carries just the id.
        PrivilegeLevelInfo deleted{};
        deleted.nLevelID = id;
        for (const PrivilegeLevelInfo* level : m_LevelList.Items<PrivilegeLevelInfo>())
            if (level->nLevelID == id) {
                deleted = *level;
                RemoveRecord(m_LevelList, level);
                // Leaving the loop at once matters, as the iteration must not continue over a list
                // that has just lost its current node.
                break;
            }
        if (OSTREL_CALL(Bastion, DeletePrivilegeInfo, id) < 0) {
            ostrel::ui::MessageBoxId(IDS_SAVE_FAILED, wxOK | wxICON_ERROR, this);
            return;
        }
        AuditLevel(deleted, nullptr, "delete");
        m_listLevel->DeleteItem(row);
    }
}

// ---------------------------------------------------------------------------
// Level editor

CAdminSetupCustomAuthority::CAdminSetupCustomAuthority(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Add/Modify Custom Level ", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    m_pUserRoot = NewRoot(TREE_USER);
    m_pDeviceRoot = NewRoot(TREE_DEVICE_ROOT);

    auto* names = new wxFlexGridSizer(2, wxSize(12, 6));
    names->AddGrowableCol(1);
    m_editName = new wxTextCtrl(this, IDC_EDIT_NAME);
    m_editName->SetMaxLength(kMaxName);
    m_editDescription = new wxTextCtrl(this, IDC_EDIT_DESCRIPTION);
    m_editDescription->SetMaxLength(kMaxDescription);
    names->Add(new wxStaticText(this, wxID_ANY, "Name"), 0, wxALIGN_CENTER_VERTICAL);
    names->Add(m_editName, 1, wxEXPAND);
    names->Add(new wxStaticText(this, wxID_ANY, "Description"), 0, wxALIGN_CENTER_VERTICAL);
    names->Add(m_editDescription, 1, wxEXPAND);

    auto* select = new wxStaticBoxSizer(wxVERTICAL, this, "Select Menu for Custom Level");
    // Controls inside the frame are created as children of the static box, not of the dialog, so
    // that they are drawn and handled as its contents.
    wxWindow* box = select->GetStaticBox();
    m_comboMenu = new wxChoice(box, IDC_COMBO_MENU);
    select->Add(m_comboMenu, 0, wxEXPAND | wxALL, 6);
    m_treeItems = new CPSTreeCtrl(box, IDC_TREE_ITEMS, wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE);
    m_treeItems->SetMinSize(wxSize(240, 260));
    select->Add(m_treeItems, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);
    m_staticHint = new wxStaticText(box, IDC_STATIC_HINT, wxEmptyString);
    select->Add(m_staticHint, 0, wxALL, 6);
    auto* rights = new wxBoxSizer(wxHORIZONTAL);
    m_checkAll = new wxCheckBox(box, IDC_CHECK_ALL, "All Rights");
    m_checkModify = new wxCheckBox(box, IDC_CHECK_MODIFY, "Modify");
    m_checkRead = new wxCheckBox(box, IDC_CHECK_READ, "Read");
    for (wxCheckBox* check : {m_checkAll, m_checkModify, m_checkRead})
        rights->Add(check, 0, wxRIGHT, 12);
    select->Add(rights, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);

    auto* middle = new wxBoxSizer(wxVERTICAL);
    middle->AddStretchSpacer();
    middle->Add(new wxButton(this, IDC_BUTTON_ADD, "Add >>"), 0, wxEXPAND | wxBOTTOM, 6);
    middle->Add(new wxButton(this, IDC_BUTTON_DELETE, "<< Delete"), 0, wxEXPAND | wxBOTTOM, 6);
    middle->Add(new wxButton(this, IDC_BUTTON_DELETE_ALL, "Delete All"), 0, wxEXPAND);
    middle->AddStretchSpacer();

    m_listPermission = new wxListCtrl(this, IDC_LIST_PERMISSION, wxDefaultPosition, wxSize(340, -1),
                                      wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(select, 1, wxEXPAND);
    body->Add(middle, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
    body->Add(m_listPermission, 1, wxEXPAND);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(names, 0, wxEXPAND | wxALL, 12);
    top->Add(body, 1, wxEXPAND | wxLEFT | wxRIGHT, 12);
    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, "Save"));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, 12);
    SetSizerAndFit(top);

    m_comboMenu->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnMenuChange(); });
    for (wxCheckBox* check : {m_checkAll, m_checkModify, m_checkRead})
        check->Bind(wxEVT_CHECKBOX, [this, check](wxCommandEvent&) { OnRightCheck(check->GetId()); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedAdd(); }, IDC_BUTTON_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedDelete(); }, IDC_BUTTON_DELETE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedDeleteAll(); }, IDC_BUTTON_DELETE_ALL);
    // The handler doesn't skip the event, so the default closing on wxID_OK does not happen. The
    // dialog closes only when OnSave ends it, which lets a refused or failed save leave the editor
    // open with its contents. Cancel keeps the default behaviour.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); }, wxID_OK);
    // Clicks on a check box are dealt with entirely in OnTreeClick and go no further. Other clicks
    // are skipped on to the control, which still has to do its own selecting and expanding.
    m_treeItems->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
        bool onCheckBox = false;
        const wxTreeItemId item = m_treeItems->HitTestClick(event.GetPosition(), onCheckBox);
        OnTreeClick(item, onCheckBox);
        if (!onCheckBox)
            event.Skip();
    });
}

CAdminSetupCustomAuthority::~CAdminSetupCustomAuthority()
{
    // The tree's top node refers to one of the two root records, and the tree window itself is
    // destroyed only after this body has run. Emptying it first means no node points at a freed
    // record.
    m_treeItems->DeleteAllItems();
    FreeRecord(m_pUserRoot);
    FreeRecord(m_pDeviceRoot);
}

int CAdminSetupCustomAuthority::ShowModal()
{
    OnInitDialog();
    CentreOnParent();
    return wxDialog::ShowModal();
}

// The order matters. Columns must exist before LoadPermissions adds rows, and the combo must be
// filled and selected before FillTree asks for the current menu. ShowRightOfMenu follows
// UpdateData, which would otherwise overwrite its check marks with the stored flags.
void CAdminSetupCustomAuthority::OnInitDialog()
{
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    // At least wide enough for the longest menu name offered.
    const int menuWidth = std::max(100, m_listPermission->GetTextExtent(MenuText(FEATURE_MONITORING)).x + 16);
    // A menu name 90 pixels wide gives a column of 106, while one of 60 would give 76 and so gets
    // the minimum of 100.
    m_listPermission->InsertColumn(0, ostrel::ui::LoadString(IDS_MENU), wxLIST_FORMAT_LEFT, menuWidth);
    m_listPermission->InsertColumn(1, ostrel::ui::LoadString(IDS_ITEM), wxLIST_FORMAT_LEFT, 120);
    m_listPermission->InsertColumn(2, ostrel::ui::LoadString(IDS_PERMISSION), wxLIST_FORMAT_LEFT, 100);
    if (CMainFrame* frame = GetMainFrame())
        m_treeItems->SetImageList(frame->GetTreeImageList());
    if (m_nPrivilegeID > 0)
        LoadPermissions();
    for (int menu : kOfferedMenus)
        m_comboMenu->Append(MenuText(menu), reinterpret_cast<void*>(static_cast<intptr_t>(menu)));
    m_comboMenu->SetSelection(0);
    m_strHint = ostrel::ui::LoadString(IDS_HINT);
    UpdateData(false);
    ShowRightOfMenu(FEATURE_USER);
    FillTree();
    m_treeItems->EnableCheckBoxes(false);
    ShowUncheckedBoxes();
}

// True copies the controls into the members, false copies the members into the controls.
// ChangeValue is used because, unlike SetValue, it raises no text event.
void CAdminSetupCustomAuthority::UpdateData(bool bSaveAndValidate)
{
    if (bSaveAndValidate) {
        m_strName = m_editName->GetValue();
        m_strDescription = m_editDescription->GetValue();
        m_bAllRights = m_checkAll->GetValue();
        m_bModifyRight = m_checkModify->GetValue();
        m_bReadRight = m_checkRead->GetValue();
    } else {
        m_editName->ChangeValue(m_strName);
        m_editDescription->ChangeValue(m_strDescription);
        m_checkAll->SetValue(m_bAllRights);
        m_checkModify->SetValue(m_bModifyRight);
        m_checkRead->SetValue(m_bReadRight);
        m_staticHint->SetLabel(m_strHint);
    }
}

// The menu number is stored in the entry's client data as a pointer-sized integer, so no memory is
// owned there. With nothing selected the result is 0, a number no entry of kMenuNames uses.
int CAdminSetupCustomAuthority::CurrentMenu() const
{
    const int selection = m_comboMenu->GetSelection();
    if (selection == wxNOT_FOUND)
        return 0;
    return static_cast<int>(reinterpret_cast<intptr_t>(m_comboMenu->GetClientData(static_cast<unsigned>(selection))));
}

void CAdminSetupCustomAuthority::SelectMenu(int menu)
{
    for (unsigned i = 0; i < m_comboMenu->GetCount(); ++i)
        if (reinterpret_cast<intptr_t>(m_comboMenu->GetClientData(i)) == menu)
            m_comboMenu->SetSelection(static_cast<int>(i));
    // Setting the selection in code raises no choice event, so the change has to be handled by
    // hand. If the menu is not offered, the old selection stays and its tree is simply filled
    // again.
    OnMenuChange();
}

// Reads the level's stored rights and matches those on single items with what the main frame holds
// now, so that renamed items show their present name. Entries with item id 0 and those of other
// menus are kept as read. Dropped entries are gone from m_PermissionList, so a later save stores
// the level without them.
void CAdminSetupCustomAuthority::LoadPermissions()
{
    if (OSTREL_CALL(Bastion, SelectPrivilegePermitInfo, m_nPrivilegeID, &m_PermissionList) < 0) {
        ostrel::ui::MessageBoxId(IDS_RECEIVE_FAILED, wxOK | wxICON_ERROR, this);
        return;
    }
    CMainFrame* frame = GetMainFrame();
    ObNode* node = m_PermissionList.GetHead();
    while (node) {
        // Taken before the node may be removed, since its pNext can't be read after that.
        ObNode* next = node->pNext;
        auto* entry = static_cast<PrivilegeInfo*>(node->pItem);
        if (entry && entry->item.nItemID > 0 && (entry->nFeature == FEATURE_USER || entry->nFeature == FEATURE_DEVICE)) {
            // The item as the trees hold it now; one no longer there is dropped.
            const TreeItemData* current = nullptr;
            if (frame && entry->nFeature == FEATURE_USER)
                current = frame->FindTreeItemData(entry->item.nType, entry->item.nItemID);
            // Type and id are compared together, so an id alone is not enough to identify a device
            // record.
            if (frame && entry->nFeature == FEATURE_DEVICE)
                for (const TreeItemData* record : frame->m_listDevices.Items<TreeItemData>())
                    if (record->nType == entry->item.nType && record->nItemID == entry->item.nItemID) {
                        current = record;
                        break;
                    }
            if (!current) {
                m_PermissionList.RemoveNode(node);
                node = next;
                continue;
            }
            entry->item = *current;
        }
        if (entry)
            AppendRow(entry);
        node = next;
    }
}

// Adds the row at the end, which keeps rows in the order of the list. The item column stays blank
// for an entry without an item id, meaning a right on a whole menu. The row keeps a pointer to the
// entry, so the entry must stay alive as long as the row does.
void CAdminSetupCustomAuthority::AppendRow(PrivilegeInfo* entry)
{
    const long row = m_listPermission->InsertItem(m_listPermission->GetItemCount(), MenuText(entry->nFeature));
    if (entry->item.nItemID > 0)
        m_listPermission->SetItem(row, 1, TextOf(entry->item.szName));
    m_listPermission->SetItem(row, 2, RightText(entry->nPermission));
    m_listPermission->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(entry));
}

// Takes the right from the first entry of the menu; OnRightCheck holds later additions to that
// same right. With no entry for the menu, right stays 0 and stands for no right found.
void CAdminSetupCustomAuthority::ShowRightOfMenu(int menu)
{
    int right = 0;
    for (const PrivilegeInfo* entry : m_PermissionList.Items<PrivilegeInfo>())
        if (entry->nFeature == menu) {
            right = entry->nPermission;
            break;
        }
    m_checkAll->SetValue(right == PERMISSION_ALL);
    m_checkModify->SetValue(right == PERMISSION_MODIFY);
    m_checkRead->SetValue(right == PERMISSION_READ);
}

// Rebuilds the tree for the chosen menu. User shows the frame's user records except those of type
// TREE_USER, Device shows the device list, and any other menu gets a bare top node without a
// record.
void CAdminSetupCustomAuthority::FillTree()
{
    m_treeItems->DeleteAllItems();
    CMainFrame* frame = GetMainFrame();
    const int menu = CurrentMenu();
    wxTreeItemId root;
    // The filtered list is a member, so what it held from the last filling has to be unlinked
    // before the records are added again; otherwise each department would appear twice.
    if (menu == FEATURE_USER) {
        root = m_treeItems->AddRoot(ostrel::ui::LoadString(IDS_USER), 0, 0);
        m_treeItems->SetItemRecord(root, m_pUserRoot);
        // The list only points at the frame's records: unlink, never free.
        while (m_listDepartments.GetHead())
            m_listDepartments.RemoveNode(m_listDepartments.GetHead());
        if (frame)
            for (TreeItemData* record : frame->m_listUsers.Items<TreeItemData>())
                if (record->nType != TREE_USER)
                    m_listDepartments.AddTail(record);
        m_treeItems->FillRoots(&m_listDepartments, root);
    } else if (menu == FEATURE_DEVICE) {
        root = m_treeItems->AddRoot(ostrel::ui::LoadString(IDS_DEVICE), 8, 8);
        m_treeItems->SetItemRecord(root, m_pDeviceRoot);
        if (frame)
            m_treeItems->FillRoots(&frame->m_listDevices, root);
    } else {
        root = m_treeItems->AddRoot(ostrel::ui::LoadString(IDS_DEVICE), 8, 8);
    }
    m_treeItems->Expand(root);
    m_treeItems->SelectItem(root);
}

void CAdminSetupCustomAuthority::OnMenuChange()
{
    // Keeps what has been typed in the name and description before the rest of the window is
    // rebuilt. The right flags read here are those of the previous menu, so the boxes are set anew
    // from the list below.
    UpdateData(true);
    const int menu = CurrentMenu();
    ShowRightOfMenu(menu);
    FillTree();
    m_treeItems->EnableCheckBoxes(false);
    if (menu == FEATURE_USER || menu == FEATURE_DEVICE)
        ShowUncheckedBoxes();
}

void CAdminSetupCustomAuthority::ShowUncheckedBoxes()
{
    m_treeItems->EnableCheckBoxes(true);
    const wxTreeItemId root = m_treeItems->GetRootItem();
    m_treeItems->SetCheck(root, false);
    m_treeItems->SetSubtreeCheck(root, false);
}

// Turns a click into a check change under the rule that a checked node stands for everything below
// it. Checking the node under the root marks its whole subtree; clicking a deeper one to check it
// does nothing.
void CAdminSetupCustomAuthority::OnTreeClick(const wxTreeItemId& item, bool onCheckBox)
{
    const int menu = CurrentMenu();
    if (menu != FEATURE_USER && menu != FEATURE_DEVICE) {
        m_treeItems->EnableCheckBoxes(false);
        return;
    }
    m_treeItems->EnableCheckBoxes(true);
    if (!item.IsOk() || !m_treeItems->GetItemRecord(item))
        return;
    m_treeItems->SelectItem(item);
    if (!onCheckBox)
        return;
    const bool checked = !m_treeItems->GetCheck(item);
    // Only the root and the items right under it are checked directly; deeper
    // ones follow their parent. (Depth in this tree: the records' own depth
    // counts the top departments as 0.)
    const wxTreeItemId parent = m_treeItems->GetItemParent(item);
    const bool deep = parent.IsOk() && parent != m_treeItems->GetRootItem();
    if (checked && deep)
        return;
    // A deep item can't be cleared while its parent is checked, because the parent's mark covers
    // it.
    if (!checked && deep && m_treeItems->GetCheck(parent))
        return;
    m_treeItems->SetSubtreeCheck(item, checked);
    // Clearing a node also clears marks above it: a root that stayed checked would still be added
    // as the whole tree.
    if (!checked)
        m_treeItems->UpdateParentChecks(item, false);
    m_treeItems->SetCheck(item, checked);
}

void CAdminSetupCustomAuthority::OnRightCheck(int id)
{
    // The check boxes are children of the static box, which FindWindow reaches because it searches
    // all descendants of the dialog.
    wxCheckBox* clicked = static_cast<wxCheckBox*>(FindWindow(id));
    if (!clicked->GetValue())
        return; // none checked
    bool listed = false;
    // One entry is enough to fix the menu's right. If Device already has an item with Read,
    // ticking Modify puts the boxes back to Read; the entries must be deleted before another right
    // can be chosen.
    for (const PrivilegeInfo* entry : m_PermissionList.Items<PrivilegeInfo>())
        listed = listed || entry->nFeature == CurrentMenu();
    if (listed) {
        // A menu keeps the right it was given.
        ShowRightOfMenu(CurrentMenu());
        return;
    }
    for (wxCheckBox* check : {m_checkAll, m_checkModify, m_checkRead})
        if (check != clicked)
            check->SetValue(false);
}

// OnRightCheck keeps the boxes exclusive, so the order of the tests matters only if several are
// set, where the widest right wins.
int CAdminSetupCustomAuthority::ChosenRight() const
{
    if (m_checkAll->GetValue())
        return PERMISSION_ALL;
    if (m_checkModify->GetValue())
        return PERMISSION_MODIFY;
    if (m_checkRead->GetValue())
        return PERMISSION_READ;
    return PERMISSION_NONE;
}

void CAdminSetupCustomAuthority::OnBnClickedAdd()
{
    const int menu = CurrentMenu();
    if (menu == FEATURE_USER || menu == FEATURE_DEVICE) {
        const wxTreeItemId root = m_treeItems->GetRootItem();
        if (!root.IsOk())
            return;
        // Reset on each click, because a 0 left by an earlier refusal would stop AddCheckedItems
        // at its first call.
        m_nAddResult = 1;
        AddCheckedItems(root);
        // The marks are cleared whether or not the walk was refused. Entries added before a
        // refusal stay in the list.
        m_treeItems->SetSubtreeCheck(root, false);
        m_treeItems->SetCheck(root, false);
    } else {
        m_nAddResult = AddMenuEntry();
    }
}

// Walks down from the given node and stops at the first checked one on each branch. A department
// with ten checked children therefore gives one entry, not eleven, and its children are never
// compared with it.
void CAdminSetupCustomAuthority::AddCheckedItems(const wxTreeItemId& item)
{
    if (m_nAddResult == 0)
        return; // a refusal ends the walk
    if (m_treeItems->GetCheck(item)) {
        if (const TreeItemData* record = m_treeItems->GetItemRecord(item))
            m_nAddResult = AddItemEntry(*record);
        return;
    }
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_treeItems->GetFirstChild(item, cookie); child.IsOk();
         child = m_treeItems->GetNextChild(item, cookie))
        AddCheckedItems(child);
}

// Adds one item with the ticked right and returns 1, or returns 0 after a refusal. An item
// overlaps a listed one if they are the same or one is the other's parent, and id 0 overlaps
// everything in the menu. With item 5 under parent 2 listed, 2 is refused, as is 7 under 5, while
// 6 under 2 is accepted.
int CAdminSetupCustomAuthority::AddItemEntry(const TreeItemData& record)
{
    const int menu = CurrentMenu();
    for (const PrivilegeInfo* entry : m_PermissionList.Items<PrivilegeInfo>()) {
        if (entry->nFeature != menu)
            continue;
        const TreeItemData& listed = entry->item;
        if (listed.nItemID == 0 || record.nItemID == 0 || listed.nItemID == record.nItemID ||
            record.nItemID == listed.nParentID || listed.nItemID == record.nParentID) {
            ostrel::ui::MessageBoxId(IDS_ITEM_EXISTS, wxOK | wxICON_EXCLAMATION, this);
            return 0;
        }
    }
    const int right = ChosenRight();
    if (right == PERMISSION_NONE) {
        ostrel::ui::MessageBoxId(IDS_CHECK_AUTHORITY, wxOK | wxICON_EXCLAMATION, this);
        return 0;
    }
    PrivilegeInfo* entry = NewRecord<PrivilegeInfo>();
    entry->nPermission = right;
    entry->nFeature = menu;
    entry->item = record;
    // The entry outlives the tree's nodes, which FillTree deletes at each menu change, so the copy
    // must not keep a node handle.
    entry->item.hTreeItem = nullptr;
    if (!m_PermissionList.AddTail(entry)) {
        // An entry the list did not take still belongs to this method, so it is freed here and
        // gets no row.
        FreeRecord(entry);
        return 0;
    }
    AppendRow(entry);
    return 1;
}

// Used for menus without items. The right covers the whole menu, so one entry per menu is the
// limit and a second is refused.
int CAdminSetupCustomAuthority::AddMenuEntry()
{
    const int menu = CurrentMenu();
    for (const PrivilegeInfo* entry : m_PermissionList.Items<PrivilegeInfo>())
        if (entry->nFeature == menu) {
            ostrel::ui::MessageBoxId(IDS_ITEM_EXISTS, wxOK | wxICON_EXCLAMATION, this);
            return 0;
        }
    const int right = ChosenRight();
    if (right == PERMISSION_NONE) {
        ostrel::ui::MessageBoxId(IDS_CHECK_AUTHORITY, wxOK | wxICON_EXCLAMATION, this);
        return 0;
    }
    PrivilegeInfo* entry = NewRecord<PrivilegeInfo>();
    entry->nPermission = right;
    entry->nFeature = menu;
    if (!m_PermissionList.AddTail(entry)) {
        FreeRecord(entry);
        return 0;
    }
    AppendRow(entry);
    return 1;
}

void CAdminSetupCustomAuthority::OnBnClickedDelete()
{
    for (;;) {
        const long row = m_listPermission->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        if (row < 0)
            return;
        const auto* shown = reinterpret_cast<const PrivilegeInfo*>(m_listPermission->GetItemData(row));
        // Menu and id are copied out while the row still leads to its entry. Together they
        // identify the entry, since AddItemEntry refuses the same item twice and AddMenuEntry the
        // same menu twice.
        const int menu = shown->nFeature;
        const uint32_t id = shown->item.nItemID;
        m_listPermission->DeleteItem(row);
        for (const PrivilegeInfo* entry : m_PermissionList.Items<PrivilegeInfo>())
            if (entry->nFeature == menu && entry->item.nItemID == id) {
                RemoveRecord(m_PermissionList, entry);
                break;
            }
    }
}

void CAdminSetupCustomAuthority::OnBnClickedDeleteAll()
{
    // Rows go first because they hold pointers to the entries.
    m_listPermission->DeleteAllItems();
    m_PermissionList.RemoveAll();
}

// Checks the input, stores the level with all its rights and closes. The name and at least one
// right are required; the description may be empty. Each refusal or failure returns with the
// editor still open.
void CAdminSetupCustomAuthority::OnSave()
{
    UpdateData(true);
    if (m_strName.empty()) {
        ostrel::ui::MessageBoxId(IDS_ENTER_NAME, wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    if (m_listPermission->GetItemCount() == 0) {
        ostrel::ui::MessageBoxId(IDS_ADD_ITEM, wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    if (m_pLevelList) {
        for (const PrivilegeLevelInfo* level : m_pLevelList->Items<PrivilegeLevelInfo>()) {
            // The level being edited is left out by its id, so saving it under its own name is
            // allowed. Case is ignored: with Night taken, NIGHT is refused.
            if (level->nType == ADMIN_LEVEL_CUSTOM_FIRST && level->nLevelID != m_nPrivilegeID &&
                TextOf(level->szName).CmpNoCase(m_strName) == 0) {
                ostrel::ui::MessageBoxId(IDS_NAME_EXISTS, wxOK | wxICON_EXCLAMATION, this);
                m_strName.clear();
                m_editName->ChangeValue(wxEmptyString);
                m_editName->SetFocus();
                return;
            }
        }
    }
    PrivilegeLevelInfo level{};
    level.nLevelID = m_nPrivilegeID;
    level.nType = ADMIN_LEVEL_CUSTOM_FIRST;
    CopyText(level.szName, m_strName);
    CopyText(level.szDescription, m_strDescription);
    // An id of 0 or less inserts, a positive one updates. Both calls receive the complete
    // permission list, not just the changes made in this window.
    const int result = m_nPrivilegeID <= 0 ? OSTREL_CALL(Bastion, InsertPrivilegeInfo, &level, &m_PermissionList)
                                           : OSTREL_CALL(Bastion, UpdatePrivilegeInfo, &level, &m_PermissionList);
    if (result < 0) {
        ostrel::ui::MessageBoxId(IDS_SAVE_FAILED, wxOK | wxICON_ERROR, this);
        return;
    }
    AuditLevel(level, &m_PermissionList, m_nPrivilegeID <= 0 ? "insert" : "modify");
    ostrel::ui::EndDialog(this, wxID_OK);
}
