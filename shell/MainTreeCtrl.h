#pragma once

// The navigation tree of one mode of the main window (User, Device,
// Monitoring). The main frame owns the records it shows and fills it again
// from its lists; the tree turns a selection into the matching right-hand view,
// a right click into the mode's context menu and a label edit into a rename.

#include <deque>

#include <wx/menu.h>

#include "shell/TreeCtrls.h"

// Commands of the trees' context menus: their resource numbers less 16384,
// as every command id of the console (wx ids stay below 32767).
enum MainTreeCommand {
    ID_USERTREE_ADD_DEPARTMENT = 32837 - 16384,
    ID_USERTREE_DELETE_DEPARTMENT = 32838 - 16384,
    ID_USERTREE_ADD_USER = 32839 - 16384,
    ID_USERTREE_DELETE_USER = 32840 - 16384,
    ID_USERTREE_COMMON_SETTING = 32842 - 16384,
    ID_USERTREE_RENAME = 32843 - 16384,
    ID_USERTREE_TRANSFER_USERS = 32844 - 16384,
    ID_USERTREE_MANAGE_USERS = 32845 - 16384,
    ID_USERTREE_REFRESH = 32846 - 16384,
    ID_USERTREE_EXPORT_USER = 33101 - 16384,
    ID_MONITORTREE_REFRESH = 32876 - 16384,
    ID_DEVICETREE_REMOVE_DEVICE = 32878 - 16384,
    ID_DEVICETREE_RESET = 32879 - 16384,
    ID_DEVICETREE_RENAME = 32880 - 16384,
    ID_DEVICETREE_RECONNECT = 32881 - 16384,
    ID_DEVICETREE_ADD_DEVICE = 33061 - 16384,
    ID_DEVICETREE_ADD_DEVICE_SERIAL = 33062 - 16384,
    ID_DEVICETREE_REFRESH = 33063 - 16384,
};

// Names typed into a tree: at most this many characters, no comma, no slash.
constexpr int kTreeNameMaxLength = 30;

class CPSMainTreeCtrl : public CPSTreeCtrl {
public:
    CPSMainTreeCtrl() = default;
    CPSMainTreeCtrl(wxWindow* parent, long style);

    int FillRoots(CObLinkedList* pRecords, const wxTreeItemId& parent) override;
    int FillChildren(CObLinkedList* pRecords, TreeItemData* pParentRecord, const wxTreeItemId& parentItem) override;
    // The Device tree: directly attached local readers under the Device root,
    // every other top-level device under the server item, each with its modules.
    int FillDeviceTree(CObLinkedList* pRecords, const wxTreeItemId& deviceRoot, const wxTreeItemId& serverItem);
    // A lift picker's tree: top-level records and every lift, in list order.
    int FillLiftTree(CObLinkedList* pRecords, const wxTreeItemId& parent);

    // Selects and shows an item.
    void SelectTreeItem(const wxTreeItemId& item);
    // Rebuilds the current mode's tree and selects the record of that id and
    // type again. Answers 0.
    int SelectTreeItemData(const TreeItemData* pRecord);
    // Shows the current selection again with the reload flag set.
    void ReloadSelection();
    // Gives the record and its item a new name (at most 63 bytes).
    void RenameTreeItem(TreeItemData* pRecord, const wxString& name);
    // Rebuilds the Monitoring tree and finds the watched alarm door again.
    void RefreshAlarmZones();
    // The first child of `parent` whose text is `text` (case-sensitive).
    wxTreeItemId FindChildByText(const wxTreeItemId& parent, const wxString& text) const;

    // The item under the cursor at the last right click; every context command
    // acts on it.
    wxTreeItemId m_hCurrentItem;

    // The checks of a finished label edit, then the rename. Public for the
    // console's tests, which edit without a keyboard.
    void EndLabelEdit(const wxTreeItemId& item, const wxString& text);

    // The context menu of the frame's mode, each entry enabled by its
    // update handler (an entry nobody handles yet is grayed).
    std::unique_ptr<wxMenu> MakeContextMenu();

protected:
    void OnTvnSelchanged(wxTreeEvent& event);
    void OnTvnBeginlabeledit(wxTreeEvent& event);
    void OnTvnEndlabeledit(wxTreeEvent& event);
    // A right click: the item under the cursor becomes the current item and
    // the mode's menu opens on it; empty space clears it and opens nothing.
    void OnNMRclick(wxMouseEvent& event);
    void OnDeleteItem(wxTreeEvent& event);
    void OnRefresh(wxCommandEvent& event);
    void OnUpdateRefresh(wxUpdateUIEvent& event);
    // Device search: on the Device root, or on a device for the serial line behind it.
    void OnAddDevice(wxCommandEvent& event);
    void OnAddDeviceSerial(wxCommandEvent& event);
    void OnUpdateAddDevice(wxUpdateUIEvent& event);
    void OnUpdateAddDeviceSerial(wxUpdateUIEvent& event);
    // The user tree's "Transfer Users to Device": the transfer dialog for the item.
    void OnTransferUsersToDevice(wxCommandEvent& event);
    void OnUpdateTransferUsersToDevice(wxUpdateUIEvent& event);
    void OnManageUsersInDevice(wxCommandEvent& event);
    void OnUpdateManageUsersInDevice(wxUpdateUIEvent& event);

private:
    // Items of finished label edits whose checks wait for the editor to go,
    // oldest first; an item deleted meanwhile becomes null.
    std::deque<wxTreeItemId> m_pendingEdits;

    wxDECLARE_DYNAMIC_CLASS(CPSMainTreeCtrl);
    wxDECLARE_EVENT_TABLE();
};

// Gives the first entry of the device list with that ID the name (in the form
// "%s", at most 63 bytes); nothing when the list or the entry is missing.
void RenameDeviceEntry(const wxString& name, CObLinkedList* pDeviceList, uint32_t nDeviceID);
