// Locking and unlocking this PC's readers from the main frame, the T&A keys
// supplied on entering Monitoring, the lock password dialog and the
// challenge dialogs, over the real libraries and simulated readers.

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "app/core/LockKey.h"
#include "app/records/ops/FleetOps.h"
#include "devices/AutoLocking.h"
#include "shell/CheckPassword.h"
#include "shell/StatusPopups.h"
#include "tests/devices/DeviceTesting.h"
#include "tests/support/TempDir.h"

using namespace ostrel::test;

namespace {

// Abort stops at the failing reader, while Ignore carries on with the rest of the run.
constexpr int kAbort = wxID_YES, kIgnore = wxID_CANCEL; // Abort/Retry/Ignore

// A device id is a small number combined with the marker bits. Messages show only the small
// number, so kOrvex appears as 12 in "Device ID[12]".
constexpr uint32_t kKavio = kDeviceIdMarkerBits | 11;
constexpr uint32_t kOrvex = kDeviceIdMarkerBits | 12;
constexpr uint32_t kTarvo = kDeviceIdMarkerBits | 13; // attached to another PC
constexpr uint32_t kWenlo = kDeviceIdMarkerBits | 14; // reached through the server

// The tests call the frame and the dialogs directly and compare three things: what the operator
// was shown, what the device list says, and what the simulated reader really holds. Answers to
// modal windows are queued before the call that opens them, in the order in which they will
// appear.
class Locking : public DeviceWindows {
protected:
    void SetUp() override
    {
        DeviceWindows::SetUp();
        // Only the Kavio and the Orvex count as this PC's readers. The last flag is what sets the
        // Tarvo apart from them, and the Wenlo keeps the defaults for everything after its model.
        // All four are registered before the frame starts, so it finds them when it loads its
        // list.
        Register({{kKavio, MODEL_KAVIO, 0, CONN_USB, true, true},
                  {kOrvex, MODEL_ORVEX, 0, CONN_ETHERNET, true, true},
                  {kTarvo, MODEL_TARVO, 0, CONN_ETHERNET, true, false},
                  {kWenlo, MODEL_WENLO}});
        StartFrame();
    }
    void TearDown() override
    {
        // The lock-at-exit test leaves this at 1, so it is put back before the base class takes
        // the windows down.
        TheApp().m_nLockDevice = 0;
        DeviceWindows::TearDown();
    }
    DeviceListItem* Device(uint32_t id) { return TheApp().FindDevice(id); }
    // Stores the key straight in the simulator's table, past any dialog. The key is derived from
    // the reader's model as well as the text, so one password can give different keys on different
    // models. A second call for the same reader replaces the first key, even while the reader is
    // locked.
    void SetPassword(uint32_t id, const char* password)
    {
        const LockKey factory{};
        const LockKey key = *MakeLockKey(static_cast<uint32_t>(sim::ReaderModel(id)), password);
        ASSERT_EQ(ostrel::store::WithDb([&](SQLite::Database& db) {
                      SQLite::Statement set(db, "INSERT OR REPLACE INTO sim_reader_lock(device_id, lock_key) VALUES (?, ?)");
                      set.bind(1, static_cast<int64_t>(id));
                      set.bind(2, key.data(), 16);
                      return set.exec() == 1 ? 0 : -1;
                  }),
                  0);
        (void)factory;
    }
    // Answers the next lock password prompt with `password` (nullptr: Cancel).
    void ExpectPrompt(uint32_t id, const char* password)
    {
        // The handler runs after ExpectPrompt has returned, so both values are captured by copy.
        // For the password that copies only the pointer: the text must live until the prompt
        // opens, as string literals do.
        ExpectModal([id, password](wxDialog* d) {
            auto* prompt = dynamic_cast<CCheckPassword*>(d);
            EXPECT_TRUE(prompt);
            if (!prompt)
                return wxID_CANCEL;
            // Checking the id in the title ties the answer to the right reader when several
            // prompts are queued.
            EXPECT_EQ(prompt->GetTitle(),
                      wxString::Format("Enter locking password. DeviceID[%u] is locked.", DisplayDeviceID(id)));
            if (!password)
                return wxID_CANCEL;
            prompt->m_editPassword->ChangeValue(password);
            SaveHiddenWindowScreenshot(prompt, "lock_password_prompt.png");
            prompt->OnOK();
            return wxID_OK;
        });
    }
    wxString MessageWindowText() const
    {
        // A hidden popup counts as empty text, so a message left over from an earlier step cannot
        // satisfy a check.
        return (*frame)->m_bMessageShown ? (*frame)->m_pMessageDlg->m_strMessage : wxString();
    }
};

TEST_F(Locking, LockingWithNoLocalReaderSaysItAppliesToNoServerDeviceAndHidesThePopups)
{
    // With both local readers gone, the Tarvo of another PC and the Wenlo of the server remain,
    // and neither may be locked from here.
    RemoveLocalReader(kKavio);
    RemoveLocalReader(kOrvex);
    ExpectMessageBox();
    (*frame)->LockAllDevices();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Locking does not apply to devices connected to server"});
    EXPECT_EQ((*frame)->m_bMessageShown, 0);
    for (uint32_t id : {kKavio, kOrvex, kTarvo, kWenlo})
        EXPECT_EQ(sim::IsLocked(id), 0) << id;
}

TEST_F(Locking, AllLocalReadersLockAndUnlockWithTheirPasswordsPromptedOnce)
{
    // This password is longer than the 16 bytes of the stored key, so it checks that a long text
    // still leads to the same key when it is typed again at the prompt.
    SetPassword(kKavio, "a kavio password longer than sixteen");
    SetPassword(kOrvex, "Orvex");
    ExpectMessageBox();
    EXPECT_EQ((*frame)->LockAllDevices(), 2);
    EXPECT_EQ(MessageWindowText(), "All readers are locked");
    EXPECT_EQ(sim::IsLocked(kKavio), 1);
    EXPECT_EQ(sim::IsLocked(kOrvex), 1);
    EXPECT_EQ(sim::IsLocked(kTarvo), 0) << "another PC's reader";
    EXPECT_EQ(sim::IsLocked(kWenlo), 0) << "a reader of the server";
    EXPECT_EQ(Device(kKavio)->nStatus, DEVICE_STATUS_LOCKED);
    // The locked picture depends on the model: 12 for the Kavio and 16 for the Orvex.
    EXPECT_EQ(TreeImage(kKavio), 12);
    EXPECT_EQ(TreeImage(kOrvex), 16);

    // The first reader is unlocked with a prompted password; the next is tried
    // with an empty one first and prompts when that fails.
    ClearModals();
    ExpectPrompt(kKavio, "a kavio password longer than sixteen");
    ExpectPrompt(kOrvex, "Orvex");
    (*frame)->UnlockAllDevices();
    EXPECT_EQ(sim::IsLocked(kKavio), 0);
    EXPECT_EQ(sim::IsLocked(kOrvex), 0);
    EXPECT_EQ(MessageWindowText(), "All readers are unlocked");
    // The notice about server devices belongs to locking; unlocking shows no message box when all
    // goes well.
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_NE(TreeImage(kOrvex), 16);

    // Readers that are not locked are skipped without a prompt.
    ClearModals();
    (*frame)->UnlockAllDevices();
    EXPECT_TRUE(Modals().empty());
    EXPECT_EQ(MessageWindowText(), "All readers are unlocked");
}

TEST_F(Locking, ReadersLeftLockedOrNotLockedAreNamedInsteadOfAllDone)
{
    // Locking: the Orvex fails; Ignore goes on, and it is named.
    sim::FailNext("ExecuteDisableCommunicationToDevice", -201, 1, kOrvex);
    // The failure is limited to one call on the Orvex, so the Kavio still locks. The three answers
    // are used up in the order in which the boxes open.
    ExpectMessageBox();        // server devices
    ExpectMessageBox(kIgnore); // Fail to lock Device ID[12]
    ExpectMessageBox();        // not locked: ...
    // The result is 2 although just one reader ends up locked: it counts the readers that were
    // tried, not the successes. Use the messages or the reader's state to tell whether locking
    // worked.
    EXPECT_EQ((*frame)->LockAllDevices(), 2);
    std::vector<std::string> texts = MessageTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], "Fail to lock Device ID[12]");
    EXPECT_EQ(texts[2], "These readers are not locked:\nDevice[ID:12]");
    EXPECT_EQ(sim::IsLocked(kKavio), 1);
    EXPECT_EQ(sim::IsLocked(kOrvex), 0);

    // Unlocking with a wrong password: Abort leaves it locked and named. (The
    // empty password is tried first; the reader refuses it, so it asks.)
    ClearModals();
    // The Kavio is still locked from the step above. Giving it a password now makes the empty
    // first try fail, which brings up the prompt. The Orvex was never locked, so it is passed over
    // and no answer is queued for it.
    SetPassword(kKavio, "right");
    ExpectPrompt(kKavio, "wrong");
    ExpectMessageBox(kAbort); // Fail to unlock ... Wrong password
    ExpectMessageBox();       // not unlocked: ...
    (*frame)->UnlockAllDevices();
    texts = MessageTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Fail to unlock Device ID[11]\nWrong password");
    EXPECT_EQ(texts[1], "These readers are not unlocked:\nDevice[ID:11]");
    EXPECT_EQ(sim::IsLocked(kKavio), 1);
    EXPECT_EQ(Device(kKavio)->nStatus, DEVICE_STATUS_LOCKED);

    // A cancelled prompt leaves it locked, shown locked.
    ClearModals();
    ExpectPrompt(kKavio, nullptr);
    // Cancelling skips the "Fail to unlock" box, so only the closing list of readers needs an
    // answer.
    ExpectMessageBox();
    (*frame)->UnlockAllDevices();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"These readers are not unlocked:\nDevice[ID:11]"});
    EXPECT_EQ(TreeImage(kKavio), 12);
}

