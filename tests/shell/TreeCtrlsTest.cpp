/*
 * Checks how the shell's tree controls turn a flat list of item records into a tree, choose icons,
 * filter devices, keep check boxes consistent and measure depth. A test adds records to the
 * fixture's list, fills a tree on a scratch frame and compares the result with a one-line textual
 * picture. Device filters also consult the application's device list, and what a fill shows
 * depends on the logged-in administrator's level, so the fixture sets both up and TearDown
 * detaches the device list again. The test application that the window tests run under is made at
 * the end.
 */
#include <tuple>

#include <wx/frame.h>

#include "app/Settings.h"
#include "app/core/Paths.h"
#include "shell/MainTreeCtrl.h"
#include "shell/TreeCtrls.h"
#include "tests/shell/ShellTesting.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiTesting.h"

using namespace ostrel::test;

namespace {

// The trees are locals of the test bodies with this frame as parent, so they are destroyed, and
// leave the frame's child list, before TearDown destroys the frame. Their items hand back pointers
// to the records in the list, not copies, so the list has to outlive them; as a fixture member it
// does.
class TreeCtrls : public UiTest {
protected:
    TempDir folder;
    wxFrame* frame = nullptr;
    CObLinkedList records;
    CObLinkedList devices;
    TreeItemData root = Record(0, "Root", 0, TREE_DEVICE_ROOT, 0);

