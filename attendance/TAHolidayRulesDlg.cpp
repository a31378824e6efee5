/*
 * Runs a modal editor for T&A holiday rules, in which picking a rule in the tree loads its record,
 * holiday sets and schedule bars into the controls on the right. The tree items and list rows hold
 * pointers to records kept in m_listRules and m_listHolidays, so the controls are emptied before
 * their lists. Edits on the right stay in memory until Apply writes them, while creating, deleting
 * and renaming a rule go to the T&A library at once. m_nCurrentRuleId ties the two sides together:
 * 0 stands for the root, and loading it blanks the right side. The bars are cleared first, then
 * filled from the schedule's segments, then repainted.
 */
#include "attendance/TAHolidayRulesDlg.h"

#include <algorithm>
#include <cstring>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "access/TimeSchedule.h"
#include "app/PalisarApp.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ScheduleRecords.h"
#include "app/records/ops/TimecardOps.h"
#include "app/records/ops/WardenOps.h"
#include "attendance/SelectTATreeDlg.h"
#include "platform/ui/Images.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"
#include "shell/TreeCtrls.h"

using ostrel::ui::MessageBox;
using ostrel::ui::MessageBoxId;

namespace {

constexpr int IDS_ALREADY_EXISTS = 10392;
constexpr int IDS_FAIL_TO_RECEIVE = 10772;
constexpr int IDS_FAIL_TO_SAVE = 10773;
constexpr int IDS_FAIL_TO_DELETE = 10774;
constexpr int kRuleImage = 27;
constexpr int kBarHeight = 16;
constexpr int kHourStrip = 14;

// The dialogs' light background.
const wxColour kLightBackground(240, 245, 245);

// The red part is in the lowest byte and the blue part in the third: 0x0000FF gives pure red and
// 0xFF0000 pure blue.
wxColour ColourOf(uint32_t colorref)
{
    return wxColour(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}

// The length is bounded by the field's size, so a name that fills its field with no terminating
// zero is not read past its end.
wxString Text(const char* field, size_t size)
{
    return wxString::FromUTF8(field, strnlen(field, size));
}

// The bars' canvas: a fixed strip the dialog paints.
class CBarStrip : public wxWindow {
public:
    // Cell i runs from pixel 3*i to 3*i + 4, both included, so the last of n cells ends at 3*(n-1)
    // + 4 and the strip needs 3*(n-1) + 5 pixels. A change to the cell width in PaintBar has to be
    // made here too.
    CBarStrip(wxWindow* parent, wxWindowID id, int height, std::function<void(wxWindow*)> paint)
        : wxWindow(parent, id, wxDefaultPosition, wxSize(CTAHolidayRulesDlg::kCellStep * (kHolidayRuleSlots - 1) + 5, height)),
          m_paint(std::move(paint))
    {
        SetMinSize(GetSize());
        // With this style the system does not erase the background, so the paint function has to
        // cover the whole strip; both painters clear it first.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) { m_paint(this); });
    }

private:
    std::function<void(wxWindow*)> m_paint;
};

} // namespace

// Rights start as all false and are only added. Administrators, operators and custom levels with
// the full right may do everything; a custom level with the modify right may create, apply and
// rename but not delete. The full right is tested first because it also passes the modify test. A
// custom level below modify, or a level outside these groups, gets nothing.
HolidayRuleRights GetHolidayRuleRights(int nLevel, int nTARight)
{
    HolidayRuleRights rights;
    if (nLevel == ADMIN_LEVEL_ADMINISTRATOR || nLevel == ADMIN_LEVEL_OPERATOR ||
        (nLevel >= ADMIN_LEVEL_CUSTOM_FIRST && nTARight >= PERMISSION_ALL)) {
        rights.newRule = rights.deleteRule = rights.apply = rights.contextMenu = true;
    } else if (nLevel >= ADMIN_LEVEL_CUSTOM_FIRST && nTARight >= PERMISSION_MODIFY) {
        rights.newRule = rights.apply = rights.contextMenu = true;
    }
    return rights;
}

// The id 0 in the root's record is what tells the root from a rule in the handlers. The bars are
// cleared before the controls exist, as the strips paint from them. No rule is read here: that
// waits for OnInitDialog.
CTAHolidayRulesDlg::CTAHolidayRulesDlg(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "Holiday Rules", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    m_rootRecord.nItemID = 0;
    m_rootRecord.nType = TREE_TA_HOLIDAY_RULE;
    ClearHolidayRuleBars(m_bars);
    BuildControls();
}

// The child windows are destroyed by the base class, after this class's members are gone. Emptying
// the controls here keeps them from holding pointers to freed records in between.
CTAHolidayRulesDlg::~CTAHolidayRulesDlg()
{
    // The items and rows point at the records: they go first.
    m_tree->DeleteAllItems();
    m_listHoliday->DeleteAllItems();
    m_listRules.RemoveAll();
    m_listHolidays.RemoveAll();
}

void CTAHolidayRulesDlg::BuildControls()
{
    SetBackgroundColour(kLightBackground);

    m_tree = new CPSTreeCtrl(this, IDC_TREE,
                             wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxTR_EDIT_LABELS | wxBORDER_THEME);
    m_tree->SetMinSize(FromDIP(wxSize(200, 300)));
    m_staticTotal = new wxStaticText(this, IDC_STATIC_TOTAL, wxString::Format("Total : %d", 0));
    m_buttonNewRule = new wxButton(this, IDC_BUTTON_NEW_RULE, "New Holiday Rule");
    m_buttonDeleteRule = new wxButton(this, IDC_BUTTON_DELETE_RULE, "Delete Holiday Rule");
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(m_tree, 1, wxEXPAND);
    left->Add(m_staticTotal, 0, wxTOP, 6);
    auto* ruleButtons = new wxBoxSizer(wxHORIZONTAL);
    ruleButtons->Add(m_buttonNewRule, 1, wxRIGHT, 6);
    ruleButtons->Add(m_buttonDeleteRule, 1);
    left->Add(ruleButtons, 0, wxEXPAND | wxTOP, 6);

    // The rule: its name and holiday sets.
    m_editName = new wxTextCtrl(this, IDC_EDIT_NAME);
    m_editName->SetMaxLength(kMaxNameLength);
    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    nameRow->Add(new wxStaticText(this, wxID_ANY, "Name"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    nameRow->Add(m_editName, 1, wxALIGN_CENTER_VERTICAL);

    auto* setsBox = new wxStaticBoxSizer(wxVERTICAL, this, "Holiday");
    m_listHoliday = new wxListCtrl(setsBox->GetStaticBox(), IDC_LIST_HOLIDAY, wxDefaultPosition, wxDefaultSize,
                                   wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_THEME);
    m_listHoliday->InsertColumn(0, "Name", wxLIST_FORMAT_LEFT, FromDIP(150));
    m_listHoliday->InsertColumn(1, "Description", wxLIST_FORMAT_LEFT, FromDIP(200));
    m_listHoliday->SetMinSize(FromDIP(wxSize(380, 130)));
    m_buttonAdd = new wxButton(setsBox->GetStaticBox(), IDC_BUTTON_ADD, "Add");
    m_buttonDelete = new wxButton(setsBox->GetStaticBox(), IDC_BUTTON_DELETE, "Delete");
    m_buttonDeleteAll = new wxButton(setsBox->GetStaticBox(), IDC_BUTTON_DELETE_ALL, "Delete All");
    auto* setButtons = new wxBoxSizer(wxHORIZONTAL);
    setButtons->AddStretchSpacer();
    for (wxButton* button : {m_buttonAdd, m_buttonDelete, m_buttonDeleteAll})
        setButtons->Add(button, 0, wxLEFT, 6);
    setsBox->Add(m_listHoliday, 1, wxEXPAND | wxALL, 6);
    setsBox->Add(setButtons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);

    // How its days count, and the schedule of kind 2 drawn over two days.
    auto* kindBox = new wxStaticBoxSizer(wxVERTICAL, this, "Rule");
    wxWindow* kindParent = kindBox->GetStaticBox();
    // wxRB_GROUP opens the group that the next two buttons join, so one choice clears the others.
    // The index in m_radioKind is the rule kind itself, which LoadRule and OnBnClickedKind rely
    // on, so the order of the buttons must not change.
    m_radioKind[0] = new wxRadioButton(kindParent, IDC_RADIO_NON_WORKING, "Regard as in a non working day",
                                       wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_radioKind[1] = new wxRadioButton(kindParent, IDC_RADIO_NORMAL_SHIFT, "Regard as in a normal shift");
    m_radioKind[2] = new wxRadioButton(kindParent, IDC_RADIO_NEW_SCHEDULE, "Apply new daily schedule");
    m_buttonSchedule = new wxButton(kindParent, IDC_BUTTON_SCHEDULE, "...", wxDefaultPosition, wxDefaultSize,
                                    wxBU_EXACTFIT);
    kindBox->Add(m_radioKind[0], 0, wxLEFT | wxRIGHT | wxTOP, 6);
    kindBox->Add(m_radioKind[1], 0, wxLEFT | wxRIGHT | wxTOP, 6);
    auto* scheduleRow = new wxBoxSizer(wxHORIZONTAL);
    scheduleRow->Add(m_radioKind[2], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    scheduleRow->Add(m_buttonSchedule, 0, wxALIGN_CENTER_VERTICAL);
    kindBox->Add(scheduleRow, 0, wxLEFT | wxRIGHT | wxTOP, 6);
    m_wndHours = new CBarStrip(kindParent, wxID_ANY, kHourStrip, [this](wxWindow* strip) { PaintHours(strip); });
    m_wndBar[0] = new CBarStrip(kindParent, IDC_STATIC_BAR0, kBarHeight, [this](wxWindow* bar) { PaintBar(0, bar); });
    m_wndBar[1] = new CBarStrip(kindParent, IDC_STATIC_BAR1, kBarHeight, [this](wxWindow* bar) { PaintBar(1, bar); });
    kindBox->Add(m_wndHours, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    kindBox->Add(m_wndBar[0], 0, wxLEFT | wxRIGHT, 10);
    kindBox->Add(m_wndBar[1], 0, wxLEFT | wxRIGHT | wxTOP | wxBOTTOM, 10);

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(nameRow, 0, wxEXPAND);
    right->Add(setsBox, 1, wxEXPAND | wxTOP, 8);
    right->Add(kindBox, 0, wxEXPAND | wxTOP, 8);

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(left, 0, wxEXPAND | wxRIGHT, 10);
    body->Add(right, 1, wxEXPAND);

    m_buttonApply = new wxButton(this, wxID_APPLY, "Apply");
    m_buttonClose = new wxButton(this, wxID_CLOSE, "Close");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_buttonApply, 0, wxRIGHT, 6);
    buttons->Add(m_buttonClose, 0);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(body, 1, wxEXPAND | wxALL, 10);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);

    // Enter and Esc neither apply nor close.
    SetEscapeId(wxID_NONE);
    SetAffirmativeId(wxID_NONE);
    // The hook sees a key before the focused control does, which lets the dialog drop Enter and
    // Esc wherever the focus is.
    Bind(wxEVT_CHAR_HOOK, &CTAHolidayRulesDlg::OnCharHook, this);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    m_tree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& event) { OnTvnSelchangedTree(event.GetItem()); });
    // Refuses to edit the root's label, and any label where the rights do not allow renaming. This
    // also covers edits started by a click on the label, which do not pass through the menu.
    m_tree->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, [this](wxTreeEvent& event) {
        const TreeItemData* record = m_tree->GetItemRecord(event.GetItem());
        if (!m_rights.contextMenu || !record || record->nItemID == 0) {
            event.Veto();
            return;
        }
        if (wxTextCtrl* edit = m_tree->GetEditControl())
            edit->SetMaxLength(kMaxNameLength);
    });
    // A cancelled edit keeps the old text and must not reach the library. When the rename is
    // refused or fails, the veto makes the tree put the old label back.
    m_tree->Bind(wxEVT_TREE_END_LABEL_EDIT, [this](wxTreeEvent& event) {
        if (event.IsEditCancelled())
            return;
        if (!OnTvnEndLabelEdit(event.GetItem(), event.GetLabel()))
            event.Veto();
    });
    m_tree->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& event) { OnNMRClickTree(event.GetPosition()); });
    m_buttonNewRule->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedNewRule(); });
    m_buttonDeleteRule->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedDeleteRule(); });
    m_buttonAdd->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedAdd(); });
    m_buttonDelete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedDelete(); });
    m_buttonDeleteAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedDeleteAll(); });
    m_buttonSchedule->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedSchedule(); });
    for (wxRadioButton* radio : m_radioKind)
        radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnBnClickedKind(); });
    m_buttonApply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedApply(); });
    // Closing writes nothing, so changes to the name, sets, kind or schedule made since the last
    // Apply are dropped.
    m_buttonClose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); });
}

