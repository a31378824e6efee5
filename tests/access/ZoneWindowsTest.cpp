// The zones in the main frame over the real libraries and a fresh store: the
// zone dialogs, the member pickers' rules, the zone limit, the membership
// changes with their clean-up of alarm and input records and their pushes to
// the simulated readers, and a newcomer's first zones.

#include <functional>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "access/TimeSchedule.h"
#include "access/ZoneConfigView.h"
#include "access/ZoneDialogs.h"
#include "access/ZoneReaderDlg.h"
#include "access/ZoneTypes.h"
#include "app/PalisarApp.h"
#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "shell/MainTreeCtrl.h"
#include "shell/ShortcutBar.h"
#include "shell/StatusPopups.h"
#include "tests/shell/ShellTestApp.h"
#include "tests/shell/ShellTesting.h"
#include "tests/support/SeedStore.h"
#include "tests/support/UiTesting.h"

using namespace ostrel::test;
namespace sim = ostrel::sim;

namespace {

// A small device tree: "Lobby" (Kavio) with an RF reader "Back door" and a
// Zelk I/O module below it, "Stairs" (Tarvo) and "Gate" (Kavio).
constexpr uint32_t kLobby = 0x30000000u + 21;
constexpr uint32_t kStairs = 0x30000000u + 22;
constexpr uint32_t kGate = 0x30000000u + 23;
// The low part of an id is what messages show: 0x30000000 + 22, the Stairs, appears as "ID:22".
constexpr uint32_t kBackDoor = 0x30000000u + 24;
constexpr uint32_t kLobbyIO = 0x30000000u + 25;

// Writes straight to the store and returns the new zone's id. A frame that is already open does
// not show the zone until ReloadZones.
int AddZone(const char* name, int type)
{
    ZoneBasicInfo zone{};
    CopyRecordText(zone.szName, name);
    zone.nZoneType = type;
    return OSTREL_CALL(Fleet, InsertZoneBasicInfo, &zone);
}

int SetMembers(int zone, std::initializer_list<ZoneMemberInfo> members)
{
    CObLinkedList list;
    for (const ZoneMemberInfo& member : members)
        AddRecordCopy(list, member);
    return OSTREL_CALL(Fleet, UpdateZoneReaderInfo, zone, &list);
}

// The name is filled in because the picker tests hand these records directly to a dialog and
// compare the names that come back.
ZoneMemberInfo Member(uint32_t id, const char* name, int role = ZONE_ROLE_MEMBER, int attribute = 0)
{
    ZoneMemberInfo member{};
    member.nDeviceID = id;
    CopyRecordText(member.szName, name);
    member.nRole = role;
    member.nAttribute = attribute;
    return member;
}

// One line of a picker: the text a person sees and the values of the record behind it. Comparing
// them together catches a label that disagrees with its record.
struct Row {
    std::string text;
    int role;
    int attribute;
    int armType;
    bool operator==(const Row& o) const
    {
        return text == o.text && role == o.role && attribute == o.attribute && armType == o.armType;
    }
};
// GoogleTest finds this by the namespace of its argument, so it has to stay in the same namespace
// as Row. Without it a mismatch prints raw bytes.
void PrintTo(const Row& row, std::ostream* os)
{
    *os << "{" << row.text << ", " << row.role << ", " << row.attribute << ", " << row.armType << "}";
}

// The list box and m_rows run in parallel: entry i of one describes entry i of the other. A change
// to the picker that moves a row in one must move it in the other, or the text here no longer fits
// the values.
std::vector<Row> Rows(const CZoneReaderDlg& picker)
{
    std::vector<Row> rows;
    for (size_t i = 0; i < picker.m_rows.size(); ++i)
        rows.push_back({picker.m_listMembers->GetString(static_cast<unsigned>(i)).utf8_string(),
                        picker.m_rows[i].nRole, picker.m_rows[i].nAttribute, picker.m_rows[i].nArmType});
    return rows;
}

std::vector<std::string> Names(const CObLinkedList& list)
{
    std::vector<std::string> names;
    for (const ZoneMemberInfo* member : list.Items<ZoneMemberInfo>())
        names.push_back(member->szName);
    return names;
}

// The columns of a page's rows, each row's cells joined by "|".
std::vector<std::string> PageRows(const CZonePage& page)
{
    std::vector<std::string> rows;
    for (long row = 0; row < page.m_listCtrl->GetItemCount(); ++row) {
        std::string text;
        // The separator goes before each cell but the first, so a muster row reads "1|Lobby|In
        // Device".
        for (int column = 0; column < page.m_listCtrl->GetColumnCount(); ++column)
            text += (column ? "|" : "") + page.m_listCtrl->GetItemText(row, column).utf8_string();
        rows.push_back(text);
    }
    return rows;
}

// Answers the attribute step of a picker.
void ExpectZoneAttribute(int value)
{
    // Queues the answer for a dialog that opens later, so this has to be called before the click
    // on ">" that opens it.
    ExpectModal([value](wxDialog* dialog) {
        auto* step = dynamic_cast<CSetupZoneAttributeDlg*>(dialog);
        // An ASSERT cannot be used here, since it returns nothing and the handler must return a
        // dialog code. The check is recorded first and the null pointer is then handled by hand.
        EXPECT_NE(step, nullptr);
        if (!step)
            return wxID_CANCEL;
        // Fills the combo box, so it has to run before the entries are searched.
        step->OnInitDialog();
        // The entry is found by the value stored as its client data, not by its position, so the
        // answer holds for both pairs of names. A value that is not offered leaves the selection
        // as it was.
        for (unsigned i = 0; i < step->m_comboAttribute->GetCount(); ++i)
            if (reinterpret_cast<intptr_t>(step->m_comboAttribute->GetClientData(i)) == value)
                step->m_comboAttribute->SetSelection(static_cast<int>(i));
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        step->OnOK(ok);
        return wxID_OK;
    });
}

void ExpectAlarmAttribute(int attribute, bool key)
{
    ExpectModal([attribute, key](wxDialog* dialog) {
        auto* step = dynamic_cast<CSetupAlarmZoneAttributeDlg*>(dialog);
        EXPECT_NE(step, nullptr);
        if (!step)
            return wxID_CANCEL;
        step->OnInitDialog();
        // Here the attribute itself serves as the position, unlike in ExpectZoneAttribute, so the
        // order of the entries has to match the ZONE_ALARM_ constants.
        step->m_comboAttribute->SetSelection(attribute);
        // A selection made in code sends no event, so the handler is called by hand. It comes
        // before the radio button is set because it enables or greys out the two buttons.
        step->OnCbnSelchangeComboAttribute();
        (key ? step->m_radioKey : step->m_radioCard)->SetValue(true);
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        step->OnOK(ok);
        return wxID_OK;
    });
}

// Base of the window tests. The devices exist twice, in the store and in the application's list,
// and the main frame is built on the first call of Frame(). A test can therefore fill the store or
// change the login first and have the frame open on that state.
class ZoneWindows : public UiTest {
protected:
    ScopedConsoleFolders folders;
    // Empty until Frame() is called. Resetting it closes the frame, and the next call of Frame()
    // builds a new one under the login of that moment.
    std::unique_ptr<FrameHolder<>> holder;
    // The application's device list points at this member from SetUp until TearDown clears the
    // pointer.
    CObLinkedList devices;