    // Tests start at administrator level 1. One that needs another level logs in again before it
    // fills its tree, since the level affects which records become roots.
    void SetUp() override
    {
        UiTest::SetUp();
        SetExecutableFolder(folder.Path().string());
        LogInAs(1);
        frame = new wxFrame(nullptr, wxID_ANY, "trees");
    }
    void TearDown() override
    {
        frame->Destroy();
        // The application's pointer may refer to this fixture's own list, so it is cleared before
        // the fixture, and the list with it, goes away.
        TheApp().m_pDeviceList = nullptr;
        SetExecutableFolder("");
        UiTest::TearDown();
    }
    // Adds the root itself, so call it once for each tree: a wx tree takes a single root. The
    // picture shows siblings in the order the fill gave them, which is by name and not by record
    // order.
    std::string Fill(CPSTreeCtrl& tree)
    {
        wxTreeItemId top = tree.AddRoot("Root");
        tree.FillRoots(&records, top);
        return Picture(tree, top);
    }
    // Makes a device known to the application, apart from its tree record; the two are matched by
    // id. Calls accumulate in one list, and setting the pointer again on later calls changes
    // nothing.
    void Register(uint32_t id, uint32_t model, const char* modelText = "")
    {
        DeviceListItem device{};
        device.nDeviceID = id;
        device.nModel = model;
        CopyRecordText(device.szModel, modelText);
        AddRecordCopy(devices, device);
        TheApp().m_pDeviceList = &devices;
    }
};

TEST_F(TreeCtrls, ImageIndexFollowsTypeModelAndState)
{
    // Model 99 and type 1234 cover the fallback: both give 10, as a connected Kavio does, and
    // model 99 with -1 gives 11. For Orvex, status 100 counts as connected and gives the base 14,
    // while -313 gives 16, two above it. The RF reader has one image, 26, whatever its state, and
    // the Zelk IO module gives 41 even at -1.
    const std::vector<std::tuple<int, int, int, int>> cases = {
        // type, model, status, image
        {TREE_DEPARTMENT, 0, 0, 0},        {TREE_USER, 0, 0, 1},           {TREE_DOOR_GROUP, 0, 0, 2},
        {TREE_DOOR, 0, 0, 3},              {TREE_MONITORING_ROOT, 0, 0, 3}, {TREE_ZONE, 0, 0, 4},
        {TREE_MONITORING_GROUP, 0, 0, 4},  {TREE_ACCESS_GROUP, 0, 0, 5},   {TREE_TIMEZONE, 0, 0, 6},
        {TREE_HOLIDAY, 0, 0, 7},           {TREE_SERVER, 0, 0, 9},         {TREE_TIME_CATEGORY, 0, 0, 23},
        {TREE_DAILY_SCHEDULE, 0, 0, 24},   {TREE_SHIFT, 0, 0, 25},         {TREE_TA_HOLIDAY_RULE, 0, 0, 27},
        {TREE_VISUAL_MAP, 0, 0, 32},       {TREE_ZELK_IO, 8, -1, 41},      {TREE_CAMERA, 0, 0, 54},
        {TREE_CAMERA, 0, -5, 55},          {TREE_CAMERA_SERVER, 0, -1, 57}, {TREE_SERVER_CAMERA, 0, 0, 58},
        {TREE_CAMERA_GROUP, 0, -1, 60},    {TREE_LIFT_BOARD, 9, 0, 61},    {TREE_LIFT, 0, 0, 62},
        {TREE_LIFT_NODE, 0, 0, 63},        {TREE_LIFT_FLOOR, 0, 0, 64},    {TREE_LIFT_GROUP, 0, 0, 65},
        {1234, 0, 0, 10},
        // devices: base by model, then connected +0, another negative +1, locked +2, disabled +3
        {TREE_DEVICE, MODEL_KAVIO, 0, 10}, {TREE_READER, MODEL_ORVEX, 100, 14}, {TREE_DEVICE, MODEL_ORVEX, -313, 16},
        {TREE_DEVICE, MODEL_SELKA, -1, 19}, {TREE_READER, MODEL_WENLO, -9997, 31}, {TREE_DEVICE, MODEL_TARVO, 0, 33},
        {TREE_DEVICE, MODEL_ULVAN, -9998, 38}, {TREE_DEVICE, MODEL_LUNET, 0, 42}, {TREE_DEVICE, MODEL_YARROW, -313, 48},
        {TREE_DEVICE_ROOT, MODEL_VIMRA, 0, 50}, {TREE_DEVICE, MODEL_RUNDO, -9997, 69},
        {TREE_DEVICE, MODEL_RF_READER, -1, 26}, {TREE_READER, MODEL_RF_READER, -313, 26},
        {TREE_DEVICE, 99, 0, 10},          {TREE_DEVICE, 99, -1, 11},
    };
    for (auto [type, model, status, image] : cases)
        EXPECT_EQ(CPSTreeCtrl::GetImageIndex(type, model, status), image) << type << "/" << model << "/" << status;
}

// A record needs both the right parent id and a depth one below that parent. Record 5 names sales
// (depth 0) as parent but has depth 2, so it is dropped; Bob has depth 1 and stays. Orphan has
// depth 0 but parent 77, so depth alone does not make a root. The root item added by hand carries
// no record, hence the null pointer.
TEST_F(TreeCtrls, RecordsAppearUnderTheirParentOnlyAtTheNextDepth)
{
    Add(records, {
                     Record(1, "sales", 0, TREE_DEPARTMENT, 0),
                     Record(2, "North", 1, TREE_DEPARTMENT, 1),
                     Record(3, "Ann", 2, TREE_USER, 2),
                     Record(4, "Bob", 1, TREE_USER, 1),
                     Record(5, "Skipped depth", 1, TREE_USER, 2),
                     Record(6, "Orphan", 77, TREE_DEPARTMENT, 0),
                     Record(7, "Orphan user", 77, TREE_USER, 1),
                     Record(8, "Audit", 0, TREE_DEPARTMENT, 0),
                     Record(9, "Cy", 0, TREE_USER, 0),
                 });
    CPSTreeCtrl tree(frame);
    EXPECT_EQ(Fill(tree), "Root(Audit Cy sales(Bob North(Ann)))");
    EXPECT_EQ(tree.GetItemRecord(tree.GetRootItem()), nullptr);
}

// The items under `item` as "text#id", in tree order, with their subtrees.
std::string PictureWithIds(const CPSTreeCtrl& tree, const wxTreeItemId& item)
{
    // Ids are shown because many names in the sort test are identical: text alone would not reveal
    // two equal names that changed places. An item without a record, such as the root, shows as
    // #0.
    const TreeItemData* record = tree.GetItemRecord(item);
    const std::string text = tree.GetItemText(item).utf8_string() + "#" + std::to_string(record ? record->nItemID : 0);
    wxTreeItemIdValue cookie;
    std::string children;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk(); child = tree.GetNextChild(item, cookie))
        children += (children.empty() ? "" : " ") + PictureWithIds(tree, child);
    return children.empty() ? text : text + "(" + children + ")";
}