// Returning without Skip swallows the key. While a label is being edited the key is let through,
// as Enter and Esc must end that edit.
void CTAHolidayRulesDlg::OnCharHook(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // The tree's label editor takes its own Enter and Esc.
    if (!m_tree->GetEditControl() && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_ESCAPE))
        return;
    event.Skip();
}

// Runs once: the flag makes a later call return at once, so a direct call followed by the dialog's
// own init event does not build the tree twice.
bool CTAHolidayRulesDlg::OnInitDialog()
{
    if (m_bInitialised)
        return true;
    m_bInitialised = true;
    SetIcons(ostrel::ui::ApplicationIcons());

    BuildRuleTree();
    const wxTreeItemId root = m_tree->GetRootItem();
    wxTreeItemIdValue cookie;
    // Opens on the first rule. The id is set here as well, so the loads below do not depend on the
    // selection event. With no rules it stays 0 and the same loads leave the right side blank.
    if (const wxTreeItemId first = root.IsOk() ? m_tree->GetFirstChild(root, cookie) : wxTreeItemId(); first.IsOk()) {
        m_tree->SelectItem(first);
        if (const TreeItemData* record = m_tree->GetItemRecord(first))
            m_nCurrentRuleId = static_cast<int>(record->nItemID);
    }
    LoadRule();
    LoadHolidaySets();
    UpdateScheduleControls();
    UpdateListButtons();

    // The rights decide the New, Delete and Apply buttons here, and m_rights is kept for label
    // edits and the tree's menu. The holiday set buttons follow UpdateListButtons instead:
    // changing the sets only touches memory until Apply.
    const AdminPrivilegeList& admin = *TheApp().m_pAdminPrivilegeList;
    m_rights = GetHolidayRuleRights(admin.nLevel, GetAuthority(&admin, FEATURE_TA));
    m_buttonNewRule->Enable(m_rights.newRule);
    m_buttonDeleteRule->Enable(m_rights.deleteRule);
    m_buttonApply->Enable(m_rights.apply);
    return true;
}

