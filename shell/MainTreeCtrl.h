#pragma once

// The navigation tree of one mode of the main window (User, Device,
// Monitoring). The main frame owns the records it shows and fills it again
// from its lists; the tree turns a selection into the matching right-hand view,
// a right click into the mode's context menu and a label edit into a rename.

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <wx/menu.h>

#include "shell/TreeCtrls.h"

struct DeviceListItem;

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
    ID_TATREE_DELETE = 32890 - 16384,
    ID_DOORTREE_ADD_ZONE = 32850 - 16384,
    ID_DOORTREE_ADD_DEVICE = 32851 - 16384,
    ID_DOORTREE_DELETE_DEVICE = 32852 - 16384,
    ID_DOORTREE_DELETE_ZONE = 32853 - 16384,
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
    // A lift tree: top-level records and every lift outside a listed lift
    // group, in list order, each with its children.
    int FillLiftTree(CObLinkedList* pRecords, const wxTreeItemId& parent);
    // Remembers the records the tree has just been filled with (copies, with
    // their items) and the count of changes of the items at that moment.
    void RememberFill(const CObLinkedList& records);
    // Whether the records are those remembered (their items aside), for the
    // same administrator level, and nothing has changed the items since: a
    // fill would give the items there are. Then each item takes its new
    // record (and the record its item's handle) and true is answered;
    // otherwise nothing changes.
    bool TakeRecordsIfUnchanged(CObLinkedList* pRecords);
    // Items kept through a refresh are forgotten as deleted ones are: the
    // current item and the pending label edits.
    void ForgetItemHandles();

    // Selects and shows an item.
    void SelectTreeItem(const wxTreeItemId& item);
    // Marks the item as the tree's selection without showing it again (the
    // caller shows what it selected).
    void SelectItemQuietly(const wxTreeItemId& item);
    // Rebuilds the current mode's tree and selects the record of that id and
    // type again. Answers 0.
    int SelectTreeItemData(const TreeItemData* pRecord);
    // Shows the current selection again with the reload flag set.
    void ReloadSelection();
    // Gives the frame's record of the same id and type (users and departments,
    // devices) and its item in the current mode's tree the new name (at most
    // 63 bytes). Answers 1.
    int RenameTreeItem(TreeItemData* pRecord, const wxString& name);
    // Rebuilds the Monitoring tree and finds the watched alarm door again.
    void RefreshAlarmZones();
    // The first child of `parent` whose text is `text` (case-sensitive).
    wxTreeItemId FindChildByText(const wxTreeItemId& parent, const wxString& text) const;

    // The item under the cursor at the last right click; every context command
    // acts on it.
    wxTreeItemId m_hCurrentItem;
    // Copies of the records of a subtree, collected for "Common Setting".
    CObLinkedList m_listWorking;
    // Empties the list and appends copies of the records of every item below
    // `item` (each child, then that child's descendants, then the next child).
    void CollectSubtree(const wxTreeItemId& item, CObLinkedList* pList);

    // The checks of a finished label edit, then the rename. Public for the
    // console's tests, which edit without a keyboard.
    void EndLabelEdit(const wxTreeItemId& item, const wxString& text);

    // The context menu of the frame's mode, each entry enabled by its
    // update handler (an entry nobody handles yet is grayed).
    std::unique_ptr<wxMenu> MakeContextMenu();

    // ---- Adding, deleting and renaming items ----

    // The default name of a new item under `parent`: "New User(n)" after the
    // highest number of the users so named; for other kinds the string, then
    // "%s(1)", "%s(2)" ... whichever no child of the parent has.
    wxString MakeNewItemName(int nStringId, const wxTreeItemId& parent);
    // The highest n of the users named "New User(n)" (0 when none).
    int NextNewUserNumber();
    // A new department or user under the item, made on the server with a
    // default name; selected, with its label open for the name.
    void AddUserOrDepartment(const wxTreeItemId& parent, bool bDepartment);
    // A new department of that name under the item, neither selected nor
    // opened for editing; none after the failure was shown.
    wxTreeItemId AddDepartment(const wxTreeItemId& parent, const wxString& name);
    // Deletes a user or a childless department, on the server first, after asking.
    void DeleteUserOrDepartment(const wxTreeItemId& item, bool bDepartment);
    // Unregisters the item's device from the server, then closes its
    // connection or detaches it from its host.
    void RemoveDevice(const wxTreeItemId& item);
    // Deletes a time category, daily schedule or shift in the T&A library
    // after asking, then takes it out of the T&A view and the tree.
    void DeleteTAItem(const wxTreeItemId& item);
    // The three steps of a rename: the server (1 done, 0 refused and said so),
    // the frame's records and the tree, the right-hand views.
    int RenameOnServer(TreeItemData* pRecord, const wxString& name);
    int RenameInViews(const wxString& name, const TreeItemData* pRecord);
    // Device commands of the Device tree.
    void ReconnectDevice(const wxTreeItemId& item);
    void ResetDevice(const wxTreeItemId& item);

    // ---- Dragging users and departments ----

    // The checks and the move of a drop of `source` on `target`, after asking.
    void DropItem(const wxTreeItemId& source, const wxTreeItemId& target);
    // The rules of a drop; `target` may become its parent (a user dropped on
    // a user moves into that user's department). 1 allowed, 0 refused (said so).
    int CheckDrop(const wxTreeItemId& source, wxTreeItemId& target);
    // Moves the source's record under the target's on the server, then in
    // the tree, which is then built again.
    void MoveTreeItem(const wxTreeItemId& target, const wxTreeItemId& source);
    // Whether a drag of the item may start.
    bool MayDrag(const wxTreeItemId& item);

    // Blocks the UI thread for `ms` (the waits of a reconnect). Tests replace it.
    std::function<void(int ms)> m_pause;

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
    void OnTvnBegindrag(wxTreeEvent& event);
    void OnTvnEnddrag(wxTreeEvent& event);
    void OnAddDepartment(wxCommandEvent& event);
    void OnAddUser(wxCommandEvent& event);
    void OnDeleteDepartment(wxCommandEvent& event);
    void OnDeleteUser(wxCommandEvent& event);
    void OnRename(wxCommandEvent& event);
    void OnRemoveDevice(wxCommandEvent& event);
    void OnDeleteTAItem(wxCommandEvent& event);
    void OnUpdateDeleteTAItem(wxUpdateUIEvent& event);
    // The Doors tree's zone commands (the zone windows carry them out).
    void BindZoneCommands();
    // The zone of the current item: the item itself or, for a reader of a
    // zone, its parent; 0 when none.
    uint32_t CurrentZone(uint32_t* pDeviceID = nullptr) const;
    void OnDeviceReconnect(wxCommandEvent& event);
    void OnDeviceReset(wxCommandEvent& event);
    void OnUpdateAddDepartment(wxUpdateUIEvent& event);
    void OnUpdateAddUser(wxUpdateUIEvent& event);
    void OnUpdateDeleteDepartment(wxUpdateUIEvent& event);
    void OnUpdateDeleteUser(wxUpdateUIEvent& event);
    void OnUpdateUserRename(wxUpdateUIEvent& event);
    void OnUpdateRemoveDevice(wxUpdateUIEvent& event);
    void OnUpdateDeviceReconnect(wxUpdateUIEvent& event);
    void OnUpdateDeviceReset(wxUpdateUIEvent& event);
    void OnUpdateDeviceRename(wxUpdateUIEvent& event);
    // The user tree's "Transfer Users to Device": the transfer dialog for the item.
    void OnTransferUsersToDevice(wxCommandEvent& event);
    void OnUpdateTransferUsersToDevice(wxUpdateUIEvent& event);
    // The user tree's "Common Setting": the common-setting wizard for the
    // users below the item.
    void OnCommonSetting(wxCommandEvent& event);
    void OnUpdateCommonSetting(wxUpdateUIEvent& event);
    // The user tree's "Export User": the export wizard for the item's users.
    void OnExportUsers(wxCommandEvent& event);
    void OnUpdateExportUsers(wxUpdateUIEvent& event);
    void OnManageUsersInDevice(wxCommandEvent& event);
    void OnUpdateManageUsersInDevice(wxUpdateUIEvent& event);

