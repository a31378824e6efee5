// The lifts' windows over the main frame and a fresh store: the Lift mode with
// its tree and pane, "Lift Manage User" with its user and floor trees, the
// transfer of a lift's users with their floor masks to simulated readers, and
// the "Lift Tree" picker.

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/textdlg.h>

#include "access/LiftManageUserDlg.h"
#include "access/SelectLiftTreeDlg.h"
#include "app/core/UserCache.h"
#include "app/records/ops/BastionOps.h"
#include "app/records/ops/FleetOps.h"
#include "shell/MainTreeCtrl.h"
#include "shell/ShortcutBar.h"
#include "shell/ShortcutPanes.h"
#include "tests/access/LiftSeeds.h"
#include "tests/devices/DeviceDialogTesting.h"
#include "tests/support/SeedTransferData.h"
#include "users/transfer/TransferResultDialogs.h"

using namespace ostrel::test;

namespace {

constexpr uint32_t kLiftBoard = 530; // a MorvIO lift board
// Both texts are compared whole with what the message box shows, so a change of wording in the
// dialog must be repeated here.
constexpr char kNoUserSelected[] = "There is no user selected. Select a user first.";
constexpr char kFailToSave[] = "Fail to save data to server";

// The bits set in a 16-byte mask, as "byte:value" pairs.
std::string SetBits(const std::string& mask)
{
    std::string bits;
    // The cast to unsigned char keeps the first bit of a byte at 128; where char is signed it
    // would print as -128 and match no expectation.
    for (size_t i = 0; i < mask.size(); ++i)
        if (mask[i])
            bits += (bits.empty() ? "" : " ") + std::to_string(i) + ":" +
                    std::to_string(static_cast<unsigned char>(mask[i]));
    return bits;
}

// Each test starts with four lifts: the demonstration lift 1, Lift B (2) and Lift C (3), whose
// devices take user lists, and Service (4), whose lift board takes none. Tests seed rights on top,
// call Reload when the frame or the cache must see new rows, and then work the dialogs or run
// Transfer against the simulated readers.
class LiftWindows : public DeviceDialogTest {
protected:
    // The application holds a bare pointer to this cache, so TearDown must clear that pointer
    // before the fixture is destroyed.
    CUserCache cache;
    // Every progress text and percentage in the order reported, filled by the hook that SetUp
    // installs.
    std::vector<std::pair<std::string, int>> progress;

    void SetUp() override
    {
        RegisterLiftWindows(); // before the frame makes the Lift pane
        DeviceDialogTest::SetUp();
        SeedDevice(kLiftBoard, MODEL_MORVIO, "Lift board", kKavio);
        LoadDeviceList();
        SeedDepartment(3, 0, "Sales");
        SeedUser(31, "3001", "Alice", 3);
        SeedUser(32, "3002", "Bob", 3);
        SeedUser(33, "3003", "Carol", 0);
        SeedLiftGroup(2, "Tower");
        // The device in the lift row is the one a transfer goes to; the reader rows below are what
        // the trees list under the lift. Lift B has two readers, yet a transfer reaches just the
        // Tarvo.
        SeedLift(2, "Lift B", 2, kTarvo);
        SeedLiftReader(2, kTarvo);
        SeedLiftReader(2, kBareLunet);
        // The three floors lie on bits 0, 29 and 119, so their masks read "0:128", "3:4" and
        // "14:1" and touch different bytes.
        SeedLiftFloor(11, 2, "B1", 0, 0);
        SeedLiftFloor(12, 2, "B2", 2, 5);
        SeedLiftFloor(13, 2, "B3", 9, 11);
        SeedLift(3, "Lift C", 2, kWenlo);
        SeedLiftReader(3, kWenlo);
        SeedLiftFloor(21, 3, "C1", 0, 1);
        SeedLiftFloor(22, 3, "C2", 0, 2);
        // Service has a device but no reader row, so the trees show no reader under it.
        SeedLift(4, "Service", 2, kLiftBoard);
        SeedLiftFloor(31, 4, "S1", 0, 0);
        CLiftManageUserDlg::s_nPausePercent = 0;
        // The hook is static and captures this fixture; it must not outlive the test.
        CLiftManageUserDlg::s_showProgress = [this](const wxString& text, int percent) {
            progress.emplace_back(text.utf8_string(), percent);
        };
        Reload();
    }
    void TearDown() override
    {
        // The statics are shared by all tests in the process. A hook left in place would write
        // into a destroyed fixture.
        CLiftManageUserDlg::s_showProgress = nullptr;
        CLiftManageUserDlg::s_nPausePercent = 100;
        TheApp().m_pUserCache = nullptr;
        // Encryption and its key are application state too; left on, they would make later tests
        // decipher templates that were stored plain.
        TheApp().m_bTemplateEncryption = 0;
        std::memset(TheApp().m_WorkKeyA, 0, sizeof TheApp().m_WorkKeyA);
        DeviceDialogTest::TearDown();
    }

