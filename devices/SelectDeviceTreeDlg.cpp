/*
 * Lets the operator tick one or several devices and hands back the choice. The three constructors
 * set the mode flags and share Create; the tree is filled later, when the dialog is initialised
 * for showing. In single-choice mode a click clears the other ticks before the base class toggles
 * the box, and may first test the device against a door's readers. OnOK then either collects the
 * ticked devices into m_pChosenDevices or stores the ID, name and model of the one ticked item.
 */
#include "devices/SelectDeviceTreeDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/PalisarApp.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"

namespace {
constexpr int IDS_ITEM_EXISTS = 10392;
constexpr int IDS_READER_ONLY = 10527;
constexpr int IDS_NO_SELECTED_DEVICE = 10648;
constexpr int IDS_DOOR_READERS_NOT_LINKED = 10989;
const wxSize kDialogUnits(236, 206);
} // namespace

CSelectDeviceTreeDlg::CSelectDeviceTreeDlg(int nFilterKind, bool bSingleChoice, const wxString& strPrompt,
                                           wxWindow* pParent)
    : CDeviceTreeDialog(pParent, "Device Tree", kDialogUnits),
      m_nFilterKind(nFilterKind),
      m_strPrompt(strPrompt),
      m_bSingleChoice(bSingleChoice)
{
    Create();
}

// The door is not a parameter: with bCheckDoorReaders set, m_nDoorID must hold it before the
// operator ticks a device.
CSelectDeviceTreeDlg::CSelectDeviceTreeDlg(bool bCheckDoorReaders, const wxString& strPrompt, wxWindow* pParent)
    : CDeviceTreeDialog(pParent, "Device Tree", kDialogUnits),
      m_strPrompt(strPrompt),
      m_bSingleChoice(true),
      m_bCheckDoorReaders(bCheckDoorReaders)
{
    Create();
}

// One tick at most, yet the answer comes in m_pChosenDevices and not in m_nSelectedID.
CSelectDeviceTreeDlg::CSelectDeviceTreeDlg(const wxString& strPrompt, wxWindow* pParent)
    : CDeviceTreeDialog(pParent, "Device Tree", kDialogUnits),
      m_nFilterKind(DEVICE_FILTER_NOT_RF),
      m_strPrompt(strPrompt),
      m_bSingleChoice(true),
      m_bListResult(true)
{
    Create();
}

void CSelectDeviceTreeDlg::Create()
{
    m_staticPrompt = new wxStaticText(this, IDC_STATIC_PROMPT, "Select the device");
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_treeDevice, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(m_staticPrompt, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizer(top);
    CentreOnParent();

    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    Bind(wxEVT_TREE_SEL_CHANGED, &CSelectDeviceTreeDlg::OnTvnSelchangedTreeDevice, this, IDC_TREE_DEVICE);
    // OnOK does not skip the event, so wxDialog's own OK handling does not run and OnOK alone
    // decides whether the dialog closes.
    Bind(wxEVT_BUTTON, &CSelectDeviceTreeDlg::OnOK, this, wxID_OK);
}

bool CSelectDeviceTreeDlg::OnInitDialog()
{
    const wxTreeItemId root = InsertRootItem(m_nFilterKind);
    // Without a main frame the tree shows just its root.
    if (CObLinkedList* records = FrameDeviceRecords()) {
        // Every device with its RF readers below it; a filtered choice is a flat list.
        if (m_nFilterKind == DEVICE_FILTER_ALL || m_nFilterKind == DEVICE_FILTER_NOT_RF)
            m_treeDevice->FillRoots(records, root);
        else
            m_treeDevice->InsertDeviceItems(records, root);
    }
    ShowRoot(root);
    AdjustLayout();
    return true;
}

void CSelectDeviceTreeDlg::AdjustLayout()
{
    if (m_strPrompt.empty()) {
        // The test keeps a second call from shrinking the dialog again: a height of 300 becomes
        // 280 and stays 280.
        if (m_staticPrompt->IsShown()) {
            m_staticPrompt->Hide();
            SetSize(GetSize() - wxSize(0, 20));
        }
    } else {
        m_staticPrompt->SetLabel(m_strPrompt);
        m_staticPrompt->Show();
    }
    Layout();
}

void CSelectDeviceTreeDlg::UncheckAll()
{
    m_treeDevice->SetSubtreeCheck(m_treeDevice->GetRootItem(), false);
}

// Returns the first ticked item, looking at a parent before its children. The starting item itself
// is not tested, so a ticked root is never the answer.
wxTreeItemId CSelectDeviceTreeDlg::CheckedItem(const wxTreeItemId& below) const
{
    const wxTreeItemId parent = below.IsOk() ? below : m_treeDevice->GetRootItem();
    if (!parent.IsOk())
        return {};
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_treeDevice->GetFirstChild(parent, cookie); child.IsOk();
         child = m_treeDevice->GetNextChild(parent, cookie)) {
        if (m_treeDevice->GetCheck(child))
            return child;
        if (const wxTreeItemId found = CheckedItem(child); found.IsOk())
            return found;
    }
    return {};
}