public:
    // Changes of the items: every insertion, deletion, new text, icon, data,
    // look or order, by whoever makes it.
    wxTreeItemId AddRoot(const wxString& text, int image = -1, int selectedImage = -1,
                         wxTreeItemData* data = nullptr) override;
    void Delete(const wxTreeItemId& item) override;
    void DeleteChildren(const wxTreeItemId& item) override;
    void DeleteAllItems() override;
    void SetItemText(const wxTreeItemId& item, const wxString& text) override;
    void SetItemImage(const wxTreeItemId& item, int image, wxTreeItemIcon which = wxTreeItemIcon_Normal) override;
    void SetItemData(const wxTreeItemId& item, wxTreeItemData* data) override;
    void SetItemHasChildren(const wxTreeItemId& item, bool has = true) override;
    void SetItemBold(const wxTreeItemId& item, bool bold = true) override;
    void SetItemTextColour(const wxTreeItemId& item, const wxColour& colour) override;
    void SetItemBackgroundColour(const wxTreeItemId& item, const wxColour& colour) override;
    void SetItemFont(const wxTreeItemId& item, const wxFont& font) override;
    void SortChildren(const wxTreeItemId& item) override;

protected:
    wxTreeItemId DoInsertItem(const wxTreeItemId& parent, size_t previous, const wxString& text, int image,
                              int selectedImage, wxTreeItemData* data) override;
    wxTreeItemId DoInsertAfter(const wxTreeItemId& parent, const wxTreeItemId& idPrevious, const wxString& text,
                               int image = -1, int selImage = -1, wxTreeItemData* data = nullptr) override;

private:
    // The records of the last fill, what the items showed, and when.
    std::vector<TreeItemData> m_filled;
    int m_nFilledLevel = 0;
    unsigned long m_nFilledAt = 0;
    bool m_bFillRemembered = false;
    unsigned long m_nItemChanges = 0;

    // Items of finished label edits whose checks wait for the editor to go,
    // oldest first; an item deleted meanwhile becomes null.
    std::deque<wxTreeItemId> m_pendingEdits;
    // The item being dragged (none when no drag is on).
    wxTreeItemId m_hDragSource;
    // True while SelectItemQuietly selects: the selection change shows nothing.
    bool m_bSelectingQuietly = false;

    wxDECLARE_DYNAMIC_CLASS(CPSMainTreeCtrl);
    wxDECLARE_EVENT_TABLE();
};

// Deletes a device on the server (`nType`: its tree type code, or the device
// root's when the device list deletes it) and only then lets it go here: an
// RF reader is detached from its host, a top-level device's connection is
// closed. `pDevice` is its device list entry, null when it has none. A refused
// delete shows "Fail to save data to server" and leaves the device registered,
// attached and connected. True once the server let it go.
bool UnregisterDevice(const DeviceListItem* pDevice, uint32_t nDeviceID, int nType, wxWindow* parent = nullptr);

// Gives the first entry of the device list with that ID the name (in the form
// "%s", at most 63 bytes); nothing when the list or the entry is missing.
void RenameDeviceEntry(const wxString& name, CObLinkedList* pDeviceList, uint32_t nDeviceID);
