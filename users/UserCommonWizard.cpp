/*
 * Applies common settings (start and expiry dates, 1:1 security level, department) to a whole list
 * of users at once. The first page records the wanted settings in the sheet's m_bChosen, and the
 * sheet's two navigation methods use those flags to skip the other pages. The final page fetches
 * the values from the setting pages through the sheet and writes dates and levels user by user,
 * while department moves are gathered and written in one call. The items are tree records or list
 * rows, so the item list and the tree mode must be set together before the wizard runs.
 */
#include "users/UserCommonWizard.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "app/DatePicker.h"
#include "app/PalisarApp.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/ManagerHub.h"
#include "app/core/TimeConv.h"
#include "app/records/RecordText.h"
#include "app/records/UserRecords.h"
#include "app/records/ops/RosterOps.h"
#include "platform/ui/MessageBox.h"
#include "shell/FrameRights.h"
#include "shell/FrameViews.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"
#include "shell/ProgressCtrlX.h"
#include "shell/TreeCtrls.h"
#include "users/FindUserDlg.h"

using ostrel::ui::LoadString;
using ostrel::ui::MessageBox;
using ostrel::ui::MessageBoxId;

namespace {

using ostrel::ui::TitledPage;

constexpr int IDS_USER = 18;
constexpr int IDS_FAIL_TO_RECEIVE = 10772;
constexpr int IDS_FAIL_TO_SAVE = 10773;
constexpr int IDS_COMMON_SETTING_SUCCESS = 10855;
constexpr int kDepartmentImage = 0;

constexpr char kNoRightToChangeUsers[] = "You have no right to change users.";

// Ties the text of an offered setting to the page that edits it. The page number travels with the
// list item as its client data, so moving items between the lists does not lose it.
struct SettingEntry {
    int stringId;
    int page;
};
// The settings offered on page 1, in this order.
constexpr SettingEntry kSettings[] = {
    {10074, CUserCommonWizard::kPageDates},
    {10076, CUserCommonWizard::kPageSecurity},
    {10077, CUserCommonWizard::kPageDepartment},
};

// The value is what gets stored for the user; it is kept as the item's client data, so the
// position in the list has no meaning of its own.
struct LevelEntry {
    const char* text;
    int value;
};
// The 1:1 security levels, in the list's order.
constexpr LevelEntry kLevels[] = {
    {"Device Default", 260},        {"Lowest (1/1,000)", 261},     {"Low (1/10,000)", 262},
    {"Norma l(1/100,000)", 263},    {"High  (1/1,000,000)", 264}, {"Highest (1/10,000,000)", 265},
};

// Turns a page constant into the dialog ID that the Next and Back handlers return. The entries
// must stay in the order of the kPage constants that index them.
const int kPageDialogs[CUserCommonWizard::kPageCount] = {
    CUserCommonWizardPage1::IDD, CUserCommonWizardPage2::IDD, CUserCommonWizardPage4::IDD,
    CUserCommonWizardPage5::IDD, CUserCommonWizardPageEnd::IDD,
};

// The cast holds because each page class of this wizard takes a CUserCommonWizard in its
// constructor.
CUserCommonWizard* SheetOf(const ostrel::ui::CWizardPage* page)
{
    return static_cast<CUserCommonWizard*>(page->GetSheet());
}

// Packs the number itself into the pointer that a list item can carry. It is not an address:
// nothing may follow it and nothing has to be freed. The security levels use it as well.
void* PageData(int page)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(page));
}

// The reverse of PageData, for values stored by it. A null pointer comes out as 0, which the first
// page's range test rejects.
int DataPage(void* data)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(data));
}

} // namespace

// ---- The sheet ----

CUserCommonWizard::CUserCommonWizard(wxWindow* parent) : CWizardSheet(parent, LoadString(IDS_USER))
{
    // The sheet keeps typed pointers to its pages because the final page reads the values of
    // m_page2, m_page4 and m_page5 directly.
    m_page1 = new CUserCommonWizardPage1(this);
    m_page2 = new CUserCommonWizardPage2(this);
    m_page4 = new CUserCommonWizardPage4(this);
    m_page5 = new CUserCommonWizardPage5(this);
    m_pageEnd = new CUserCommonWizardPageEnd(this);
    AddPage(m_page1);
    AddPage(m_page2);
    AddPage(m_page4);
    AddPage(m_page5);
    AddPage(m_pageEnd);
    FitPages();
}

