/*
 * Fills tree controls from flat record lists and keeps their check boxes consistent. A fill opens
 * a FillScope, which indexes the list by parent id and depth; FillRoots then picks the top
 * records, and FillChildren and InsertChildRecord call each other down the levels. Records going
 * under an empty item are sorted before insertion, while under an item that already has children
 * the control sorts afterwards. The device tree replaces both fill steps with versions that apply
 * its filter. Items only point at records, so the list must stay unchanged during a fill and its
 * records must outlive the items.
 */
#include "shell/TreeCtrls.h"

#include <algorithm>
#include <cwctype>
#include <numeric>
#include <string>
#include <string_view>

#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/renderer.h>

#include "app/PalisarApp.h"
#include "app/core/ModelStrings.h"
#include "app/records/DeviceListItem.h"


namespace {

// The item data of every tree item: the record it shows (owned by a list).
class RecordData : public wxTreeItemData {
public:
    explicit RecordData(TreeItemData* pRecord) : m_pRecord(pRecord) {}
    TreeItemData* m_pRecord;
};

// The key of the records standing under a parent: the parent's id and the
// depth of its children.
uint64_t ChildKey(uint32_t parentID, int32_t depth)
{
    // The cast keeps a negative depth from spreading its sign bits over the parent id. Parent 7 at
    // depth 2 gives 0x0000000700000002.
    return (uint64_t{parentID} << 32) | static_cast<uint32_t>(depth);
}

constexpr int kUnchecked = 0;
constexpr int kChecked = 1;

// The first picture of a model's run in the tree image list. Models with states own four pictures
// in a row, for example 14 to 17 for Orvex, so that DeviceStateOffset can be added; the RF reader
// has the single picture 26. A model not listed borrows the pictures of Kavio.
int DeviceBaseImage(int nModel)
{
    switch (nModel) {
    case MODEL_KAVIO: return 10;
    case MODEL_ORVEX: return 14;
    case MODEL_SELKA: return 18;
    case MODEL_WENLO: return 28;
    case MODEL_TARVO: return 33;
    case MODEL_ULVAN: return 37;
    case MODEL_LUNET: return 42;
    case MODEL_YARROW: return 46;
    case MODEL_VIMRA: return 50;
    case MODEL_RUNDO: return 66;
    case MODEL_RF_READER: return 26;
    default: return 10;
    }
}

int DeviceStateOffset(int nStatus)
{
    if (nStatus >= 0)
        return 0;
    // The two named states are negative as well, so they must be tested before the general answer
    // 1 for the remaining negative codes.
    if (nStatus == DEVICE_STATUS_DISABLED)
        return 3;
    if (nStatus == DEVICE_STATUS_LOCKED)
        return 2;
    return 1;
}

// An unchecked and a checked box, drawn by the platform's renderer.
wxImageList* MakeCheckImages(wxWindow* window)
{
    const wxSize size = wxRendererNative::Get().GetCheckBoxSize(window);
    auto* images = new wxImageList(size.x, size.y, true);
    for (int state : {0, static_cast<int>(wxCONTROL_CHECKED)}) {
        wxBitmap bitmap(size.x, size.y);
        {
            // The inner block ends the memory DC before the bitmap is added, because a bitmap
            // still selected into a DC must not be used elsewhere.
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            wxRendererNative::Get().DrawCheckBox(window, dc, wxRect(size), state);
        }
        images->Add(bitmap);
    }
    return images;
}

} // namespace

// wxWidgets requires this class information of a tree class that overrides OnCompareItems; without
// it SortChildren may, under Windows, sort with the built-in comparison and never call the
// override.
wxIMPLEMENT_DYNAMIC_CLASS(CPSTreeCtrl, wxTreeCtrl);
wxIMPLEMENT_DYNAMIC_CLASS(CPSDeviceTreeCtrl, CPSTreeCtrl);

CPSTreeCtrl::CPSTreeCtrl(wxWindow* parent, wxWindowID id, long style)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxDefaultSize, style)
{
}

