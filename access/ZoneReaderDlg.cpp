/*
 * The "Add Device" picker: devices checked in a tree on the left become zone members in the list
 * on the right. The caller's members are copied into m_rows when the dialog is shown, Add and
 * Remove change just that copy, and Save writes it back while Close drops it. m_rows and the list
 * box share their indexes, so every change must be made to both. A rule set chosen by the derived
 * class decides what Add asks, how a row reads, whether new rows are sorted and whether a master
 * is required.
 */
#include "access/ZoneReaderDlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "access/ZoneDialogs.h"
#include "access/ZoneTypes.h"
#include "app/PalisarApp.h"
#include "app/records/DeviceListItem.h"
#include "app/records/RecordText.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"

namespace {

using Step = ZonePickerRules::Step;
using Text = ZonePickerRules::Text;

// In each set the Step picks the question Add asks before taking devices, and the Text picks the
// member field shown after the name. The two go together: a set that asks for the role also shows
// the role.
constexpr ZonePickerRules kAccessRules{Step::MasterMember, Text::Role, false, true};
constexpr ZonePickerRules kPlainRules{Step::None, Text::Name, false, true};
constexpr ZonePickerRules kAntiPassbackRules{Step::InOut, Text::InOut, true, true};
constexpr ZonePickerRules kAlarmRules{Step::AlarmAttribute, Text::AlarmAttribute, false, true};
constexpr ZonePickerRules kMusterRules{Step::InOut, Text::InOut, true, false};

const wxSize kDialogUnits(330, 220);

} // namespace

CZoneReaderDlg::CZoneReaderDlg(wxWindow* pParent, const ZonePickerRules& rules, int nDeviceFilter)
    : CDeviceTreeDialog(pParent, "Add Device", kDialogUnits), m_rules(rules), m_nDeviceFilter(nDeviceFilter)
{
    m_listMembers = new wxListBox(this, IDC_LIST_MEMBERS);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, IDC_BUTTON_ADD, ">", wxDefaultPosition, wxSize(FromDIP(36), -1)), 0, wxBOTTOM, 8);
    buttons->Add(new wxButton(this, IDC_BUTTON_REMOVE, "<", wxDefaultPosition, wxSize(FromDIP(36), -1)), 0);
    buttons->AddStretchSpacer();
    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    lists->Add(m_treeDevice, 1, wxEXPAND);
    lists->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    lists->Add(m_listMembers, 1, wxEXPAND);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->AddStretchSpacer();
    bottom->Add(new wxButton(this, IDC_BUTTON_SAVE, "Save"), 0, wxRIGHT, 8);
    bottom->Add(new wxButton(this, IDC_BUTTON_CLOSE, "Close"), 0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Select Device below Tree"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(lists, 1, wxEXPAND | wxALL, 10);
    top->Add(bottom, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(top);
    ostrel::ui::CentreOnOwnerWindow(this);
    // Esc and the title bar's close box now act as a click on Close, so they also discard the
    // edited rows.
    SetEscapeId(IDC_BUTTON_CLOSE);

    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedAdd(); }, IDC_BUTTON_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedRemove(); }, IDC_BUTTON_REMOVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedSave(); }, IDC_BUTTON_SAVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedClose(); }, IDC_BUTTON_CLOSE);
}