// Looks upward for the next marked page and falls back to the final one. With only the security
// level chosen, the first page leads to the security page, and that one to the final page.
int CUserCommonWizard::NextChosenPage(int page) const
{
    for (int next = page + 1; next < kPageEnd; ++next)
        if (m_bChosen[next])
            return kPageDialogs[next];
    return kPageDialogs[kPageEnd];
}

// The mirror of NextChosenPage: it looks downward and falls back to the selection page, which is
// never tested itself. With only the department chosen, Back on the final page opens the
// department page.
int CUserCommonWizard::PreviousChosenPage(int page) const
{
    for (int previous = page - 1; previous > kPageSelect; --previous)
        if (m_bChosen[previous])
            return kPageDialogs[previous];
    return kPageDialogs[kPageSelect];
}

// ---- Page 1 ----

CUserCommonWizardPage1::CUserCommonWizardPage1(CUserCommonWizard* sheet) : CWizardPage(sheet, IDD)
{
    wxBoxSizer* sizer = TitledPage(this, "Common Setting - Select Items");
    m_listUnselected = new wxListBox(this, IDC_LIST_UNSELECTED, wxDefaultPosition, wxSize(190, 150));
    m_listSelected = new wxListBox(this, IDC_LIST_SELECTED, wxDefaultPosition, wxSize(190, 150));

    auto* moves = new wxBoxSizer(wxVERTICAL);
    const struct {
        int id;
        const char* text;
        void (CUserCommonWizardPage1::*handler)();
    } kButtons[] = {
        {IDC_ADD, ">", &CUserCommonWizardPage1::OnBnClickedAdd},
        {IDC_ADD_ALL, ">>", &CUserCommonWizardPage1::OnBnClickedAddAll},
        {IDC_REMOVE, "<", &CUserCommonWizardPage1::OnBnClickedRemove},
        {IDC_REMOVE_ALL, "<<", &CUserCommonWizardPage1::OnBnClickedRemoveAll},
    };
    moves->AddStretchSpacer();
    for (const auto& button : kButtons) {
        auto* control = new wxButton(this, button.id, button.text, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        // All four buttons take their minimum width from the same text, so they line up whatever
        // their captions.
        control->SetMinSize(wxSize(control->GetTextExtent("<<").x + 30, -1));
        // The handler is copied into the lambda, since the table it comes from is a local of the
        // constructor and is gone by the time of a click.
        control->Bind(wxEVT_BUTTON, [this, handler = button.handler](wxCommandEvent&) { (this->*handler)(); });
        moves->Add(control, 0, wxEXPAND | wxTOP, 4);
    }
    moves->AddStretchSpacer();

    auto column = [this](const wxString& caption, wxListBox* list) {
        auto* box = new wxBoxSizer(wxVERTICAL);
        box->Add(new wxStaticText(this, wxID_ANY, caption), 0, wxBOTTOM, 4);
        box->Add(list, 1, wxEXPAND);
        return box;
    };
    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    lists->Add(column("[Unselected Items]", m_listUnselected), 1, wxEXPAND);
    lists->Add(moves, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    lists->Add(column("[Selected Items]", m_listSelected), 1, wxEXPAND);
    sizer->Add(lists, 1, wxEXPAND);

    m_listUnselected->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnBnClickedAdd(); });
    m_listSelected->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnBnClickedRemove(); });
}

void CUserCommonWizardPage1::OnSetActive()
{
    // The lists are filled on the first visit only, so an operator who comes back finds the
    // earlier choice.
    if (!m_bInitialized) {
        m_bInitialized = true;
        OnInitDialog();
    }
    GetSheet()->SetWizardButtons(ostrel::ui::CWizardSheet::PSWIZB_NEXT);
}