// Reads the rules afresh and rebuilds the tree. The items go before m_listRules is emptied because
// they point at its records. If the read fails, a partly filled list is thrown away and only the
// root is shown.
void CTAHolidayRulesDlg::BuildRuleTree()
{
    m_tree->DeleteAllItems();
    m_listRules.RemoveAll();
    const wxTreeItemId root = m_tree->AddRoot("Holiday Rules", kRuleImage, kRuleImage);
    m_tree->SetItemRecord(root, &m_rootRecord);
    if (OSTREL_CALL(Timecard, SelectHolidayRuleTreeList, &m_listRules) < 0) {
        m_listRules.RemoveAll();
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
    }
    m_tree->FillRoots(&m_listRules, root);
    if (CMainFrame* frame = GetMainFrame())
        m_tree->SetImageList(frame->GetTreeImageList());
    m_tree->Expand(root);
    // Selecting the root runs OnTvnSelchangedTree with id 0, which blanks the right side if a rule
    // was shown. So after a delete or a refresh no stale rule stays on display, and unsaved edits
    // are lost.
    m_tree->SelectItem(root);
    UpdateCounter();
}

void CTAHolidayRulesDlg::UpdateCounter()
{
    m_staticTotal->SetLabel(wxString::Format("Total : %d", static_cast<int>(m_listRules.GetCount())));
}