    void SetUp() override
    {
        UiTest::SetUp();
        sim::Reset();
        SeedDevice(kLobby, MODEL_KAVIO, "Lobby");
        SeedDevice(kStairs, MODEL_TARVO, "Stairs");
        SeedDevice(kGate, MODEL_KAVIO, "Gate");
        SeedDevice(kBackDoor, MODEL_RF_READER, "Back door", kLobby);
        SeedDevice(kLobbyIO, MODEL_ZELK_IO, "Lobby IO", kLobby);
        // Repeats id, model and parent of the devices seeded above. The two sets must agree,
        // because some tests take their devices from the store and others from FindDevice.
        for (auto [id, model, parent] : {std::tuple{kLobby, MODEL_KAVIO, 0u}, {kStairs, MODEL_TARVO, 0u},
                                         {kGate, MODEL_KAVIO, 0u}, {kBackDoor, MODEL_RF_READER, kLobby},
                                         {kLobbyIO, MODEL_ZELK_IO, kLobby}}) {
            DeviceListItem device{};
            device.nDeviceID = id;
            device.nModel = model;
            device.nParentID = parent;
            AddRecordCopy(devices, device);
        }
        TheApp().m_pDeviceList = &devices;
        LogInAs(ADMIN_LEVEL_ADMINISTRATOR);
        RegisterAccessWindows();
    }
    void TearDown() override
    {
        // The frame goes first, while the registered commands, the views and the device list it
        // may use are still in place. The rest is then undone one by one, so that nothing points
        // into this fixture when the next test starts.
        holder.reset();
        ostrel::shell::RegisterZoneCommands(nullptr);
        ostrel::shell::RegisterFrameView(ostrel::shell::kPageZoneConfig, nullptr);
        TheApp().m_pDeviceList = nullptr;
        LogInAs(-1);
        sim::Reset();
        UiTest::TearDown();
    }
    CMainFrame* Frame()
    {
        if (!holder) {
            holder = std::make_unique<FrameHolder<>>(nullptr);
            // EXPECT instead of ASSERT, since the function has to return a frame pointer.
            EXPECT_TRUE(holder->loaded);
        }
        return holder->frame;
    }
    CZoneConfigView* View()
    {
        // Gives null when the page is missing or is of another class, which is why some tests
        // check it before use.
        return dynamic_cast<CZoneConfigView*>(Frame()->GetView(ostrel::shell::kPageZoneConfig));
    }
    // The frame's zone lists after a change made behind its back.
    void ReloadZones()
    {
        // The tree comes before the cache: for an administrator of custom level LoadZoneList keeps
        // just the zones that the tree shows, so an old tree would give an old cache.
        ReloadZoneTree(*Frame());
        LoadZoneList(Frame()->m_zoneCache);
    }
    // The Doors mode with the zone's item selected.
    void ShowZone(int zone)
    {
        // The mode is switched just once; a second call for another zone goes straight to the
        // selection.
        if (Frame()->m_nMode != kModeDoors) {
            ASSERT_EQ(Frame()->OnShortcutBarNotify(kItemDoors), 1);
            Frame()->GetShortcutBar()->SelectItem(kItemDoors);
        }
        // The lookup works on the frame's tree records, so a zone written to the store has to be
        // reloaded first. A failed ASSERT leaves this helper alone, and the calling test goes on.
        const TreeItemData* record = Frame()->FindTreeItemData(TREE_ZONE, static_cast<uint32_t>(zone));
        ASSERT_NE(record, nullptr);
        Frame()->m_pDoorsTree->SelectTreeItem(wxTreeItemId(record->hTreeItem));
    }
    // Clicks the box of the item of that text.
    static void Check(CZoneReaderDlg& picker, const char* text)
    {
        const wxTreeItemId item = FindItemByText(*picker.m_treeDevice, text);
        ASSERT_TRUE(item.IsOk()) << text;
        picker.ClickTreeItem(item, true);
    }
    static std::unique_ptr<CZoneReaderDlg> MakePicker(int type, wxWindow* parent)
    {
        // Three zone types have a picker class of their own. The others share CSetupZoneReaderDlg,
        // which is told the type because its rules depend on it.
        switch (type) {
        case ZONE_ANTI_PASSBACK: return std::make_unique<CSetupZoneAPBReaderDlg>(parent);
        case ZONE_ALARM: return std::make_unique<CSetupZoneALReaderDlg>(parent);
        case ZONE_MUSTER: return std::make_unique<CSetupZoneMusterReaderDlg>(parent);
        default: return std::make_unique<CSetupZoneReaderDlg>(parent, type);
        }
    }
};

} // namespace

// ---- The small dialogs ----