void CUserCommonWizardPage1::OnInitDialog()
{
    m_listSelected->Clear();
    FillAll(m_listUnselected);
}

// Both lists are emptied before one is filled, so each setting stands in exactly one of them. Both
// "all" buttons work through this, which also restores the order of the table.
void CUserCommonWizardPage1::FillAll(wxListBox* target)
{
    m_listUnselected->Clear();
    m_listSelected->Clear();
    for (const SettingEntry& setting : kSettings)
        target->Append(LoadString(setting.stringId), PageData(setting.page));
}

// Moves the selected item, with its page number, to the end of the other list, or does nothing
// without a selection. The text and data are read before the item is deleted, as its index is no
// longer its own afterwards.
void CUserCommonWizardPage1::MoveCurrent(wxListBox* from, wxListBox* to)
{
    const int current = from->GetSelection();
    if (current == wxNOT_FOUND)
        return;
    to->Append(from->GetString(current), from->GetClientData(current));
    from->Delete(current);
}

void CUserCommonWizardPage1::OnBnClickedAdd()
{
    MoveCurrent(m_listUnselected, m_listSelected);
}

void CUserCommonWizardPage1::OnBnClickedRemove()
{
    MoveCurrent(m_listSelected, m_listUnselected);
}

void CUserCommonWizardPage1::OnBnClickedAddAll()
{
    FillAll(m_listSelected);
}

void CUserCommonWizardPage1::OnBnClickedRemoveAll()
{
    FillAll(m_listUnselected);
}

int CUserCommonWizardPage1::OnWizardNext()
{
    CUserCommonWizard* sheet = SheetOf(this);
    // The flags are cleared first, so a setting taken back after an earlier pass through the
    // wizard loses its page. Only flags are kept: the order of the selected list does not change
    // the order of the pages, and an empty list leads straight to the final page.
    std::fill(std::begin(sheet->m_bChosen), std::end(sheet->m_bChosen), 0);
    for (unsigned i = 0; i < m_listSelected->GetCount(); ++i) {
        const int page = DataPage(m_listSelected->GetClientData(i));
        if (page > 0 && page < CUserCommonWizard::kPageCount)
            sheet->m_bChosen[page] = 1;
    }
    return sheet->NextChosenPage(CUserCommonWizard::kPageSelect);
}

// ---- Page 2 ----

CUserCommonWizardPage2::CUserCommonWizardPage2(CUserCommonWizard* sheet) : CWizardPage(sheet, IDD)
{
    wxBoxSizer* sizer = TitledPage(this, "Common Setting - Start and Expiry date");
    const wxDateTime today = wxDateTime::Today();
    m_checkStart = new wxCheckBox(this, IDC_CHECK_START, "Start Date");
    m_checkExpiry = new wxCheckBox(this, IDC_CHECK_EXPIRY, "Expiry Date");
    m_dateStart = new CDatePicker(this, IDC_START_DATE, today);
    m_dateExpiry = new CDatePicker(this, IDC_EXPIRY_DATE, today);
    // The digit filter and the limit of two characters leave an empty field or 0 to 99; the
    // handler and GetDates narrow that to 0 to 23.
    m_editExpiryHour = new wxTextCtrl(this, IDC_EXPIRY_HOUR, "0", wxDefaultPosition,
                                      wxSize(GetCharWidth() * 6, -1), 0, wxTextValidator(wxFILTER_DIGITS));
    m_editExpiryHour->SetMaxLength(2);

    auto* grid = new wxFlexGridSizer(2, wxSize(12, 8));
    grid->Add(m_checkStart, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_dateStart, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_checkExpiry, 0, wxALIGN_CENTER_VERTICAL);
    auto* expiry = new wxBoxSizer(wxHORIZONTAL);
    expiry->Add(m_dateExpiry, 0, wxALIGN_CENTER_VERTICAL);
    expiry->Add(m_editExpiryHour, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 8);
    expiry->Add(new wxStaticText(this, wxID_ANY, "hour"), 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    grid->Add(expiry, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(grid, 0, wxLEFT, 10);

    m_editExpiryHour->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnEnChangeExpiryHour(); });
}