// The control's own way of ordering: every item appended in list order, then
// each parent's items sorted through OnCompareItems.
void FillBySorting(CPSTreeCtrl& tree, CObLinkedList& records, const TreeItemData* parent, const wxTreeItemId& item)
{
    for (TreeItemData* record : records.Items<TreeItemData>()) {
        // At the top, where parent is null, parent id 0 is enough and the depth is not looked at.
        // Below that, both the id and the next depth must match.
        const bool child = parent ? record->nParentID == parent->nItemID && record->nDepth == parent->nDepth + 1
                                  : record->nParentID == 0;
        if (!child)
            continue;
        const wxTreeItemId added = tree.AppendItem(item, wxString::FromUTF8(record->szName));
        tree.SetItemRecord(added, record);
        if (record->nType == TREE_DEPARTMENT)
            FillBySorting(tree, records, record, added);
    }
    // SortChildren orders just the direct children of one item, so it runs here once for each
    // parent, after all its items are in. Deeper levels were sorted by the recursive calls above.
    tree.SortChildren(item);
}

TEST_F(TreeCtrls, AFillPutsItemsInTheOrderOfTheControlsOwnSort)
{
    // Names alike but for case, accents, spaces and digits, and more equal
    // names than the sort handles by insertion, at the top and in a department.
    const char* names[] = {"anna", "Anna", "ANNA", "\xC3\x85sa", "\xC3\xA5sa", "Zo\xC3\xAB", "zoe", "\xC3\x89mile",
                           "emile", "Bo", "bo ", "Bo 2", "Bo10", "Bo2", "", "\xC3\x9F", "SS", "_x", "[y", "a_b",
                           "Line 5", "line 5", "LINE 5", "Same", "same", "SAME", "Same", "same", "SAME", "Same",
                           "same", "SAME", "Same", "same", "SAME", "Same", "same", "SAME", "Same", "Zed"};
    // Each name is added twice: under Staff with an id from 100 up, and at the top with that id
    // plus 1000. So "anna" is 100 in the department and 1100 beside it, and a picture tells the
    // copies apart. The second department differs from Staff by case alone and stays empty.
    uint32_t id = 100;
    Add(records, {Record(1, "Staff", 0, TREE_DEPARTMENT, 0), Record(2, "staff", 0, TREE_DEPARTMENT, 0)});
    for (const char* name : names) {
        Add(records, {Record(id, name, 1, TREE_USER, 1)});
        Add(records, {Record(id + 1000, name, 0, TREE_USER, 0)});
        ++id;
    }
    CPSTreeCtrl sorted(frame);
    FillBySorting(sorted, records, nullptr, sorted.AddRoot("Root"));
    const std::string expected = PictureWithIds(sorted, sorted.GetRootItem());

    CPSTreeCtrl plain(frame);
    // The comma operator makes the fill run before GetRootItem; asked earlier, the tree would have
    // no root to return.
    EXPECT_EQ(PictureWithIds(plain, (Fill(plain), plain.GetRootItem())), expected);
    CPSMainTreeCtrl main(frame, wxTR_HAS_BUTTONS);
    main.FillRoots(&records, main.AddRoot("Root"));
    EXPECT_EQ(PictureWithIds(main, main.GetRootItem()), expected);
    // The main tree's records know their items.
    for (const TreeItemData* record : records.Items<TreeItemData>())
        EXPECT_EQ(main.GetItemRecord(wxTreeItemId(record->hTreeItem)), record) << record->szName;
}

