/*
 * Builds the panes that the mode selector shows: a tree on top and a task panel with links and two
 * detail lines below. The shared base creates both parts, then has each pane fill the panel; a
 * link is enabled by the operator's rights and, for most tasks, by whether an opener for its
 * window is registered. A click runs from the link through CTaskPanel::ClickItem to the pane's
 * OnTaskPanelNotify, which looks the opener up again and calls it, or does the work itself.
 * Openers must therefore be registered before a pane is created, or its links start out disabled.
 */
#include "shell/ShortcutPanes.h"

#include <wx/hyperlink.h>
#include <wx/generic/hyperlink.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include "app/PalisarApp.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "platform/ui/Images.h"
#include "platform/ui/MessageBox.h"
#include "shell/Commands.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"

using namespace ostrel::shell;

namespace {

constexpr int kTaskGroupCaption = 92;   // "Task"
constexpr int kDetailsGroupCaption = 93; // "Details"
constexpr int kLogListTab = 1;
constexpr int kFailToSaveData = 10773; // "Fail to save data to server"

// The task icon of an index, 16 x 16 (task_NN.png).
wxBitmap TaskIcon(int index)
{
    // The index is padded to two digits: 9 gives task_09.png. An image that fails to load is
    // replaced by a bitmap of the same size, so the captions stay aligned.
    const std::string name = wxString::Format("task_%02d.png", index).utf8_string();
    wxBitmap bitmap = ostrel::ui::LoadEmbeddedBitmap(name.c_str());
    return bitmap.IsOk() ? bitmap : wxBitmap(16, 16);
}

// Level 1 or 2, or a custom level whose right on the feature is at least `minimum`.
bool MayRunTask(int feature, int minimum)
{
    // The overload with three arguments decides; this one only supplies the application's
    // privilege list.
    return MayRunTask(TheApp().m_pAdminPrivilegeList.get(), feature, minimum);
}

} // namespace

CTaskPanel::CTaskPanel(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN)
{
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
    SetSizer(new wxBoxSizer(wxVERTICAL));
}

// Returns the index by which links and text lines are added later. A group is a bold label, a rule
// and an initially empty sizer that receives its items.
int CTaskPanel::AddGroup(const wxString& caption)
{
    auto* label = new wxStaticText(this, wxID_ANY, caption);
    label->SetFont(label->GetFont().Bold());
    auto* body = new wxBoxSizer(wxVERTICAL);
    GetSizer()->Add(label, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    GetSizer()->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 4);
    GetSizer()->Add(body, 0, wxEXPAND | wxALL, 6);
    m_groups.push_back({body, {}});
    return static_cast<int>(m_groups.size()) - 1;
}

void CTaskPanel::AddLinkItem(int group, int itemId, const wxString& caption, int icon)
{
    // A wrong group is a programming error here and asserts, whereas SetTextItem and GetTextItem
    // quietly ignore one.
    wxCHECK_RET(group >= 0 && group < static_cast<int>(m_groups.size()), "a group of the panel");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY, TaskIcon(icon)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    auto* link = new wxGenericHyperlinkCtrl(this, itemId, caption, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                            wxHL_ALIGN_LEFT | wxNO_BORDER);
    // Task links are used again and again, so a visited one must not look different.
    link->SetVisitedColour(link->GetNormalColour());
    // The event is not skipped, which marks it as handled; otherwise wx would try to open the
    // link's empty URL in a browser.
    link->Bind(wxEVT_HYPERLINK, [this](wxHyperlinkEvent& event) { ClickItem(event.GetId()); });
    row->Add(link, 1, wxALIGN_CENTER_VERTICAL);
    m_groups[group].sizer->Add(row, 0, wxEXPAND | wxTOP | wxBOTTOM, 2);
    // Item ids should be unique in the panel: a second link with the same id takes over this
    // entry, and enabling or tooltips then reach only the later one.
    m_links[itemId] = link;
    m_order.push_back(itemId);
}