void CUserCommonWizardPage2::OnSetActive()
{
    GetSheet()->SetWizardButtons(ostrel::ui::CWizardSheet::PSWIZB_BACK | ostrel::ui::CWizardSheet::PSWIZB_NEXT);
}

void CUserCommonWizardPage2::OnEnChangeExpiryHour()
{
    long hour = 0;
    // An empty field does not convert and passes here, so the operator can clear it and type anew.
    // GetDates refuses it later.
    if (!m_editExpiryHour->GetValue().ToLong(&hour) || hour < 24)
        return;
    MessageBox(wxString::Format("Please enter an integer between %ld and %ld", 0L, 23L), wxOK | wxICON_EXCLAMATION,
               this);
    // ChangeValue sends no text event, so the correction does not call this handler again.
    m_editExpiryHour->ChangeValue("23");
    m_editExpiryHour->SetInsertionPointEnd();
}

// Reads the controls into the members that the final page stores. It runs on Next and again for
// each user when saving, so it must stay free of side effects beyond those members and the
// message.
bool CUserCommonWizardPage2::GetDates()
{
    long hour = -1;
    // The hour is checked even if the expiry box is not ticked, so an empty field stops the wizard
    // in either case.
    if (!m_editExpiryHour->GetValue().Strip(wxString::both).ToLong(&hour) || hour < 0 || hour > 23) {
        MessageBox(wxString::Format("Please enter an integer between %ld and %ld", 0L, 23L),
                   wxOK | wxICON_EXCLAMATION, this);
        m_editExpiryHour->SetFocus();
        return false;
    }
    m_nExpiryHour = static_cast<int>(hour);
    if (m_checkStart->GetValue()) {
        wxDateTime start = m_dateStart->GetValue();
        start.ResetTime();
        m_nStartTime = UtcToLocalTime(DateTimeToTime(start));
    }
    if (m_checkExpiry->GetValue()) {
        wxDateTime expiry = m_dateExpiry->GetValue();
        // The time is cleared before the hour is set, so no minutes or seconds remain: an hour of
        // 18 gives 18:00:00 on the chosen day.
        expiry.ResetTime();
        expiry.SetHour(static_cast<wxDateTime::wxDateTime_t>(m_nExpiryHour));
        m_nExpiryTime = UtcToLocalTime(DateTimeToTime(expiry));
    }
    return true;
}

int CUserCommonWizardPage2::OnWizardNext()
{
    // A bad hour returns -1 in place of a dialog ID; GetDates has already told the operator and
    // put the focus on the field.
    if (!GetDates())
        return -1;
    return SheetOf(this)->NextChosenPage(CUserCommonWizard::kPageDates);
}

int CUserCommonWizardPage2::OnWizardBack()
{
    // Going back does not read the fields, so a bad hour does not hold the operator here.
    return SheetOf(this)->PreviousChosenPage(CUserCommonWizard::kPageDates);
}

// ---- Page 4 ----