TEST_F(Locking, OnlyReadersWithALockAreLockedAndOnesWhosePasswordWasNeverSetUnlockWithoutAPrompt)
{
    // A Zelk I/O module and an RF card reader behind the Kavio, both this PC's:
    // they have no lock of their own.
    constexpr uint32_t kModule = kDeviceIdMarkerBits | 15;
    constexpr uint32_t kRfReader = kDeviceIdMarkerBits | 16;
    // Both devices name the Kavio as their parent and carry the same local flags as a real reader
    // of this PC, so it must be their model that keeps them from being locked.
    Register({{kModule, MODEL_ZELK_IO, kKavio, CONN_RS485, true, true},
              {kRfReader, MODEL_RF_READER, kKavio, CONN_RS485, true, true}});
    // The frame loaded its list before these two were registered, so it is read again; otherwise
    // Device() would not find them.
    ASSERT_EQ(GetDeviceListView()->GetDeviceList(), 1);
    ASSERT_NE(Device(kModule), nullptr);
    ASSERT_NE(Device(kRfReader), nullptr);

    ExpectMessageBox(); // server devices
    // Four devices belong to this PC now, but the count stays 2 because those without a lock are
    // not tried.
    EXPECT_EQ((*frame)->LockAllDevices(), 2);
    EXPECT_EQ(MessageWindowText(), "All readers are locked");
    EXPECT_EQ(sim::IsLocked(kKavio), 1);
    EXPECT_EQ(sim::IsLocked(kOrvex), 1);
    for (uint32_t id : {kModule, kRfReader})
        EXPECT_NE(Device(id)->nStatus, DEVICE_STATUS_LOCKED) << id << " is not shown locked";

    // The factory password (empty) unlocks both: nothing is asked.
    ClearModals();
    (*frame)->UnlockAllDevices();
    EXPECT_TRUE(Modals().empty());
    EXPECT_EQ(sim::IsLocked(kKavio), 0);
    EXPECT_EQ(sim::IsLocked(kOrvex), 0);
    EXPECT_EQ(MessageWindowText(), "All readers are unlocked");
}

