// The transfer dialog over the main frame, the real libraries and simulated
// readers: overwrite and transfer modes, the face limits of a Vimra,
// synchronising, deleting, and the result and detail dialogs.

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>

#include "app/PalisarApp.h"
#include "app/Settings.h"
#include "app/core/ManagerHub.h"
#include "app/core/ResultCodes.h"
#include "app/records/ops/BastionOps.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/DeviceListItem.h"
#include "app/records/ObLinkedList.h"
#include "app/records/RecordText.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"
#include "tests/shell/ShellTestApp.h"
#include "tests/shell/ShellTesting.h"
#include "tests/support/SeedStore.h"
#include "tests/support/SeedTransferData.h"
#include "tests/support/UiTesting.h"
#include "users/transfer/TaskTransmitUserData.h"
#include "users/transfer/TransferResultDialogs.h"

using namespace ostrel::test;
namespace sim = ostrel::sim;

namespace {

// The readers' IDs are also the ones the dialog writes into its texts, so expectations such as
// "Device[ID:501]" and "(ID : 504)" depend on these values.
constexpr uint32_t kKavio = 501;
constexpr uint32_t kSelka = 502;
constexpr uint32_t kTarvo = 504;
constexpr uint32_t kVimra = 510;
// Deliberately no multiple of ten: a full transfer to one model group takes batches of 10, 10 and
// 5, so a short last batch is covered as well. Expected call counts and percentages rest on this
// number.
constexpr int kUsers = 25;

// Tests join these lines and compare them with the whole dialog text, so both the wording and the
// order of the readers count.
std::string Line(uint32_t device, const std::string& outcome)
{
    return "Device[ID:" + std::to_string(device) + "] Transfer Result : " + outcome + "\r\n";
}
const std::string kSuccess = "Transfering success";
// Looks the text up through GetErrorMessageID and the string resources, so tests name a result
// code instead of repeating its message.
std::string CodeText(int code)
{
    return ostrel::ui::LoadString(GetErrorMessageID(code)).utf8_string();
}

class TransferDialog : public UiTest {
protected:
    // Declared first and therefore destroyed last, after the frame and the device list.
    ScopedConsoleFolders folders;
    std::unique_ptr<FrameHolder<>> frame;
    // TheApp().m_pDeviceList points at this list between SetUp and TearDown. Tests may remove
    // nodes from it to change what the dialog finds.
    CObLinkedList devices;
    // Text and percentage of each progress report, in order. Reports of all dialogs a test opens
    // pile up here, so a test that wants only the latest run has to clear it first.
    std::vector<std::pair<std::string, int>> progress;

    void SetUp() override
    {
        UiTest::SetUp();
        SeedDevice(kKavio, MODEL_KAVIO, "Gate");
        SeedDevice(kSelka, MODEL_SELKA, "Office");
        SeedDevice(kTarvo, MODEL_TARVO, "Lobby");
        SeedDevice(kVimra, MODEL_VIMRA, "Reception");
        SeedDepartment(1, 0, "Sales");
        // User index i carries the ID 4000 + i, so index 7 is user 4007. Database statements use
        // the index, while the readers are asked by ID.
        for (int i = 1; i <= kUsers; ++i)
            SeedUser(static_cast<uint32_t>(i), std::to_string(4000 + i), "User " + std::to_string(i), i % 2);
        // Gives user 4001 four templates of 384 bytes, which later compare equal to
        // TemplateBytes(4) to TemplateBytes(7).
        SeedTwoFingers(1);
        SeedTwoFingers(12);
        SeedTarvoFace(3, 1, 'f', 9);
        // User 4004's faces come back from a Vimra as 2 * 128 + 4 * 64 = 512 bytes of face data,
        // the size several tests look for.
        SeedVimraFaces(4, 2, 2, 64, 128);
        LogInAs(ADMIN_LEVEL_ADMINISTRATOR);
        frame = std::make_unique<FrameHolder<>>(nullptr);
        ASSERT_TRUE(frame->loaded);
        // The item lives only for one round of the loop, so the list is given a copy of it.
        for (uint32_t id : {kKavio, kSelka, kTarvo, kVimra}) {
            DeviceListItem item{};
            item.nDeviceID = id;
            item.nModel = static_cast<uint32_t>(sim::GetModel(id));
            item.nStatus = DEVICE_STATUS_CONNECTED;
            AddRecordCopy(devices, item);
        }
        TheApp().m_pDeviceList = &devices;
        // A static member, so the value would carry over into later tests; TearDown sets it back
        // to 100.
        CTaskTransmitUserData::s_nPausePercent = 0;
        // Comes last so that calls made while seeding and loading the frame do not show up in the
        // counts and call order a test checks.
        sim::Reset();
    }
    // The application's pointer is cleared before the list is emptied, so nothing that runs while
    // the frame goes down can reach removed records through it.
    void TearDown() override
    {
        CTaskTransmitUserData::s_nPausePercent = 100;
        TheApp().m_pDeviceList = nullptr;
        devices.RemoveAll();
        frame.reset();
        LogInAs(-1);
        UiTest::TearDown();
    }

