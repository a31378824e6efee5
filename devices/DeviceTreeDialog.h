#pragma once

// What the device pickers share: a check-box tree of the main frame's devices
// under one root item "Device", the chosen devices collected from it, and the
// operator's clicks, which the picker handles before the tree toggles a
// clicked box (as the platform's check-box tree does).

#include <memory>

#include <wx/dialog.h>
#include <wx/treebase.h>

#include "app/records/ObLinkedList.h"
#include "app/records/TreeItemData.h"
#include "shell/TreeCtrls.h"

class CDeviceTreeDialog : public wxDialog {
public:
    enum { IDC_TREE_DEVICE = 1351 };

    ~CDeviceTreeDialog() override;

    // An operator's click: `item` is the item hit (null when none), `onCheckBox`
    // whether the click was on its box. The picker's handler runs first; then
    // a clicked box toggles.
    void ClickTreeItem(const wxTreeItemId& item, bool onCheckBox);

    CPSDeviceTreeCtrl* m_treeDevice = nullptr;
    // The root item's record (id 0, "All", type 4000), owned by the dialog.
    TreeItemData* m_pRootRecord = nullptr;
    // The chosen devices: DeviceListItem entries of the device list, not owned.
    std::unique_ptr<CObLinkedList> m_pChosenDevices;

protected:
    CDeviceTreeDialog(wxWindow* pParent, const wxString& title, wxSize dialogUnits);

    // The picker's part of a click, before the tree toggles the box.
    virtual void OnNMClickTreeDevice(const wxTreeItemId& item, bool onCheckBox) = 0;
    // The tree's root item "Device" with the root record; the tree takes the
    // filter and the main frame's images.
    wxTreeItemId InsertRootItem(int nFilterKind);
    // Gives every item an unchecked box; expands the root and selects it.
    void ShowRoot(const wxTreeItemId& root);
    // Appends the checked readers and devices below `item` (the root when
    // null), children before their parents, whose device the device list holds.
    void CollectCheckedDevices(const wxTreeItemId& item = wxTreeItemId());

private:
    void OnTreeLeftDown(wxMouseEvent& event);
};

// The main frame's device-tree records, or null while there is no main frame.
CObLinkedList* FrameDeviceRecords();