TEST_F(Locking, TheLockPasswordPromptTakesNoEmptyPasswordOnceTheReaderRefusedIt)
{
    // Only the Orvex gets a password. The Kavio opens with the empty one, so the single queued
    // prompt is for the Orvex.
    SetPassword(kOrvex, "Orvex");
    ExpectMessageBox(); // server devices
    ASSERT_EQ((*frame)->LockAllDevices(), 2);
    ClearModals();
    ExpectModal([](wxDialog* d) {
        auto* prompt = dynamic_cast<CCheckPassword*>(d);
        EXPECT_TRUE(prompt && prompt->m_bPasswordRequired);
        if (!prompt)
            return wxID_CANCEL;
        // This box opens from inside the prompt's OnOK, so its answer is queued here, just before
        // that call.
        ExpectMessageBox();
        prompt->m_editPassword->ChangeValue("");
        // Presetting wxID_NONE makes a wrongly accepted empty password visible: if OnOK closed the
        // prompt, the return code would change.
        prompt->SetReturnCode(wxID_NONE);
        prompt->OnOK();
        EXPECT_EQ(prompt->GetReturnCode(), wxID_NONE) << "the prompt stays";
        EXPECT_EQ(MessageTexts().back(),
                  "The reader does not unlock with an empty password. Enter its locking password.");
        prompt->m_editPassword->ChangeValue("Orvex");
        prompt->OnOK();
        return wxID_OK;
    });
    (*frame)->UnlockAllDevices();
    EXPECT_EQ(sim::IsLocked(kKavio), 0) << "its password was never set";
    EXPECT_EQ(sim::IsLocked(kOrvex), 0);
    EXPECT_EQ(MessageWindowText(), "All readers are unlocked");
}