// Resets the record, segments and bars first, so an id of 0 or a failed read shows an empty rule
// and not the previous one. The caller must run UpdateScheduleControls afterwards to set the
// schedule button to the kind.
void CTAHolidayRulesDlg::LoadRule()
{
    m_record = HolidayRuleBasicInfo{};
    m_segments.clear();
    ClearHolidayRuleBars(m_bars);
    if (m_nCurrentRuleId > 0 &&
        OSTREL_CALL(Timecard, SelectHolidayRuleBasicInfo, m_nCurrentRuleId, &m_record) < 0) {
        m_record = HolidayRuleBasicInfo{};
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
    }
    m_editName->ChangeValue(Text(m_record.szName, sizeof m_record.szName));
    // A kind outside 0 to 2 is taken as 0, so 5 or -1 selects the first radio button. The value
    // indexes m_radioKind on the next line and must stay in range.
    m_nRuleKind = m_record.nKind >= 0 && m_record.nKind <= 2 ? m_record.nKind : 0;
    // Setting a radio button from code sends no click event, so OnBnClickedKind does not run and
    // m_nRuleKind has to be set by hand.
    m_radioKind[m_nRuleKind]->SetValue(true);
    m_nScheduleId = m_record.nDailyScheduleIdn;
    if (m_nRuleKind == TA_HOLIDAY_NEW_SCHEDULE && m_nScheduleId > 0)
        LoadBarFromSchedule(m_nScheduleId);
    for (wxWindow* bar : m_wndBar)
        bar->Refresh();
}

// The rows go before the records they point at. A failed read leaves the list empty, and an id of
// 0 reads nothing.
void CTAHolidayRulesDlg::LoadHolidaySets()
{
    m_listHoliday->DeleteAllItems();
    m_listHolidays.RemoveAll();
    if (m_nCurrentRuleId > 0 && OSTREL_CALL(Timecard, SelectHolidayRuleDataInfo, m_nCurrentRuleId, &m_listHolidays) < 0) {
        m_listHolidays.RemoveAll();
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
    }
    RefillHolidayList();
}

// Rebuilds the rows from m_listHolidays in list order. It must be run after a record is added or
// removed, since the rows keep raw pointers to the records.
void CTAHolidayRulesDlg::RefillHolidayList()
{
    m_listHoliday->DeleteAllItems();
    long row = 0;
    for (HolidayBasicInfo* set : m_listHolidays.Items<HolidayBasicInfo>()) {
        m_listHoliday->InsertItem(row, Text(set->szName, sizeof set->szName));
        m_listHoliday->SetItem(row, 1, Text(set->szDescription, sizeof set->szDescription));
        // The pointer lets OnBnClickedDelete find the record behind a row without comparing names
        // or ids.
        m_listHoliday->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(set));
        ++row;
    }
}