    // The frame's user and lift lists and the user cache, read again.
    void Reload()
    {
        // Emptied first, because the loop below adds each user and a second Reload would otherwise
        // double them.
        cache.RemoveAll();
        ostrel::store::WithDb([&](SQLite::Database& db) {
            // The left join keeps users without a department, such as Carol, and coalesce turns
            // their missing department name into an empty text.
            SQLite::Statement query(db, "SELECT u.user_index, u.user_id, u.name, coalesce(d.name, '') FROM user_info u"
                                        " LEFT JOIN department d ON d.department_id = u.department_id"
                                        " ORDER BY u.user_index");
            while (query.executeStep()) {
                UserCacheEntry entry{};
                entry.nUserIdn = static_cast<uint32_t>(query.getColumn(0).getInt());
                CopyRecordText(entry.szUserID, query.getColumn(1).getString());
                CopyRecordText(entry.szName, query.getColumn(2).getString());
                CopyRecordText(entry.szDepartment, query.getColumn(3).getString());
                cache.Add(entry);
            }
            return 0;
        });
        TheApp().m_pUserCache = &cache;
        frame->frame->ReloadTree(kModeUser);
        frame->frame->ReloadTree(kModeLift);
    }

    // The floor's rights as stored: user indexes in their order.
    static std::vector<int> FloorUsers(int floor)
    {
        CObLinkedList list;
        OSTREL_CALL(Fleet, SelectLiftUserList, floor, &list);
        std::vector<int> users;
        for (const LiftUserInfo* entry : list.Items<LiftUserInfo>())
            users.push_back(entry->nLibUserIdn);
        return users;
    }

    // What a simulated reader holds: user ID -> the bits of its floor mask.
    static std::map<uint32_t, std::string> ReaderMasks(uint32_t device)
    {
        // Keyed by user ID, so a user sent several times appears once. Tests that care about the
        // number of sends look at the call counts instead.
        std::map<uint32_t, std::string> masks;
        for (const auto& user : ostrel::sim::ReaderUserRecords(device))
            masks[user.userId] = SetBits(user.floorMask);
        return masks;
    }

    // Runs the transfer of one lift; the result report, when one opens, is
    // answered and its lines given back.
    std::string Transfer(int lift, bool expectReport = true)
    {
        // Stays empty when no report opened, which makes a missing report fail the comparison in
        // the calling test.
        std::string report;
        // The handler must be queued before the transfer starts, because the report opens inside
        // that call. With expectReport false nothing is queued, for transfers that must end
        // without a report.
        if (expectReport)
            ExpectModal([&report](wxDialog* dialog) {
                auto* result = dynamic_cast<CTransferResultDlg*>(dialog);
                EXPECT_NE(result, nullptr);
                if (result) {
                    // The handler fills the dialog by hand, and must do so before it reads
                    // m_strResult.
                    result->OnInitDialog();
                    report = result->m_strResult.utf8_string();
                    SaveHiddenWindowScreenshot(result, "lift-transfer-report.png");
                }
                return wxID_CANCEL;
            });
        CLiftManageUserDlg::TransferLiftUsers(lift, frame->frame->m_liftTransfer, frame->frame);
        return report;
    }
};

// The manage-user dialog, filled as it opens; shown on the screen when
// `shown` (showing it fills it).
struct OpenDialog {
    explicit OpenDialog(wxWindow* parent, bool shown = false) : dialog(parent)
    {
        // Just one of the two ways is taken, so the trees are not filled twice.
        if (shown)
            dialog.Show();
        else
            dialog.OnInitDialog();
    }
    ~OpenDialog() { dialog.Hide(); }
    // Items are found by their text, so the names seeded for floors and users have to be unique
    // within their tree.
    wxTreeItemId Floor(const char* text) const { return FindItemByText(*dialog.m_treeFloor, text); }
    wxTreeItemId User(const char* text) const { return FindItemByText(*dialog.m_treeUser, text); }
    bool Ticked(const char* text) const { return dialog.m_treeFloor->GetCheck(Floor(text)); }
    // The ticked texts level by level: items are taken from the front of the queue and their
    // children put at its end. Groups therefore come before lifts and lifts before floors, as in
    // "Tower Lift B B2 B3 C1".
    std::string TickedItems() const
    {
        std::string ticked;
        std::vector<wxTreeItemId> pending{dialog.m_treeFloor->GetRootItem()};
        while (!pending.empty()) {
            const wxTreeItemId item = pending.front();
            pending.erase(pending.begin());
            if (dialog.m_treeFloor->GetCheck(item))
                ticked += (ticked.empty() ? "" : " ") + dialog.m_treeFloor->GetItemText(item).utf8_string();
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = dialog.m_treeFloor->GetFirstChild(item, cookie); child.IsOk();
                 child = dialog.m_treeFloor->GetNextChild(item, cookie))
                pending.push_back(child);
        }
        return ticked;
    }
    CLiftManageUserDlg dialog;
};

} // namespace

