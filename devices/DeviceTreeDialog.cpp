/*
 * Builds the check-box tree shared by the device pickers, turns mouse clicks into ticks and
 * gathers the ticked devices. A derived dialog calls InsertRootItem, adds its items below the root
 * and then calls ShowRoot, which unticks them. A click passes through OnTreeLeftDown to
 * ClickTreeItem, where the derived handler runs before the box toggles and so still sees the old
 * state.
 */
#include "devices/DeviceTreeDialog.h"

#include "app/PalisarApp.h"
#include "app/records/DeviceTreeRoot.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"

namespace {
constexpr int IDS_DEVICE = 25;
constexpr int kRootImage = 8;
} // namespace

CObLinkedList* FrameDeviceRecords()
{
    CMainFrame* frame = GetMainFrame();
    return frame ? &frame->m_listDevices : nullptr;
}

CDeviceTreeDialog::CDeviceTreeDialog(wxWindow* pParent, const wxString& title, wxSize dialogUnits)
    : wxDialog(pParent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pRootRecord(MakeAllDevicesRootItem()),
      m_pChosenDevices(std::make_unique<CObLinkedList>(false))
{
    m_treeDevice = new CPSDeviceTreeCtrl(this, 0, IDC_TREE_DEVICE,
                                         wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_THEME);
    m_treeDevice->Bind(wxEVT_LEFT_DOWN, &CDeviceTreeDialog::OnTreeLeftDown, this);
    SetSize(ConvertDialogToPixels(dialogUnits));
}

CDeviceTreeDialog::~CDeviceTreeDialog()
{
    // The items point at the root record: they go first.
    m_treeDevice->DeleteAllItems();
    FreeRecord(m_pRootRecord);
}

wxTreeItemId CDeviceTreeDialog::InsertRootItem(int nFilterKind)
{
    // The boxes are made again, so that they follow the current theme.
    m_treeDevice->EnableCheckBoxes(false);
    m_treeDevice->EnableCheckBoxes(true);
    m_treeDevice->m_nDeviceFilter = nFilterKind;
    if (CMainFrame* frame = GetMainFrame())
        m_treeDevice->SetImageList(frame->GetTreeImageList());
    wxTreeItemId root = m_treeDevice->AddRoot(ostrel::ui::LoadString(IDS_DEVICE), kRootImage, kRootImage);
    m_treeDevice->SetItemRecord(root, m_pRootRecord);
    m_treeDevice->SetCheck(root, false);
    return root;
}

void CDeviceTreeDialog::ShowRoot(const wxTreeItemId& root)
{
    // Every item gets its box, unchecked.
    m_treeDevice->SetSubtreeCheck(root, false);
    m_treeDevice->Expand(root);
    m_treeDevice->SelectItem(root);
}

void CDeviceTreeDialog::ClickTreeItem(const wxTreeItemId& item, bool onCheckBox)
{
    // Because the toggle follows, a handler that wants a box to end up unticked must tick it here:
    // unticked, set to ticked, toggled back to unticked.
    OnNMClickTreeDevice(item, onCheckBox);
    if (item.IsOk() && onCheckBox)
        m_treeDevice->SetCheck(item, !m_treeDevice->GetCheck(item));
    Refresh();
    Update();
}

void CDeviceTreeDialog::OnTreeLeftDown(wxMouseEvent& event)
{
    bool onCheckBox = false;
    const wxTreeItemId item = m_treeDevice->HitTestClick(event.GetPosition(), onCheckBox);
    ClickTreeItem(item, onCheckBox);
    // The tree goes on with its own handling (expanding, selecting).
    event.Skip();
}

void CDeviceTreeDialog::CollectCheckedDevices(const wxTreeItemId& from)
{
    // A null item means the root; a tree without a root yields nothing. The recursion passes valid
    // children, so it does not fall back to the root again.
    const wxTreeItemId item = from.IsOk() ? from : m_treeDevice->GetRootItem();
    if (!item.IsOk())
        return;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_treeDevice->GetFirstChild(item, cookie); child.IsOk();
         child = m_treeDevice->GetNextChild(item, cookie))
        CollectCheckedDevices(child);
    const TreeItemData* record = m_treeDevice->GetItemRecord(item);
    // Tested after the children, so a ticked reader below an unticked device is still collected.
    // Items of other types add nothing themselves.
    if (!m_treeDevice->GetCheck(item) || !record || (record->nType != TREE_READER && record->nType != TREE_DEVICE))
        return;
    // A record whose device is no longer listed is skipped silently. Nothing here empties the list
    // first, so a second call adds to what the first one found.
    if (DeviceListItem* device = TheApp().FindDevice(record->nItemID))
        m_pChosenDevices->AddTail(device);
}