    // The dialog as the User tree's root opens it (every user).
    std::unique_ptr<CTaskTransmitUserData> Open()
    {
        TreeItemData root{};
        root.nType = TREE_DEPARTMENT;
        auto dialog = std::make_unique<CTaskTransmitUserData>(frame->frame);
        EXPECT_EQ(dialog->LoadUsersFromTreeItem(&root), 1);
        // Set before Ready runs OnInitDialog. With every user chosen the synchronise button is
        // enabled; a dialog opened on rows has it disabled.
        dialog->m_bAllUsers = 1;
        return Ready(std::move(dialog));
    }
    // The dialog for some rows of the user list.
    std::unique_ptr<CTaskTransmitUserData> Open(CObLinkedList* rows)
    {
        // The caller keeps ownership of the rows and holds them for as long as the dialog lives.
        auto dialog = std::make_unique<CTaskTransmitUserData>(frame->frame);
        dialog->SetUserRows(rows);
        return Ready(std::move(dialog));
    }
    // Calls OnInitDialog directly because the tests never run the dialog modally. Progress goes to
    // the fixture's vector through a lambda that captures this, so the dialog must not outlive the
    // test.
    std::unique_ptr<CTaskTransmitUserData> Ready(std::unique_ptr<CTaskTransmitUserData> dialog)
    {
        dialog->OnInitDialog();
        dialog->m_showProgress = [this](const wxString& text, int percent) {
            progress.emplace_back(text.utf8_string(), percent);
        };
        return dialog;
    }
    // Ticks tree items by their nItemID alone, at any depth. An ID that is not in the tree is
    // passed over silently, and items ticked earlier stay ticked.
    static void Check(CTaskTransmitUserData* dialog, std::initializer_list<uint32_t> ids)
    {
        CPSDeviceTreeCtrl* tree = dialog->m_treeDevice;
        // A lambda has no name inside its own body, so it receives itself as the first argument in
        // order to recurse.
        const auto visit = [&](auto&& self, const wxTreeItemId& parent) -> void {
            // Each level needs its own cookie; sharing one would let the walk through the children
            // disturb the walk through their parent's siblings.
            wxTreeItemIdValue cookie;
            for (auto child = tree->GetFirstChild(parent, cookie); child.IsOk(); child = tree->GetNextChild(parent, cookie)) {
                const TreeItemData* record = tree->GetItemRecord(child);
                if (record && std::find(ids.begin(), ids.end(), record->nItemID) != ids.end())
                    tree->SetCheck(child, true);
                self(self, child);
            }
        };
        visit(visit, tree->GetRootItem());
    }
    // SetValue sends no checkbox event, so this works only because the dialog reads the box when
    // the transfer starts. Tests that never call this run in overwrite mode.
    static void SetOverwrite(CTaskTransmitUserData* dialog, bool overwrite)
    {
        dialog->m_checkOverwrite->SetValue(overwrite);
    }
    // Runs an operation that ends in the result dialog; its text.
    static std::string ResultOf(const std::function<void()>& operation)
    {
        // Stays in place if no result dialog appears, so the caller's comparison fails with a
        // readable text.
        std::string text = "(no result dialog)";
        // Has to be registered before the operation, which shows the dialog while it runs. The
        // handler writes to the local text, which is still alive at that point.
        ExpectModal([&](wxDialog* shown) {
            auto* result = dynamic_cast<CTransferResultDlg*>(shown);
            EXPECT_NE(result, nullptr);
            if (result)
                text = result->m_strResult.utf8_string();
            return wxID_CANCEL;
        });
        operation();
        return text;
    }
    // Matches the whole text, not a part of it: reports to "Devices" in overwrite mode and to
    // "Device ID[501]" in transfer mode are kept apart.
    std::vector<int> Percents(const std::string& text) const
    {
        std::vector<int> percents;
        for (const auto& [shown, percent] : progress)
            if (shown == text)
                percents.push_back(percent);
        return percents;
    }
    static std::vector<std::string> TransferCalls()
    {
        std::vector<std::string> calls;
        // A prefix match, so the Ex and VM variants are collected too. sim::CallCount, in
        // contrast, counts the one exact name.
        for (const std::string& call : sim::CallOrder())
            if (call.rfind("SetUserListToDevice", 0) == 0)
                calls.push_back(call);
        return calls;
    }
    // Checks all four readers, including those a test did not tick, because a transfer must leave
    // none of them with its control off, even after a failure.
    static void ExpectControlsOn()
    {
        for (uint32_t id : {kKavio, kSelka, kTarvo, kVimra})
            EXPECT_EQ(sim::GetControl(id), 1) << id;
    }
    // Headers of `count` users of five Vimra faces each, from user ID `first` on.
    static std::vector<sim::ReaderUserRecord> FaceUsers(int count, uint32_t first)
    {
        // Only the header claims five faces; the face data itself stays empty. The simulated
        // reader goes by that count, so 200 such users make 1000 faces.
        std::vector<sim::ReaderUserRecord> users;
        for (int i = 0; i < count; ++i) {
            UserHeaderInfo header{};
            const uint32_t id = first + static_cast<uint32_t>(i);
            CopyRecordText(header.szUserID, std::to_string(id));
            header.nVimraFaceCount = 5;
            // The header is copied with its explicit size, because its raw bytes contain zeros
            // that would end an ordinary C string early.
            users.push_back({id, std::string(reinterpret_cast<const char*>(&header), sizeof header), {}, {}, {}});
        }
        return users;
    }
};

TEST_F(TransferDialog, OverwriteSendsTheModelGroupsInTheirOrderInBatchesOfTen)
{
    auto dialog = Open();
    EXPECT_EQ(dialog->m_listUsers->GetItemCount(), kUsers);
    EXPECT_TRUE(dialog->m_btnSyncAll->IsEnabled());
    ASSERT_EQ(sim::SetReaderClockOffset(kVimra, -3600), 0);
    Check(dialog.get(), {kKavio, kSelka, kTarvo, kVimra});
    const std::string result = ResultOf([&] { dialog->OnBnClickedTransfer(); });

    // {0}, then {4}, {10} and last {1, 2, 3, 7, 11}: three batches each.
    const std::vector<std::string> expected = {
        "SetUserListToDevice",   "SetUserListToDevice",   "SetUserListToDevice",   "SetUserListToDeviceEx",
        "SetUserListToDeviceEx", "SetUserListToDeviceEx", "SetUserListToDeviceVM", "SetUserListToDeviceVM",
        "SetUserListToDeviceVM", "SetUserListToDevice",   "SetUserListToDevice",   "SetUserListToDevice"};
    // Four groups of three batches give twelve calls. The percentages below count users sent out
    // of 25 * 4 = 100: 10, 20 and 25 finish the first group, 35, 45 and 50 the second. A 0 is
    // reported before the first batch, and the 100 comes twice at the end.
    EXPECT_EQ(TransferCalls(), expected);
    // 25 users to 4 groups: batches of 10, 10 and 5.
    EXPECT_EQ(Percents("Transfering user data to Devices"),
              (std::vector<int>{0, 10, 20, 25, 35, 45, 50, 60, 70, 75, 85, 95, 100, 100}));
    // The lines do not follow the order of the calls: the Tarvo's batches go out second, yet its
    // line is last.
    EXPECT_EQ(result, Line(kKavio, kSuccess) + Line(kSelka, kSuccess) + Line(kVimra, kSuccess) + Line(kTarvo, kSuccess));
    for (uint32_t id : {kKavio, kSelka, kTarvo, kVimra})
        EXPECT_EQ(sim::ReaderUsers(id).size(), static_cast<size_t>(kUsers)) << id;
    ExpectControlsOn();

    // What the readers received, they give back.
    const std::vector<sim::ReaderUserRecord> tarvo = sim::ReaderUserRecords(kTarvo);
    // Stops the test here if records are missing, since the next lines index into the vector.
    ASSERT_EQ(tarvo.size(), static_cast<size_t>(kUsers));
    EXPECT_EQ(tarvo[2].faces, std::string(2284, 'f')) << "user 4003's face record";
    EXPECT_EQ(tarvo[0].templates.substr(0, 384), TemplateBytes(4));
    const std::vector<sim::ReaderUserRecord> vimra = sim::ReaderUserRecords(kVimra);
    EXPECT_EQ(vimra[3].faceData.size(), 2u * 128 + 4u * 64) << "user 4004's faces";
    EXPECT_TRUE(vimra[0].templates.empty()) << "a Vimra takes no fingers";

    // Only the Vimra's clock is kept, under its ID.
    const std::string clock = ReadIniString("DeviceTime", std::to_string(kVimra).c_str());
    EXPECT_FALSE(clock.empty());
    EXPECT_TRUE(ReadIniString("DeviceTime", std::to_string(kKavio).c_str()).empty());
    // Once for the whole transfer, not once per reader or batch.
    EXPECT_EQ(sim::CallCount("UpdateTPLLogList"), 1);
}

TEST_F(TransferDialog, TransferModeSendsOnlyTheUsersAReaderLacksAndKeepsEveryClock)
{
    for (int i = 1; i <= kUsers; ++i)
        ASSERT_EQ(sim::PutReaderUser(kKavio, 4000 + static_cast<uint32_t>(i)), 0);
    // Leaves 24 users to send, in batches of 10, 10 and 4, hence the three calls expected below.
    ASSERT_EQ(sim::PutReaderUser(kTarvo, 4005), 0);
    auto dialog = Open();
    SetOverwrite(dialog.get(), false);
    Check(dialog.get(), {kKavio, kTarvo});
    const std::string result = ResultOf([&] { dialog->OnBnClickedTransfer(); });

    EXPECT_EQ(sim::CallCount("SetUserListToDevice"), 0) << "the Kavio holds every chosen user";
    EXPECT_EQ(sim::CallCount("SetUserListToDeviceEx"), 3) << "24 users the Tarvo lacks";
    EXPECT_EQ(result, Line(kKavio, kSuccess) + Line(kTarvo, kSuccess));
    EXPECT_EQ(sim::ReaderUsers(kTarvo).size(), static_cast<size_t>(kUsers));
    // The Kavio is included although it received no user: in this mode its clock is kept all the
    // same.
    for (uint32_t id : {kKavio, kTarvo}) {
        int clock = 0;
        DeviceListItem* device = TheApp().FindDevice(id);
        ASSERT_EQ(OSTREL_CALL(Fleet, SelectTimeFromDevice, device, &clock), 0);
        const std::string kept = ReadIniString("DeviceTime", std::to_string(id).c_str());
        ASSERT_FALSE(kept.empty()) << id;
        // The reader's clock runs on between the transfer and this second reading, so the two
        // values may differ slightly.
        EXPECT_LE(std::abs(std::stol(kept) - clock), 5) << id;
    }
    EXPECT_EQ(Percents("Transfering user data to Device ID[501]").back(), 100);
    ExpectControlsOn();
}

TEST_F(TransferDialog, AFailingBatchGivesEveryReaderOfItsCallAFailureLineAndTheirControlBack)
{
    auto dialog = Open();
    Check(dialog.get(), {kKavio, kSelka, kTarvo, kVimra});
    // The Tarvo's call fails as a whole; the Selka fails on its own.
    sim::FailNext("SetUserListToDeviceEx", -201, 1);
    // Naming a reader fails only that reader within the call, while the line above fails the call
    // for whoever is in it. The two codes differ so that each result line can be traced to its
    // cause.
    sim::FailNext("SetUserListToDevice", -313, 1, kSelka);
    const std::string result = ResultOf([&] { dialog->OnBnClickedTransfer(); });
    // Readers that succeeded come first and the failed ones after them, so the Vimra moves ahead
    // of the Selka here.
    EXPECT_EQ(result, Line(kKavio, kSuccess) + Line(kVimra, kSuccess) + Line(kTarvo, CodeText(-201)) +
                          Line(kSelka, CodeText(-313)));
    EXPECT_EQ(sim::CallCount("SetUserListToDeviceEx"), 1) << "no more batches once the group is empty";
    ExpectControlsOn();

    // The transfer mode: no more batches for the reader that failed.
    sim::Reset();
    SetOverwrite(dialog.get(), false);
    sim::FailNext("SetUserListToDevice", -201, 1, kKavio);
    // The overwrite run above filled the Kavio. Without emptying it, transfer mode would find
    // nothing to send and the planned failure would never be met. The Selka failed in its first
    // batch and still lacks the users, so it needs no such step.
    ASSERT_EQ(OSTREL_CALL(Fleet, DeleteUserAllToDevice, TheApp().FindDevice(kKavio)), 0);
    const std::string transfer = ResultOf([&] { dialog->OnBnClickedTransfer(); });
    // Searches instead of comparing the whole text, because the other ticked readers add lines of
    // their own.
    EXPECT_NE(transfer.find(Line(kKavio, CodeText(-201))), std::string::npos) << transfer;
    EXPECT_EQ(sim::CallCount("SetUserListToDevice"), 1 + 3) << "one failed batch for the Kavio, three for the Selka";
    ExpectControlsOn();
}

TEST_F(TransferDialog, AVimraTakesFacesUpToItsModesLimit)
{
    SeedUser(100, "9100", "No Face", 0);
    SeedUser(101, "9101", "One Face", 0);
    SeedVimraFaces(101, 1);
    const auto rows = [](uint32_t index, const char* id) {
        auto list = std::make_unique<CObLinkedList>();
        UserCacheEntry entry{};
        entry.nUserIdn = index;
        CopyRecordText(entry.szUserID, id);
        AddRecordCopy(*list, entry);
        return list;
    };
    // The list is created before the dialog and so destroyed after it, which keeps the rows valid
    // for the dialog's whole life.
    const auto transfer = [&](uint32_t index, const char* id) {
        auto list = rows(index, id);
        auto dialog = Open(list.get());
        Check(dialog.get(), {kVimra});
        return ResultOf([&] { dialog->OnBnClickedTransfer(); });
    };
    // 1:N: 1000 faces held by other users.
    ASSERT_EQ(sim::PutReaderUserRecords(kVimra, FaceUsers(200, 1)), 0);
    // A user without faces still goes through at the limit, because the total stays at 1000. User
    // 9101 would make it 1001 and is refused.
    EXPECT_EQ(transfer(100, "9100"), Line(kVimra, kSuccess));
    EXPECT_EQ(transfer(101, "9101"), Line(kVimra, CodeText(-791)));
    EXPECT_EQ(CodeText(-791), "Due to the limitation of 1:N face number(1,000), it can't transfer to the Device.");
    // The refused user left nothing behind on the reader.
    EXPECT_EQ(sim::ReaderVimraFaces(kVimra), 1000);

    // 1:1: 10 000.
    uint32_t mode[25] = {};
    // These entries put the reader into the mode with the higher limit; the remaining entries stay
    // zero.
    for (int i = 9; i < 15; ++i)
        mode[i] = 253;
    ASSERT_EQ(sim::WriteSection(kVimra, sim::kSectionOPModeInfo, mode, sizeof mode), 0);
    // 1800 users of five faces add 9000 to the 1000 already held, which is exactly 10,000.
    // Starting at ID 1001 keeps them clear of users 1 to 200, which would otherwise be replaced
    // instead of added to.
    ASSERT_EQ(sim::PutReaderUserRecords(kVimra, FaceUsers(1800, 1001)), 0);
    EXPECT_EQ(transfer(100, "9100"), Line(kVimra, kSuccess));
    EXPECT_EQ(transfer(101, "9101"), Line(kVimra, CodeText(-792)));
    EXPECT_EQ(sim::ReaderVimraFaces(kVimra), 10000);
    EXPECT_EQ(sim::GetControl(kVimra), 1);
}

TEST_F(TransferDialog, AboveAThousandUsersTheVimraFaceDataIsReadBatchByBatch)
{
    // Data is read for 100 users at a time: ten calls for 1000 users, and eleven for 1001, the
    // last for a single user. The cases must stay in rising order, because seeded users are never
    // taken away.
    const struct {
        int users;
        int withFaceData, fingersOnly, perBatch;
    } cases[] = {{1000, 10, 0, 0}, {1001, 0, 11, 1}};
    // Continues after the users SetUp made: 25 gives index 26 and ID 4026. The second case then
    // adds just one user.
    int seeded = kUsers;
    for (const auto& c : cases) {
        for (; seeded < c.users; ++seeded)
            SeedUser(static_cast<uint32_t>(seeded + 1), std::to_string(4001 + seeded), "User", 0);
        // Empties the reader so that the number held afterwards comes from this round alone. The
        // reset follows, so this call is not counted either.
        ASSERT_EQ(OSTREL_CALL(Fleet, DeleteUserAllToDevice, TheApp().FindDevice(kVimra)), 0);
        sim::Reset();
        auto dialog = Open();
        Check(dialog.get(), {kVimra});
        EXPECT_EQ(ResultOf([&] { dialog->OnBnClickedTransfer(); }), Line(kVimra, kSuccess)) << c.users;
        EXPECT_EQ(sim::CallCount("SelectUsersDataInfo"), c.withFaceData) << c.users;
        EXPECT_EQ(sim::CallCount("SelectUsersFingerDataInfo"), c.fingersOnly) << c.users;
        // Only the batch holding user 4004, the one with faces, reads face data.
        EXPECT_EQ(sim::CallCount("SelectUsersFaceDataInfo"), c.perBatch) << c.users;
        const std::vector<sim::ReaderUserRecord> held = sim::ReaderUserRecords(kVimra);
        ASSERT_EQ(held.size(), static_cast<size_t>(c.users));
        EXPECT_EQ(held[3].faceData.size(), 2u * 128 + 4u * 64) << c.users;
    }
}

TEST_F(TransferDialog, EncipheredTemplatesGoDecipheredOnlyToTheModelsThatTakeThem)
{
    // User 4001's templates as the server keeps them with encryption on.
    uint8_t key[32];
    for (int i = 0; i < 32; ++i)
        key[i] = static_cast<uint8_t>(0xA0 + i);
    ASSERT_EQ(OSTREL_CALL(Bastion, SetKey, key), 0);
    std::string enciphered[4];
    // SetEncryptTemplate works in place, so each buffer starts as the plain template and ends as
    // the enciphered one.
    for (int t = 0; t < 4; ++t) {
        enciphered[t] = TemplateBytes(4 + t);
        ASSERT_EQ(OSTREL_CALL(Bastion, SetEncryptTemplate, reinterpret_cast<unsigned char*>(enciphered[t].data())), 0);
    }
    // If both were equal, the checks below could not tell a deciphered template from an enciphered
    // one.
    ASSERT_NE(enciphered[0], TemplateBytes(4));
    ASSERT_EQ(ostrel::store::WithDb([&](SQLite::Database& db) {
                  SQLite::Statement put(db, "UPDATE user_fingerprint SET template = ?, encrypted = 1"
                                            " WHERE user_index = 1 AND position = ?");
                  for (int t = 0; t < 4; ++t) {
                      // A statement that has been executed must be reset before new values can be
                      // bound to it.
                      put.reset();
                      // The length is given because template bytes may contain zeros.
                      put.bind(1, enciphered[t].data(), 384);
                      put.bind(2, t);
                      put.exec();
                  }
                  return 0;
              }),
              0);
    CPalisarApp& app = TheApp();
    app.m_bTemplateEncryption = 1;
    // Must be the key the templates were enciphered with above, or the deciphered ones would not
    // match TemplateBytes.
    std::memcpy(app.m_WorkKeyA, key, sizeof key);
    // Of these three only the Kavio receives the templates as stored. Each reader is tried in both
    // modes, since both have to make the same choice.
    const struct {
        bool overwrite;
        uint32_t device;
        bool deciphered;
    } cases[] = {
        {true, kKavio, false}, {true, kSelka, true}, {true, kTarvo, true},
        {false, kKavio, false}, {false, kSelka, true}, {false, kTarvo, true},
    };
    for (const auto& c : cases) {
        // Transfer mode skips users the reader already holds, so without this it would send
        // nothing and the check would see the templates of the overwrite round.
        ASSERT_EQ(OSTREL_CALL(Fleet, DeleteUserAllToDevice, TheApp().FindDevice(c.device)), 0);
        auto dialog = Open();
        SetOverwrite(dialog.get(), c.overwrite);
        Check(dialog.get(), {c.device});
        EXPECT_EQ(ResultOf([&] { dialog->OnBnClickedTransfer(); }), Line(c.device, kSuccess));
        const std::string templates = sim::ReaderUserRecords(c.device)[0].templates;
        ASSERT_EQ(templates.size(), 4u * 384) << c.device;
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(templates.substr(static_cast<size_t>(t) * 384, 384), c.deciphered ? TemplateBytes(4 + t) : enciphered[t])
                << c.device << (c.overwrite ? " overwrite" : " transfer") << " template " << t;
    }
    // The application object outlives the test, so the setting and the key would otherwise reach
    // the tests that follow.
    app.m_bTemplateEncryption = 0;
    std::memset(app.m_WorkKeyA, 0, sizeof app.m_WorkKeyA);
}

TEST_F(TransferDialog, RefusesToStartWithoutUsersOrReaders)
{
    auto dialog = Open();
    ExpectMessageBox();
    dialog->OnBnClickedTransfer();
    ExpectMessageBox();
    dialog->OnBnClickedSyncAllUsers();
    ExpectMessageBox();
    dialog->OnBnClickedDeleteUsers();
    // With a row selected, the delete gets past "No selected data" to the check for readers. This
    // shows that it looks at the users first, while the transfer looks at the readers first.
    dialog->m_listUsers->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    ExpectMessageBox();
    dialog->OnBnClickedDeleteUsers();
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Select device in Tree, first.", "Select device in Tree, first.",
                                                         "No selected data", "Select device in Tree, first."}));

    CObLinkedList none;
    auto empty = Open(&none);
    Check(empty.get(), {kKavio});
    ExpectMessageBox();
    empty->OnBnClickedTransfer();
    EXPECT_EQ(MessageTexts().back(), "No selected data");
    EXPECT_FALSE(empty->m_btnSyncAll->IsEnabled()) << "not every user is chosen";
    EXPECT_TRUE(TransferCalls().empty());
}