// Neither record has parent 0, so by the ordinary rule nothing would appear. At level 4 the user
// is placed directly under the root in spite of its parent 2 and depth 2, and the department is
// left out.
TEST_F(TreeCtrls, UserLevelAdministratorSeesUsersAsRoots)
{
    LogInAs(4);
    Add(records, {Record(3, "Ann", 2, TREE_USER, 2), Record(2, "North", 1, TREE_DEPARTMENT, 1)});
    CPSTreeCtrl tree(frame);
    EXPECT_EQ(Fill(tree), "Root(Ann)");
}

// Reader 3 is dropped because its parent is a door group, and zone 5 because its parent is a door.
// Below reader 4, the ZIO and the board have no children and so are left out, while the RF reader,
// itself a reader, stays.
TEST_F(TreeCtrls, DoorsHoldOnlyReadersAndDoorGroupsNeverReadersModulesAreNoLeaves)
{
    Add(records, {
                     Record(1, "Group", 0, TREE_DOOR_GROUP, 0),
                     Record(2, "Door", 1, TREE_DOOR, 1),
                     Record(3, "Reader in group", 1, TREE_READER, 1),
                     Record(4, "Reader", 2, TREE_READER, 2, MODEL_KAVIO),
                     Record(5, "Zone in door", 2, TREE_ZONE, 2),
                     Record(6, "ZIO", 4, TREE_ZELK_IO, 3, MODEL_ZELK_IO),
                     Record(7, "Board", 4, TREE_LIFT_BOARD, 3, MODEL_MORVIO),
                     Record(8, "RF", 4, TREE_READER, 3, MODEL_RF_READER),
                 });
    CPSTreeCtrl tree(frame);
    EXPECT_EQ(Fill(tree), "Root(Group(Door(Reader(RF))))");
}

// The three records have parent 0, and the type makes the difference: Net is a reader and needs
// nothing more, while Desk and Other desk are plain devices. Just id 10 is added as a local
// reader, so record 12 stays hidden in both kinds of tree.
TEST_F(TreeCtrls, DirectlyAttachedDeviceShowsOnlyWhenItIsALocalReader)
{
    Add(records, {Record(10, "Desk", 0, TREE_DEVICE, 2, MODEL_ORVEX), Record(11, "Net", 0, TREE_READER, 2, MODEL_KAVIO),
                  Record(12, "Other desk", 0, TREE_DEVICE, 2, MODEL_SELKA)});
    AddLocalReader(10);
    CPSTreeCtrl plain(frame);
    EXPECT_EQ(Fill(plain), "Root(Desk Net)");
    CPSDeviceTreeCtrl device(frame, DEVICE_FILTER_ALL);
    EXPECT_EQ(Fill(device), "Root(Desk Net)");
}