TEST_F(LiftWindows, TheLiftModeShowsGroupsLiftsFloorsAndReadersAndAddsLifts)
{
    CMainFrame* main = frame->frame;
    ASSERT_NE(main->m_pLiftTree, nullptr);
    ASSERT_NE(main->m_pPaneLift, nullptr);
    // Children are sorted by text, not by store order: "1004" comes before "1st floor", and Ground
    // floor, first in the store, comes last. Floors and readers share one level under the lift.
    EXPECT_EQ(Picture(*main->m_pLiftTree, main->m_pLiftTree->GetRootItem()),
              "Lift(Main building(Lift A(1004 1st floor 2nd floor 3rd floor Ground floor)) Tower(Lift B(B1 B2 B3 "
              "Canteen Lobby) Lift C(C1 C2 Warehouse) Service(S1)))");

    // "Add New Lift" on a lift's floor puts the lift into that lift's group.
    main->m_pLiftTree->SelectItem(FindItemByText(*main->m_pLiftTree, "C2"));
    // The click opens the name prompt modally and returns after it closes, so the answer has to be
    // waiting before the click.
    ExpectModal([](wxDialog* dialog) {
        auto* ask = dynamic_cast<wxTextEntryDialog*>(dialog);
        EXPECT_NE(ask, nullptr);
        if (ask)
            ask->SetValue("Goods lift");
        return wxID_OK;
    });
    EXPECT_TRUE(main->m_pPaneLift->GetTaskPanel()->ClickItem(TASK_ADD_NEW_LIFT));
    // Looked up after the click, since the new lift appears in the tree without any Reload by the
    // test.
    const wxTreeItemId goods = FindItemByText(*main->m_pLiftTree, "Goods lift");
    ASSERT_TRUE(goods.IsOk());
    EXPECT_EQ(main->m_pLiftTree->GetItemText(main->m_pLiftTree->GetItemParent(goods)), "Tower");
    EXPECT_TRUE(main->GetShortcutBar()->ClickItem(kItemLift));
    EXPECT_EQ(main->m_nMode, kModeLift);
    main->m_pLiftTree->ExpandAll();
    main->Show();
    SaveScreenshot(main, "lift-mode.png");
    main->Hide();

    // At 128 lifts no more is added.
    for (int id = 100; id < 223; ++id)
        SeedLift(id, "L" + std::to_string(id), 2, 0);
    main->ReloadTree(kModeLift);
    ExpectMessageBox();
    EXPECT_TRUE(main->m_pPaneLift->GetTaskPanel()->ClickItem(TASK_ADD_NEW_LIFT));
    EXPECT_EQ(MessageTexts().back(), "The count of Lift limit is 128. Can't add more Lift.");
    CObLinkedList lifts;
    // Counted in the store over all groups: the refused click added no row.
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectLiftList, 0, &lifts), 128);
}