TreeItemData* CPSTreeCtrl::GetItemRecord(const wxTreeItemId& item) const
{
    if (!item.IsOk())
        return nullptr;
    // The cast is unchecked, so nothing but RecordData may ever be attached to an item of this
    // tree.
    auto* data = static_cast<RecordData*>(GetItemData(item));
    return data ? data->m_pRecord : nullptr;
}

void CPSTreeCtrl::SetItemRecord(const wxTreeItemId& item, TreeItemData* pRecord)
{
    // An item that shows a record already shows the new one in its place.
    if (auto* data = static_cast<RecordData*>(GetItemData(item)); data && pRecord) {
        data->m_pRecord = pRecord;
        return;
    }
    SetItemData(item, pRecord ? new RecordData(pRecord) : nullptr);
}

int CPSTreeCtrl::GetImageIndex(int nType, int nModel, int nStatus)
{
    switch (nType) {
    case TREE_DEPARTMENT: return 0;
    case TREE_USER: return 1;
    case TREE_DOOR_GROUP: return 2;
    case TREE_DOOR:
    case TREE_MONITORING_ROOT: return 3;
    case TREE_ZONE:
    case TREE_MONITORING_GROUP: return 4;
    case TREE_ACCESS_GROUP: return 5;
    case TREE_TIMEZONE: return 6;
    case TREE_HOLIDAY: return 7;
    case TREE_SERVER: return 9;
    case TREE_TIME_CATEGORY: return 23;
    case TREE_DAILY_SCHEDULE: return 24;
    case TREE_SHIFT: return 25;
    case TREE_TA_HOLIDAY_RULE: return 27;
    case TREE_VISUAL_MAP: return 32;
    case TREE_ZELK_IO: return 41;
    case TREE_CAMERA: return 54 + (nStatus < 0 ? 1 : 0);
    case TREE_CAMERA_SERVER: return 56 + (nStatus < 0 ? 1 : 0);
    case TREE_SERVER_CAMERA: return 58 + (nStatus < 0 ? 1 : 0);
    case TREE_CAMERA_GROUP: return 60;
    case TREE_LIFT_BOARD: return 61;
    case TREE_LIFT: return 62;
    case TREE_LIFT_NODE: return 63;
    case TREE_LIFT_FLOOR: return 64;
    case TREE_LIFT_GROUP: return 65;
    case TREE_READER:
    case TREE_DEVICE:
    case TREE_DEVICE_ROOT:
        // The RF reader has no state pictures: adding the offset for status -1 would give 27, the
        // picture of TREE_TA_HOLIDAY_RULE.
        if (nModel == MODEL_RF_READER)
            return DeviceBaseImage(nModel);
        return DeviceBaseImage(nModel) + DeviceStateOffset(nStatus);
    default: return 10;
    }
}

bool CPSTreeCtrl::CanHaveChildren(int nType)
{
    switch (nType) {
    case TREE_DEPARTMENT:
    case TREE_DOOR:
    case TREE_DOOR_GROUP:
    case TREE_ZONE:
    case TREE_READER:
    case TREE_DEVICE:
    case TREE_LIFT:
    case TREE_LIFT_NODE:
    case TREE_LIFT_GROUP:
    case TREE_MONITORING_ROOT:
    case TREE_MONITORING_GROUP:
    case TREE_CAMERA_SERVER:
    case TREE_CAMERA_GROUP: return true;
    default: return false;
    }
}

wxTreeItemId CPSTreeCtrl::InsertRecordItem(const wxTreeItemId& parent, TreeItemData* pRecord, int nImage)
{
    // The tree owns and frees the RecordData, but not the record it points to.
    return AppendItem(parent, wxString::FromUTF8(pRecord->szName), nImage, nImage, new RecordData(pRecord));
}

int CPSTreeCtrl::OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b)
{
    // SortAsItems reproduces this order without the control, so a change here must be made there
    // too, or items filled into an empty parent would be ordered differently from those sorted
    // afterwards.
    return GetItemText(a).CmpNoCase(GetItemText(b));
}

namespace {

// The length of a record's name when it is plain ASCII (as most are), which
// reads as itself; npos for any other name.
size_t AsciiNameLength(const char (&name)[64])
{
    size_t n = 0;
    for (; n < sizeof name && name[n]; ++n)
        if (static_cast<unsigned char>(name[n]) >= 0x80)
            return std::string_view::npos;
    return n < sizeof name ? n : std::string_view::npos;
}

} // namespace