int CTaskPanel::AddTextItem(int group, const wxString& text, bool bold)
{
    wxCHECK_MSG(group >= 0 && group < static_cast<int>(m_groups.size()), -1, "a group of the panel");
    auto* line = new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END);
    if (bold)
        line->SetFont(line->GetFont().Bold());
    m_groups[group].sizer->Add(line, 0, wxEXPAND | wxTOP | wxBOTTOM, 2);
    m_groups[group].lines.push_back(line);
    // The line's index within its group, counted from 0, for SetTextItem and GetTextItem.
    return static_cast<int>(m_groups[group].lines.size()) - 1;
}

void CTaskPanel::SetTextItem(int group, int line, const wxString& text)
{
    if (group < 0 || group >= static_cast<int>(m_groups.size()))
        return;
    auto& lines = m_groups[group].lines;
    if (line >= 0 && line < static_cast<int>(lines.size()))
        lines[line]->SetLabel(text);
}

wxString CTaskPanel::GetTextItem(int group, int line) const
{
    if (group < 0 || group >= static_cast<int>(m_groups.size()))
        return wxString();
    const auto& lines = m_groups[group].lines;
    return line >= 0 && line < static_cast<int>(lines.size()) ? lines[line]->GetLabel() : wxString();
}

void CTaskPanel::EnableItem(int itemId, bool enable)
{
    auto it = m_links.find(itemId);
    if (it == m_links.end())
        return;
    wxGenericHyperlinkCtrl* link = it->second;
    link->Enable(enable);
    // The colours are changed together with the state so that a disabled link looks disabled. Its
    // hover colour equals its normal one, so it does not light up under the mouse.
    const wxColour colour = enable ? wxColour(0, 70, 160) : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    link->SetNormalColour(colour);
    link->SetVisitedColour(colour);
    link->SetHoverColour(enable ? wxColour(0, 110, 230) : colour);
    link->Refresh();
}

bool CTaskPanel::IsItemEnabled(int itemId) const
{
    auto it = m_links.find(itemId);
    // An unknown id counts as disabled, which also makes ClickItem refuse it.
    return it != m_links.end() && it->second->IsEnabled();
}

void CTaskPanel::SetItemToolTip(int itemId, const wxString& text)
{
    auto it = m_links.find(itemId);
    if (it != m_links.end())
        it->second->SetToolTip(text);
}

wxString CTaskPanel::GetItemToolTip(int itemId) const
{
    auto it = m_links.find(itemId);
    return it != m_links.end() ? it->second->GetToolTipText() : wxString();
}

bool CTaskPanel::ClickItem(int itemId)
{
    // Links and direct callers both come through here, so a disabled item cannot be run from code
    // either. 1 is the code the panes' handlers expect for a click; the result is true only if the
    // handler returns something other than 0.
    return IsItemEnabled(itemId) && m_onNotify && m_onNotify(1, itemId) != 0;
}

void CShortcutPane::SetDetailsLines(const wxString& line1, const wxString& line2)
{
    if (!m_wndTaskPanel)
        return;
    m_wndTaskPanel->SetTextItem(m_pDetailsGroup, 0, line1);
    m_wndTaskPanel->SetTextItem(m_pDetailsGroup, 1, line2);
}

bool CShortcutPane::CreateItems(wxWindow* bar, bool editLabels, int taskPanelHeight)
{
    // A pane that already has its window, as the user pane does after CreatePane, is not created
    // twice.
    if (!GetHandle() && !Create(bar, wxID_ANY))
        return false;
    long style = wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_NONE;
    if (editLabels)
        style |= wxTR_EDIT_LABELS;
    m_pTree = new CPSMainTreeCtrl(this, style);
    // The order matters: CreateTaskPanel makes the panel and the task group into which
    // FillTaskPanel puts its links.
    CreateTaskPanel();
    FillTaskPanel();

    // The tree takes whatever room the task panel leaves.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pTree, 1, wxEXPAND);
    sizer->Add(new wxStaticLine(this), 0, wxEXPAND);
    // Measured after filling, so that all links count. The given height is only a minimum: 202 is
    // used if the content needs 150, but content of 230 gets 230.
    m_wndTaskPanel->SetMinSize(wxSize(-1, std::max(taskPanelHeight, m_wndTaskPanel->GetBestSize().y)));
    sizer->Add(m_wndTaskPanel, 0, wxEXPAND);
    SetSizer(sizer);
    return true;
}