TEST_F(TransferDialog, SynchronisingLeavesAgreeingUsersAloneAndDeletesTheOthers)
{
    auto dialog = Open();
    Check(dialog.get(), {kKavio});
    // Fills the reader from the server, so that the synchronising below starts with both sides in
    // agreement.
    ASSERT_EQ(ResultOf([&] { dialog->OnBnClickedTransfer(); }), Line(kKavio, kSuccess));

    // A reader holding exactly the chosen users, unchanged.
    sim::Reset();
    EXPECT_EQ(ResultOf([&] { dialog->OnBnClickedSyncAllUsers(); }), Line(kKavio, kSuccess));
    EXPECT_EQ(sim::CallCount("DeleteMultipleUsersToDevice"), 1) << "called with no IDs";
    EXPECT_TRUE(TransferCalls().empty());
    EXPECT_EQ(sim::ReaderUsers(kKavio).size(), static_cast<size_t>(kUsers));

    // A user the server does not have goes; a user whose level changed is sent again.
    ASSERT_EQ(sim::PutReaderUser(kKavio, 7777), 0);
    ASSERT_EQ(ostrel::store::WithDb([](SQLite::Database& db) {
                  return db.exec("UPDATE user_info SET level = 240 WHERE user_index = 7") == 1 ? 0 : -1;
              }),
              0);
    auto again = Open(); // a new dialog reads the server again
    Check(again.get(), {kKavio});
    sim::Reset();
    EXPECT_EQ(ResultOf([&] { again->OnBnClickedSyncAllUsers(); }), Line(kKavio, kSuccess));
    // Only user 4007 differs, so one batch is enough; the other 24 users are not sent again.
    EXPECT_EQ(TransferCalls(), std::vector<std::string>{"SetUserListToDevice"});
    const std::vector<uint32_t> held = sim::ReaderUsers(kKavio);
    EXPECT_EQ(held.size(), static_cast<size_t>(kUsers));
    EXPECT_EQ(std::count(held.begin(), held.end(), 7777u), 0);
    for (const sim::ReaderUserRecord& user : sim::ReaderUserRecords(kKavio))
        if (user.userId == 4007) {
            UserHeaderInfo header{};
            // Copied out rather than cast, because the bytes of a string need not be aligned for
            // the structure.
            std::memcpy(&header, user.header.data(), sizeof header);
            EXPECT_EQ(header.nLevel, 240);
        }
    EXPECT_EQ(sim::GetControl(kKavio), 1);

    // The plan's delete failing skips the reader with the box.
    sim::FailNext("DeleteMultipleUsersToDevice", -201, 1);
    ExpectMessageBox();
    again->OnBnClickedSyncAllUsers();
    EXPECT_EQ(MessageTexts().back(), "Cannot delete selected user. (ID : 501)");
}