TEST_F(TreeCtrls, DeviceFiltersShowTheirModels)
{
    const std::vector<std::pair<uint32_t, const char*>> models = {
        {MODEL_KAVIO, "Kavio"}, {MODEL_ORVEX, "Orvex"}, {MODEL_SELKA, "Selka"}, {MODEL_WENLO, "Wenlo"},
        {MODEL_TARVO, "Tarvo"}, {MODEL_ULVAN, "Ulvan"}, {MODEL_LUNET, "Lunet"}, {MODEL_YARROW, "Yarrow"},
        {MODEL_VIMRA, "Vimra"}, {MODEL_RUNDO, "Rundo"}, {MODEL_RF_READER, "RF"},
    };
    uint32_t id = 100;
    for (auto [model, name] : models) {
        Add(records, {Record(id, name, 0, TREE_READER, 2, static_cast<int>(model))});
        Register(id++, model);
    }
    // This record says Kavio but has no entry in the device list. It appears under the filter for
    // all devices and under none of the others, so those go by the registered device and not by
    // the record's model.
    Add(records, {Record(999, "Not registered", 0, TREE_READER, 2, MODEL_KAVIO)});

    const std::vector<std::pair<int, std::string>> cases = {
        {DEVICE_FILTER_ALL, "Root(Kavio Lunet Not registered Orvex RF Rundo Selka Tarvo Ulvan Vimra Wenlo Yarrow)"},
        {DEVICE_FILTER_NOT_RF, "Root(Kavio Lunet Orvex Rundo Selka Tarvo Ulvan Vimra Wenlo Yarrow)"},
        {DEVICE_FILTER_SECOND_GENERATION, "Root(Kavio Lunet Tarvo Ulvan Vimra)"},
        {DEVICE_FILTER_ULVAN_LUNET_VIMRA, "Root(Lunet Ulvan Vimra)"},
        {DEVICE_FILTER_WENLO_YARROW, "Root(Wenlo Yarrow)"},
        {DEVICE_FILTER_ORVEX, "Root(Orvex)"},
        {DEVICE_FILTER_RUNDO, "Root(Rundo)"},
        {99, "Root"},
    };
    for (const auto& [filter, picture] : cases) {
        CPSDeviceTreeCtrl tree(frame, filter);
        EXPECT_EQ(Fill(tree), picture) << "filter " << filter;
    }
}

// The records carry model 0, so the choice rests on the registered model strings. The first
// picture is two items, "Mifare" and "Slim Mifare": AB-YWTM is accepted, but YWTM alone is not, so
// "Slim" is missing. In the second, KVO-I is accepted and MKVO-R is not.
TEST_F(TreeCtrls, CardFiltersReadTheModelString)
{
    Add(records, {Record(1, "Mifare", 0, TREE_READER, 2), Record(2, "Slim", 0, TREE_READER, 2),
                  Record(3, "Slim Mifare", 0, TREE_READER, 2), Record(4, "iCLASS", 0, TREE_READER, 2),
                  Record(5, "Prox", 0, TREE_READER, 2)});
    Register(1, MODEL_ORVEX, "ORVX-MF");
    Register(2, MODEL_ORVEX, "YWTM");
    Register(3, MODEL_ORVEX, "AB-YWTM");
    Register(4, MODEL_KAVIO, "KVO-I");
    Register(5, MODEL_KAVIO, "MKVO-R");
    CPSDeviceTreeCtrl mifare(frame, DEVICE_FILTER_MIFARE);
    EXPECT_EQ(Fill(mifare), "Root(Mifare Slim Mifare)");
    CPSDeviceTreeCtrl iclass(frame, DEVICE_FILTER_ICLASS);
    EXPECT_EQ(Fill(iclass), "Root(iCLASS)");
}

// A hierarchical fill leaves out the ZIO because nothing hangs below it. InsertDeviceItems puts
// all three records straight under the given item, the childless module and the nested slave
// included, again ordered by name.
TEST_F(TreeCtrls, DeviceTreeShowsModulesOnlyAsContainersAndFlatInsertKeepsNoHierarchy)
{
    Add(records, {Record(1, "Gate", 0, TREE_READER, 2, MODEL_KAVIO), Record(2, "ZIO", 1, TREE_ZELK_IO, 3, MODEL_ZELK_IO),
                  Record(3, "Slave", 1, TREE_READER, 3, MODEL_TARVO)});
    CPSDeviceTreeCtrl tree(frame, DEVICE_FILTER_ALL);
    EXPECT_EQ(Fill(tree), "Root(Gate(Slave))");
    CPSDeviceTreeCtrl flat(frame, DEVICE_FILTER_ALL);
    wxTreeItemId top = flat.AddRoot("Root");
    flat.InsertDeviceItems(&records, top);
    EXPECT_EQ(Picture(flat, top), "Root(Gate Slave ZIO)");
}