void CShortcutPane::CreateTaskPanel()
{
    m_wndTaskPanel = new CTaskPanel(this, 98);
    // The handler keeps a pointer to this pane; the panel is the pane's child window and goes away
    // with it.
    m_wndTaskPanel->SetNotifyHandler([this](int code, int itemId) { return OnTaskPanelNotify(code, itemId); });
    m_pTaskGroup = m_wndTaskPanel->AddGroup(ostrel::ui::LoadString(kTaskGroupCaption));
}

void CShortcutPane::AddTaskLink(int itemId, int icon, bool allowed)
{
    // The task id does double duty, as the link's control id and as the id of its caption string.
    m_wndTaskPanel->AddLinkItem(m_pTaskGroup, itemId, ostrel::ui::LoadString(itemId), icon);
    // The right is remembered apart from the link's state, because a pending task is disabled even
    // for an operator who holds the right. IsTaskAllowed answers for the right alone.
    m_taskAllowed[itemId] = allowed;
    const char* pending = PendingReason(itemId);
    m_wndTaskPanel->EnableItem(itemId, allowed && !pending);
    if (pending)
        m_wndTaskPanel->SetItemToolTip(itemId, pending);
}

bool CShortcutPane::IsTaskAllowed(int itemId) const
{
    auto it = m_taskAllowed.find(itemId);
    return it != m_taskAllowed.end() && it->second;
}

bool CShortcutPaneUser::CreatePane(wxWindow* bar, const wxString& caption)
{
    // Creates the window here so that it carries the caption; CreateItems then finds a handle and
    // goes straight on to the tree and panel.
    if (!Create(bar, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, caption))
        return false;
    return CShortcutPane::CreateItems(bar, true, 220);
}

void CShortcutPaneUser::FillTaskPanel()
{
    // Tasks that touch many users at once ask for the full right on the user feature, while adding
    // a single user needs only the right to modify.
    const bool mayBulk = MayRunTask(FEATURE_USER, PERMISSION_ALL);
    AddTaskLink(TASK_ADD_NEW_USER, 0, GetItemAuthority(TheApp().m_pAdminPrivilegeList.get(), FEATURE_USER, 0) >= PERMISSION_MODIFY);
    AddTaskLink(TASK_EXPORT_USER, 13, mayBulk && ostrel::shell::FindCommandDialog(TASK_EXPORT_USER));
    AddTaskLink(TASK_IMPORT_USER, 14, mayBulk && ostrel::shell::FindCommandDialog(TASK_IMPORT_USER));
    // The transfer has a registry of its own, because its opener also takes the tree item whose
    // users are to be sent.
    AddTaskLink(TASK_TRANSFER_ALL_USERS, 2, mayBulk && ostrel::shell::FindUserTransfer());
    AddTaskLink(TASK_MANAGE_USERS_IN_DEVICE, 1, mayBulk && ostrel::shell::FindCommandDialog(TASK_MANAGE_USERS_IN_DEVICE));
    m_pDetailsGroup = m_wndTaskPanel->AddGroup(ostrel::ui::LoadString(kDetailsGroupCaption));
    m_wndTaskPanel->AddTextItem(m_pDetailsGroup, wxEmptyString, true);
    m_wndTaskPanel->AddTextItem(m_pDetailsGroup, wxEmptyString);
}

