#pragma once

// Tree controls that fill themselves from TreeItemData lists: icons by type
// code, device model and state; the record as each item's data; check boxes
// (state images) with the operations the pickers use; and the device tree with
// its device filters.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <wx/treectrl.h>

#include "app/records/ObLinkedList.h"
#include "app/records/TreeItemData.h"

class CPSTreeCtrl : public wxTreeCtrl {
public:
    CPSTreeCtrl() = default;
    CPSTreeCtrl(wxWindow* parent, wxWindowID id = wxID_ANY, long style = wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT);

    // The item's record, null for a null item or an item without one.
    virtual TreeItemData* GetItemRecord(const wxTreeItemId& item) const;
    // Makes the record the item's data (the owner's root items).
    void SetItemRecord(const wxTreeItemId& item, TreeItemData* pRecord);
    // Inserts the roots of the list under `parent` and their subtrees. Answers 1.
    virtual int FillRoots(CObLinkedList* pRecords, const wxTreeItemId& parent);
    // Inserts the children of one record, recursively. Answers 1.
    virtual int FillChildren(CObLinkedList* pRecords, TreeItemData* pParentRecord, const wxTreeItemId& parentItem);

    // The icon of a record in the tree image list; devices by model plus their
    // state: -9997 disabled +3, -313 locked +2, another negative status +1.
    static int GetImageIndex(int nType, int nModel, int nStatus);
    // Whether records of the type can have children in a tree.
    static bool CanHaveChildren(int nType);

    // Raises m_nMaxDepth to the largest depth in the item's subtree.
    void ComputeMaxDepth(const wxTreeItemId& item);
    int m_nMaxDepth = 0;

    // Check boxes: state image 0 unchecked, 1 checked.
    void EnableCheckBoxes(bool enable = true);
    bool GetCheck(const wxTreeItemId& item) const;
    void SetCheck(const wxTreeItemId& item, bool checked);
    // Every descendant of the item gets the check.
    void SetSubtreeCheck(const wxTreeItemId& item, bool checked);
    // The check an item must show when `changed` takes `newState`: the AND of
    // its children (each child's own value written to its box); a leaf keeps
    // its own check.
    bool ComputeSubtreeCheck(const wxTreeItemId& item, const wxTreeItemId& changed, bool newState);
    // Recomputes the checks above a changed item, under the tree's first root.
    void UpdateParentChecks(const wxTreeItemId& changed, bool newState);

    // The item a click at `point` lands on (none when it is not on an item's
    // label, icon or box) and whether it hit the item's check box.
    wxTreeItemId HitTestClick(const wxPoint& point, bool& onCheckBox);

    // The first root item (the first top-level item when the root is hidden).
    wxTreeItemId GetFirstRootItem() const;

    // Puts records in the order SortChildren gives their items under one
    // parent (OnCompareItems: the names without regard to case, equal names
    // as its sort leaves them), so that a fill appends each item in its place
    // and never sorts the control's items one compare call at a time.
    static void SortAsItems(std::vector<TreeItemData*>& records);

protected:
    // While a fill of a list runs: the list's records by the parent they
    // stand under, read once for all the parents filled.
    class FillScope {
    public:
        FillScope(CPSTreeCtrl& tree, CObLinkedList* pRecords);
        ~FillScope();
        FillScope(const FillScope&) = delete;
        FillScope& operator=(const FillScope&) = delete;

    private:
        CPSTreeCtrl& m_tree;
        CObLinkedList* m_pOuterList;
        std::unordered_map<uint64_t, std::vector<TreeItemData*>> m_outerIndex;
    };
    // The records of the list being filled whose parent id and depth put them
    // directly under `parent` (IsChildRecord without the door rules), in list
    // order. Only inside a FillScope of that list.
    const std::vector<TreeItemData*>& ChildRecords(const TreeItemData& parent) const;
    // Whether a fill under `item` may append its items already in order: the
    // item has none yet (otherwise they are appended and sorted afterwards).
    bool FillsInOrder(const wxTreeItemId& item) const;

    // Appends an item for the record (its name, the icon as normal and
    // selected image, the record as data); SortChildren puts it in place.
    wxTreeItemId InsertRecordItem(const wxTreeItemId& parent, TreeItemData* pRecord, int nImage);
    // Whether `record` stands directly under `parent`: one level deeper, with
    // the parent's id; with the door rules a door takes only readers and a
    // door group no reader.
    static bool IsChildRecord(const TreeItemData& parent, const TreeItemData& record, bool doorRules = true);
    // Inserts a child record under `parentItem`: a record that can have
    // children with its own children, a leaf as it is, except Zelk I/O
    // modules and lift boards, which are never shown as leaves.
    void InsertChildRecord(CObLinkedList* pRecords, TreeItemData* pRecord, const wxTreeItemId& parentItem);
    // Alphabetical order without regard to case, as the items are inserted.
    int OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b) override;
    // The level of the logged-in administrator.
    virtual int AdminLevel() const;
    // Whether a directly attached device is one of this PC's local readers.
    virtual bool IsLocalReader(uint32_t nDeviceID) const;

private:
    CObLinkedList* m_pIndexedList = nullptr;
    std::unordered_map<uint64_t, std::vector<TreeItemData*>> m_childIndex;

    wxDECLARE_DYNAMIC_CLASS(CPSTreeCtrl);
};

// Device filter kinds of the device tree.
enum DeviceFilter {
    DEVICE_FILTER_ALL = 0,
    DEVICE_FILTER_MIFARE = 1,
    DEVICE_FILTER_ICLASS = 2,
    DEVICE_FILTER_ORVEX = 3,
    DEVICE_FILTER_KAVIO = 4,
    DEVICE_FILTER_SELKA = 5,
    DEVICE_FILTER_WENLO = 6,
    DEVICE_FILTER_NOT_RF = 7,
    DEVICE_FILTER_TARVO = 8,
    DEVICE_FILTER_ULVAN = 9,
    DEVICE_FILTER_LUNET = 10,
    DEVICE_FILTER_ULVAN_LUNET_VIMRA = 11,
    DEVICE_FILTER_SECOND_GENERATION = 12, // Kavio, Tarvo, Ulvan, Lunet, Vimra
    DEVICE_FILTER_YARROW = 13,
    DEVICE_FILTER_WENLO_YARROW = 14,
    DEVICE_FILTER_VIMRA = 15,
    DEVICE_FILTER_RUNDO = 16,
};

class CPSDeviceTreeCtrl : public CPSTreeCtrl {
public:
    CPSDeviceTreeCtrl() = default;
    CPSDeviceTreeCtrl(wxWindow* parent, int nDeviceFilter, wxWindowID id = wxID_ANY,
                      long style = wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT);

    int FillRoots(CObLinkedList* pRecords, const wxTreeItemId& parent) override;
    int FillChildren(CObLinkedList* pRecords, TreeItemData* pParentRecord, const wxTreeItemId& parentItem) override;
    // Every shown record of the list directly under `parent`. Answers 1.
    int InsertDeviceItems(CObLinkedList* pRecords, const wxTreeItemId& parent);
    // Whether the filter shows the device of this id (looked up among the
    // registered devices; any filter but 0 hides an id that is not one).
    bool IsDeviceShown(uint32_t nDeviceID) const;

    int m_nDeviceFilter = DEVICE_FILTER_ALL;

private:
    // Skips null entries, directly attached devices that are not local
    // readers, and what the filter hides.
    bool IsRecordShown(const TreeItemData* pRecord) const;

    wxDECLARE_DYNAMIC_CLASS(CPSDeviceTreeCtrl);
};