CUserCommonWizardPage4::CUserCommonWizardPage4(CUserCommonWizard* sheet) : CWizardPage(sheet, IDD)
{
    wxBoxSizer* sizer = TitledPage(this, "Common Setting - 1:1 Security level");
    m_comboLevel = new wxChoice(this, IDC_SECURITY_LEVEL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "1:1 Security Level"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    row->Add(m_comboLevel, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row, 0, wxLEFT, 10);
}

void CUserCommonWizardPage4::OnSetActive()
{
    // The levels are added on the first visit only, which keeps the choice when the operator moves
    // back and forth. The first entry, the device default, is preselected.
    if (!m_bInitialized) {
        m_bInitialized = true;
        m_comboLevel->Clear();
        for (const LevelEntry& level : kLevels)
            m_comboLevel->Append(level.text, PageData(level.value));
        m_comboLevel->SetSelection(0);
    }
    GetSheet()->SetWizardButtons(ostrel::ui::CWizardSheet::PSWIZB_BACK | ostrel::ui::CWizardSheet::PSWIZB_NEXT);
}

// Returns the stored value, not the list position: the third entry, at index 2, gives 262. Without
// a selection the device default, 260, is used.
int CUserCommonWizardPage4::GetSecurityLevel() const
{
    const int current = m_comboLevel->GetSelection();
    return current == wxNOT_FOUND ? kLevels[0].value : DataPage(m_comboLevel->GetClientData(current));
}

int CUserCommonWizardPage4::OnWizardNext()
{
    return SheetOf(this)->NextChosenPage(CUserCommonWizard::kPageSecurity);
}

int CUserCommonWizardPage4::OnWizardBack()
{
    return SheetOf(this)->PreviousChosenPage(CUserCommonWizard::kPageSecurity);
}

// ---- Page 5 ----

CUserCommonWizardPage5::CUserCommonWizardPage5(CUserCommonWizard* sheet) : CWizardPage(sheet, IDD)
{
    // The page shows copies of the main frame's records, and this list frees them when it is
    // emptied.
    m_listShown.SetOwnsItems(true);
    // Stands for the top of the tree, department 0. It is a member because the root item keeps its
    // address for as long as the tree has items.
    m_rootRecord.nItemID = 0;
    m_rootRecord.nParentID = 0;
    m_rootRecord.nType = TREE_DEPARTMENT;

    wxBoxSizer* sizer = TitledPage(this, "Common Setting - Deparatment");
    m_treeDepartment = new CPSTreeCtrl(this, IDC_TREE_DEPARTMENT,
                                       wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_THEME);
    m_treeDepartment->SetMinSize(wxSize(-1, 200));
    m_treeDepartment->Bind(wxEVT_LEFT_DOWN, &CUserCommonWizardPage5::OnTreeLeftDown, this);
    sizer->Add(m_treeDepartment, 1, wxEXPAND);
}

CUserCommonWizardPage5::~CUserCommonWizardPage5()
{
    // The items point at the records: they go first.
    m_treeDepartment->DeleteAllItems();
}

void CUserCommonWizardPage5::OnSetActive()
{
    if (!m_bInitialized) {
        m_bInitialized = true;
        OnInitDialog();
    }
    GetSheet()->SetWizardButtons(ostrel::ui::CWizardSheet::PSWIZB_BACK | ostrel::ui::CWizardSheet::PSWIZB_NEXT);
}

void CUserCommonWizardPage5::OnInitDialog()
{
    // The tree is emptied before its records, for the same reason as in the destructor, and the
    // remembered item is reset because it belonged to the old tree.
    m_treeDepartment->DeleteAllItems();
    m_listShown.RemoveAll();
    m_hChosen = wxTreeItemId();
    CMainFrame* frame = GetMainFrame();
    if (frame)
        for (const TreeItemData* record : frame->m_listUsers.Items<TreeItemData>())
            if (record->nType != TREE_USER) {
                // Only departments are offered, so user records are left out. The copy's item
                // handle is cleared because it names an item of the main window's tree, not of
                // this one.
                TreeItemData copy = *record;
                copy.hTreeItem = nullptr;
                AddRecordCopy(m_listShown, copy);
            }

    m_treeDepartment->EnableCheckBoxes(false);
    m_treeDepartment->EnableCheckBoxes(true);
    if (frame)
        m_treeDepartment->SetImageList(frame->GetTreeImageList());
    const wxTreeItemId root = m_treeDepartment->AddRoot(LoadString(IDS_USER), kDepartmentImage, kDepartmentImage);
    m_treeDepartment->SetItemRecord(root, &m_rootRecord);
    m_treeDepartment->FillRoots(&m_listShown, root);
    m_treeDepartment->SetCheck(root, false);
    m_treeDepartment->SetSubtreeCheck(root, false);
    m_treeDepartment->Expand(root);
    m_treeDepartment->SelectItem(root);

    // The tree records supply the department's ID, while this list supplies the name that is
    // stored with a move. If it cannot be read, it is left empty after a message and the page
    // stays open.
    m_listDepartments.RemoveAll();
    if (OSTREL_CALL(Roster, SelectDepartmentInfoList, &m_listDepartments) < 0) {
        m_listDepartments.RemoveAll();
        MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
    }
}

void CUserCommonWizardPage5::OnTreeLeftDown(wxMouseEvent& event)
{
    bool onCheckBox = false;
    const wxTreeItemId item = m_treeDepartment->HitTestClick(event.GetPosition(), onCheckBox);
    OnNMClickTree(item, onCheckBox);
    // The event is passed on so that the tree still does its own work for a click, such as opening
    // a branch.
    event.Skip();
}

void CUserCommonWizardPage5::OnNMClickTree(const wxTreeItemId& item, bool onCheckBox)
{
    // GetChosenDepartment goes by this item, the last one clicked, and not by the check marks. It
    // is set before the test, so a click beside the items clears the choice.
    m_hChosen = item;
    if (!item.IsOk())
        return;
    m_treeDepartment->SelectItem(item);
    const wxTreeItemId root = m_treeDepartment->GetRootItem();
    // The state the item is about to get, the opposite of its present one.
    const bool checked = !m_treeDepartment->GetCheck(item);
    if (onCheckBox) {
        // One department at a time: a new check clears every other first.
        if (checked) {
            m_treeDepartment->SetSubtreeCheck(root, false);
            m_treeDepartment->SetCheck(item, true);
            // The root's mark is worked out last, from the items below it, since the clearing
            // above has reset it too.
            m_treeDepartment->SetCheck(root, m_treeDepartment->ComputeSubtreeCheck(root, item, true));
        } else {
            m_treeDepartment->SetCheck(item, false);
        }
    } else {
        m_treeDepartment->SetCheck(item, checked);
        m_treeDepartment->UpdateParentChecks(item, checked);
    }
    m_treeDepartment->Refresh();
}

// Gives the ID and name of the clicked department. It returns false, with both outputs untouched,
// if there is no record for a clicked item; the name is empty if no department in the list has
// that ID.
bool CUserCommonWizardPage5::GetChosenDepartment(uint32_t& nDepartmentIdn, std::string& name) const
{
    const TreeItemData* record = m_treeDepartment->GetItemRecord(m_hChosen);
    if (!record)
        return false;
    nDepartmentIdn = record->nItemID;
    name.clear();
    for (const DepartmentInfo* department : m_listDepartments.Items<DepartmentInfo>())
        if (department->nDepartmentIdn == static_cast<int32_t>(nDepartmentIdn)) {
            // The length is bounded by the array, so a name that fills it without a terminating
            // zero is still read correctly.
            name.assign(department->szName, strnlen(department->szName, sizeof department->szName));
            break;
        }
    return true;
}

int CUserCommonWizardPage5::OnWizardNext()
{
    return SheetOf(this)->NextChosenPage(CUserCommonWizard::kPageDepartment);
}

int CUserCommonWizardPage5::OnWizardBack()
{
    return SheetOf(this)->PreviousChosenPage(CUserCommonWizard::kPageDepartment);
}

// ---- The final page ----

CUserCommonWizardPageEnd::CUserCommonWizardPageEnd(CUserCommonWizard* sheet) : CWizardPage(sheet, IDD)
{
    wxBoxSizer* sizer = TitledPage(this, "Common Setting - Final Step");
    m_staticResult = new wxStaticText(this, IDC_STATIC_RESULT, wxEmptyString);
    m_progress = new CProgressCtrlX(this, IDC_PROGRESS);
    m_progress->ApplyStandardLook();
    m_progress->SetMinSize(wxSize(360, 22));
    m_btnSave = new wxButton(this, IDC_SAVE, "Save");
    sizer->Add(m_staticResult, 0, wxEXPAND | wxBOTTOM, 10);
    sizer->Add(m_progress, 0, wxEXPAND | wxBOTTOM, 10);
    sizer->Add(m_btnSave, 0, wxALIGN_RIGHT);
    m_btnSave->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedSave(); });
}