int CShortcutPaneUser::OnTaskPanelNotify(int code, int itemId)
{
    // The user wizards and windows registered by the user windows open from here.
    if (code == 1 && itemId == TASK_ADD_NEW_USER)
        return AddNewUser();
    if (code == 1 && (itemId == TASK_MANAGE_USERS_IN_DEVICE || itemId == TASK_IMPORT_USER || itemId == TASK_EXPORT_USER)) {
        const ostrel::shell::CommandDialogOpener* open = ostrel::shell::FindCommandDialog(itemId);
        // Returning 0 tells the panel that the click was not handled; 1 means it was, whatever the
        // window did.
        if (!open)
            return 0;
        (*open)(this);
        return 1;
    }
    if (code != 1 || itemId != TASK_TRANSFER_ALL_USERS)
        return 0;
    const ostrel::shell::UserTransferOpener* open = ostrel::shell::FindUserTransfer();
    if (!open)
        return 0;
    // Every user of the database, as the User tree's root gives them.
    TreeItemData all{};
    // Item 0 of department type stands for the root. The record is on the stack, so the opener may
    // use the pointer only until it returns.
    all.nItemID = 0;
    all.nType = TREE_DEPARTMENT;
    (*open)(this, &all);
    return 1;
}

int CShortcutPaneUser::AddNewUser()
{
    CMainFrame* frame = GetMainFrame();
    CPSMainTreeCtrl* tree = frame ? frame->m_pUserTree : nullptr;
    // The selected item is looked up in the user tree below, so it is used only while the frame is
    // in user mode.
    if (!tree || !frame->m_hSelectedItem.IsOk() || frame->m_nMode != kModeUser)
        return 0;
    // A user is added beside the selected user, in its department.
    wxTreeItemId parent = frame->m_hSelectedItem;
    // A department, or an item without a record, is taken as the parent as it stands; only a
    // selected user is replaced by its parent.
    if (const TreeItemData* record = tree->GetItemRecord(parent); record && record->nType == TREE_USER)
        parent = tree->GetItemParent(parent);
    tree->AddUserOrDepartment(parent, false);
    return 1;
}

int CShortcutPaneDevice::CreateItems(wxWindow* bar)
{
    // The one-argument version hides the base method of the same name, so the base has to be
    // named. The bool becomes the 1 or 0 this interface returns.
    return CShortcutPane::CreateItems(bar, true, 202) ? 1 : 0;
}

void CShortcutPaneDevice::FillTaskPanel()
{
    // Both conditions are needed: a registered search window and the right to modify devices. The
    // firmware upgrade asks for the full right.
    AddTaskLink(TASK_ADD_DEVICE, 11, ostrel::shell::FindDeviceSearch() && MayRunTask(FEATURE_DEVICE, PERMISSION_MODIFY));
    AddTaskLink(TASK_FIRMWARE_UPGRADE, 12,
                ostrel::shell::FindCommandDialog(TASK_FIRMWARE_UPGRADE) && MayRunTask(FEATURE_DEVICE, PERMISSION_ALL));
    m_pDetailsGroup = m_wndTaskPanel->AddGroup(ostrel::ui::LoadString(kDetailsGroupCaption));
    m_wndTaskPanel->AddTextItem(m_pDetailsGroup, wxEmptyString, true);
    m_wndTaskPanel->AddTextItem(m_pDetailsGroup, wxEmptyString);
}

int CShortcutPaneDevice::OnTaskPanelNotify(int code, int itemId)
{
    if (code == 1 && itemId == TASK_FIRMWARE_UPGRADE) {
        const ostrel::shell::CommandDialogOpener* open = ostrel::shell::FindCommandDialog(itemId);
        if (!open)
            return 0;
        (*open)(this);
        return 1;
    }
    if (code != 1 || itemId != TASK_ADD_DEVICE)
        return 0;
    const ostrel::shell::DeviceSearchOpener* open = ostrel::shell::FindDeviceSearch();
    if (!open)
        return 0;
    (*open)(this, nullptr);
    return 1;
}

int CShortcutPaneMonitoring::CreateItems(wxWindow* bar)
{
    return CShortcutPane::CreateItems(bar, false, 242) ? 1 : 0;
}