void CPSTreeCtrl::SortAsItems(std::vector<TreeItemData*>& records)
{
    if (records.size() < 2)
        return;
    // CmpNoCase compares the texts character by character as towlower gives
    // them: comparing the lowered texts orders the same, at the cost of one
    // lowering per record instead of two per compare.
    std::vector<wchar_t> chars;
    // One entry more than there are records, so that text i always ends at starts[i + 1]. The
    // names "Bo" and "al" give the characters "boal" and the starts 0, 2, 4.
    std::vector<size_t> starts(records.size() + 1);
    for (size_t i = 0; i < records.size(); ++i) {
        starts[i] = chars.size();
        const char(&name)[64] = records[i]->szName;
        if (const size_t ascii = AsciiNameLength(name); ascii != std::string_view::npos) {
            for (size_t k = 0; k < ascii; ++k)
                chars.push_back(static_cast<wchar_t>(std::towlower(static_cast<unsigned char>(name[k]))));
        } else {
            // The conversion must be the one InsertRecordItem uses, so that the key matches the
            // text the item will show.
            const wxString text = wxString::FromUTF8(name);
            for (wchar_t c : text.ToStdWstring())
                chars.push_back(static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))));
        }
    }
    starts[records.size()] = chars.size();
    const auto key = [&](size_t i) { return std::wstring_view(chars.data() + starts[i], starts[i + 1] - starts[i]); };
    // The control sorts its items with std::sort and "compare < 0": the same
    // sort over the same sequence with the same answers moves them the same
    // way, equal names included.
    std::vector<size_t> order(records.size());
    // Positions are sorted instead of records because key finds a text by its original position;
    // for the two names above the order becomes 1, 0.
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&key](size_t a, size_t b) { return key(a) < key(b); });
    std::vector<TreeItemData*> sorted;
    sorted.reserve(records.size());
    for (size_t i : order)
        sorted.push_back(records[i]);
    records.swap(sorted);
}

CPSTreeCtrl::FillScope::FillScope(CPSTreeCtrl& tree, CObLinkedList* pRecords)
    : m_tree(tree), m_pOuterList(tree.m_pIndexedList)
{
    // The recursive calls of one fill pass the same list and reuse the index built by the
    // outermost scope; without this each parent would read the whole list again.
    if (m_pOuterList == pRecords)
        return;
    // A fill of another list (or the first one): its own index, the outer
    // one back afterwards.
    m_outerIndex.swap(tree.m_childIndex);
    tree.m_childIndex.clear();
    tree.m_pIndexedList = pRecords;
    if (pRecords)
        for (TreeItemData* record : pRecords->Items<TreeItemData>())
            tree.m_childIndex[ChildKey(record->nParentID, record->nDepth)].push_back(record);
}

CPSTreeCtrl::FillScope::~FillScope()
{
    // The lists are equal only when the constructor left early, so the index belongs to an outer
    // scope and must stay.
    if (m_tree.m_pIndexedList == m_pOuterList)
        return;
    m_tree.m_childIndex.swap(m_outerIndex);
    m_tree.m_pIndexedList = m_pOuterList;
}

const std::vector<TreeItemData*>& CPSTreeCtrl::ChildRecords(const TreeItemData& parent) const
{
    static const std::vector<TreeItemData*> none;
    // A lookup with find adds no empty entry for a record without children, and the shared empty
    // vector lets the answer be a reference in either case. A reference into the index is good
    // only while the scope lasts.
    const auto found = m_childIndex.find(ChildKey(parent.nItemID, parent.nDepth + 1));
    return found == m_childIndex.end() ? none : found->second;
}

bool CPSTreeCtrl::FillsInOrder(const wxTreeItemId& item) const
{
    return item.IsOk() && GetChildrenCount(item, false) == 0;
}

int CPSTreeCtrl::AdminLevel() const
{
    return TheApp().m_pAdminPrivilegeList->nLevel;
}