void CUserCommonWizardPageEnd::OnSetActive()
{
    GetSheet()->SetWizardButtons(ostrel::ui::CWizardSheet::PSWIZB_BACK | ostrel::ui::CWizardSheet::PSWIZB_FINISH);
    // Each visit makes Save available again and sets the bar back, so the operator can go back,
    // change a value and save from here.
    m_btnSave->Enable();
    m_progress->SetRange(0, 100);
    m_progress->SetPos(0);
    m_progress->SetTextStyle(CProgressCtrlX::kShowPercent);
}

int CUserCommonWizardPageEnd::OnWizardBack()
{
    return SheetOf(this)->PreviousChosenPage(CUserCommonWizard::kPageEnd);
}

// Stores the chosen dates and level for one user at once, but only queues a department move in
// `changes`. False means that a message has been shown and the whole run must stop; what was
// already stored for this or earlier users is not undone here.
bool CUserCommonWizardPageEnd::ApplyToUser(uint32_t nUserIdn, int nCurrentDepartment, bool bDepartment,
                                           uint32_t nDepartmentIdn, const std::string& departmentName,
                                           CObLinkedList& changes)
{
    CUserCommonWizard* sheet = SheetOf(this);
    const int user = static_cast<int>(nUserIdn);
    if (sheet->m_bChosen[CUserCommonWizard::kPageDates]) {
        // The dates are read from the page's controls again, although that page is no longer the
        // one on show; it lives as long as the sheet.
        if (!sheet->m_page2->GetDates())
            return false;
        if (OSTREL_CALL(Roster, UpdateUserDate, user, sheet->m_page2->m_nStartTime, sheet->m_page2->m_nExpiryTime) <
            0) {
            MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
            return false;
        }
    }
    if (sheet->m_bChosen[CUserCommonWizard::kPageSecurity] &&
        OSTREL_CALL(Roster, UpdateUserFingerPrintSecurityLevel, user, sheet->m_page4->GetSecurityLevel()) < 0) {
        MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
        return false;
    }
    // A user without a department stands under the root (0).
    const uint32_t current = nCurrentDepartment > 0 ? static_cast<uint32_t>(nCurrentDepartment) : 0;
    // Only a real move is queued: a user in department 7 gets no entry if 7 was chosen, and
    // neither does a user with department -1 if the root was.
    if (bDepartment && current != nDepartmentIdn) {
        UserDepartmentChange change{};
        change.nUserIdn = nUserIdn;
        change.nDepartmentIdn = nDepartmentIdn;
        CopyRecordText(change.szDepartment, departmentName);
        AddRecordCopy(changes, change);
    }
    return true;
}