void CShortcutPaneMonitoring::FillTaskPanel()
{
    // The alarm setting dialog is the one of the Option menu: the same rule.
    AddTaskLink(TASK_ALARM_SETTING, 18,
                ostrel::shell::FindCommandDialog(ID_OPTION_ALARM_SETTING) &&
                    MayRunTask(FEATURE_MONITORING, PERMISSION_MODIFY));
    // These three need no registered opener, since the monitoring page does the work itself.
    // Exporting and deleting ask for the full right, uploading only for the right to modify.
    AddTaskLink(TASK_EXPORT_LOG, 13, MayRunTask(FEATURE_MONITORING, PERMISSION_ALL));
    AddTaskLink(TASK_UPLOAD_LOG, 10, MayRunTask(FEATURE_MONITORING, PERMISSION_MODIFY));
    AddTaskLink(TASK_DELETE_LOG, 9, MayRunTask(FEATURE_MONITORING, PERMISSION_ALL));
    m_pDetailsGroup = m_wndTaskPanel->AddGroup(ostrel::ui::LoadString(kDetailsGroupCaption));
    m_wndTaskPanel->AddTextItem(m_pDetailsGroup, wxEmptyString, true);
    m_wndTaskPanel->AddTextItem(m_pDetailsGroup, wxEmptyString);
}

int CShortcutPaneMonitoring::OnTaskPanelNotify(int code, int itemId)
{
    if (code != 1)
        return 0;
    CMainFrame* frame = GetMainFrame();
    // True only when the log list is in front: the right mode, the right tab and an existing page.
    const bool onLogList = frame && frame->m_nMode == kModeMonitoring && frame->m_nTabIndex == kLogListTab &&
                           frame->GetView(kPageMonitoring);
    // A lambda rather than a stored pointer, so that the page is looked up after
    // ShowMonitoringPage may have changed the view. It gives null when the frame or the page is
    // absent, and the task then does nothing.
    auto monitoring = [frame]() {
        return frame ? dynamic_cast<ostrel::shell::CMonitoringPage*>(frame->GetView(kPageMonitoring)) : nullptr;
    };
    switch (itemId) {
    case TASK_ALARM_SETTING:
        // Looked up under the menu's id, as in FillTaskPanel; the task's own id would not match
        // what enabled the link.
        if (const ostrel::shell::CommandDialogOpener* open = ostrel::shell::FindCommandDialog(ID_OPTION_ALARM_SETTING))
            (*open)(frame ? static_cast<wxWindow*>(frame) : this);
        break;
    case TASK_EXPORT_LOG:
        // Export works only from the log list and otherwise just shows a message, while uploading
        // and deleting switch to that list first.
        if (!onLogList)
            ostrel::ui::MessageBoxId(10611, wxOK | wxICON_EXCLAMATION);
        else if (auto* page = monitoring())
            page->ExportLogs();
        break;
    case TASK_UPLOAD_LOG:
    case TASK_DELETE_LOG:
        if (!onLogList && frame)
            frame->ShowMonitoringPage(kLogListTab);
        if (auto* page = monitoring()) {
            if (itemId == TASK_UPLOAD_LOG)
                page->UploadLogsFromDevices();
            else
                page->DeleteSelectedLogs();
        }
        break;
    default: return 0;
    }
    return 1;
}

int CShortcutPaneTA::CreateItems(wxWindow* bar)
{
    return CShortcutPane::CreateItems(bar, false, 202) ? 1 : 0;
}