TEST_F(Locking, EnteringMonitoringGivesDevicesWithoutKeysTheirsEachTime)
{
    // The Kavio gives its own keys; the Orvex and Wenlo get the two default
    // keys; a Lunet that does not answer gets the four; another PC's Tarvo is
    // not this console's to supply.
    TAEventConfig own[4] = {};
    // Only the first two of the four slots are filled; the others stay zeroed and must not come
    // back as keys. The loop gives "Arrive" with event 3 and "Leave" with event 4.
    for (int i = 0; i < 2; ++i) {
        own[i].nKeyCode = i;
        std::strcpy(own[i].szCaption, i ? "Leave" : "Arrive");
        own[i].nEventType = 3 + i;
    }
    ASSERT_EQ(sim::WriteSection(kKavio, sim::kSectionTAEventKeys, own, sizeof own), 0);
    constexpr uint32_t kLunet = kDeviceIdMarkerBits | 17;
    Register({{kLunet, MODEL_LUNET}});
    // Without a connection the Lunet cannot be asked for its keys, which leads to the set of four
    // instead of two. The list is reloaded afterwards so that Monitoring knows the new device.
    ASSERT_EQ(sim::SetConnected(kLunet, false), 0);
    ASSERT_TRUE(View()->GetDeviceList());
    (*frame)->OnShortcutBarNotify(kItemMonitoring);
    struct Expected {
        uint32_t id;
        std::vector<std::pair<std::string, int>> keys;
    };
    const Expected expected[] = {
        {kKavio, {{"Arrive", 3}, {"Leave", 4}}},
        {kOrvex, {{"Check-In", 3}, {"Check-Out", 4}}},
        {kWenlo, {{"Check-In", 3}, {"Check-Out", 4}}},
        {kLunet, {{"Check-In", 3}, {"Check-Out", 4}, {"In", 5}, {"Out", 6}}},
        {kTarvo, {}},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.id);
        DeviceListItem device{};
        device.nDeviceID = e.id;
        CObLinkedList keys;
        // Zero or more is accepted because having no keys is a valid result, as for the Tarvo; a
        // negative value is an error.
        ASSERT_GE(OSTREL_CALL(Fleet, SelectTAEventConfig, &device, &keys), 0);
        std::vector<std::pair<std::string, int>> got;
        // The caption is a fixed array that may be filled to its last byte without a terminator,
        // so its length is bounded by the array size.
        for (const TAEventConfig* key : keys.Items<TAEventConfig>())
            got.emplace_back(std::string(key->szCaption, strnlen(key->szCaption, sizeof key->szCaption)),
                             key->nEventType);
        EXPECT_EQ(got, e.keys);
    }
    // Devices that have keys are not asked about again.
    sim::Reset();
    (*frame)->OnShortcutBarNotify(kItemMonitoring);
    // The store is asked once more on entering, but no device is written to again. The Tarvo still
    // has no keys at this point, and that must not trigger an update either.
    EXPECT_EQ(sim::CallCount("SelectDeviceNoExistEventKey"), 1);
    EXPECT_EQ(sim::CallCount("UpdateTAEventConfig"), 0);
    (void)kTarvo;
}