void CSelectDeviceTreeDlg::OnNMClickTreeDevice(const wxTreeItemId& item, bool onCheckBox)
{
    const wxTreeItemId root = m_treeDevice->GetRootItem();
    m_bRootClicked = false;
    if (item.IsOk()) {
        if (item == root)
            m_bRootClicked = true;
        else
            m_hClickedItem = item;
        // Selecting can raise wxEVT_TREE_SEL_CHANGED within this call, and its handler reads
        // m_bRootClicked, which must therefore be set already.
        m_treeDevice->SelectItem(item);
    }
    if (!item.IsOk() || !onCheckBox)
        return;
    // The state the box will have once the base class has toggled it.
    const bool newState = !m_treeDevice->GetCheck(item);
    if (!m_bSingleChoice) {
        if (m_bRootClicked)
            m_treeDevice->SetSubtreeCheck(root, newState);
        return;
    }
    // Unticking needs no work here: the toggle clears the box and leaves no device chosen.
    if (!newState)
        return;
    if (m_bRootClicked) {
        // Checked now, so that the tree's toggle leaves it unchecked: the root is no choice.
        m_treeDevice->SetCheck(root, true);
        return;
    }
    // The clicked box is unticked as well at this point, so the coming toggle ticks it and it
    // becomes the single tick.
    UncheckAll();
    if (m_bCheckDoorReaders && !CheckDoorReaders()) {
        UncheckAll();
        m_treeDevice->SetCheck(item, true); // the toggle leaves it unchecked
    }
}

void CSelectDeviceTreeDlg::OnTvnSelchangedTreeDevice(wxTreeEvent& event)
{
    if (m_bSingleChoice && m_bRootClicked)
        m_treeDevice->SetCheck(m_treeDevice->GetRootItem(), false);
    event.Skip();
}

// An RF reader is judged by its parent: one with parent 7 is linked to device 7 and to another
// device whose parent is 7. Other devices must agree in bDirect, and then be RS485 devices with
// the same parent or parent and child.
bool CSelectDeviceTreeDlg::AreDevicesLinked(const DeviceListItem& a, const DeviceListItem& b)
{
    if (b.nModel == MODEL_RF_READER)
        return b.nParentID == a.nDeviceID || b.nParentID == a.nParentID;
    if (a.nModel == MODEL_RF_READER)
        return a.nParentID == b.nDeviceID || a.nParentID == b.nParentID;
    if (a.bDirect != b.bDirect)
        return false;
    return (a.nConnType == CONN_RS485 && b.nConnType == CONN_RS485 && a.nParentID == b.nParentID) ||
           b.nParentID == a.nDeviceID || a.nParentID == b.nDeviceID;
}

bool CSelectDeviceTreeDlg::CheckDoorReaders()
{
    // OnNMClickTreeDevice has just stored the clicked item, so this is the device about to be
    // ticked. Without its record or a main frame there is nothing to compare, and the choice
    // passes.
    const TreeItemData* chosen = m_treeDevice->GetItemRecord(m_hClickedItem);
    CMainFrame* frame = GetMainFrame();
    if (!chosen || !frame)
        return true;
    // Looks through the readers of every door: one that is already assigned anywhere is refused.
    for (const TreeItemData* record : frame->m_listDoors.Items<TreeItemData>()) {
        if (record->nType >= TREE_READER && record->nItemID == chosen->nItemID) {
            ostrel::ui::MessageBoxId(IDS_ITEM_EXISTS, wxOK | wxICON_EXCLAMATION, this);
            return false;
        }
    }
    // The first reader found on this door stands for the door; further ones are not compared. A
    // door without readers accepts the choice.
    const TreeItemData* existing = nullptr;
    for (const TreeItemData* record : frame->m_listDoors.Items<TreeItemData>()) {
        if (record->nType >= TREE_READER && record->nParentID == static_cast<uint32_t>(m_nDoorID)) {
            existing = record;
            break;
        }
    }
    if (!existing)
        return true;
    const DeviceListItem* a = TheApp().FindDevice(chosen->nItemID);
    const DeviceListItem* b = TheApp().FindDevice(existing->nItemID);
    // A device missing from the device list refuses the choice without a message.
    if (!a || !b)
        return false;
    if (AreDevicesLinked(*a, *b))
        return true;
    // Unlinked readers are left to the operator: Yes accepts the pair, another answer takes the
    // tick back.
    return ostrel::ui::MessageBoxId(IDS_DOOR_READERS_NOT_LINKED, wxYES_NO | wxICON_QUESTION, this) == wxID_YES;
}

void CSelectDeviceTreeDlg::OnOK(wxCommandEvent&)
{
    // Closes with wxID_OK even when nothing is ticked, so the caller has to test for an empty
    // list, as PickAccessLogDevices does.
    if (!m_bSingleChoice) {
        CollectCheckedDevices();
        ostrel::ui::EndDialog(this, wxID_OK);
        return;
    }
    if (m_bListResult) {
        CollectCheckedDevices();
        // Keeps the dialog open until a device is ticked. The list is still empty here, so the
        // next OK adds no device twice.
        if (m_pChosenDevices->GetCount() == 0) {
            ostrel::ui::MessageBoxId(IDS_NO_SELECTED_DEVICE, wxOK, this);
            return;
        }
        ostrel::ui::EndDialog(this, wxID_OK);
        return;
    }
    // The answer is the ticked device: a label only clicked, or a box the
    // door check took back, chooses nothing.
    const wxTreeItemId chosen = CheckedItem();
    if (!chosen.IsOk()) {
        // A code of its own lets the caller tell "OK without a choice" from wxID_OK.
        ostrel::ui::EndDialog(this, IDNORESULT);
        return;
    }
    if (m_treeDevice->GetItemText(chosen).empty())
        return;
    const TreeItemData* record = m_treeDevice->GetItemRecord(chosen);
    if (!record)
        return;
    // Items of these two types can be ticked but not returned; the dialog stays open for another
    // choice.
    if (record->nType == TREE_ZELK_IO || record->nType == TREE_LIFT_BOARD) {
        ostrel::ui::MessageBoxId(IDS_READER_ONLY, wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    m_nSelectedID = static_cast<int>(record->nItemID);
    m_strSelectedName = wxString::FromUTF8(record->szName);
    m_nSelectedModel = record->nModel;
    ostrel::ui::EndDialog(this, wxID_OK);
}