TEST_F(ZoneWindows, ZoneDialogsOpenWithTheirDefaultsAndReturnTheChoice)
{
    // The dialogs are never shown modally: OnInitDialog and OnOK are called directly, and the
    // results are read from the members that OnOK fills.
    CAddZoneDlg add(Frame());
    add.OnInitDialog();
    EXPECT_EQ(add.m_comboType->GetStringSelection(), "Anti-passback Zone");
    std::vector<std::string> types;
    for (unsigned i = 0; i < add.m_comboType->GetCount(); ++i)
        types.push_back(add.m_comboType->GetString(i).utf8_string());
    EXPECT_EQ(types, (std::vector<std::string>{"Anti-passback Zone", "Entrance limit Zone", "Alarm Zone",
                                               "Fire Alarm Zone", "Access Zone", "Muster Zone", "Interlock Zone"}));
    add.m_editName->ChangeValue("Yard");
    // Position 5 is the sixth entry, "Muster Zone". The check on m_nZoneType proves that OnOK
    // turns the position into the type's constant.
    add.m_comboType->SetSelection(5);
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    add.OnOK(ok);
    EXPECT_EQ(add.m_strName, "Yard");
    EXPECT_EQ(add.m_nZoneType, ZONE_MUSTER);
    SaveHiddenWindowScreenshot(&add, "zone_add.png");

    // Off "General" the arm/disarm type counts; on it, the radios grey out and the type is 0.
    struct Case {
        int attribute;
        bool key;
        bool radiosEnabled;
        int armType;
    };
    // The third case selects the key on purpose, though "General" has no arm type, to see that the
    // choice is dropped.
    for (const Case& c : {Case{ZONE_ALARM_ARM, true, true, ZONE_ARM_KEY}, Case{ZONE_ALARM_DISARM, false, true, ZONE_ARM_CARD},
                          Case{ZONE_ALARM_GENERAL, true, false, ZONE_ARM_NONE}}) {
        SCOPED_TRACE(c.attribute);
        CSetupAlarmZoneAttributeDlg alarm(Frame());
        alarm.OnInitDialog();
        EXPECT_FALSE(alarm.m_radioCard->IsEnabled()) << "General is selected at first";
        EXPECT_TRUE(alarm.m_radioCard->GetValue());
        alarm.m_comboAttribute->SetSelection(c.attribute);
        alarm.OnCbnSelchangeComboAttribute();
        alarm.m_radioKey->SetValue(c.key);
        alarm.m_radioCard->SetValue(!c.key);
        EXPECT_EQ(alarm.m_radioKey->IsEnabled(), c.radiosEnabled);
        EXPECT_EQ(alarm.m_radioCard->IsEnabled(), c.radiosEnabled);
        alarm.OnOK(ok);
        EXPECT_EQ(alarm.m_nAttribute, c.attribute);
        EXPECT_EQ(alarm.m_nArmType, c.armType);
        // The key was set by hand above, and after OnOK the card is selected again, as it was when
        // the dialog opened.
        if (c.attribute == ZONE_ALARM_GENERAL) {
            EXPECT_TRUE(alarm.m_radioCard->GetValue());
        }
    }

    // The mode decides which pair of names the combo box gets, so it is set before OnInitDialog.
    // In both modes the second entry gives the value 2: Member Device in one, Out Device in the
    // other.
    for (auto [mode, first, second] : {std::tuple{1, "Master Device", "Member Device"}, {2, "In Device", "Out Device"}}) {
        CSetupZoneAttributeDlg attribute(Frame());
        attribute.m_nMode = mode;
        attribute.OnInitDialog();
        ASSERT_EQ(attribute.m_comboAttribute->GetCount(), 2u);
        EXPECT_EQ(attribute.m_comboAttribute->GetStringSelection(), first);
        attribute.m_comboAttribute->SetSelection(1);
        attribute.OnOK(ok);
        EXPECT_EQ(attribute.m_comboAttribute->GetString(1), second);
        EXPECT_EQ(attribute.m_nValue, 2);
    }
    CSetupZoneAttributeDlg none(Frame());
    // A mode without names leaves the combo box empty.
    none.m_nMode = 4;
    none.OnInitDialog();
    EXPECT_EQ(none.m_comboAttribute->GetCount(), 0u);
}

TEST_F(ZoneWindows, TypeNamesAndTheZoneLimit)
{
    // The neighbours of the valid range 1 to 7 and a negative value give an empty string. A null
    // pointer would fail this comparison too, so callers may print the result as it is.
    for (int type : {0, 8, -1})
        EXPECT_STREQ(ZoneTypeName(type), "") << type;
    EXPECT_STREQ(ZoneTypeName(ZONE_FIRE_ALARM), "Fire Alarm Zone");

    ostrel::shell::CZoneCommands* commands = ostrel::shell::FindZoneCommands();
    ASSERT_NE(commands, nullptr);
    // A zone below the limit is added with the dialog's name and type.
    ExpectModal([](wxDialog* dialog) {
        auto* add = dynamic_cast<CAddZoneDlg*>(dialog);
        EXPECT_NE(add, nullptr);
        if (!add)
            return wxID_CANCEL;
        add->OnInitDialog();
        add->m_editName->ChangeValue("Yard");
        add->m_comboType->SetSelection(5);
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        add->OnOK(ok);
        return wxID_OK;
    });
    // The result is 1 when a zone was added. The zone must then be both in the cache and in the
    // tree without a reload by the test.
    EXPECT_EQ(commands->AddZone(Frame()), 1);
    ASSERT_EQ(Frame()->m_zoneCache.nCount, 1);
    const auto* added = static_cast<const ZoneBasicInfo*>(Frame()->m_zoneCache.list.GetHead()->pItem);
    EXPECT_STREQ(added->szName, "Yard");
    EXPECT_EQ(added->nZoneType, ZONE_MUSTER);
    EXPECT_NE(Frame()->FindTreeItemData(TREE_ZONE, static_cast<uint32_t>(added->nZoneID)), nullptr);

    // Starts at 1 because the Yard already counts: one zone and the kZoneLimit - 1 added here
    // reach the limit exactly.
    for (int i = 1; i < kZoneLimit; ++i)
        AddZone(("Zone " + std::to_string(i)).c_str(), ZONE_ACCESS);
    // The loop wrote behind the frame's back, so the frame learns of the new count here.
    ReloadZones();
    ClearModals();
    ExpectMessageBox();
    // One message box is expected and no dialog. That nothing is left pending shows the box came
    // up, and the single text shows nothing else did.
    EXPECT_EQ(commands->AddZone(Frame()), 0);
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"The count of Zone limit is 64. Can't add more Zone."}));
    EXPECT_EQ(PendingModals(), 0u);
}

// ---- The member pickers ----