TEST_F(TransferDialog, DeleteUsersGoesOverTheCheckedReadersWithItsProgress)
{
    for (uint32_t id : {kKavio, kTarvo})
        for (uint32_t user : {4001u, 4002u, 4003u})
            ASSERT_EQ(sim::PutReaderUser(id, user), 0);
    auto dialog = Open();
    Check(dialog.get(), {kKavio, kSelka, kTarvo});
    // The Selka leaves the device list while the dialog is open.
    for (ObNode* node = devices.GetHead(); node; node = node->pNext)
        if (static_cast<DeviceListItem*>(node->pItem)->nDeviceID == kSelka) {
            // The loop has to end here, because the removed node's pNext can no longer be relied
            // on.
            devices.RemoveNode(node);
            break;
        }
    dialog->m_listUsers->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // Rows 0 and 2 are users 4001 and 4003, so 4002 is the one left on the readers.
    dialog->m_listUsers->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    dialog->OnBnClickedDeleteUsers();
    std::vector<int> percents;
    for (const auto& [text, percent] : progress)
        percents.push_back(percent);
    // Percentages are counted over the three ticked readers: 1 of 3 gives 33 and 2 of 3 gives 66.
    // The missing Selka counts in the total but reports no step, so the run ends at 66.
    EXPECT_EQ(percents, (std::vector<int>{33, 66}));
    EXPECT_EQ(progress[0].first, "Deleting user data from Device[ID:501]");
    for (uint32_t id : {kKavio, kTarvo})
        EXPECT_EQ(sim::ReaderUsers(id), std::vector<uint32_t>{4002}) << id;
    ExpectControlsOn();

    progress.clear();
    sim::FailNext("DeleteMultipleUsersToDevice", -201, 1, kTarvo);
    dialog->OnBnClickedDeleteUsers();
    ASSERT_EQ(progress.size(), 2u);
    // A failed delete is reported through the progress text with the percentage of its step, not
    // in a message box, and the run does not stop for it.
    EXPECT_EQ(progress[1], std::make_pair(std::string("Cannot delete selected user. (ID : 504)"), 66));
}