TEST_F(Locking, LockPasswordChangeReachesOnlyThisPCsFirstGenerationReaders)
{
    SetPassword(kOrvex, "old");
    COptionAutoLocking dialog(frame->frame.get());
    dialog.OnInitDialog();
    // SetValue sends no event in wxWidgets, so the handler that enables the password fields is
    // called by hand.
    dialog.m_checkChangePassword->SetValue(true);
    dialog.OnLockGroupCheck();
    EXPECT_TRUE(dialog.m_editNewPassword->IsEnabled());
    dialog.m_editOldPassword->ChangeValue("old");
    SaveHiddenWindowScreenshot(&dialog, "auto_locking.png");

    struct Case {
        const char* oldText;
        const char* newText;
        const char* retype;
        std::string message; // what refuses it; empty: sent
    };
    // The second row differs only in case, "New" against "new", so the comparison has to be
    // case-sensitive.
    const Case refused[] = {
        {"old", "", "", "Enter the new lock password: a reader cannot be given an empty one."},
        {"old", "New", "new", "Two passwords are different"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.newText);
        ClearModals();
        dialog.m_editOldPassword->ChangeValue(c.oldText);
        dialog.m_editNewPassword->ChangeValue(c.newText);
        dialog.m_editRetypePassword->ChangeValue(c.retype);
        // The notice about server devices comes before the input is checked. The refusal is
        // therefore the second message, index 1.
        ExpectMessageBox(); // server devices
        ExpectMessageBox();
        dialog.OnChangeLockPassword();
        ASSERT_EQ(MessageTexts().size(), 2u);
        EXPECT_EQ(MessageTexts()[1], c.message);
        EXPECT_EQ(dialog.m_editNewPassword->GetValue(), c.newText) << "the input stays to be corrected";
    }
    LockKey key{};
    // Read from the reader itself: after both refusals it must still hold the key made from "old".
    ASSERT_EQ(sim::ReadLockKey(kOrvex, key.data()), 0);
    EXPECT_EQ(key, *MakeLockKey(MODEL_ORVEX, "old"));

    // A locked Orvex is skipped and named; the rest gets the new key.
    constexpr uint32_t kYarrow = kDeviceIdMarkerBits | 15;
    Register({{kYarrow, MODEL_YARROW, 0, CONN_ETHERNET, true, true}});
    // The tree and the view each keep their own list, so both are reloaded before the dialog can
    // reach the new reader.
    ASSERT_TRUE((*frame)->SelectDeviceTreeList());
    ASSERT_TRUE(View()->GetDeviceList());
    // The reader is locked in the simulator directly, without the frame taking part, and the
    // dialog still has to notice it.
    ASSERT_EQ(sim::LockReader(kYarrow), 0);
    ClearModals();
    dialog.m_editNewPassword->ChangeValue("New");
    dialog.m_editRetypePassword->ChangeValue("New");
    ExpectMessageBox(); // server devices
    ExpectMessageBox(); // Skip locked Device[ID:15]
    ExpectMessageBox(); // not changed on: ...
    dialog.OnChangeLockPassword();
    const std::vector<std::string> texts = MessageTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Changing lock password does not apply to devices connected to server");
    EXPECT_EQ(texts[1], "Skip locked Device[ID:15]");
    EXPECT_EQ(texts[2], "The locking password is not changed on these readers:\nDevice[ID:15]");
    // The skipped Yarrow does not stop the run: the Orvex still gets its new key.
    ASSERT_EQ(sim::ReadLockKey(kOrvex, key.data()), 0);
    EXPECT_EQ(key, *MakeLockKey(MODEL_ORVEX, "New"));
    ASSERT_EQ(sim::ReadLockKey(kWenlo, key.data()), 0);
    EXPECT_EQ(key, LockKey{}) << "a reader of the server";
    EXPECT_TRUE(dialog.m_editNewPassword->GetValue().empty()) << "no password stays in the dialog";
}

TEST_F(Locking, LockAtExitChangesOnlyAfterYes)
{
    COptionAutoLocking dialog(frame->frame.get());
    dialog.OnInitDialog();
    // The stored text is remembered instead of assumed, because answering No must leave the
    // setting exactly as it was, whatever that is.
    const std::string before = ReadIniString(ini::kOption, "LockDevice");
    // No comes first, while the option is still off, so its round can show that nothing changed.
    // Yes then turns the option on.
    for (const auto& [answer, expected] : {std::pair{wxID_NO, 0}, std::pair{wxID_YES, 1}}) {
        // The box is ticked before the question is asked, as a click would do it. After No the
        // handler has to take the tick away again.
        dialog.m_checkLockAtExit->SetValue(true);
        ExpectMessageBox(answer);
        dialog.OnLockAtExit();
        EXPECT_EQ(TheApp().m_nLockDevice, expected);
        EXPECT_EQ(dialog.m_checkLockAtExit->GetValue(), expected == 1);
        EXPECT_EQ(ReadIniString(ini::kOption, "LockDevice"), expected ? "1" : before);
    }
}