TEST_F(ZoneWindows, PickersAddRowsByTheRulesOfTheirZoneType)
{
    Frame();
    // How the question after ">" is answered. The kind names the dialog that is expected; with
    // kind 0 nothing is queued, for types that ask nothing.
    struct Step {
        int kind; // 0 none, 1 zone attribute, 2 alarm attribute
        int value;
    };
    struct Case {
        const char* what;
        int type;
        Step step;
        std::vector<Row> afterStairs;     // ">" with "Stairs" checked
        std::vector<Row> afterLobby;      // then ">" with "Lobby" (and what is below it) checked
        std::vector<std::string> saved;   // the member list after "Save", with roles
        std::vector<int> savedRoles;
    };
    // A picked row starts as a member, role 2, unless the user chose the master. On saving, the
    // first row that is not an RF reader becomes the master: with Back door, Lobby, Stairs the
    // roles are 2, 1, 2. A muster zone gets none. In an access zone the user picks the master, and
    // a second one is lowered to member: Lobby is answered as master too but ends up with role 2.
    const Case cases[] = {
        {"alarm: attribute and arm type, to the end", ZONE_ALARM, {2, ZONE_ALARM_ARM_DISARM},
         {{"Stairs : Arm/Disarm", 2, 3, 2}},
         {{"Stairs : Arm/Disarm", 2, 3, 2}, {"Back door : Arm/Disarm", 2, 3, 2}, {"Lobby : Arm/Disarm", 2, 3, 2}},
         {"Stairs", "Back door", "Lobby"}, {1, 2, 2}},
        {"anti-passback: In/Out, in text order", ZONE_ANTI_PASSBACK, {1, ZONE_OUT_DEVICE},
         {{"Stairs : Out Device", 2, 2, 0}},
         {{"Back door : Out Device", 2, 2, 0}, {"Lobby : Out Device", 2, 2, 0}, {"Stairs : Out Device", 2, 2, 0}},
         {"Back door", "Lobby", "Stairs"}, {2, 1, 2}},
        {"muster: In/Out, in text order, no master", ZONE_MUSTER, {1, ZONE_IN_DEVICE},
         {{"Stairs : In Device", 2, 1, 0}},
         {{"Back door : In Device", 2, 1, 0}, {"Lobby : In Device", 2, 1, 0}, {"Stairs : In Device", 2, 1, 0}},
         {"Back door", "Lobby", "Stairs"}, {2, 2, 2}},
        {"access: the first master only, RF readers hidden", ZONE_ACCESS, {1, ZONE_ROLE_MASTER},
         {{"Stairs : Master Device", 1, 0, 0}},
         {{"Stairs : Master Device", 1, 0, 0}, {"Lobby : Member Device", 2, 0, 0}},
         {"Stairs", "Lobby"}, {1, 2}},
        {"entrance limit: the name alone", ZONE_ENTRANCE_LIMIT, {0, 0},
         {{"Stairs", 2, 0, 0}},
         {{"Stairs", 2, 0, 0}, {"Back door", 2, 0, 0}, {"Lobby", 2, 0, 0}},
         {"Stairs", "Back door", "Lobby"}, {1, 2, 2}},
        {"fire alarm: the name alone", ZONE_FIRE_ALARM, {0, 0},
         {{"Stairs", 2, 0, 0}},
         {{"Stairs", 2, 0, 0}, {"Back door", 2, 0, 0}, {"Lobby", 2, 0, 0}},
         {"Stairs", "Back door", "Lobby"}, {1, 2, 2}},
    };
    // Declared outside the loop because the tree items get its address, so it has to outlive each
    // picker.
    TreeItemData ioRecord = Record(kLobbyIO, "Lobby IO", kLobby, TREE_ZELK_IO, 2, MODEL_ZELK_IO);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearModals();
        CObLinkedList members;
        std::unique_ptr<CZoneReaderDlg> picker = MakePicker(c.type, Frame());
        picker->SetMemberList(&members);
        ASSERT_TRUE(picker->OnInitDialog());
        // The access picker leaves RF readers out of its tree, so its later rows have no "Back
        // door".
        EXPECT_EQ(FindItemByText(*picker->m_treeDevice, "Back door").IsOk(), c.type != ZONE_ACCESS);
        // An I/O module below the Lobby, as a device tree with modules shows it.
        const wxTreeItemId io = picker->m_treeDevice->AppendItem(FindItemByText(*picker->m_treeDevice, "Lobby"),
                                                                 "Lobby IO");
        picker->m_treeDevice->SetItemRecord(io, &ioRecord);
        picker->m_treeDevice->SetCheck(io, false);
        // Called right before each ">", as one answer serves one dialog. The second ">" adds two
        // readers with a single answer, so the attribute is asked once for the whole selection.
        auto expectStep = [&] {
            if (c.step.kind == 1)
                ExpectZoneAttribute(c.step.value);
            else if (c.step.kind == 2)
                ExpectAlarmAttribute(c.step.value, false);
        };
        Check(*picker, "Stairs");
        expectStep();
        picker->OnBnClickedAdd();
        EXPECT_EQ(Rows(*picker), c.afterStairs);
        // Adding clears the box. Were it still set, the next ">" would take Stairs into its
        // selection again.
        EXPECT_FALSE(picker->m_treeDevice->GetCheck(FindItemByText(*picker->m_treeDevice, "Stairs")));
        Check(*picker, "Lobby");
        // Checking a reader checks what lies below it. The I/O module is therefore part of the
        // selection, and its absence from the rows shows that it is filtered out when adding.
        EXPECT_TRUE(picker->m_treeDevice->GetCheck(FindItemByText(*picker->m_treeDevice, "Lobby IO")));
        expectStep();
        picker->OnBnClickedAdd();
        EXPECT_EQ(Rows(*picker), c.afterLobby) << "children first, no I/O module";
        // The list given to SetMemberList is the result as well: saving writes the rows back into
        // it.
        picker->OnBnClickedSave();
        EXPECT_EQ(picker->GetReturnCode(), wxID_OK);
        EXPECT_EQ(Names(members), c.saved);
        std::vector<int> roles;
        for (const ZoneMemberInfo* member : members.Items<ZoneMemberInfo>())
            roles.push_back(member->nRole);
        EXPECT_EQ(roles, c.savedRoles);
        // No queued answer is left over, so each expected dialog did open.
        EXPECT_EQ(PendingModals(), 0u);
        EXPECT_TRUE(MessageTexts().empty());
    }
    // A picker of a dialog: its rows as a person sees them.
    CObLinkedList members;
    AddRecordCopy(members, Member(kStairs, "Stairs", 2, ZONE_IN_DEVICE));
    AddRecordCopy(members, Member(kGate, "Gate", 2, ZONE_OUT_DEVICE));
    CSetupZoneMusterReaderDlg picker(Frame());
    picker.SetMemberList(&members);
    picker.OnInitDialog();
    picker.m_treeDevice->ExpandAll();
    SaveHiddenWindowScreenshot(&picker, "zone_picker_muster.png");
}

TEST_F(ZoneWindows, PickerRefusesReadersInTooManyZonesAndListsEachOnce)
{
    // Stairs is in four zones already, Lobby in three: Lobby may join one more.
    for (int i = 0; i < 4; ++i)
        SeedZone(100 + static_cast<uint32_t>(i), "Old " + std::to_string(i),
                 i < 3 ? std::initializer_list<uint32_t>{kStairs, kLobby} : std::initializer_list<uint32_t>{kStairs});
    // SeedZone wrote to the store, so the tree is rebuilt to show the memberships that the limit
    // is about.
    ReloadZoneTree(*Frame());
    CObLinkedList members;
    CSetupZoneReaderDlg picker(Frame(), ZONE_ENTRANCE_LIMIT);
    picker.SetMemberList(&members);
    picker.OnInitDialog();
    ClearModals();
    // Answers whatever number of boxes comes up. The exact list of texts compared below then
    // proves that there was just one.
    AnswerAllMessageBoxes(wxID_OK);
    Check(picker, "Device"); // the root: everything below it
    picker.OnBnClickedAdd();
    // Lobby is already listed from the first ">". Adding it again makes neither a second row nor a
    // message.
    Check(picker, "Lobby");
    picker.OnBnClickedAdd();
    AnswerAllMessageBoxes(0);
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{
                                  "Cannot add device[ID:22] to zone, which exceeded the number of zone to include one "
                                  "device."}));
    // Stairs is refused, but the rest of the selection still goes in. Back door stands before
    // Lobby because children are added before their parent.
    EXPECT_EQ(Rows(picker), (std::vector<Row>{{"Gate", 2, 0, 0}, {"Back door", 2, 0, 0}, {"Lobby", 2, 0, 0}}));
    EXPECT_FALSE(picker.m_treeDevice->GetCheck(picker.m_treeDevice->GetRootItem()));
    // "<" takes the selected row away.
    picker.m_listMembers->SetSelection(0);
    picker.OnBnClickedRemove();
    EXPECT_EQ(Rows(picker), (std::vector<Row>{{"Back door", 2, 0, 0}, {"Lobby", 2, 0, 0}}));
}