TEST_F(TransferDialog, UsersWithDamagedFaceDataAreListedAfterTheResult)
{
    // Adds a face template to user index 9 that is nothing but zero bytes. exec returns the number
    // of changed rows, so anything but one insert fails the test.
    ASSERT_EQ(ostrel::store::WithDb([](SQLite::Database& db) {
                  return db.exec("INSERT INTO user_face_template(user_index, face_no, template_no, template)"
                                 " VALUES (9, 1, 2, zeroblob(3000))") == 1 ? 0 : -1;
              }),
              0);
    auto dialog = Open();
    Check(dialog.get(), {kVimra});
    std::vector<std::string> row;
    // The handlers are used in the order the dialogs appear: first the result, then the list of
    // damaged data.
    ExpectModal([](wxDialog*) { return wxID_CANCEL; }); // the result
    ExpectModal([&](wxDialog* shown) {
        auto* detail = dynamic_cast<CTaskDetailData*>(shown);
        EXPECT_NE(detail, nullptr);
        if (!detail)
            return wxID_CANCEL;
        // The list is read right after this call, which has to fill it first.
        detail->OnInitDialog();
        EXPECT_EQ(detail->m_listDetail->GetItemCount(), 1);
        for (int column = 0; column < 4; ++column)
            row.push_back(detail->m_listDetail->GetItemText(0, column).utf8_string());
        // "Go to User": nothing without a selected row, else the user's item in the User tree.
        CMainFrame* main = frame->frame;
        // Remembered to show that the button leaves the tree alone while no row is selected.
        const wxTreeItemId before = main->m_hSelectedItem;
        detail->OnBnClickedGoToUser();
        EXPECT_TRUE(main->m_hSelectedItem == before);
        detail->m_listDetail->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        detail->OnBnClickedGoToUser();
        const TreeItemData* selected = main->GetTreeItemData(main->m_hSelectedItem);
        EXPECT_TRUE(selected && selected->nType == TREE_USER && selected->nItemID == 9u);
        EXPECT_EQ(main->m_nMode, kModeUser);
        return wxID_CANCEL;
    });
    dialog->OnBnClickedTransfer();
    // No user cache here: the ID and name are empty; sub id and index count from 1.
    EXPECT_EQ(row, (std::vector<std::string>{"", "", "1", "2"}));
    ASSERT_EQ(g_DetailErrorList.size(), 1u);
    EXPECT_EQ(g_DetailErrorList[0].nUserIdn, 9);
    const std::vector<sim::ReaderUserRecord> held = sim::ReaderUserRecords(kVimra);
    // Index 8 is user 4009. The user is still transferred, only without face data.
    EXPECT_TRUE(held[8].faceData.empty()) << "the damaged data was not sent";
}