bool CPSTreeCtrl::IsLocalReader(uint32_t nDeviceID) const
{
    return TheApp().IsLocalReader(nDeviceID);
}

int CPSTreeCtrl::FillRoots(CObLinkedList* pRecords, const wxTreeItemId& parent)
{
    FillScope scope(*this, pRecords);
    // At administrator level 4 a user record becomes a root whatever its parent id. It stays in
    // the child index as well, so it also appears under its parent when that one is filled.
    const bool usersAreRoots = AdminLevel() == 4;
    std::vector<TreeItemData*> roots;
    for (TreeItemData* record : pRecords->Items<TreeItemData>()) {
        if (record->nParentID != 0 && !(usersAreRoots && record->nType == TREE_USER))
            continue;
        if (record->nType == TREE_DEVICE && !IsLocalReader(record->nItemID))
            continue;
        roots.push_back(record);
    }
    // This must be asked before the first insertion, since the count of children decides it.
    const bool inOrder = FillsInOrder(parent);
    if (inOrder)
        SortAsItems(roots);
    for (TreeItemData* record : roots) {
        wxTreeItemId item = InsertRecordItem(parent, record, GetImageIndex(record->nType, record->nModel, 0));
        if (CanHaveChildren(record->nType))
            FillChildren(pRecords, record, item);
    }
    if (parent.IsOk() && !inOrder)
        SortChildren(parent);
    return 1;
}

bool CPSTreeCtrl::IsChildRecord(const TreeItemData& parent, const TreeItemData& record, bool doorRules)
{
    if (doorRules && parent.nType == TREE_DOOR && record.nType != TREE_READER)
        return false;
    if (doorRules && parent.nType == TREE_DOOR_GROUP && record.nType == TREE_READER)
        return false;
    return record.nDepth == parent.nDepth + 1 && record.nParentID == parent.nItemID;
}

void CPSTreeCtrl::InsertChildRecord(CObLinkedList* pRecords, TreeItemData* pRecord, const wxTreeItemId& parentItem)
{
    const int image = GetImageIndex(pRecord->nType, pRecord->nModel, 0);
    if (CanHaveChildren(pRecord->nType)) {
        wxTreeItemId item = InsertRecordItem(parentItem, pRecord, image);
        FillChildren(pRecords, pRecord, item);
    } else if (pRecord->nType != TREE_ZELK_IO && pRecord->nType != TREE_LIFT_BOARD) {
        // Both excluded types fail CanHaveChildren, so any children of theirs are dropped with
        // them. FillRoots inserts directly and does not apply this exclusion.
        InsertRecordItem(parentItem, pRecord, image);
    }
}

// Works through one level and recurses through InsertChildRecord. The recursion ends even when ids
// refer to each other in a circle, because every level asks for a depth one greater and the list
// holds a finite number of records.
int CPSTreeCtrl::FillChildren(CObLinkedList* pRecords, TreeItemData* pParentRecord, const wxTreeItemId& parentItem)
{
    FillScope scope(*this, pRecords);
    std::vector<TreeItemData*> children;
    for (TreeItemData* record : ChildRecords(*pParentRecord))
        if (IsChildRecord(*pParentRecord, *record))
            children.push_back(record);
    const bool inOrder = FillsInOrder(parentItem);
    if (inOrder)
        SortAsItems(children);
    for (TreeItemData* record : children)
        InsertChildRecord(pRecords, record, parentItem);
    if (!inOrder)
        SortChildren(parentItem);
    return 1;
}

// Works on the inserted items, not on the list. The member is only ever raised, so a caller that
// wants a fresh measurement must set it to 0 first; the depth of the start item itself is not
// counted.
void CPSTreeCtrl::ComputeMaxDepth(const wxTreeItemId& item)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk(); child = GetNextChild(item, cookie)) {
        ComputeMaxDepth(child);
        const TreeItemData* record = GetItemRecord(child);
        if (!record)
            return;
        if (record->nDepth > m_nMaxDepth)
            m_nMaxDepth = record->nDepth;
    }
}

void CPSTreeCtrl::EnableCheckBoxes(bool enable)
{
    if (enable)
        AssignStateImageList(MakeCheckImages(this));
    else
        SetStateImageList(nullptr);
}