// The dialog reads the rights from the store by itself, so no Reload is needed after seeding them.
// Nothing is applied here; the ticks live in the tree alone and are replaced when another user is
// chosen.
TEST_F(LiftWindows, ChoosingUsersTicksTheirFloorsAndOnlyFloorsKeepTicks)
{
    SeedLiftRight(12, 31); // Alice on B2 of Lift B and C1 of Lift C
    SeedLiftRight(21, 31);
    SeedLiftRight(12, 32);
    // Shown on the screen because later steps ask whether an item is visible and take a
    // screenshot.
    OpenDialog open(frame->frame, true);
    CLiftManageUserDlg& dialog = open.dialog;
    // Carol has no department and hangs directly under the root. The floor tree lists no readers,
    // unlike the tree of the main frame.
    EXPECT_EQ(Picture(*dialog.m_treeUser, dialog.m_treeUser->GetRootItem()), "User(Carol Sales(Alice Bob))");
    EXPECT_EQ(Picture(*dialog.m_treeFloor, dialog.m_treeFloor->GetRootItem()),
              "Floor(Main building(Lift A(1st floor 2nd floor 3rd floor Ground floor)) Tower(Lift B(B1 B2 B3) "
              "Lift C(C1 C2) Service(S1)))");

    // Without a user a click on a floor says so and ticks nothing.
    ExpectMessageBox();
    // The second argument says that the click hit the check box. The refusal depends on the chosen
    // user, not on the item.
    dialog.ClickFloorItem(open.Floor("B1"), true);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kNoUserSelected});
    EXPECT_EQ(open.TickedItems(), "");

    // A user with rights on two lifts sees both ticked.
    dialog.OnSelChangedUser(open.User("Alice"));
    EXPECT_EQ(dialog.m_nSelectedUser, 31);
    EXPECT_EQ(open.TickedItems(), "B2 C1");

    // A ticked lift or lift group is unticked 10 ms later; a ticked floor stays.
    dialog.ClickFloorItem(open.Floor("Lift B"), true);
    dialog.ClickFloorItem(open.Floor("Tower"), true);
    dialog.ClickFloorItem(open.Floor("B3"), true);
    // Checked before any events are pumped: the ticks of the lift and its group are still there,
    // because a timer takes them off later.
    EXPECT_EQ(open.TickedItems(), "Tower Lift B B2 B3 C1");
    // The timer fires only while events are processed. The 2000 ms are an upper limit; the wait
    // ends as soon as both ticks are gone.
    EXPECT_TRUE(PumpUntil([&] { return !open.Ticked("Lift B") && !open.Ticked("Tower"); }, 2000));
    EXPECT_EQ(open.TickedItems(), "B2 B3 C1");

    // The root changes nothing; a department clears the user and every tick.
    dialog.OnSelChangedUser(dialog.m_treeUser->GetRootItem());
    EXPECT_EQ(dialog.m_nSelectedUser, 31);
    EXPECT_EQ(open.TickedItems(), "B2 B3 C1");
    EXPECT_TRUE(dialog.m_treeFloor->IsVisible(open.Floor("C1"))) << "a ticked floor is shown";
    dialog.m_treeUser->EnsureVisible(open.User("Alice"));
    dialog.m_treeUser->SelectItem(open.User("Alice"));
    SaveScreenshot(&dialog, "lift-manage-user.png");
    // A department is no user, so the selection goes back to 0 and a click on a floor would be
    // refused again.
    dialog.OnSelChangedUser(open.User("Sales"));
    EXPECT_EQ(dialog.m_nSelectedUser, 0);
    EXPECT_EQ(open.TickedItems(), "");
    dialog.OnSelChangedUser(open.User("Bob"));
    // Bob has B2 alone. Alice's unsaved B3 and her C1 must not carry over to him.
    EXPECT_EQ(open.TickedItems(), "B2");
}

// Apply takes the ticks as the whole truth for the selected user: his entry is put on ticked
// floors and removed from the others, while the entries of other users are written back with each
// floor.
TEST_F(LiftWindows, ApplyRewritesEveryFloorOfEveryLiftForTheSelectedUser)
{
    SeedLiftRight(12, 31);
    SeedLiftRight(12, 32);
    SeedLiftRight(21, 31);
    SeedLiftRight(22, 33);
    OpenDialog open(frame->frame);
    open.dialog.OnSelChangedUser(open.User("Alice"));
    // A click on the box toggles it. C1 was ticked from the stored right, so this removes it; B2
    // is not touched and stays ticked.
    open.dialog.ClickFloorItem(open.Floor("C1"), true); // off
    open.dialog.ClickFloorItem(open.Floor("B3"), true); // on
    open.dialog.ClickFloorItem(open.Floor("Ground floor"), true);
    // The counters start from zero here, so the count below covers Apply and not the opening of
    // the dialog.
    ostrel::sim::Reset();
    open.dialog.OnBnClickedApply();

    // Four floors of Lift A, three of Lift B, two of Lift C and one of Service.
    EXPECT_EQ(ostrel::sim::CallCount("ReplaceLiftUserList"), 10) << "every floor of the four lifts";
    const struct {
        int floor;
        std::vector<int> users;
    } expected[] = {
        {1, {31}}, {2, {}}, {11, {}}, {12, {31, 32}}, {13, {31}}, {21, {}}, {22, {33}}, {31, {}},
    };
    for (const auto& e : expected)
        EXPECT_EQ(FloorUsers(e.floor), e.users) << "floor " << e.floor;
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(LiftWindows, AFloorWhoseNewEntriesCannotAllBeStoredKeepsItsOldOnes)
{
    SeedLiftRight(12, 32);
    SeedLiftRight(12, 33);
    OpenDialog open(frame->frame);
    open.dialog.OnSelChangedUser(open.User("Alice"));
    // B2 now stands to be written with Bob, Carol and Alice. It is the one floor that gets an
    // entry for Alice, so one replacement fails and one message appears.
    open.dialog.ClickFloorItem(open.Floor("B2"), true);
    // Another console deletes Alice meanwhile: her entry cannot be stored.
    SeedRow("DELETE FROM user_info WHERE user_index = ?", int64_t{31});
    ExpectMessageBox();
    open.dialog.OnBnClickedApply();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kFailToSave});
    // Deleting the old rows first and then failing on Alice would have left Bob and Carol without
    // their floor.
    EXPECT_EQ(FloorUsers(12), (std::vector<int>{32, 33})) << "the other users keep their rights";
}