void CTAHolidayRulesDlg::UpdateScheduleControls()
{
    if (m_nRuleKind != TA_HOLIDAY_NEW_SCHEDULE) {
        ClearHolidayRuleBars(m_bars);
        for (wxWindow* bar : m_wndBar)
            bar->Refresh();
        m_buttonSchedule->Enable(false);
    } else {
        m_buttonSchedule->Enable(true);
    }
}

// The buttons depend on whether the tree has a rule at all, not on which item is selected, so this
// has to follow changes to the number of rules.
void CTAHolidayRulesDlg::UpdateListButtons()
{
    wxTreeItemIdValue cookie;
    const wxTreeItemId root = m_tree->GetRootItem();
    const bool hasRule = root.IsOk() && m_tree->GetFirstChild(root, cookie).IsOk();
    for (wxButton* button : {m_buttonAdd, m_buttonDelete, m_buttonDeleteAll})
        button->Enable(hasRule);
}

void CTAHolidayRulesDlg::OnTvnSelchangedTree(const wxTreeItemId& item)
{
    m_nScheduleId = 0;
    const TreeItemData* record = m_tree->GetItemRecord(item);
    if (!record)
        return;
    const int id = static_cast<int>(record->nItemID);
    // The rule already shown is not read again. OnBnClickedNewRule counts on this: it sets
    // m_nCurrentRuleId before selecting the new item, so the selection causes no second read.
    if (id == m_nCurrentRuleId)
        return;
    m_nCurrentRuleId = id;
    LoadRule();
    LoadHolidaySets();
    UpdateScheduleControls();
    UpdateCounter();
}

void CTAHolidayRulesDlg::OnBnClickedKind()
{
    for (int kind = 0; kind < 3; ++kind)
        if (m_radioKind[kind]->GetValue())
            m_nRuleKind = kind;
    UpdateScheduleControls();
}

// Adds a set to the list in memory; the rule in the library changes only on Apply. Cancelling, or
// OK with nothing chosen (-1), changes nothing.
void CTAHolidayRulesDlg::OnBnClickedAdd()
{
    CSelectTATreeDlg picker(TREE_HOLIDAY, this);
    if (picker.ShowModal() != wxID_OK || picker.m_nResultId <= 0)
        return;
    const int id = picker.m_nResultId;
    // A set may appear once in a rule. With sets 3 and 7 listed, choosing 7 again gives a message
    // and leaves the list as it was.
    for (const HolidayBasicInfo* set : m_listHolidays.Items<HolidayBasicInfo>())
        if (set->nHolidayID == id) {
            MessageBoxId(IDS_ALREADY_EXISTS, wxOK | wxICON_EXCLAMATION, this);
            return;
        }
    auto* set = NewRecord<HolidayBasicInfo>();
    if (!set)
        return;
    // The picker returns only an id, so the name and description for the row are read here. Until
    // AddTail succeeds the record belongs to this method, which is why both failure paths free it.
    if (OSTREL_CALL(Warden, SelectHolidayBasicInfo, id, set) < 0) {
        FreeRecord(set);
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
        return;
    }
    // Apply sends this field, so it is set to the chosen id whatever the read left in it.
    set->nHolidayID = id;
    if (!m_listHolidays.AddTail(set)) {
        FreeRecord(set);
        return;
    }
    RefillHolidayList();
}

void CTAHolidayRulesDlg::OnBnClickedDelete()
{
    const long row = m_listHoliday->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0)
        return;
    const auto* chosen = reinterpret_cast<const HolidayBasicInfo*>(m_listHoliday->GetItemData(row));
    // The record is matched by address. The loop must stop after RemoveNode, because the node's
    // pNext may no longer be read.
    for (ObNode* node = m_listHolidays.GetHead(); node; node = node->pNext)
        if (node->pItem == chosen) {
            m_listHolidays.RemoveNode(node);
            break;
        }
    RefillHolidayList();
}

void CTAHolidayRulesDlg::OnBnClickedDeleteAll()
{
    m_listHoliday->DeleteAllItems();
    m_listHolidays.RemoveAll();
}

// Cancel keeps the present schedule. OK with nothing chosen gives -1, for which
// LoadBarFromSchedule loads no segments, so the bars stay clear.
void CTAHolidayRulesDlg::OnBnClickedSchedule()
{
    CSelectTATreeDlg picker(TREE_DAILY_SCHEDULE, this);
    if (picker.ShowModal() != wxID_OK)
        return;
    m_nScheduleId = picker.m_nResultId;
    ClearHolidayRuleBars(m_bars);
    LoadBarFromSchedule(m_nScheduleId);
    for (wxWindow* bar : m_wndBar)
        bar->Refresh();
}