TEST_F(Locking, ChallengeIsShownAndSavedAndItsReplyUnlocksTheReader)
{
    TempDir folder;
    SetPassword(kKavio, "forgotten");
    ASSERT_EQ(sim::LockReader(kKavio), 0);

    CGetChallengeCode get(frame->frame.get());
    get.OnInitDialog();
    // This PC's readers and the server's.
    ASSERT_EQ(get.m_listDevice->GetCount(), 3u);
    EXPECT_EQ(get.m_listDevice->GetString(0), "[11] " + std::to_string(kKavio));
    EXPECT_FALSE(get.FindWindow(CGetChallengeCode::IDC_BUTTON_SAVE)->IsEnabled());
    get.m_listDevice->SetSelection(0);
    get.ReadChallengeCode();
    const wxString shown = get.m_editCode->GetValue();
    // A challenge is 32 bytes, shown as 64 hex digits on two lines: 32 digits, the two characters
    // of the line break, and 32 more make 66.
    ASSERT_EQ(shown.length(), 66u);
    EXPECT_EQ(shown.substr(32, 2), "\r\n");
    EXPECT_EQ(shown, CChallengeCodeDialog::FormatCode(get.m_Challenge.data()));
    EXPECT_EQ(shown, shown.Lower());
    EXPECT_TRUE(get.FindWindow(CGetChallengeCode::IDC_BUTTON_SAVE)->IsEnabled());
    SaveHiddenWindowScreenshot(&get, "get_challenge_code.png");
    const std::string saved = folder.File("challenge.dat");
    ASSERT_TRUE(get.WriteChallengeFile(saved));

    // The maker's service answers the saved challenge.
    std::array<uint8_t, 32> challenge{}, reply{};
    FILE* file = std::fopen(saved.c_str(), "rb");
    ASSERT_TRUE(file);
    // The file holds the 32 raw bytes, not the hex text from the window.
    ASSERT_EQ(std::fread(challenge.data(), 1, 32, file), 32u);
    std::fclose(file);
    ASSERT_EQ(sim::ChallengeReply(kKavio, challenge.data(), reply.data()), 0);
    const std::string replyPath = folder.File("reply.dat");
    file = std::fopen(replyPath.c_str(), "wb");
    std::fwrite(reply.data(), 1, 32, file);
    std::fclose(file);

    CSetChallengeCode set(frame->frame.get());
    set.OnInitDialog();
    set.m_listDevice->SetSelection(0);
    set.WriteReplyCode(); // no file chosen yet
    EXPECT_EQ(MessageWindowText(), "Fail to write challenge code");
    const std::string shortFile = folder.File("short.dat");
    file = std::fopen(shortFile.c_str(), "wb");
    // One byte short of a full reply. Such a file must be refused and must not remain as the
    // chosen one, or a later write could use it.
    std::fwrite(reply.data(), 1, 31, file);
    std::fclose(file);
    ExpectMessageBox();
    EXPECT_FALSE(set.LoadCodeFile(shortFile));
    EXPECT_TRUE(set.m_strCodeFile.empty());
    ASSERT_TRUE(set.LoadCodeFile(replyPath));
    SaveHiddenWindowScreenshot(&set, "write_challenge_code.png");
    EXPECT_EQ(set.m_editCode->GetValue(), CChallengeCodeDialog::FormatCode(reply.data()));
    set.WriteReplyCode();
    EXPECT_EQ(MessageWindowText(), "Writing challenge code success.");
    // The reply alone opens the reader; the password "forgotten" is never entered.
    EXPECT_EQ(sim::IsLocked(kKavio), 0);

    // A lift board gives no challenge: Get does nothing.
    constexpr uint32_t kBoard = kDeviceIdMarkerBits | 16;
    Register({{kBoard, MODEL_MORVIO}});
    ASSERT_TRUE((*frame)->SelectDeviceTreeList());
    ASSERT_TRUE(View()->GetDeviceList());
    CGetChallengeCode board(frame->frame.get());
    board.OnInitDialog();
    // The counters are cleared after the dialog has been set up, so the check below covers just
    // the attempt to read a challenge.
    sim::Reset();
    // The row is looked up by its "[16]" prefix, so the test does not depend on where the board
    // lands in the list.
    for (unsigned i = 0; i < board.m_listDevice->GetCount(); ++i)
        if (board.m_listDevice->GetString(i).StartsWith("[16]"))
            board.m_listDevice->SetSelection(static_cast<int>(i));
    board.ReadChallengeCode();
    EXPECT_EQ(sim::CallCount("GetChallengeCodeFromDevice"), 0);
    EXPECT_TRUE(board.m_editCode->GetValue().empty());
}

} // namespace