TEST_F(ZoneWindows, SavingWantsAMasterAndWritesTheRowsInTheirOrder)
{
    Frame();
    for (int type : {ZONE_ACCESS, ZONE_ANTI_PASSBACK, ZONE_ENTRANCE_LIMIT, ZONE_ALARM, ZONE_FIRE_ALARM, ZONE_MUSTER}) {
        SCOPED_TRACE(type);
        ClearModals();
        CObLinkedList members;
        std::unique_ptr<CZoneReaderDlg> picker = MakePicker(type, Frame());
        picker->SetMemberList(&members);
        picker->OnInitDialog();
        // Cleared, so that a return code of wxID_OK can come from the save alone.
        picker->SetReturnCode(0);
        // A muster zone needs no master, so an empty list may be saved and no box is queued for
        // it.
        if (type != ZONE_MUSTER)
            ExpectMessageBox();
        picker->OnBnClickedSave();
        if (type == ZONE_MUSTER) {
            EXPECT_TRUE(MessageTexts().empty());
            EXPECT_EQ(picker->GetReturnCode(), wxID_OK);
        } else {
            EXPECT_EQ(MessageTexts(),
                      (std::vector<std::string>{"No master device found. Please select master device first."}));
            EXPECT_NE(picker->GetReturnCode(), wxID_OK) << "stays open";
        }
        // An RF reader alone cannot be the master either.
        if (type != ZONE_MUSTER && type != ZONE_ACCESS) {
            // Access zones are left out as well, because their picker does not offer RF readers.
            AddRecordCopy(members, Member(kBackDoor, "Back door"));
            picker = MakePicker(type, Frame());
            picker->SetMemberList(&members);
            picker->OnInitDialog();
            ExpectMessageBox();
            picker->OnBnClickedSave();
            // A refused save writes nothing back, so the caller still has the list it passed in.
            EXPECT_EQ(Names(members), (std::vector<std::string>{"Back door"})) << "the list stays as it was";
        }
    }

    // Three members opened and saved unchanged come back in reverse order.
    CObLinkedList members;
    AddRecordCopy(members, Member(kLobby, "Lobby", ZONE_ROLE_MASTER, ZONE_IN_DEVICE));
    AddRecordCopy(members, Member(kStairs, "Stairs", ZONE_ROLE_MEMBER, ZONE_OUT_DEVICE));
    AddRecordCopy(members, Member(kGate, "Gate", ZONE_ROLE_MEMBER, ZONE_IN_DEVICE));
    CSetupZoneAPBReaderDlg picker(Frame());
    picker.SetMemberList(&members);
    picker.OnInitDialog();
    // The role travels with its row: Lobby stays the master, role 1, although it now stands last.
    EXPECT_EQ(Rows(picker), (std::vector<Row>{{"Gate : In Device", 2, 1, 0},
                                              {"Stairs : Out Device", 2, 2, 0},
                                              {"Lobby : In Device", 1, 1, 0}}));
    picker.OnBnClickedSave();
    EXPECT_EQ(Names(members), (std::vector<std::string>{"Gate", "Stairs", "Lobby"}));
    // "Close" leaves the caller's list as it was.
    CSetupZoneAPBReaderDlg closing(Frame());
    closing.SetMemberList(&members);
    closing.OnInitDialog();
    closing.m_listMembers->SetSelection(0);
    // Removes a row from the picker's own rows. The caller's list changes on saving, which does
    // not happen here.
    closing.OnBnClickedRemove();
    closing.OnBnClickedClose();
    EXPECT_EQ(closing.GetReturnCode(), wxID_CANCEL);
    EXPECT_EQ(Names(members), (std::vector<std::string>{"Gate", "Stairs", "Lobby"}));
}

// ---- Membership changes ----

TEST_F(ZoneWindows, AddDeviceRefusesAFullZoneAndInterlockZones)
{
    const int full = AddZone("Full", ZONE_ALARM);
    const int interlock = AddZone("Airlock", ZONE_INTERLOCK);
    // The view finds a zone through the frame's lists, so both new zones are loaded before
    // LoadZone.
    ReloadZones();
    CZoneConfigView* view = View();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->LoadZone(static_cast<uint32_t>(full)), 1);
    // The members are put into the page's list, not into the store, which is enough for a limit
    // that counts what the page holds. The step of 0x100 keeps the ids apart.
    for (int i = 0; i < kZoneMemberLimit; ++i)
        AddRecordCopy(view->GetCurrentPage()->m_listMembers, Member(kLobby + static_cast<uint32_t>(i) * 0x100, "R"));
    ClearModals();
    ExpectMessageBox();
    // 0 means nothing was added. The one recorded modal is the message box, so the limit is
    // checked before a picker opens.
    EXPECT_EQ(AddDeviceToZone(view), 0);
    ASSERT_EQ(Modals().size(), 1u) << "no picker";
    EXPECT_EQ(Modals()[0].message, "Can't add more device.");

    ClearModals();
    ASSERT_EQ(view->LoadZone(static_cast<uint32_t>(interlock)), 1);
    // An interlock zone is refused without a message, both through the view and through the tree's
    // command. The greyed button and its tooltip carry the explanation instead.
    EXPECT_EQ(AddDeviceToZone(view), 0);
    EXPECT_EQ(ostrel::shell::FindZoneCommands()->AddDevice(static_cast<uint32_t>(interlock)), 0);
    EXPECT_TRUE(Modals().empty());
    EXPECT_FALSE(view->m_btnAdd->IsEnabled());
    EXPECT_EQ(view->m_btnAdd->GetToolTipText(), "An interlock zone takes no readers here.");
}