// Replaces the segments, but on an id below 1 or a failed read it leaves the bars as they are.
// Callers therefore clear the bars first and repaint them afterwards.
void CTAHolidayRulesDlg::LoadBarFromSchedule(int nScheduleIdn)
{
    m_segments.clear();
    if (nScheduleIdn < 1)
        return;
    // The whole record: sixteen segments fill all of its 716 bytes.
    DailyScheduleDataInfo schedule{};
    if (OSTREL_CALL(Timecard, SelectDailyScheduleDataInfo, nScheduleIdn, &schedule) < 0) {
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
        return;
    }
    // The stored count is held to the size of the segment array, so a negative count reads no
    // segments and one that is too large stops at the last.
    const int count = std::clamp(schedule.nSegmentCount, 0, kDailyScheduleSegments);
    for (int s = 0; s < count; ++s) {
        const DailyScheduleSegment& segment = schedule.segments[s];
        TimeCategoryDataInfo category{};
        // If the category cannot be read, the segment is still added with colour 0, which is
        // black, so its hours do not vanish from the bars.
        uint32_t colour = 0;
        if (OSTREL_CALL(Timecard, SelectTimeCategoryDataInfo, segment.nCategoryIdn, &category) < 0)
            MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
        else
            colour = category.nColor;
        m_segments.push_back(HolidayRuleSegmentOf(segment, colour));
    }
    FillHolidayRuleBars(m_segments, m_bars);
}

void CTAHolidayRulesDlg::PaintHours(wxWindow* strip)
{
    wxPaintDC dc(strip);
    dc.SetBackground(wxBrush(strip->GetParent()->GetBackgroundColour()));
    dc.Clear();
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetFont(GetFont().Smaller());
    dc.SetTextForeground(GetForegroundColour());
    // Labels 0, 6, 12, 18 and 24. An hour takes six cells of 3 pixels, so 12 is centred on 3 * 6 *
    // 12 = 216. The clamp keeps the outer labels whole: 0 would otherwise begin half its width
    // left of the strip.
    for (int hour = 0; hour <= 24; hour += 6) {
        const wxString label = wxString::Format("%2d", hour);
        const int width = dc.GetTextExtent(label).GetWidth();
        // Each hour's label ends over its first cell; the first starts at the left.
        const int x = std::clamp(kCellStep * 6 * hour - width / 2, 0, strip->GetClientSize().GetWidth() - width);
        dc.DrawText(label, x, 0);
    }
}

void CTAHolidayRulesDlg::PaintBar(int row, wxWindow* bar)
{
    wxPaintDC dc(bar);
    dc.SetBackground(wxBrush(bar->GetParent()->GetBackgroundColour()));
    dc.Clear();
    // The corners of the cell rectangle are both included, so a bar 16 pixels high has its bottom
    // row at 15.
    const int bottom = bar->GetClientSize().GetHeight() - 1;
    for (int i = 0; i < kHolidayRuleSlots; ++i) {
        const HolidayRuleSlot& slot = m_bars[row][i];
        // Cells 3 pixels apart and 4 wide, each overlapping the next by one pixel.
        const wxRect cell(wxPoint(kCellStep * i, 0), wxPoint(kCellStep * i + 4, bottom));
        DrawTimeSlot(ColourOf(slot.bSet ? slot.nColor : 0xFFFFFF), cell, i, dc);
    }
}

// Looks only at the root's direct children, where the rules are. Gives an invalid id when the rule
// is not in the tree, so callers must test IsOk.
wxTreeItemId CTAHolidayRulesDlg::FindRuleItem(int nRuleIdn) const
{
    const wxTreeItemId root = m_tree->GetRootItem();
    if (!root.IsOk())
        return {};
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_tree->GetFirstChild(root, cookie); child.IsOk();
         child = m_tree->GetNextChild(root, cookie))
        if (const TreeItemData* record = m_tree->GetItemRecord(child);
            record && static_cast<int>(record->nItemID) == nRuleIdn)
            return child;
    return {};
}