// The unit of sending is the entry, not the user. Each entry carries the complete mask of its
// user, so it doesn't matter which of Alice's entries reaches the reader last or whether they fall
// into different batches.
TEST_F(LiftWindows, TransferSendsEachEntryWithItsUsersMaskInBatchesOfTen)
{
    // Alice has three floors of Lift B: three entries, each sent with the
    // mask of all three. With Bob and seven others: 11 entries, two calls.
    for (int floor : {11, 12, 13})
        SeedLiftRight(floor, 31);
    SeedLiftRight(12, 32);
    for (int user = 60; user < 67; ++user) {
        SeedUser(user, std::to_string(6000 + user), "Guest " + std::to_string(user), 0);
        SeedTwoFingers(user);
        SeedLiftRight(11, user);
    }
    // Alice and the seven guests have fingers, Bob has none; both kinds travel in the same
    // batches.
    SeedTwoFingers(31);
    SeedLiftRight(21, 33); // Lift C's right is not Lift B's
    Reload();
    // This user is absent from the expected map below, which proves that the reader is cleared
    // before the first batch.
    ostrel::sim::PutReaderUser(kTarvo, 9999); // emptied first

    const std::string report = Transfer(2);
    EXPECT_EQ(report, "Device[ID:510] Transfer Result : Transfering success\r\n");
    // 11 entries make the batches 0 to 9 and 10. The Tarvo belongs to the group served by the Ex
    // operation, so the other one must not be called.
    EXPECT_EQ(ostrel::sim::CallCount("SetUserListToDeviceEx_Lift"), 2);
    EXPECT_EQ(ostrel::sim::CallCount("SetUserListToDevice_Lift"), 0);
    // The readers know users by the number in their user ID (3001), not by the user index (31).
    std::map<uint32_t, std::string> expected{{3001, "0:128 3:4 14:1"}, {3002, "3:4"}};
    // The guests have floor 11 alone, which is board 0, relay 0: bit 0, value 128.
    for (int user = 60; user < 67; ++user)
        expected[6000 + user] = "0:128";
    EXPECT_EQ(ReaderMasks(kTarvo), expected);
    // 768 bytes for each finger, 1536 in all: Alice's three entries do not pile up her templates
    // three times.
    EXPECT_EQ(ostrel::sim::ReaderUserRecords(kTarvo).front().templates.size(), 2u * 768) << "Alice's two fingers";
    // An assertion, because back() on an empty vector is undefined.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), (std::pair<std::string, int>{"Transfering user data to Devices", 100}));
    // Loading reports its own 100 percent before the sending starts, so it is searched for
    // anywhere in the list.
    EXPECT_NE(std::find(progress.begin(), progress.end(), std::pair<std::string, int>{"Loading Success", 100}),
              progress.end());
}