TEST_F(ZoneWindows, RemovalCleansAlarmAndInputRecordsByZoneType)
{
    Frame();
    // What has to happen for one zone type when a reader leaves it. The last two flags are the
    // expected calls to the simulated readers.
    struct Case {
        int type;
        bool alarmCleaned;   // the alarm record lost the device (kept: others remain in it)
        bool inputsCleaned;  // the device's input records went
        bool outputPush;     // UpdateOutputConfigToDevice
        bool zonePush;       // UpdateZoneConfigToDevice
    };
    // Alarm and fire alarm zones get every clean-up and both pushes, a muster zone gets nothing.
    // An interlock zone has its inputs cleaned but not its alarm record, so it needs the zone push
    // alone.
    const Case cases[] = {
        {ZONE_ACCESS, false, false, false, true},        {ZONE_ANTI_PASSBACK, true, false, true, true},
        {ZONE_ENTRANCE_LIMIT, true, false, true, true}, {ZONE_ALARM, true, true, true, true},
        {ZONE_FIRE_ALARM, true, true, true, true},       {ZONE_MUSTER, false, false, false, false},
        {ZONE_INTERLOCK, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ZoneTypeName(c.type));
        const int zone = AddZone(ZoneTypeName(c.type), c.type);
        ASSERT_EQ(SetMembers(zone, {Member(kLobby, "Lobby", 1), Member(kStairs, "Stairs")}), 0);
        ZoneAlarmInfo alarm{};
        alarm.nZoneID = zone;
        // The key side belongs to Lobby and the card side to Stairs. Removing Lobby must clear the
        // first and spare the second, so the record has a reason to stay.
        alarm.nKeyDeviceID = kLobby;
        alarm.wKeyOption = 1;
        alarm.nCardDeviceID = kStairs;
        alarm.nCardArmDelay = 5;
        ASSERT_GT(OSTREL_CALL(Fleet, UpdateZoneAlarmInfo, 0, &alarm), 0);
        CObLinkedList inputs;
        for (uint32_t device : {kLobby, kStairs}) {
            ZoneInputInfo input{};
            input.nDeviceID = device;
            AddRecordCopy(inputs, input);
        }
        ASSERT_EQ(OSTREL_CALL(Fleet, UpdateZoneInputInfo, zone, &inputs), 0);
        ReloadZones();
        // Comes after the set-up, so the call counts below start at zero.
        sim::Reset();

        // Built with false because FindDevice returns records that belong to the application's
        // device list.
        CObLinkedList affected(false);
        affected.AddTail(TheApp().FindDevice(kLobby));
        // The stored member list still has Lobby in it. The call is tested for the clean-up and
        // the pushes that follow a removal, not for the removal itself.
        UpdateZoneAfterDeviceRemoval(zone, &affected, kLobby, View());

        CObLinkedList alarms;
        ASSERT_EQ(OSTREL_CALL(Fleet, SelectZoneAlarmInfo, zone, &alarms), 1);
        const auto* read = static_cast<const ZoneAlarmInfo*>(alarms.GetHead()->pItem);
        // The option goes together with its device; a device id of 0 means that side is not used.
        EXPECT_EQ(read->nKeyDeviceID, c.alarmCleaned ? 0u : kLobby);
        EXPECT_EQ(read->wKeyOption, c.alarmCleaned ? 0 : 1);
        EXPECT_EQ(read->nCardDeviceID, kStairs);
        EXPECT_EQ(read->nCardArmDelay, 5);
        CObLinkedList readInputs;
        // Each of the two readers has one input record, so a clean-up leaves 1, the one of Stairs.
        EXPECT_EQ(OSTREL_CALL(Fleet, SelectZoneInputInfo, zone, &readInputs), c.inputsCleaned ? 1 : 2);
        EXPECT_EQ(sim::CallCount("UpdateOutputConfigToDevice"), c.outputPush ? 1 : 0);
        // Lobby is not an RF reader, so this push has no target in any of the cases.
        EXPECT_EQ(sim::CallCount("UpdateRFReaderOutputConfigToDevice"), 0);
        EXPECT_EQ(sim::CallCount("UpdateZoneConfigToDevice"), c.zonePush ? 1 : 0);
        EXPECT_EQ(sim::GetControl(kLobby), 1) << "the control gate is on again";
        // The marker turns -1 when the alarm record was changed by the clean-up and stays 0
        // otherwise.
        EXPECT_EQ(View()->GetAlarmPage()->m_nAlarmMarker, c.alarmCleaned ? -1 : 0);
        // The page lives on through the loop. Without this a -1 from the fire alarm case would
        // still be there for the muster case, which expects 0.
        View()->GetAlarmPage()->m_nAlarmMarker = 0;
    }

    // The record goes when nothing remains in it; a zone without records is left alone.
    const int alarmZone = AddZone("Store", ZONE_ALARM);
    const int bare = AddZone("Bare", ZONE_ALARM);
    ZoneAlarmInfo alarm{};
    alarm.nZoneID = alarmZone;
    // Lobby is the sole device in the record and no output is set, so clearing it leaves nothing
    // worth keeping.
    alarm.nKeyDeviceID = kLobby;
    ASSERT_GT(OSTREL_CALL(Fleet, UpdateZoneAlarmInfo, 0, &alarm), 0);
    ReloadZones();
    CObLinkedList affected(false);
    affected.AddTail(TheApp().FindDevice(kLobby));
    UpdateZoneAfterDeviceRemoval(alarmZone, &affected, kLobby, View());
    // The bare zone has neither alarm nor input records. Finding nothing to clean is no error, so
    // no message may come up.
    UpdateZoneAfterDeviceRemoval(bare, &affected, kLobby, View());
    CObLinkedList alarms;
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectZoneAlarmInfo, alarmZone, &alarms), 0);
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(ZoneWindows, PushesGoThroughHostsAndReportTheirFailure)
{
    const int zone = AddZone("Store", ZONE_ALARM);
    ReloadZones();
    // Only an RF reader: only the RF push, with its host.
    CObLinkedList rfOnly(false);
    // The list holds the RF reader alone. Its host, the Lobby, is not in it and has to be found
    // through the reader's parent id.
    rfOnly.AddTail(TheApp().FindDevice(kBackDoor));
    sim::Reset();
    CleanZoneAlarmInfo(zone, View()->GetAlarmPage(), kBackDoor, &rfOnly);
    // No call is made for a kind of reader that is not in the list, instead of one with an empty
    // list.
    EXPECT_EQ(sim::CallCount("UpdateOutputConfigToDevice"), 0);
    EXPECT_EQ(sim::CallCount("UpdateRFReaderOutputConfigToDevice"), 1);
    EXPECT_NE(Frame()->m_pMessageDlg->m_strMessage, "Fail to write parameters to Devices in Zone")
        << "the host was given: the push went through";

    // A failed push says so for 2000 ms and leaves the gate on.
    CObLinkedList readers(false);
    readers.AddTail(TheApp().FindDevice(kLobby));
    for (const char* operation : {"UpdateOutputConfigToDevice", "UpdateZoneConfigToDevice"}) {
        SCOPED_TRACE(operation);
        // Clears the counts and a failure that may still be set from the round before, so each
        // round sees its own calls.
        sim::Reset();
        // Hides the message of the first round; otherwise it could pass for the one expected in
        // the second.
        Frame()->HideMessageDlgs();
        // Fails just the next call of that operation. In the first round the zone push after it
        // succeeds, in the second the zone push itself fails and is still counted as one call.
        sim::FailNext(operation, -201);
        UpdateZoneAfterDeviceRemoval(zone, &readers, kLobby, View());
        EXPECT_EQ(Frame()->m_pMessageDlg->m_strMessage, "Fail to write parameters to Devices in Zone");
        EXPECT_TRUE(Frame()->IsTimerArmed(kTimerMessage));
        EXPECT_EQ(sim::GetControl(kLobby), 1);
        EXPECT_EQ(sim::CallCount("UpdateZoneConfigToDevice"), 1) << "the zone push follows a failed output push";
    }
}