void CUserCommonWizardPageEnd::OnBnClickedSave()
{
    CUserCommonWizard* sheet = SheetOf(this);
    // The right is checked here as well as at opening, so it also covers the time the wizard stood
    // open.
    if (ostrel::shell::FeatureAuthority(FEATURE_USER) < PERMISSION_MODIFY) {
        MessageBox(kNoRightToChangeUsers, wxOK | wxICON_ERROR, this);
        return;
    }
    uint32_t departmentIdn = 0;
    std::string departmentName;
    // Departments are written only if the setting was selected on the first page and an item was
    // clicked in the tree; otherwise ApplyToUser leaves the department alone.
    const bool bDepartment = sheet->m_bChosen[CUserCommonWizard::kPageDepartment] &&
                             sheet->m_page5->GetChosenDepartment(departmentIdn, departmentName);

    CObLinkedList changes;
    const int n = sheet->m_pItemList ? sheet->m_pItemList->GetCount() : 0;
    int k = 0;
    if (sheet->m_pItemList)
        for (ObNode* node = sheet->m_pItemList->GetHead(); node; node = node->pNext) {
            ++k;
            if (node->pItem) {
                bool ok = true;
                // The mode decides how the untyped item is read, so it must match what the caller
                // put into the list: tree records in tree mode, user rows otherwise.
                if (sheet->m_bTreeMode) {
                    // A department's users are items of the list themselves:
                    // the department item adds nothing.
                    const auto* record = static_cast<const TreeItemData*>(node->pItem);
                    // In the tree, the parent's ID is the user's present department.
                    if (record->nType == TREE_USER)
                        ok = ApplyToUser(record->nItemID, static_cast<int>(record->nParentID), bDepartment,
                                         departmentIdn, departmentName, changes);
                } else {
                    const auto* row = static_cast<const UserListItem*>(node->pItem);
                    ok = ApplyToUser(row->basic.nUserIdn, row->basic.nDepartmentIdn, bDepartment, departmentIdn,
                                     departmentName, changes);
                }
                // Stopping here also drops the department moves queued so far, as they live in a
                // local list. Save stays enabled for another attempt.
                if (!ok)
                    return;
            }
            // The divisor is larger than the number of items, so the bar stops short of the end
            // until the departments are written: with 6 items the last one gives 600 / 10 = 60.
            m_progress->SetPos(k * 100 / (n + 4));
        }

    // All moves go in one call after the loop, and the call is left out if nobody changes
    // department.
    if (changes.GetCount() > 0 && OSTREL_CALL(Roster, UpdateUserDepartment, &changes) < 0) {
        MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
        return;
    }

    // In tree mode this empties the caller's own list, so nothing may use its records after this
    // point.
    if (sheet->m_bTreeMode && sheet->m_pItemList)
        sheet->m_pItemList->RemoveAll();
    m_staticResult->SetLabel(LoadString(IDS_COMMON_SETTING_SUCCESS));
    m_btnSave->Disable();
    m_progress->SetPos(100);
    // Back is taken away once the users are stored, leaving Finish as the one way on.
    sheet->SetWizardButtons(ostrel::ui::CWizardSheet::PSWIZB_FINISH);
    Layout();

    // The user pages read their users again.
    if (CMainFrame* frame = GetMainFrame())
        if (CPSMainTreeCtrl* tree = frame->m_pUserTree) {
            // A key for the top of the user tree: ID 0 with the department type, the same pair
            // that the department page gives its root.
            TreeItemData root{};
            root.nItemID = 0;
            root.nType = TREE_DEPARTMENT;
            tree->SelectTreeItemData(&root);
            tree->ReloadSelection();
        }
}