void CShortcutPaneTA::FillTaskPanel()
{
    // Whoever sees the mode may open the report; the window applies the rights.
    AddTaskLink(TASK_TA_REPORT, 15, ostrel::shell::FindCommandDialog(TASK_TA_REPORT) != nullptr);
    // As with the report, a registered window is enough here; no right is checked for these links.
    AddTaskLink(TASK_HOLIDAY_RULES, 16, ostrel::shell::FindCommandDialog(TASK_HOLIDAY_RULES) != nullptr);
    AddTaskLink(TASK_INOUT_BOARD, 17, ostrel::shell::FindCommandDialog(TASK_INOUT_BOARD) != nullptr);
    m_pDetailsGroup = m_wndTaskPanel->AddGroup(ostrel::ui::LoadString(kDetailsGroupCaption));
    m_wndTaskPanel->AddTextItem(m_pDetailsGroup, wxEmptyString, true);
    m_wndTaskPanel->AddTextItem(m_pDetailsGroup, wxEmptyString);
}

int CShortcutPaneTA::OnTaskPanelNotify(int code, int itemId)
{
    // Other codes and ids are turned away first, so the choice of flag below has only three tasks
    // to tell apart.
    if (code != 1 || (itemId != TASK_TA_REPORT && itemId != TASK_HOLIDAY_RULES && itemId != TASK_INOUT_BOARD))
        return 0;
    const ostrel::shell::CommandDialogOpener* open = ostrel::shell::FindCommandDialog(itemId);
    if (!open)
        return 0;
    // The report window and the in/out board are one at a time: while one is
    // open its entry does nothing. The holiday rules are modal.
    int* openFlag = itemId == TASK_TA_REPORT     ? &TheApp().m_bTAReportOpen
                    : itemId == TASK_INOUT_BOARD ? &TheApp().m_bInOutBoardOpen
                                                 : nullptr;
    // Reports the click as handled although nothing opens. For the holiday rules the pointer is
    // null and this test is passed over.
    if (openFlag && *openFlag)
        return 1;
    // Set before the opener runs, so a second click arriving while the window is being built
    // already finds it taken.
    if (openFlag)
        *openFlag = 1;
    (*open)(GetMainFrame());
    return 1;
}

int CShortcutPaneDoors::CreateItems(wxWindow* bar)
{
    return CShortcutPane::CreateItems(bar, false, 120) ? 1 : 0;
}

void CShortcutPaneDoors::FillTaskPanel()
{
    // This pane has no tasks: the task group made by the base stays empty, and only the detail
    // lines are added.
    m_pDetailsGroup = m_wndTaskPanel->AddGroup(ostrel::ui::LoadString(kDetailsGroupCaption));
    m_wndTaskPanel->AddTextItem(m_pDetailsGroup, wxEmptyString, true);
    m_wndTaskPanel->AddTextItem(m_pDetailsGroup, wxEmptyString);
}

int CShortcutPaneDoors::OnTaskPanelNotify(int, int)
{
    // With no links in the panel there is no click to handle.
    return 0;
}

int CShortcutPaneLift::CreateItems(wxWindow* bar)
{
    return CShortcutPane::CreateItems(bar, false, 202) ? 1 : 0;
}

void CShortcutPaneLift::FillTaskPanel()
{
    AddTaskLink(TASK_LIFT_TRANSFER, 2,
                ostrel::shell::FindCommandDialog(TASK_LIFT_TRANSFER) && MayRunTask(FEATURE_LIFT, PERMISSION_ALL));
    AddTaskLink(TASK_LIFT_MANAGE_USERS, 1,
                ostrel::shell::FindCommandDialog(TASK_LIFT_MANAGE_USERS) && MayRunTask(FEATURE_LIFT, PERMISSION_MODIFY));
    // Adding a lift depends on the right alone, because AddNewLift below does it without a
    // registered window.
    AddTaskLink(TASK_ADD_NEW_LIFT, 0, MayRunTask(FEATURE_LIFT, PERMISSION_MODIFY));
    m_pDetailsGroup = m_wndTaskPanel->AddGroup(ostrel::ui::LoadString(kDetailsGroupCaption));
    m_wndTaskPanel->AddTextItem(m_pDetailsGroup, wxEmptyString, true);
    m_wndTaskPanel->AddTextItem(m_pDetailsGroup, wxEmptyString);
}