TEST_F(TransferDialog, Screenshots)
{
    if (ScreenshotFolder().empty())
        GTEST_SKIP() << "OSTREL_SCREENSHOT_DIR is not set";
    auto dialog = Open();
    dialog->Show();
    Check(dialog.get(), {kKavio, kTarvo});
    SaveScreenshot(dialog.get(), "transfer-dialog.png");
    CTransferResultDlg result(frame->frame);
    // The text is put together by hand, with one success and two different failures, so the
    // picture needs no transfer.
    result.m_strResult = wxString::FromUTF8(Line(kKavio, kSuccess) + Line(kTarvo, CodeText(-201)) + Line(kVimra, CodeText(-791)));
    result.Show();
    SaveScreenshot(&result, "transfer-result.png");
    DetailErrorRecord record{};
    record.nUserIdn = 4;
    record.nIndex = 3;
    // assign replaces whatever an earlier test left in this global list.
    g_DetailErrorList.assign(1, record);
    CUserCache cache;
    UserCacheEntry entry{};
    entry.nUserIdn = 4;
    CopyRecordText(entry.szUserID, "4004");
    CopyRecordText(entry.szName, "User 4");
    cache.Add(entry);
    // With a cache present the detail list can show the user's ID and name, which stay empty in
    // the test before. The cache is a local object, so the pointer is cleared again before the
    // function ends.
    TheApp().m_pUserCache = &cache;
    CTaskDetailData detail(frame->frame);
    detail.Show();
    SaveScreenshot(&detail, "transfer-detail.png");
    TheApp().m_pUserCache = nullptr;
    dialog->Hide();
}

} // namespace