bool CPSTreeCtrl::GetCheck(const wxTreeItemId& item) const
{
    return item.IsOk() && GetItemState(item) == kChecked;
}

void CPSTreeCtrl::SetCheck(const wxTreeItemId& item, bool checked)
{
    if (item.IsOk())
        SetItemState(item, checked ? kChecked : kUnchecked);
}

void CPSTreeCtrl::SetSubtreeCheck(const wxTreeItemId& item, bool checked)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk(); child = GetNextChild(item, cookie)) {
        SetCheck(child, checked);
        SetSubtreeCheck(child, checked);
    }
}

bool CPSTreeCtrl::ComputeSubtreeCheck(const wxTreeItemId& item, const wxTreeItemId& changed, bool newState)
{
    if (!item.IsOk())
        return false;
    // The walk stops at the changed item: the new state stands for its whole subtree, and neither
    // its box nor those below it are written here.
    if (item == changed)
        return newState;
    if (GetChildrenCount(item, false) == 0)
        return GetCheck(item);
    bool all = true;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk(); child = GetNextChild(item, cookie)) {
        bool value;
        if (child == changed) {
            value = newState;
        } else {
            value = ComputeSubtreeCheck(child, changed, newState);
            SetCheck(child, value);
        }
        // The child's value is computed before the AND, so a false result does not stop the loop
        // and later children still get their boxes. With children checked, unchecked and changed
        // to checked the answer is false; were the second checked too, it would be true.
        all = all && value;
    }
    return all;
}

void CPSTreeCtrl::UpdateParentChecks(const wxTreeItemId& changed, bool newState)
{
    wxTreeItemId root = GetFirstRootItem();
    // When the first root itself changed there is nothing above it to recompute. With a hidden
    // root only the first top-level item is handled.
    if (root.IsOk() && root != changed)
        SetCheck(root, ComputeSubtreeCheck(root, changed, newState));
}

wxTreeItemId CPSTreeCtrl::HitTestClick(const wxPoint& point, bool& onCheckBox)
{
    int flags = 0;
    const wxTreeItemId item = HitTest(point, flags);
    // The flags decide as well as the item, because HitTest also returns an item for its expander
    // button, its indent or the space beside its label, which do not count as clicks here.
    const bool onItem = item.IsOk() && (flags & (wxTREE_HITTEST_ONITEM | wxTREE_HITTEST_ONITEMSTATEICON));
    onCheckBox = onItem && (flags & wxTREE_HITTEST_ONITEMSTATEICON);
    return onItem ? item : wxTreeItemId();
}

wxTreeItemId CPSTreeCtrl::GetFirstRootItem() const
{
    wxTreeItemId root = GetRootItem();
    if (root.IsOk() && HasFlag(wxTR_HIDE_ROOT)) {
        wxTreeItemIdValue cookie;
        return GetFirstChild(root, cookie);
    }
    return root;
}

CPSDeviceTreeCtrl::CPSDeviceTreeCtrl(wxWindow* parent, int nDeviceFilter, wxWindowID id, long style)
    : CPSTreeCtrl(parent, id, style), m_nDeviceFilter(nDeviceFilter)
{
}