// ---- A newcomer's first zones ----

TEST_F(ZoneWindows, NewcomerAddsAMusterAndAnAlarmZoneAndRemovesAReader)
{
    ostrel::shell::CZoneCommands* commands = ostrel::shell::FindZoneCommands();
    ASSERT_NE(commands, nullptr);
    Frame()->SetSize(1100, 700);
    Frame()->Show();
    // Queues the answer first and then runs the command that opens the dialog. If another dialog
    // came up, the handler would cancel it, and the result of AddZone would show it.
    auto addZone = [&](const char* name, int position) {
        ExpectModal([name, position](wxDialog* dialog) {
            auto* add = dynamic_cast<CAddZoneDlg*>(dialog);
            if (!add)
                return wxID_CANCEL;
            add->OnInitDialog();
            add->m_editName->ChangeValue(name);
            add->m_comboType->SetSelection(position);
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            add->OnOK(ok);
            return wxID_OK;
        });
        EXPECT_EQ(commands->AddZone(Frame()), 1);
    };
    addZone("Yard", 5);      // "Muster Zone"
    addZone("Store room", 2); // "Alarm Zone"
    ASSERT_EQ(Frame()->m_zoneCache.nCount, 2);
    const auto* yard = static_cast<const ZoneBasicInfo*>(Frame()->m_zoneCache.list.GetHead()->pItem);
    const auto* store = static_cast<const ZoneBasicInfo*>(Frame()->m_zoneCache.list.GetTail()->pItem);
    // The ids are copied out because the records belong to the frame's zone cache, which changes
    // as zones come and go.
    const int yardId = yard->nZoneID;
    const int storeId = store->nZoneID;

    // The muster zone: Lobby in, Stairs out.
    auto pick = [&](std::function<void(CZoneReaderDlg&)> drive) {
        // The steps are captured by value because the handler runs after pick has returned. The
        // return type is spelled out since wxID_CANCEL and GetReturnCode differ in type.
        ExpectModal([drive](wxDialog* dialog) -> int {
            auto* picker = dynamic_cast<CZoneReaderDlg*>(dialog);
            if (!picker)
                return wxID_CANCEL;
            picker->OnInitDialog();
            drive(*picker);
            picker->OnBnClickedSave();
            return picker->GetReturnCode();
        });
    };
    pick([](CZoneReaderDlg& picker) {
        // Checks Back door along with Lobby, since it lies below it; the next click takes that one
        // box off again.
        Check(picker, "Lobby");
        picker.ClickTreeItem(FindItemByText(*picker.m_treeDevice, "Back door"), true); // the RF reader stays out
        ExpectZoneAttribute(ZONE_IN_DEVICE);
        picker.OnBnClickedAdd();
        Check(picker, "Stairs");
        ExpectZoneAttribute(ZONE_OUT_DEVICE);
        picker.OnBnClickedAdd();
    });
    EXPECT_EQ(commands->AddDevice(static_cast<uint32_t>(yardId)), 1);
    CZoneConfigView* view = View();
    // Adding from the tree also makes the view show the zone, so Apply works on the right one.
    EXPECT_EQ(view->m_nZoneID, yardId);
    EXPECT_EQ(view->OnBnClickedApply(), 1);
    // No row carries "Master Device", since a muster zone has none. In the alarm zone further down
    // the first row does.
    EXPECT_EQ(PageRows(*view->GetCurrentPage()),
              (std::vector<std::string>{"1|Lobby|In Device", "2|Stairs|Out Device"}));
    ShowZone(yardId);
    EXPECT_EQ(Frame()->m_nPageIndex, ostrel::shell::kPageZoneConfig);
    SaveScreenshot(Frame(), "zone_muster_page.png");

    // The alarm zone: Gate and Stairs arm and disarm by card.
    pick([](CZoneReaderDlg& picker) {
        Check(picker, "Gate");
        Check(picker, "Stairs");
        ExpectAlarmAttribute(ZONE_ALARM_ARM_DISARM, false);
        picker.OnBnClickedAdd();
    });
    // Set to -1 beforehand, so that a 0 afterwards must come from the command.
    view->GetAlarmPage()->m_nAlarmMarker = -1;
    EXPECT_EQ(commands->AddDevice(static_cast<uint32_t>(storeId)), 1);
    EXPECT_EQ(view->GetAlarmPage()->m_nAlarmMarker, 0) << "set after a successful Add Device";
    EXPECT_EQ(view->OnBnClickedApply(), 1);
    EXPECT_EQ(PageRows(*view->GetCurrentPage()),
              (std::vector<std::string>{"1|Gate|Arm/Disarm, Master Device|Card", "2|Stairs|Arm/Disarm|Card"}));
    ZoneAlarmInfo alarm{};
    alarm.nZoneID = storeId;
    // Stairs is entered as the card reader, so that taking it out of the zone later has something
    // to clean.
    alarm.nCardDeviceID = kStairs;
    alarm.nOutputID = 1;
    ASSERT_GT(OSTREL_CALL(Fleet, UpdateZoneAlarmInfo, 0, &alarm), 0);
    ShowZone(storeId);
    SaveScreenshot(Frame(), "zone_alarm_page.png");

    // The readers hold their zones.
    std::string bytes;
    ASSERT_EQ(sim::ReadSection(kStairs, sim::kSectionZones, bytes), 0);
    // Stairs is in the muster and in the alarm zone, so it holds two records. After its removal
    // from the alarm zone one is left.
    EXPECT_EQ(bytes.size(), 2 * sizeof(ZoneReaderConfig));

    // Stairs leaves the alarm zone: the rows, the alarm record and the reader follow.
    EXPECT_EQ(commands->DeleteDevice(static_cast<uint32_t>(storeId), kStairs), 1);
    EXPECT_EQ(PageRows(*view->GetCurrentPage()),
              (std::vector<std::string>{"1|Gate|Arm/Disarm, Master Device|Card"}));
    CObLinkedList alarms;
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectZoneAlarmInfo, storeId, &alarms), 1);
    // The card side is emptied but the record stays; it was stored with output 1, unlike the one
    // in the clean-up test that went away.
    EXPECT_EQ(static_cast<const ZoneAlarmInfo*>(alarms.GetHead()->pItem)->nCardDeviceID, 0u);
    ASSERT_EQ(sim::ReadSection(kStairs, sim::kSectionZones, bytes), 0);
    EXPECT_EQ(bytes.size(), sizeof(ZoneReaderConfig));
    // Counted from the frame, which shows that its tree was refreshed too and that the limit per
    // reader sees the free place.
    EXPECT_EQ(Frame()->CountZonesOfReader(kStairs), 1);
    SaveScreenshot(Frame(), "zone_alarm_page_after_removal.png");

    // The whole muster zone goes.
    EXPECT_EQ(commands->DeleteZone(static_cast<uint32_t>(yardId)), 1);
    EXPECT_EQ(Frame()->m_zoneCache.nCount, 1);
    EXPECT_EQ(Frame()->FindTreeItemData(TREE_ZONE, static_cast<uint32_t>(yardId)), nullptr);
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(PendingModals(), 0u);
}