bool CZoneReaderDlg::OnInitDialog()
{
    // Shown again (a picture of it, say): the tree is made anew.
    m_treeDevice->DeleteAllItems();
    const wxTreeItemId root = InsertRootItem(m_nDeviceFilter);
    if (CMainFrame* frame = GetMainFrame()) {
        // The frame's device list is read on demand, when it is still empty. Without a main frame
        // the tree shows just its root.
        if (frame->m_listDevices.GetCount() == 0)
            frame->SelectDeviceTreeList();
        m_treeDevice->FillRoots(&frame->m_listDevices, root);
    }
    ShowRoot(root);

    // Each member at the top: the rows show the list in reverse order.
    m_rows.clear();
    m_listMembers->Clear();
    m_bMasterExists = false;
    if (m_pMemberList)
        for (const ZoneMemberInfo* member : m_pMemberList->Items<ZoneMemberInfo>()) {
            // A row starts zeroed and takes over just the fields copied below. Save writes rows
            // back in place of the old records, so a field added to ZoneMemberInfo must be copied
            // here too or it comes back as zero.
            ZoneMemberInfo row{};
            row.nDeviceID = member->nDeviceID;
            CopyRecordText(row.szName, RecordTextOf(member->szName));
            row.nRole = member->nRole;
            row.nAttribute = member->nAttribute;
            row.nArmType = member->nArmType;
            // Members A, B, C become rows C, B, A, and Save stores them in that row order.
            InsertRow(0, row);
            if (m_rules.step == Step::MasterMember && row.nRole == ZONE_ROLE_MASTER)
                m_bMasterExists = true;
        }
    return true;
}

void CZoneReaderDlg::OnNMClickTreeDevice(const wxTreeItemId& item, bool onCheckBox)
{
    if (!item.IsOk())
        return;
    // A click on the box flips the item's own state and gives the result to everything below it,
    // so children in mixed states end up alike. A click beside the box just selects.
    const bool wasSelected = m_treeDevice->GetSelection() == item;
    m_treeDevice->SelectItem(item);
    // The box of the selected item takes its whole subtree along.
    if (onCheckBox && (wasSelected || m_treeDevice->GetSelection() == item))
        m_treeDevice->SetSubtreeCheck(item, !m_treeDevice->GetCheck(item));
}

wxString CZoneReaderDlg::RowText(const ZoneMemberInfo& member) const
{
    // The suffix is added only when it is not empty: an alarm member "Lobby" with attribute 0
    // reads just "Lobby", while another attribute gives "Lobby : " and the attribute's name.
    const wxString name = wxString::FromUTF8(RecordTextOf(member.szName).data(), RecordTextOf(member.szName).size());
    const char* suffix = "";
    switch (m_rules.text) {
    case Text::AlarmAttribute: suffix = member.nAttribute == 0 ? "" : ZoneAlarmAttributeName(member.nAttribute); break;
    case Text::InOut: suffix = ZoneInOutName(member.nAttribute); break;
    case Text::Role: suffix = ZoneRoleName(member.nRole); break;
    case Text::Name: break;
    }
    return *suffix ? wxString::Format("%s : %s", name, suffix) : name;
}

// A master must be a known device without a parent and not one of the three models ruled out here.
// An unknown ID gives false.
bool CZoneReaderDlg::IsMasterCandidate(uint32_t nDeviceID)
{
    const DeviceListItem* device = TheApp().FindDevice(nDeviceID);
    return device && device->nParentID == 0 && device->nModel != MODEL_ZELK_IO && device->nModel != MODEL_MORVIO &&
           device->nModel != MODEL_RF_READER;
}

void CZoneReaderDlg::InsertRow(size_t index, const ZoneMemberInfo& member)
{
    // An index past the end appends. The same clamped index goes to both containers, which works
    // because the list box is created without its own sorting.
    index = std::min(index, m_rows.size());
    m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(index), member);
    m_listMembers->Insert(RowText(member), static_cast<unsigned>(index));
}

// False means the user cancelled, and Add then stops before touching the rows. The values chosen
// here apply to every device taken in that pass of Add.
bool CZoneReaderDlg::RunAttributeStep()
{
    switch (m_rules.step) {
    case Step::None: return true;
    case Step::AlarmAttribute: {
        // Only with a tree item selected; otherwise the last values stand.
        if (!m_treeDevice->GetSelection().IsOk())
            return true;
        CSetupAlarmZoneAttributeDlg dialog(this);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        m_nAttribute = dialog.m_nAttribute;
        m_nArmType = dialog.m_nArmType;
        return true;
    }
    case Step::InOut:
    case Step::MasterMember: {
        CSetupZoneAttributeDlg dialog(this);
        // Set before ShowModal, because the dialog fills its list from the mode while it is being
        // shown.
        dialog.m_nMode = m_rules.step == Step::InOut ? CSetupZoneAttributeDlg::kModeInOut
                                                     : CSetupZoneAttributeDlg::kModeMasterMember;
        if (dialog.ShowModal() != wxID_OK)
            return false;
        if (m_rules.step == Step::InOut)
            m_nAttribute = dialog.m_nValue;
        else
            m_nRole = dialog.m_nValue;
        return true;
    }
    }
    return true;
}