int CShortcutPaneLift::OnTaskPanelNotify(int code, int itemId)
{
    if (code != 1)
        return 0;
    if (itemId == TASK_ADD_NEW_LIFT)
        return AddNewLift();
    if (itemId != TASK_LIFT_TRANSFER && itemId != TASK_LIFT_MANAGE_USERS)
        return 0;
    const ostrel::shell::CommandDialogOpener* open = ostrel::shell::FindCommandDialog(itemId);
    if (!open)
        return 0;
    (*open)(GetMainFrame());
    return 1;
}

// Returns 0 only when there is no main frame. A full list, a cancelled dialog, a refused name and
// a failed save all return 1, since the click was dealt with.
int CShortcutPaneLift::AddNewLift()
{
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return 0;
    int lifts = 0;
    // The list holds groups as well as lifts, so its size cannot serve as the number of lifts.
    for (const TreeItemData* record : frame->m_listLifts.Items<TreeItemData>())
        lifts += record->nType == TREE_LIFT ? 1 : 0;
    if (lifts >= kMaxLifts) {
        ostrel::ui::MessageBox(wxString::Format("The count of Lift limit is %d. Can't add more Lift.", kMaxLifts),
                               wxOK | wxICON_EXCLAMATION, this);
        return 1;
    }

    // The group of the selected item: a group itself, or the group of a lift
    // or of a lift's floor or reader; the first group otherwise.
    int groupId = 0;
    const TreeItemData* selected = m_pTree ? m_pTree->GetItemRecord(m_pTree->GetSelection()) : nullptr;
    // Climbs at most three levels. From a reader, the first step reaches the lift and the second
    // its group, where the loop stops; a missing selection or a parent without a record ends it
    // with null.
    for (int depth = 0; selected && depth < 3 && selected->nType != TREE_LIFT_GROUP; ++depth) {
        const wxTreeItemId parent = m_pTree->GetItemParent(wxTreeItemId(selected->hTreeItem));
        selected = parent.IsOk() ? m_pTree->GetItemRecord(parent) : nullptr;
    }
    if (selected && selected->nType == TREE_LIFT_GROUP) {
        // The id is copied before the dialog opens, so the record pointer is not needed once the
        // dialog lets other events run.
        groupId = static_cast<int>(selected->nItemID);
    } else {
        // The first group in list order is taken. If there is none, groupId stays 0 and is passed
        // on as such.
        for (const TreeItemData* record : frame->m_listLifts.Items<TreeItemData>())
            if (record->nType == TREE_LIFT_GROUP) {
                groupId = static_cast<int>(record->nItemID);
                break;
            }
    }

    // The count gives the suggested name: with three lifts the field starts with "Lift 4".
    wxTextEntryDialog ask(this, "Lift name", "Add New Lift", wxString::Format("Lift %d", lifts + 1));
    ask.SetMaxLength(kTreeNameMaxLength);
    if (ask.ShowModal() != wxID_OK)
        return 1;
    // Stripping comes before the test, so a name made only of blanks counts as empty and is
    // refused.
    const wxString name = ask.GetValue().Strip(wxString::both);
    if (name.empty() || name.find_first_of(",/") != wxString::npos) {
        ostrel::ui::MessageBox("A lift name must not be empty nor hold a comma or a slash.",
                               wxOK | wxICON_EXCLAMATION, this);
        return 1;
    }
    // Zeroed first, so every field but the name goes to the insert as 0.
    LiftBasicInfo lift{};
    CopyRecordText(lift.szName, name.utf8_string());
    // A negative result means failure; the tree is then left as it was.
    if (OSTREL_CALL(Fleet, InsertLiftBasicInfo, &lift, groupId) < 0) {
        ostrel::ui::MessageBoxId(kFailToSaveData, wxOK | wxICON_STOP, this);
        return 1;
    }
    // Reached only after a successful insert, so that the new lift shows up in the tree.
    frame->ReloadTree(kModeLift);
    frame->UpdateCaptionBar();
    return 1;
}