TEST_F(ZoneWindows, DoorsTreeShowsZonesWithReadersAndOffersTheirCommandsByRightAndType)
{
    const int alarm = AddZone("Store room", ZONE_ALARM);
    const int interlock = AddZone("Airlock", ZONE_INTERLOCK);
    ASSERT_EQ(SetMembers(alarm, {Member(kLobby, "Lobby", 1)}), 0);
    ASSERT_EQ(SetMembers(interlock, {Member(kGate, "Gate", 1)}), 0);
    // A tree item, the administrator's level and which of the four zone commands the menu offers
    // for them.
    struct Case {
        const char* what;
        int level;
        const char* item;
        const char* parent; // the item's parent, to tell a zone's reader apart
        bool addZone, deleteZone, addDevice, deleteDevice;
    };
    // Adding a zone depends on the level alone. Deleting needs a zone item, adding a device a zone
    // that is not an interlock, and deleting a device a reader below such a zone.
    const Case cases[] = {
        {"an alarm zone", ADMIN_LEVEL_ADMINISTRATOR, "Store room", nullptr, true, true, true, false},
        {"a reader of an alarm zone", ADMIN_LEVEL_ADMINISTRATOR, "Lobby", "Store room", true, false, false, true},
        {"an interlock zone", ADMIN_LEVEL_ADMINISTRATOR, "Airlock", nullptr, true, true, false, false},
        {"a reader of an interlock zone", ADMIN_LEVEL_ADMINISTRATOR, "Gate", "Airlock", true, false, false, false},
        {"the root", ADMIN_LEVEL_ADMINISTRATOR, "Doors", nullptr, true, false, false, false},
        {"a door", ADMIN_LEVEL_ADMINISTRATOR, "Front Door", nullptr, true, false, false, false},
        {"a manager reads only", ADMIN_LEVEL_MANAGER, "Store room", nullptr, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The login comes before the frame is dropped and built again, because the new frame is
        // set up for the level that is current then.
        LogInAs(c.level);
        holder.reset();
        ASSERT_EQ(Frame()->OnShortcutBarNotify(kItemDoors), 1);
        CPSMainTreeCtrl* tree = Frame()->m_pDoorsTree;
        ASSERT_NE(tree, nullptr);
        // The fresh store's doors beside the zones.
        EXPECT_EQ(Picture(*tree, tree->GetRootItem()),
                  "Doors(Airlock(Gate) Main Building(Front Door) Server Room Store room(Lobby))");
        // The search starts at the zone when a parent is given, so the reader below that zone is
        // the one found. An invalid item means the whole tree.
        const wxTreeItemId from = c.parent ? FindItemByText(*tree, c.parent) : wxTreeItemId();
        // Takes the place of the right click; the menu is made for the item stored here.
        tree->m_hCurrentItem = FindItemByText(*tree, c.item, from);
        ASSERT_TRUE(tree->m_hCurrentItem.IsOk());
        const std::unique_ptr<wxMenu> menu = tree->MakeContextMenu();
        EXPECT_EQ(menu->IsEnabled(ID_DOORTREE_ADD_ZONE), c.addZone);
        EXPECT_EQ(menu->IsEnabled(ID_DOORTREE_DELETE_ZONE), c.deleteZone);
        EXPECT_EQ(menu->IsEnabled(ID_DOORTREE_ADD_DEVICE), c.addDevice);
        EXPECT_EQ(menu->IsEnabled(ID_DOORTREE_DELETE_DEVICE), c.deleteDevice);
    }
    // A User-level administrator has no Doors mode.
    LogInAs(ADMIN_LEVEL_USER);
    holder.reset();
    // The tree is not even created for this level, so the pointer must be checked before use.
    EXPECT_EQ(Frame()->m_pDoorsTree, nullptr);
    EXPECT_EQ(Frame()->OnShortcutBarNotify(kItemDoors), 0);
}

TEST_F(ZoneWindows, CustomLevelCacheKeepsOnlyTheZonesOfItsZoneTree)
{
    const int store = AddZone("Store room", ZONE_ALARM);
    const int yard = AddZone("Yard", ZONE_MUSTER);
    ASSERT_EQ(SetMembers(store, {Member(kLobby, "Lobby", 1)}), 0);
    ASSERT_EQ(SetMembers(yard, {Member(kStairs, "Stairs", 1)}), 0);
    LogInAs(ADMIN_LEVEL_CUSTOM_FIRST, "custom", {FeatureRight(FEATURE_DOORS, PERMISSION_ALL)});
    // The administrator does not see the Stairs: the zone tree has no Yard.
    for (ObNode* node = Frame()->m_listDevices.GetHead(); node; node = node->pNext)
        if (static_cast<const TreeItemData*>(node->pItem)->nItemID == kStairs) {
            // The loop ends right after the removal, since the node must not be used to move on.
            Frame()->m_listDevices.RemoveNode(node);
            break;
        }
    // The tree is built from the device list just shortened, and the cache is then filtered by the
    // tree, so the order of these two calls matters.
    ReloadZoneTree(*Frame());
    ASSERT_EQ(LoadZoneList(Frame()->m_zoneCache), 1);
    EXPECT_EQ(Frame()->m_zoneCache.nCount, 1);
    EXPECT_EQ(GetZoneType(Frame()->m_zoneCache, store), ZONE_ALARM);
    // The Yard is still in the store but not in the cache. Type 0 stands for a zone that is not
    // known here.
    EXPECT_EQ(GetZoneType(Frame()->m_zoneCache, yard), 0);

    // A failed read leaves the cache empty and says so.
    sim::FailNext("SelectZoneList", -502, 2);
    ExpectMessageBox();
    ExpectMessageBox();
    EXPECT_EQ(LoadZoneList(Frame()->m_zoneCache), 0);
    EXPECT_EQ(GetZoneType(Frame()->m_zoneCache, store), 0) << "reloaded once more, failing again";
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>(2, "Fail to receive data from server")));
}