// Builds a row from the last answers of RunAttributeStep. It can also set m_bMasterExists, so call
// it just for a device that is really going to be inserted.
ZoneMemberInfo CZoneReaderDlg::NewRow(uint32_t nDeviceID, const char* szName)
{
    ZoneMemberInfo row{};
    row.nDeviceID = nDeviceID;
    CopyRecordText(row.szName, szName);
    row.nRole = ZONE_ROLE_MEMBER;
    switch (m_rules.step) {
    case Step::AlarmAttribute:
        row.nAttribute = m_nAttribute;
        row.nArmType = m_nArmType;
        break;
    case Step::InOut: row.nAttribute = m_nAttribute; break;
    case Step::MasterMember:
        // One master at most: the first suitable device takes the role and the rest stay members.
        // With Master chosen and devices 11 (nParentID 10), 10 and 12 (no parent) taken in that
        // order, 11 stays a member, 10 becomes master and 12 a member.
        if (m_nRole == ZONE_ROLE_MASTER && !m_bMasterExists && IsMasterCandidate(nDeviceID)) {
            row.nRole = ZONE_ROLE_MASTER;
            m_bMasterExists = true;
        }
        break;
    case Step::None: break;
    }
    return row;
}

// Visits the children before the item itself and whether or not the item is checked, so checked
// devices under an unchecked node are still found. A return skips just this one item; the walk
// goes on with its siblings.
void CZoneReaderDlg::AddCheckedBelow(const wxTreeItemId& item)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_treeDevice->GetFirstChild(item, cookie); child.IsOk();
         child = m_treeDevice->GetNextChild(item, cookie))
        AddCheckedBelow(child);
    const TreeItemData* record = m_treeDevice->GetItemRecord(item);
    if (!m_treeDevice->GetCheck(item) || !record || record->nItemID == 0 || record->nType == TREE_ZELK_IO)
        return;
    // A device already in the rows keeps its row and its old attribute. To change the attribute it
    // has to be removed and added again.
    for (const ZoneMemberInfo& row : m_rows)
        if (row.nDeviceID == record->nItemID)
            return;
    CMainFrame* frame = GetMainFrame();
    if (frame && frame->CountZonesOfReader(record->nItemID) >= kZonesPerReader) {
        ostrel::ui::MessageBox(
            wxString::Format("Cannot add device[ID:%u] to zone, which exceeded the number of zone to include one device.",
                             DisplayDeviceID(record->nItemID)),
            wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    // Made after all the checks above, since a row that was refused could otherwise have used up
    // the master role.
    const ZoneMemberInfo row = NewRow(record->nItemID, record->szName);
    size_t index = m_rows.size();
    if (m_rules.bSorted) {
        const wxString text = RowText(row);
        // Stops at the first row whose text is greater, ignoring case, so equal texts keep their
        // order of arrival. With rows "A1" and "c3", a new "B2" passes "A1", stops at "c3" and
        // gets index 1. The suffix is part of the text compared.
        for (index = 0; index < m_rows.size(); ++index)
            if (RowText(m_rows[index]).CmpNoCase(text) > 0)
                break;
    }
    InsertRow(index, row);
}

void CZoneReaderDlg::OnBnClickedAdd()
{
    if (!RunAttributeStep())
        return;
    const wxTreeItemId root = m_treeDevice->GetRootItem();
    if (!root.IsOk())
        return;
    AddCheckedBelow(root);
    // Cleared after each pass, so that a device later removed from the rows is not brought back by
    // the next Add. A cancelled question returns earlier and leaves the checks as they were.
    m_treeDevice->SetCheck(root, false);
    m_treeDevice->SetSubtreeCheck(root, false);
}

void CZoneReaderDlg::OnBnClickedRemove()
{
    const int selected = m_listMembers->GetSelection();
    if (selected == wxNOT_FOUND || static_cast<size_t>(selected) >= m_rows.size())
        return;
    // Read before the row is erased. Freeing the flag lets a later Add name a new master.
    if (m_rules.step == Step::MasterMember && m_rows[static_cast<size_t>(selected)].nRole == ZONE_ROLE_MASTER)
        m_bMasterExists = false;
    m_rows.erase(m_rows.begin() + selected);
    m_listMembers->Delete(static_cast<unsigned>(selected));
}

void CZoneReaderDlg::OnBnClickedClose()
{
    // Just the working copy is dropped; the caller's list stays as it was when the dialog opened.
    m_rows.clear();
    m_listMembers->Clear();
    ostrel::ui::EndDialog(this, wxID_CANCEL);
}

void CZoneReaderDlg::OnBnClickedSave()
{
    // A master already among the rows is kept. Otherwise the first suitable row, from the top, is
    // promoted. If none is suitable, which includes an empty list, the message is shown and the
    // dialog stays open with nothing stored.
    if (m_rules.bMasterRule) {
        bool hasMaster = false;
        for (const ZoneMemberInfo& row : m_rows)
            hasMaster = hasMaster || row.nRole == ZONE_ROLE_MASTER;
        if (!hasMaster) {
            for (ZoneMemberInfo& row : m_rows)
                if (IsMasterCandidate(row.nDeviceID)) {
                    row.nRole = ZONE_ROLE_MASTER;
                    hasMaster = true;
                    break;
                }
        }
        if (!hasMaster) {
            ostrel::ui::MessageBox("No master device found. Please select master device first.",
                                   wxOK | wxICON_EXCLAMATION, this);
            return;
        }
    }
    // The caller's list is replaced as a whole, and not before the master check has passed, so a
    // refused Save leaves it untouched.
    if (m_pMemberList) {
        m_pMemberList->RemoveAll();
        for (const ZoneMemberInfo& row : m_rows)
            AddRecordCopy(*m_pMemberList, row);
    }
    ostrel::ui::EndDialog(this, wxID_OK);
}

// Any mode other than ZONE_ACCESS gets the plain rules and the unfiltered tree. The base is built
// before m_nMode is set, so its arguments have to use the nMode parameter.
CSetupZoneReaderDlg::CSetupZoneReaderDlg(wxWindow* pParent, int nMode)
    : CZoneReaderDlg(pParent, nMode == ZONE_ACCESS ? kAccessRules : kPlainRules,
                     nMode == ZONE_ACCESS ? DEVICE_FILTER_NOT_RF : DEVICE_FILTER_ALL),
      m_nMode(nMode)
{
}

// One answer, In or Out, covers a whole pass of Add, so a zone with both kinds of device takes two
// passes.
CSetupZoneAPBReaderDlg::CSetupZoneAPBReaderDlg(wxWindow* pParent)
    : CZoneReaderDlg(pParent, kAntiPassbackRules, DEVICE_FILTER_ALL)
{
}

// The attribute and the arm/disarm type are asked together, and both go into each row added in
// that pass.
CSetupZoneALReaderDlg::CSetupZoneALReaderDlg(wxWindow* pParent)
    : CZoneReaderDlg(pParent, kAlarmRules, DEVICE_FILTER_ALL)
{
}

// Asks the same question and shows the same row text as the anti-passback picker; the two rule
// sets differ in their last flag.
CSetupZoneMusterReaderDlg::CSetupZoneMusterReaderDlg(wxWindow* pParent)
    : CZoneReaderDlg(pParent, kMusterRules, DEVICE_FILTER_ALL)
{
}