bool CPSDeviceTreeCtrl::IsDeviceShown(uint32_t nDeviceID) const
{
    // Tested before the lookup, so without a filter even an id that is not a registered device is
    // shown.
    if (m_nDeviceFilter == DEVICE_FILTER_ALL)
        return true;
    const DeviceListItem* device = TheApp().FindDevice(nDeviceID);
    if (!device)
        return false;
    const uint32_t model = device->nModel;
    switch (m_nDeviceFilter) {
    case DEVICE_FILTER_MIFARE: return IsMifareModel(ModelText(device->szModel));
    case DEVICE_FILTER_ICLASS: return IsIClassModel(ModelText(device->szModel));
    case DEVICE_FILTER_ORVEX: return model == MODEL_ORVEX;
    case DEVICE_FILTER_KAVIO: return model == MODEL_KAVIO;
    case DEVICE_FILTER_SELKA: return model == MODEL_SELKA;
    case DEVICE_FILTER_WENLO: return model == MODEL_WENLO;
    case DEVICE_FILTER_NOT_RF: return model != MODEL_RF_READER;
    case DEVICE_FILTER_TARVO: return model == MODEL_TARVO;
    case DEVICE_FILTER_ULVAN: return model == MODEL_ULVAN;
    case DEVICE_FILTER_LUNET: return model == MODEL_LUNET;
    case DEVICE_FILTER_ULVAN_LUNET_VIMRA: return model == MODEL_ULVAN || model == MODEL_LUNET || model == MODEL_VIMRA;
    case DEVICE_FILTER_SECOND_GENERATION:
        return model == MODEL_KAVIO || model == MODEL_TARVO || model == MODEL_ULVAN || model == MODEL_LUNET ||
               model == MODEL_VIMRA;
    case DEVICE_FILTER_YARROW: return model == MODEL_YARROW;
    case DEVICE_FILTER_WENLO_YARROW: return model == MODEL_WENLO || model == MODEL_YARROW;
    case DEVICE_FILTER_VIMRA: return model == MODEL_VIMRA;
    case DEVICE_FILTER_RUNDO: return model == MODEL_RUNDO;
    default: return false;
    }
}

bool CPSDeviceTreeCtrl::IsRecordShown(const TreeItemData* pRecord) const
{
    if (!pRecord)
        return false;
    if (pRecord->nType == TREE_DEVICE && !IsLocalReader(pRecord->nItemID))
        return false;
    // The id is taken as a device id whatever the record's type, so under a filter a record is
    // shown only when its id belongs to a registered device.
    return IsDeviceShown(pRecord->nItemID);
}

int CPSDeviceTreeCtrl::FillRoots(CObLinkedList* pRecords, const wxTreeItemId& parent)
{
    FillScope scope(*this, pRecords);
    std::vector<TreeItemData*> roots;
    for (ObNode* node = pRecords->GetHead(); node; node = node->pNext) {
        auto* record = static_cast<TreeItemData*>(node->pItem);
        if (IsRecordShown(record) && record->nParentID == 0)
            roots.push_back(record);
    }
    const bool inOrder = FillsInOrder(parent);
    if (inOrder)
        SortAsItems(roots);
    for (TreeItemData* record : roots) {
        wxTreeItemId item = InsertRecordItem(parent, record, GetImageIndex(record->nType, record->nModel, 0));
        FillChildren(pRecords, record, item);
    }
    if (parent.IsOk() && !inOrder)
        SortChildren(parent);
    return 1;
}

int CPSDeviceTreeCtrl::FillChildren(CObLinkedList* pRecords, TreeItemData* pParentRecord,
                                    const wxTreeItemId& parentItem)
{
    FillScope scope(*this, pRecords);
    std::vector<TreeItemData*> children;
    // The door rules are switched off here, and the local reader test made for the roots is not
    // repeated for children. A child the filter hides takes its descendants with it.
    for (TreeItemData* record : ChildRecords(*pParentRecord))
        if (IsChildRecord(*pParentRecord, *record, false) && IsDeviceShown(record->nItemID))
            children.push_back(record);
    const bool inOrder = FillsInOrder(parentItem);
    if (inOrder)
        SortAsItems(children);
    for (TreeItemData* record : children)
        InsertChildRecord(pRecords, record, parentItem);
    if (!inOrder)
        SortChildren(parentItem);
    return 1;
}

// Gives a flat list: parent id and depth are ignored, and a record's children are not filled in
// below it. No FillScope is needed because nothing here asks for ChildRecords.
int CPSDeviceTreeCtrl::InsertDeviceItems(CObLinkedList* pRecords, const wxTreeItemId& parent)
{
    for (ObNode* node = pRecords->GetHead(); node; node = node->pNext) {
        auto* record = static_cast<TreeItemData*>(node->pItem);
        if (IsRecordShown(record))
            InsertRecordItem(parent, record, GetImageIndex(record->nType, record->nModel, 0));
    }
    if (parent.IsOk())
        SortChildren(parent);
    return 1;
}