// ---- Opening ----

void RunUserCommonWizard(wxWindow* owner, CObLinkedList* pItems, int bTreeMode)
{
    if (ostrel::shell::FeatureAuthority(FEATURE_USER) < PERMISSION_MODIFY) {
        MessageBox(kNoRightToChangeUsers, wxOK | wxICON_ERROR, owner);
        return;
    }
    // The list view reads its rows again after a save: the wizard works on
    // copies of the rows, which stay valid for another save.
    CObLinkedList rows;
    // From here on the local list replaces the caller's. It is declared before the wizard, so it
    // outlives it and the pointer held by the sheet stays good. A row that cannot be copied ends
    // the call before any window opens.
    if (!bTreeMode && pItems) {
        for (const UserListItem* row : pItems->Items<UserListItem>())
            if (!AddRecordCopy(rows, *row))
                return;
        pItems = &rows;
    }
    CUserCommonWizard wizard(owner);
    wizard.SetItemList(pItems);
    // Mode and list are set before DoModal, because Save casts the items by this flag. A null list
    // is allowed: Save then goes through without storing a user.
    wizard.SetTreeMode(bTreeMode);
    wizard.DoModal();
}

void RegisterUserCommands()
{
    ostrel::shell::RegisterCommandDialog(ID_USERTREE_COMMON_SETTING, [](wxWindow* owner) {
        // The command works on the tree it was called from; with another kind of owner it does
        // nothing.
        auto* tree = dynamic_cast<CPSMainTreeCtrl*>(owner);
        if (!tree)
            return;
        // Gathers the records at and below the current item into the tree's working list, which
        // the wizard then uses without copying, hence mode 1.
        tree->CollectSubtree(tree->m_hCurrentItem, &tree->m_listWorking);
        RunUserCommonWizard(tree, &tree->m_listWorking, 1);
        // A cancelled wizard leaves the list filled, so it is emptied here in any case.
        tree->m_listWorking.RemoveAll();
    });
    ostrel::shell::RegisterCommandDialog(ID_FIND_USER, [](wxWindow* owner) {
        CFindUserDlg dialog(owner);
        dialog.ShowModal();
    });
}