TEST_F(TreeCtrls, ParentIsCheckedExactlyWhenAllItsChildrenAre)
{
    Add(records, {Record(1, "A", 0, TREE_DEPARTMENT, 0), Record(2, "A1", 1, TREE_USER, 1),
                  Record(3, "A2", 1, TREE_USER, 1), Record(4, "B", 0, TREE_USER, 0)});
    CPSTreeCtrl tree(frame);
    tree.EnableCheckBoxes();
    Fill(tree);
    auto find = [&](const char* text) {
        wxTreeItemId found;
        // The walk goes through the whole tree without stopping, so the last match would win; the
        // names here are unique.
        std::function<void(wxTreeItemId)> walk = [&](wxTreeItemId item) {
            if (tree.GetItemText(item) == text)
                found = item;
            wxTreeItemIdValue cookie;
            for (auto c = tree.GetFirstChild(item, cookie); c.IsOk(); c = tree.GetNextChild(item, cookie))
                walk(c);
        };
        walk(tree.GetRootItem());
        return found;
    };
    // A picker's click: the item's subtree and ancestors follow, then the item toggles.
    auto click = [&](const char* text) {
        wxTreeItemId item = find(text);
        const bool newState = !tree.GetCheck(item);
        tree.SetSubtreeCheck(item, newState);
        tree.UpdateParentChecks(item, newState);
        tree.SetCheck(item, newState);
    };
    // One digit for each item in the order Root, A, A1, A2, B; "00100" means that A1 alone is
    // checked.
    auto checked = [&] {
        std::string text;
        for (const char* name : {"Root", "A", "A1", "A2", "B"})
            text += tree.GetCheck(find(name)) ? '1' : '0';
        return text;
    };
    for (const char* name : {"Root", "A", "A1", "A2", "B"})
        tree.SetCheck(find(name), false);

    click("A1");
    EXPECT_EQ(checked(), "00100");
    click("A2"); // the last unchecked child checks its parent
    EXPECT_EQ(checked(), "01110");
    click("B"); // all siblings checked: the root too
    EXPECT_EQ(checked(), "11111");
    // A2 goes off and takes A and Root with it, while A1 and B keep their checks: unchecking
    // climbs to the ancestors but does not touch siblings.
    click("A2"); // unchecking unchecks every ancestor
    EXPECT_EQ(checked(), "00101");
    click("Root");
    EXPECT_EQ(checked(), "11111");
}

// The depth comes from the records, not from counting tree levels: C lies three levels below the
// root item but its record says 2. The result is left in a member, which is set to 0 before the
// computation.
TEST_F(TreeCtrls, MaxDepthIsTheDeepestRecordBelowAnItem)
{
    Add(records, {Record(1, "A", 0, TREE_DEPARTMENT, 0), Record(2, "B", 1, TREE_DEPARTMENT, 1),
                  Record(3, "C", 2, TREE_DEPARTMENT, 2), Record(4, "D", 1, TREE_USER, 1)});
    CPSTreeCtrl tree(frame);
    wxTreeItemId top = tree.AddRoot("Root");
    tree.FillRoots(&records, top);
    tree.m_nMaxDepth = 0;
    tree.ComputeMaxDepth(top);
    EXPECT_EQ(tree.m_nMaxDepth, 2);
}

} // namespace

namespace ostrel::test {
wxApp* MakeTestApp()
{
    // Replaces the console's start-up with the image handlers alone, so no main window or login is
    // started from here. OnInit must return true, or wx ends the program before any events run.
    class App : public CPalisarApp {
        bool OnInit() override
        {
            wxInitAllImageHandlers();
            return true;
        }
    };
    return new App;
}
} // namespace ostrel::test