// The operation follows from the model of the lift's device. A model outside the groups still has
// its users deleted but gets no list; the checks on the lift itself end the transfer with a
// message instead.
TEST_F(LiftWindows, TheDevicesModelChoosesTheOperationOrNothing)
{
    SeedLiftRight(21, 32);
    SeedLiftRight(31, 33);
    Reload();
    // Lift C's Wenlo goes through the fingerprint operation.
    EXPECT_EQ(Transfer(3), "Device[ID:520] Transfer Result : Transfering success\r\n");
    EXPECT_EQ(ostrel::sim::CallCount("SetUserListToDevice_Lift"), 1);
    // C1 is board 0, relay 1: bit 1, value 64.
    EXPECT_EQ(ReaderMasks(kWenlo), (std::map<uint32_t, std::string>{{3002, "0:64"}}));

    // The lift board is emptied, but sent nothing and no report opens.
    ostrel::sim::Reset();
    ostrel::sim::PutReaderUser(kLiftBoard, 77);
    // No handler is queued for a report, in line with the expectation that none opens.
    Transfer(4, false);
    EXPECT_EQ(ostrel::sim::CallCount("DeleteUserAllToDevice"), 1);
    EXPECT_TRUE(ostrel::sim::ReaderUsers(kLiftBoard).empty());
    EXPECT_EQ(ostrel::sim::CallCount("SetUserListToDevice_Lift") + ostrel::sim::CallCount("SetUserListToDeviceEx_Lift"), 0);

    // A lift without rights, a lift without a device and no lift at all.
    const struct {
        int lift;
        const char* message;
    } refused[] = {{2, "No selected data"}, {5, "Select device in Tree, first."}, {0, "Select device in Tree, first."},
                   {77, "Fail to receive data from server"}};
    SeedLift(5, "Bare", 2, 0);
    for (const auto& r : refused) {
        // Drops the message of the previous case, so that each comparison sees exactly one text.
        ClearModals();
        ExpectMessageBox();
        Transfer(r.lift, false);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{r.message}) << "lift " << r.lift;
    }
}

TEST_F(LiftWindows, AFailedSendIsReportedAsTheDevicesFailure)
{
    SeedLiftRight(11, 32);
    Reload();
    // Fails the next call of the operation the Tarvo uses; Bob's single entry makes one batch, so
    // that is the whole transfer.
    ostrel::sim::FailNext("SetUserListToDeviceEx_Lift", ostrel::sim::kReaderUnreachable);
    const std::string report = Transfer(2);
    EXPECT_EQ(report.find("Transfering success"), std::string::npos) << report;
    // rfind with position 0 tests for the beginning of the text. The wording of the error behind
    // it is left open.
    EXPECT_EQ(report.rfind("Device[ID:510] Transfer Result : ", 0), 0u) << report;
    // The transfer takes control away from the device while it sends, and a failure must not leave
    // it that way.
    EXPECT_EQ(ostrel::sim::GetControl(kTarvo), 1) << "control is given back to the failed device";
}

// Templates are stored enciphered and have to arrive plain, for users with no, one, two and ten
// fingers mixed in one batch. A wrong count or offset in the deciphered buffer would shift the
// bytes of the users that follow.
TEST_F(LiftWindows, EncipheredTemplatesReachTheReaderDecipheredWhateverTheirCount)
{
    const unsigned char key[32] = {7, 1, 8, 2, 8, 1, 8, 2, 8, 4, 5, 9, 0, 4, 5, 2,
                                   3, 5, 3, 6, 0, 2, 8, 7, 4, 7, 1, 3, 5, 2, 6, 6};
    // The library enciphers with this key below. The same bytes go into m_WorkKeyA later, because
    // the transfer can decipher only with the key that was used for storing.
    ASSERT_EQ(OSTREL_CALL(Bastion, SetKey, key), 0);
    const struct {
        uint32_t user;
        int fingers;
    } users[] = {{51, 1}, {52, 2}, {53, 10}, {54, 0}};
    std::map<uint32_t, std::string> plain; // user ID -> the templates as sent
    for (const auto& u : users) {
        SeedUser(u.user, std::to_string(5000 + u.user), "Enc " + std::to_string(u.user), 0);
        // Each finger has two templates, so finger and t give the slots 0 to 19 for ten fingers.
        for (int finger = 0; finger < u.fingers; ++finger)
            for (int t = 0; t < 2; ++t) {
                // The factor 40 keeps the numbers of different users apart, as a user needs at
                // most 20: user 51 starts at 2040, user 52 at 2080. Templates given to the wrong
                // user would therefore show.
                const std::string bytes = TemplateBytes(static_cast<int>(u.user) * 40 + finger * 2 + t);
                plain[5000 + u.user] += bytes;
                // The call enciphers in place, so it works on a copy; the plain bytes were already
                // added to the expectation.
                std::string enciphered = bytes;
                ASSERT_EQ(OSTREL_CALL(Bastion, SetEncryptTemplate, reinterpret_cast<unsigned char*>(enciphered.data())), 0);
                SeedFingerTemplate(u.user, finger * 2 + t, finger + 1, t, enciphered);
            }
        SeedLiftRight(12, u.user);
        // Indexing the map creates the entry. User 54 would otherwise be missing from the
        // expectation and the maps would differ.
        plain[5000 + u.user] += ""; // a user without fingers is sent without templates
    }
    Reload();
    TheApp().m_bTemplateEncryption = 1;
    std::memcpy(TheApp().m_WorkKeyA, key, sizeof key);

    EXPECT_EQ(Transfer(2), "Device[ID:510] Transfer Result : Transfering success\r\n");
    std::map<uint32_t, std::string> received;
    for (const auto& user : ostrel::sim::ReaderUserRecords(kTarvo))
        received[user.userId] = user.templates;
    EXPECT_EQ(received, plain);
    // The buffer belongs to the frame and outlives the transfer, so it has to be released there;
    // both its size and its pointer are checked.
    EXPECT_EQ(frame->frame->m_liftTransfer.decipheredTemplates.Size(), 0u) << "no deciphered copy is kept";
    EXPECT_EQ(frame->frame->m_liftTransfer.decipheredTemplates.Data(), nullptr);
}