// Empties the right side, stores a rule with the default name in the library at once, then adds
// its tree item and opens the label for typing. Apply is not needed for the rule to exist, only
// for later changes to its sets, kind or schedule.
void CTAHolidayRulesDlg::OnBnClickedNewRule()
{
    if (static_cast<int>(m_listRules.GetCount()) >= kMaxHolidayRules) {
        MessageBox(wxString::Format("The count of Holiday rule limit is %d. Can't add more Holiday rule.",
                                    kMaxHolidayRules),
                   wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    m_nRuleKind = TA_HOLIDAY_NON_WORKING_DAY;
    m_radioKind[0]->SetValue(true);
    m_nScheduleId = 0;
    m_editName->ChangeValue("New HolidayRule");
    m_listHoliday->DeleteAllItems();
    m_listHolidays.RemoveAll();
    m_segments.clear();
    ClearHolidayRuleBars(m_bars);
    UpdateScheduleControls();

    // Apart from the name the record is zero: kind 0 and no schedule, the same as the controls now
    // show.
    HolidayRuleBasicInfo record{};
    CopyRecordText(record.szName, "New HolidayRule");
    // The library gives back the new rule's id, and a negative value means failure. The id must be
    // known before the tree record is made, as selection, rename and delete find the rule by it.
    const int id = OSTREL_CALL(Timecard, InsertHolidayRule, &record);
    if (id < 0) {
        MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
        return;
    }
    record.nRuleIdn = id;
    m_record = record;
    m_nCurrentRuleId = id;

    auto* item = NewRecord<TreeItemData>();
    if (!item)
        return;
    item->nItemID = static_cast<uint32_t>(id);
    item->nDepth = 1;
    item->nType = TREE_TA_HOLIDAY_RULE;
    CopyRecordText(item->szName, "New HolidayRule");
    if (!m_listRules.AddTail(item)) {
        FreeRecord(item);
        return;
    }
    const wxTreeItemId treeItem = m_tree->AppendItem(m_tree->GetRootItem(), "New HolidayRule", kRuleImage, kRuleImage);
    m_tree->SetItemRecord(treeItem, item);
    m_tree->EnsureVisible(treeItem);
    // Selecting it shows the rule just made; the name can be typed at once.
    m_tree->SelectItem(treeItem);
    // The label is opened only when the tree is really on screen, since an edit control needs a
    // visible tree.
    if (m_tree->IsShownOnScreen())
        m_tree->EditLabel(treeItem);
    UpdateCounter();
    UpdateListButtons();
}

// The tree is rebuilt only after the library has deleted the rule, so a failed delete leaves the
// tree and the selection alone. The rebuild selects the root, and the right side goes blank.
void CTAHolidayRulesDlg::DeleteRule(int nRuleIdn)
{
    if (OSTREL_CALL(Timecard, DeleteHolidayRule, nRuleIdn) < 0) {
        MessageBoxId(IDS_FAIL_TO_DELETE, wxOK | wxICON_ERROR, this);
        return;
    }
    BuildRuleTree();
    UpdateListButtons();
}

void CTAHolidayRulesDlg::OnBnClickedDeleteRule()
{
    if (m_nCurrentRuleId <= 0)
        return;
    DeleteRule(m_nCurrentRuleId);
}

// Makes two writes in order: the rule's name, kind and schedule, then its holiday sets. If the
// first fails the sets are not sent. If the second fails the first is already stored and shown in
// the tree.
void CTAHolidayRulesDlg::OnBnClickedApply()
{
    if (m_nCurrentRuleId <= 0)
        return;
    HolidayRuleBasicInfo record{};
    record.nRuleIdn = m_nCurrentRuleId;
    const wxString name = m_editName->GetValue();
    CopyRecordText(record.szName, name.utf8_string());
    record.nKind = m_nRuleKind;
    record.nDailyScheduleIdn = m_nScheduleId;
    if (OSTREL_CALL(Timecard, UpdateHolidayRule, m_nCurrentRuleId, &record) < 0) {
        MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
        return;
    }
    m_record = record;
    // The tree shows the name the library now holds.
    if (const wxTreeItemId item = FindRuleItem(m_nCurrentRuleId); item.IsOk()) {
        m_tree->SetItemText(item, name);
        if (TreeItemData* treeRecord = m_tree->GetItemRecord(item))
            CopyRecordText(treeRecord->szName, name.utf8_string());
    }
    // The ids of all listed sets are sent together in list order. With no sets the call is still
    // made with a count of 0, so that a cleared list reaches the library too.
    std::vector<int> ids;
    for (const HolidayBasicInfo* set : m_listHolidays.Items<HolidayBasicInfo>())
        ids.push_back(set->nHolidayID);
    if (OSTREL_CALL(Timecard, UpdateHolidayRuleDataInfo, m_nCurrentRuleId, ids.data(), static_cast<int>(ids.size())) <
        0)
        MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
}

// Saves a rename at once. UpdateHolidayRule takes the whole record, so the kind and schedule must
// be filled in along with the name. False makes the caller veto the edit.
bool CTAHolidayRulesDlg::OnTvnEndLabelEdit(const wxTreeItemId& item, const wxString& text)
{
    if (!m_rights.contextMenu)
        return false;
    TreeItemData* treeRecord = m_tree->GetItemRecord(item);
    if (!treeRecord || treeRecord->nItemID == 0)
        return false;
    // Cuts a label that is too long: of 34 characters the first 30 are kept.
    const wxString name = text.Left(kMaxNameLength);
    const int id = static_cast<int>(treeRecord->nItemID);
    HolidayRuleBasicInfo record{};
    // For the rule on display the kind and schedule come from the controls, so a rename also
    // stores unsaved changes to these two. The holiday sets are not sent.
    if (id == m_nCurrentRuleId) {
        record.nKind = m_nRuleKind;
        record.nDailyScheduleIdn = m_nScheduleId;
    } else if (OSTREL_CALL(Timecard, SelectHolidayRuleBasicInfo, id, &record) < 0) {
        // Another rule keeps its own kind and schedule: without them nothing is sent.
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
        return false;
    }
    record.nRuleIdn = id;
    // A record read from the library still holds the old name. Clearing the field first leaves no
    // tail of a longer name behind a shorter one.
    std::memset(record.szName, 0, sizeof record.szName);
    CopyRecordText(record.szName, name.utf8_string());
    if (OSTREL_CALL(Timecard, UpdateHolidayRule, id, &record) < 0) {
        MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
        return false;
    }
    CopyRecordText(treeRecord->szName, name.utf8_string());
    // Renaming a rule that is not on display makes it the current one, so its details are loaded
    // to match the name shown on the right.
    if (id != m_nCurrentRuleId) {
        m_nCurrentRuleId = id;
        LoadRule();
        LoadHolidaySets();
        UpdateScheduleControls();
    }
    m_record = record;
    m_editName->ChangeValue(name);
    m_tree->SetItemText(item, name);
    m_tree->SelectItem(item);
    return true;
}

void CTAHolidayRulesDlg::OnNMRClickTree(const wxPoint& point)
{
    if (!m_rights.contextMenu)
        return;
    int flags = 0;
    const wxTreeItemId item = m_tree->HitTest(point, flags);
    // Only the item's icon, label or expand button opens the menu; a click on the empty space
    // beside or below the items does nothing.
    if (item.IsOk() && (flags & (wxTREE_HITTEST_ONITEM | wxTREE_HITTEST_ONITEMBUTTON)))
        ShowTreeMenu(item, point);
}

void CTAHolidayRulesDlg::ShowTreeMenu(const wxTreeItemId& item, const wxPoint& point)
{
    if (!m_rights.contextMenu)
        return;
    const TreeItemData* record = m_tree->GetItemRecord(item);
    if (!record)
        return;
    // The commands act on the clicked item, which need not be the selected one, so it is kept for
    // OnMenuCommand.
    m_hRClickedItem = item;
    const bool onRoot = record->nItemID == 0;
    wxMenu menu;
    // Adding and refreshing are offered on the root only, deleting and renaming on a rule only. A
    // level that may modify but not delete sees the delete command greyed.
    menu.Append(ID_MENU_ADD_HOLIDAY, "Add Holiday")->Enable(onRoot && m_rights.newRule);
    menu.Append(ID_MENU_DELETE_HOLIDAY, "Delete Holiday")->Enable(!onRoot && m_rights.deleteRule);
    menu.Append(ID_MENU_RENAME, "Rename")->Enable(!onRoot);
    menu.AppendSeparator();
    menu.Append(ID_MENU_REFRESH, "Refresh")->Enable(onRoot);
    const int command = m_chooseFromMenu ? m_chooseFromMenu(menu, point)
                                         : m_tree->GetPopupMenuSelectionFromUser(menu, point);
    // Closing the menu without a choice gives no positive command. The enabled test matters for
    // m_chooseFromMenu, which could return a command that a person could not have clicked.
    if (command > 0 && menu.IsEnabled(command))
        OnMenuCommand(command);
}

void CTAHolidayRulesDlg::OnMenuCommand(int command)
{
    // Deleting and refreshing rebuild the tree and free this record, so it must not be read after
    // either call. DeleteRule gets the id by value for that reason.
    const TreeItemData* record = m_hRClickedItem.IsOk() ? m_tree->GetItemRecord(m_hRClickedItem) : nullptr;
    switch (command) {
    case ID_MENU_ADD_HOLIDAY: OnBnClickedNewRule(); break;
    case ID_MENU_DELETE_HOLIDAY:
        if (record && record->nItemID != 0)
            DeleteRule(static_cast<int>(record->nItemID));
        break;
    case ID_MENU_RENAME:
        if (record && record->nItemID != 0)
            m_tree->EditLabel(m_hRClickedItem);
        break;
    case ID_MENU_REFRESH:
        BuildRuleTree();
        UpdateListButtons();
        break;
    default: break;
    }
}