// What counts is the tick on the lift. Ticking a group ticks its lifts, and a lift becomes ticked
// through its readers once all of them are.
TEST_F(LiftWindows, ThePickerYieldsTheTickedLiftsOfGroupsAndOfTickedReaders)
{
    // Each case gets a new picker, so no ticks carry over. The result list is read after OnOK,
    // which fills it.
    const auto pick = [this](const std::vector<const char*>& boxes) {
        CSelectLiftTreeDlg picker(frame->frame);
        picker.OnInitDialog();
        for (const char* text : boxes)
            picker.ClickTreeItem(FindItemByText(*picker.m_treeLift, text), true);
        picker.OnOK();
        std::vector<int> lifts;
        for (const LiftBasicInfo* lift : picker.m_listLifts.Items<LiftBasicInfo>())
            lifts.push_back(lift->nLiftID);
        return lifts;
    };
    {
        CSelectLiftTreeDlg picker(frame->frame);
        picker.OnInitDialog();
        // The picker shows readers but no floors. Service has no reader row and stands without
        // children.
        EXPECT_EQ(Picture(*picker.m_treeLift, picker.m_treeLift->GetRootItem()),
                  "Lift(Main building(Lift A(1004)) Tower(Lift B(Canteen Lobby) Lift C(Warehouse) Service))");
        // A click beside a box does nothing.
        picker.ClickTreeItem(FindItemByText(*picker.m_treeLift, "Tower"), false);
        EXPECT_FALSE(picker.m_treeLift->GetCheck(FindItemByText(*picker.m_treeLift, "Tower")));
        picker.ClickTreeItem(FindItemByText(*picker.m_treeLift, "Lift C"), true);
        picker.m_treeLift->ExpandAll();
        picker.Show();
        SaveScreenshot(&picker, "lift-tree-picker.png");
        picker.Hide();
    }
    const struct {
        std::vector<const char*> boxes;
        std::vector<int> lifts;
    } cases[] = {
        {{"Tower"}, {2, 3, 4}},
        {{"Lobby", "Canteen"}, {2}},
        {{"Lobby"}, {}},
        {{"Tower", "Lift C"}, {2, 4}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pick(c.boxes), c.lifts) << c.boxes.size() << " boxes";
}

TEST_F(LiftWindows, TransferToDeviceSendsEveryPickedLiftAndNothingWithoutOne)
{
    CMainFrame* main = frame->frame;
    SeedLiftRight(12, 31);
    SeedLiftRight(21, 32);
    Reload();
    // OK with nothing ticked: no transfer.
    ExpectModal([](wxDialog* dialog) {
        auto* picker = dynamic_cast<CSelectLiftTreeDlg*>(dialog);
        EXPECT_NE(picker, nullptr);
        if (picker) {
            picker->OnInitDialog();
            picker->OnOK();
        }
        return wxID_OK;
    });
    EXPECT_TRUE(main->m_pPaneLift->GetTaskPanel()->ClickItem(TASK_LIFT_TRANSFER));
    // Reading the lift's device is an early step of a transfer; no such call means that none was
    // started.
    EXPECT_EQ(ostrel::sim::CallCount("SelectLiftReaderInfo"), 0);

    // The group: both lifts with rights are sent, each with its report.
    ExpectModal([](wxDialog* dialog) {
        auto* picker = dynamic_cast<CSelectLiftTreeDlg*>(dialog);
        if (picker) {
            picker->OnInitDialog();
            picker->ClickTreeItem(FindItemByText(*picker->m_treeLift, "Lift B"), true);
            picker->ClickTreeItem(FindItemByText(*picker->m_treeLift, "Lift C"), true);
            picker->OnOK();
        }
        return wxID_OK;
    });
    ExpectModal([](wxDialog*) { return wxID_CANCEL; });
    ExpectModal([](wxDialog*) { return wxID_CANCEL; });
    EXPECT_TRUE(main->m_pPaneLift->GetTaskPanel()->ClickItem(TASK_LIFT_TRANSFER));
    // Each reader got the user of its own lift alone: B2 is bit 29 for Alice, C1 is bit 1 for Bob.
    EXPECT_EQ(ReaderMasks(kTarvo), (std::map<uint32_t, std::string>{{3001, "3:4"}}));
    EXPECT_EQ(ReaderMasks(kWenlo), (std::map<uint32_t, std::string>{{3002, "0:64"}}));

    // "Manage Users" opens the dialog.
    ExpectModal([](wxDialog* dialog) {
        EXPECT_NE(dynamic_cast<CLiftManageUserDlg*>(dialog), nullptr);
        return wxID_CANCEL;
    });
    EXPECT_TRUE(main->m_pPaneLift->GetTaskPanel()->ClickItem(TASK_LIFT_MANAGE_USERS));
}

// The whole path in one go: choose a user in the tree, tick floors, apply, pick the lift and send.
// It uses the lift that a fresh store brings along instead of the seeded ones.
TEST_F(LiftWindows, ANewcomerGivesAUserTwoFloorsOfTheFirstStartsLiftAndSendsThem)
{
    // The Tarvo of the first start's lift, registered through the device search.
    constexpr uint32_t kFirstLiftReader = 805307372;
    // The device row exists already; it is marked as registered, and the device list is loaded
    // again so that lookups find it.
    SeedRow("UPDATE device SET registered = 1, name = 'Lift lobby' WHERE device_id = ?", int64_t{kFirstLiftReader});
    LoadDeviceList();
    SeedTwoFingers(33);
    Reload();
    {
        OpenDialog open(frame->frame, true);
        // Selects through the tree itself, so the event wiring is tested too; other tests call
        // OnSelChangedUser directly.
        open.dialog.m_treeUser->SelectItem(open.User("Carol"));
        ASSERT_EQ(open.dialog.m_nSelectedUser, 33) << "choosing a user in the tree selects him";
        open.dialog.m_treeFloor->EnsureVisible(open.Floor("1st floor"));
        open.dialog.ClickFloorItem(open.Floor("1st floor"), true);
        open.dialog.ClickFloorItem(open.Floor("2nd floor"), true);
        SaveScreenshot(&open.dialog, "lift-first-lift-manage-user.png");
        open.dialog.OnBnClickedApply();
    }
    // The 1st and 2nd floor have the IDs 2 and 3, because the ground floor is 1.
    EXPECT_EQ(FloorUsers(2), std::vector<int>{33});
    EXPECT_EQ(FloorUsers(3), std::vector<int>{33});

    // The picker's handler is queued before the report's, in the order in which the dialogs open.
    ExpectModal([](wxDialog* dialog) {
        auto* picker = dynamic_cast<CSelectLiftTreeDlg*>(dialog);
        if (picker) {
            picker->OnInitDialog();
            picker->ClickTreeItem(FindItemByText(*picker->m_treeLift, "Lift A"), true);
            picker->OnOK();
        }
        return wxID_OK;
    });
    std::string report;
    ExpectModal([&report](wxDialog* dialog) {
        if (auto* result = dynamic_cast<CTransferResultDlg*>(dialog)) {
            result->OnInitDialog();
            report = result->m_strResult.utf8_string();
            SaveHiddenWindowScreenshot(result, "lift-first-lift-report.png");
        }
        return wxID_CANCEL;
    });
    EXPECT_TRUE(frame->frame->m_pPaneLift->GetTaskPanel()->ClickItem(TASK_LIFT_TRANSFER));
    // The report names the device 1004, as the trees do, while the store and the simulator use
    // 805307372, which is 0x30000000 + 1004.
    EXPECT_EQ(report, "Device[ID:1004] Transfer Result : Transfering success\r\n");
    // Bits 1 and 2 of the first byte: 64 + 32 = 96.
    EXPECT_EQ(ReaderMasks(kFirstLiftReader), (std::map<uint32_t, std::string>{{3003, "0:96"}}))
        << "relays 1 and 2 of board 0";
}
