// Bringing the readers in line with the installation's template format and
// encryption: the real libraries, simulated readers and the main frame whose
// Device tree shows a disabled reader.

#include <memory>

#include "app/DeviceEncryption.h"
#include "app/core/ResultCodes.h"
#include "platform/managers/sim/Sim.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainTreeCtrl.h"
#include "tests/app/EncryptionTesting.h"
#include "tests/shell/ShellTestApp.h"
#include "tests/shell/ShellTesting.h"
#include "tests/support/SeedStore.h"

using namespace ostrel::test;
namespace sim = ostrel::sim;

namespace {

// The raw answers of the relabelled boxes (see ostrel::ui::BoxButtons).
constexpr int kAbort = wxID_YES, kRetry = wxID_NO, kIgnore = wxID_CANCEL; // Abort/Retry/Ignore
// Equal to kIgnore, so the two names only tell the reader which box is being answered.
constexpr int kCancel = wxID_CANCEL;                                       // Retry/Cancel

// Each test calls Start first: it fills the device list and makes the frame on which the helpers
// below depend. The tests then set the console's side through app and the terminal's side through
// the simulator, run one alignment function, and compare status, tree image, users left and the
// texts of the boxes.
class Alignment : public EncryptionFrameTest {
protected:
    // The application object only points at this list. TearDown destroys the frame and clears that
    // pointer before this member goes away, so neither outlives the records.
    CObLinkedList devices;

    // Registered readers, each holding two users, in the device list; then the
    // main frame (which loads the keys at its start).
    void Start(std::initializer_list<std::pair<uint32_t, uint32_t>> readers)
    {
        for (auto [id, model] : readers) {
            // The name is the display number, which can differ from the id: 0x05000123 is shown as
            // 291.
            SeedDevice(id, model, std::to_string(DisplayDeviceID(id)));
            sim::PutReaderUser(id, 1);
            sim::PutReaderUser(id, 2);
            DeviceListItem device{};
            device.nDeviceID = id;
            device.nModel = model;
            AddRecordCopy(devices, device);
        }
        // Set before the frame is built, so the frame finds the readers already in place when it
        // starts.
        app.m_pDeviceList = &devices;
        frame = std::make_unique<FrameHolder<>>(nullptr);
        // A failed ASSERT leaves only Start and not the test that called it.
        ASSERT_TRUE(frame->loaded);
        // Clears the call counts gathered while the frame started. The users put above survive it,
        // as tests still expect two of them afterwards.
        sim::Reset();
    }
    // The id must be one that was given to Start, since Status and the calls below use the result
    // directly.
    DeviceListItem* Device(uint32_t id) { return app.FindDevice(id); }
    static int Users(uint32_t id) { return static_cast<int>(sim::ReaderUsers(id).size()); }
    int Status(uint32_t id) { return Device(id)->nStatus; }
    // The image of the device's item in the Device tree.
    int Icon(uint32_t id)
    {
        // Goes through the frame's own records and takes the image from the tree item each one
        // points to. A record without a tree item is passed over, and -1, which no test expects,
        // means that none matched.
        for (const TreeItemData* record : (*frame)->m_listDevices.Items<TreeItemData>())
            if (record->nItemID == id && record->hTreeItem)
                return (*frame)->m_pDeviceTree->GetItemImage(wxTreeItemId(record->hTreeItem));
        return -1;
    }
    // Gives a terminal an encryption setting of its own.
    void GiveTerminal(uint32_t id, int flag, const Key& key)
    {
        DeviceEncryptionConfig config{};
        config.bEncryption = static_cast<uint8_t>(flag);
        std::memcpy(config.key, key.data(), 32);
        ASSERT_EQ(OSTREL_CALL(Bastion, SetEncryptionConfigToDevice, Device(id), &config), 0);
    }
    // The terminal gives back a check block and not the key, so callers compare the result with
    // CheckBlock(key) and not with the key itself.
    Key TerminalBlock(uint32_t id)
    {
        DeviceEncryptionConfig config{};
        // EXPECT and not ASSERT, because gtest's ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_EQ(OSTREL_CALL(Bastion, GetEncryptionConfigFromDevice, Device(id), &config), 0);
        return AsKey(config.key);
    }
    int TerminalFlag(uint32_t id)
    {
        DeviceEncryptionConfig config{};
        EXPECT_EQ(OSTREL_CALL(Bastion, GetEncryptionConfigFromDevice, Device(id), &config), 0);
        return config.bEncryption;
    }
    // Reads the format back by the call that fits the model: device info for Orvex, Wenlo, Rundo
    // and Selka, matching options for Kavio, Tarvo and Lunet. Any further model would also land in
    // the Lunet call, so a new reader family needs its own case here.
    int ReaderFormat(uint32_t id)
    {
        DeviceListItem* device = Device(id);
        switch (device->nModel) {
        case MODEL_ORVEX:
        case MODEL_WENLO:
        case MODEL_RUNDO: {
            auto info = std::make_unique<DeviceInfo>();
            EXPECT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, device, info.get()), 0);
            return info->TemplateFormat();
        }
        case MODEL_SELKA: {
            auto info = std::make_unique<DeviceInfoSLK>();
            EXPECT_EQ(OSTREL_CALL(Fleet, GetDeviceInfoFromSLK, device, info.get()), 0);
            return info->TemplateFormat();
        }
        default: {
            MatchingOptionInfo option{};
            const int result = device->nModel == MODEL_KAVIO   ? OSTREL_CALL(Fleet, SelectOPModeInfoFromKVO, device, nullptr, &option)
                               : device->nModel == MODEL_TARVO ? OSTREL_CALL(Fleet, SelectOPModeInfoFromTRV, device, nullptr, &option)
                                                               : OSTREL_CALL(Fleet, SelectOPModeInfoFromLNT, device, nullptr, &option);
            EXPECT_EQ(result, 0);
            return option.nTemplateFormat;
        }
        }
    }
    // Encryption on with the console's key.
    void EncryptionOn()
    {
        // The saved flag moves together with the working one, so the setting counts as already in
        // force and not as a change still to be carried out.
        app.m_bTemplateEncryption = app.m_bTemplateEncryptionSaved = 1;
    }
    // As after a key change in the Fingerprint options.
    void NewKey(const char* text) { KeyFromText(text, app.m_WorkKeyA); }
};

// Compared with the box character by character, spelling and line breaks included. The id in it is
// fixed, so it suits only reader 500.
const std::string kDifferentEncryption =
    "Found the device having different encryption setting.\r\nFor changing this setting, all user data must\r\n"
    "be deleteed from the device. If you don't want to change encryption\r\nsetting, you can't use the device.\r\n"
    "Do you want to delete all user data and change encryption setting to device[ID:500]?";

TEST_F(Alignment, MainFrameLoadsTheSettingAndTheKeysAtItsStart)
{
    // Stored before Start, because the frame reads the options while it is being built.
    StoreOption(ADMIN_OPTION_TEMPLATE_FORMAT, "2");
    StoreOption(ADMIN_OPTION_PERSONAL_ENCRYPTION, "1");
    Start({});
    EXPECT_EQ(app.m_nTemplateFormat, 2);
    EXPECT_EQ(app.m_nTemplateFormatSaved, 2);
    EXPECT_EQ(app.m_bPersonalEncryption, 1);
    std::map<int, std::string> stored = StoredOptions();
    // The store holds the working keys wrapped with the default key, so unwrapping them with that
    // key must give back what the application object holds.
    EXPECT_EQ(Unwrap(stored[ADMIN_OPTION_DATA_KEY], TextKey(kDefaultKeyText)), AsKey(app.m_WorkKeyA));
    EXPECT_EQ(Unwrap(stored[ADMIN_OPTION_PERSONAL_KEY], TextKey(kDefaultKeyText)), AsKey(app.m_WorkKeyB));
    EXPECT_EQ(app.m_nDataKeyState, CPalisarApp::kDataKeyStored);
}

TEST_F(Alignment, KavioWithAnotherKeyIsOfferedAlignmentAndStaysDisabledWhenRefused)
{
    Start({{500, MODEL_KAVIO}});
    EncryptionOn();
    GiveTerminal(500, 1, TextKey("some other key"));

    ExpectMessageBox(wxID_NO);
    EXPECT_FALSE(SyncDeviceEncryption(Device(500)));
    // The whole list is compared, so this also proves that one box and no second one came up.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kDifferentEncryption});
    EXPECT_EQ(Status(500), DEVICE_STATUS_DISABLED);
    // 10 is the plain Kavio image and 3 the step for a disabled reader; a locked one is 2 steps
    // on.
    EXPECT_EQ(Icon(500), 10 + 3);
    EXPECT_EQ(Users(500), 2);

    // The refusal is not remembered: the same call asks again, and this time Yes deletes the
    // users, writes the console's setting and takes the status from disabled back to 0.
    ExpectMessageBox(wxID_YES);
    EXPECT_TRUE(SyncDeviceEncryption(Device(500)));
    EXPECT_EQ(Users(500), 0);
    EXPECT_EQ(Status(500), 0);
    EXPECT_EQ(Icon(500), 10);
    EXPECT_EQ(TerminalFlag(500), 1);
    EXPECT_EQ(TerminalBlock(500), CheckBlock(AsKey(app.m_WorkKeyA)));
}

TEST_F(Alignment, TerminalsInLineAreNotAsked)
{
    Start({{500, MODEL_KAVIO}, {510, MODEL_TARVO}});
    struct Case {
        const char* name;
        int console;
        int terminalFlag;
        bool sameKey;
    };
    // Blocks matter only when encryption is on: with both sides off, the second case passes
    // although the terminal's key differs. A flag above 1, here 7, is neither on nor off and
    // counts as no setting at all.
    const Case cases[] = {
        {"the terminal reports no setting", 1, 7, false},
        {"encryption off on both sides, other blocks", 0, 0, false},
        {"encryption on with the same key", 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.m_bTemplateEncryption = app.m_bTemplateEncryptionSaved = c.console;
        if (c.terminalFlag > 1) {
            // The flag byte followed by 32 zero bytes, written straight into the simulator's
            // section.
            uint8_t section[33] = {static_cast<uint8_t>(c.terminalFlag)};
            ASSERT_EQ(sim::WriteSection(500, sim::kSectionEncryption, section, sizeof section), 0);
        } else {
            GiveTerminal(500, c.terminalFlag, c.sameKey ? AsKey(app.m_WorkKeyA) : TextKey("other"));
        }
        EXPECT_TRUE(SyncDeviceEncryption(Device(500)));
        EXPECT_EQ(Status(500), 0);
    }
    // The Kavio rounds above have already made this call, so the counts must be cleared for the
    // zero below to speak of the Tarvo alone.
    sim::Reset();
    EXPECT_TRUE(SyncDeviceEncryption(Device(510)));
    EXPECT_EQ(sim::CallCount("GetEncryptionConfigFromDevice"), 0); // only the Kavio is asked
    EXPECT_TRUE(Modals().empty());
}

TEST_F(Alignment, LockedTerminalCountsInLineOnConnectButFailsAChange)
{
    Start({{500, MODEL_KAVIO}});
    EncryptionOn();
    // The key differs on purpose: unlocked, this terminal would be offered alignment, so the true
    // result below can come only from the lock.
    GiveTerminal(500, 1, TextKey("some other key"));
    sim::SetLocked(500, true);
    EXPECT_TRUE(SyncDeviceEncryption(Device(500)));
    EXPECT_TRUE(Modals().empty());
    EXPECT_EQ(Status(500), DEVICE_STATUS_LOCKED);
    EXPECT_EQ(Icon(500), 10 + 2);
    EXPECT_EQ(sim::CallCount("GetEncryptionConfigFromDevice"), 1); // no retry of a locked terminal

    NewKey("the new key");
    // One answer is enough: the Retry/Cancel box that the loop test meets first does not come up
    // for a locked terminal.
    ExpectMessageBox(kIgnore);
    // ALIGN_DONE tells that the caller may go on, not that the terminal was changed: after Ignore
    // both users are still there.
    EXPECT_EQ(SyncEncryptionToDevice(Device(500)), ALIGN_DONE);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{
                                  "Fail to change encryption setting to Device[ID:500]. The device will be disabled."});
    EXPECT_EQ(Users(500), 2);
}

// The installation-wide change: a failed terminal is retried once without a
// word, then Retry/Cancel, then Abort/Retry/Ignore; Ignore leaves it disabled
// and the loop goes on; Abort stops it with its message.
TEST_F(Alignment, EncryptionLoopIgnoresOrAbortsAtAFailedTerminal)
{
    const std::string writeFailed = "Fail to write parameters to Device[ID:500]\r\n" +
                                    ostrel::ui::LoadString(GetErrorMessageID(-201)).ToStdString();
    const std::string changeFailed = "Fail to change encryption setting to Device[ID:500]. The device will be disabled.";
    const std::string aborted = "Changing encryption setting aborted. If you have some problem to communicate with "
                                "the device, remove and add the device.";
    struct Case {
        int answer;
        bool result;
        std::vector<std::string> messages;
        int lastStatus;
    };
    // The order counts. The Ignore round empties 501, so in the Abort round it holds just the one
    // user put back below, which is the 1 expected at the end.
    const Case cases[] = {
        {kIgnore, true, {writeFailed, changeFailed}, 0},
        {kAbort, false, {writeFailed, changeFailed, aborted}, 0},
    };
    // The failing 500 stands first and 501 last, so 501 shows whether the loop went on.
    Start({{500, MODEL_KAVIO}, {510, MODEL_TARVO}, {501, MODEL_KAVIO}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer == kIgnore ? "Ignore" : "Abort");
        ClearModals();
        for (uint32_t id : {500u, 501u}) {
            sim::PutReaderUser(id, 1);
            GiveTerminal(id, 0, TextKey("factory"));
        }
        app.m_bTemplateEncryption = 1; // switched on with a new key
        NewKey(c.answer == kIgnore ? "key one" : "key two");
        // Two failures for 500 alone use up the first attempt and its silent retry, which brings
        // up the first box; after a single one the retry would have succeeded. This must follow
        // GiveTerminal, which makes the same call and would consume the failures.
        sim::FailNext("SetEncryptionConfigToDevice", -201, 2, 500);
        ExpectMessageBox(kCancel);
        ExpectMessageBox(c.answer);
        if (!c.result)
            ExpectMessageBox(wxID_OK);

        EXPECT_EQ(SyncEncryptionToAllDevices(), c.result);
        EXPECT_EQ(MessageTexts(), c.messages);
        EXPECT_EQ(Status(500), DEVICE_STATUS_DISABLED);
        // The users are deleted before the setting is written, so a failed write leaves the
        // terminal empty with its old flag.
        EXPECT_EQ(Users(500), 0);
        EXPECT_EQ(TerminalFlag(500), 0);
        // The terminal after the failed one: aligned after Ignore, untouched after Abort.
        EXPECT_EQ(TerminalFlag(501), c.result ? 1 : 0);
        EXPECT_EQ(Users(501), c.result ? 0 : 1);
        // Closes the round: with the flag off again and the key taken over as the saved one, the
        // next round starts from a real change once more.
        app.m_bTemplateEncryption = 0;
        std::memcpy(app.m_SavedKeyA, app.m_WorkKeyA, 32);
    }
}

TEST_F(Alignment, ChangedKeyIsWrittenEvenToATerminalThatReportsItsBlock)
{
    Start({{500, MODEL_KAVIO}});
    EncryptionOn();
    // Changes the working key only. Its difference from the saved key is what marks the key as
    // changed and forces the write, although the terminal already matches.
    NewKey("the new key");
    GiveTerminal(500, 1, AsKey(app.m_WorkKeyA));
    EXPECT_TRUE(SyncEncryptionToAllDevices());
    EXPECT_EQ(sim::CallCount("DeleteUserAllToDevice"), 1);
    EXPECT_EQ(Users(500), 0);

    // With an unchanged key a terminal in line is left alone.
    std::memcpy(app.m_SavedKeyA, app.m_WorkKeyA, 32);
    // A fresh user makes a needless second alignment visible, since that would delete it and leave
    // 0.
    sim::PutReaderUser(500, 4);
    EXPECT_TRUE(SyncEncryptionToAllDevices());
    EXPECT_EQ(Users(500), 1);
}

TEST_F(Alignment, FormatGoesToEveryReaderThatKeepsOneAndNoOther)
{
    Start({{500, MODEL_KAVIO}, {520, MODEL_ORVEX}, {530, MODEL_SELKA}, {510, MODEL_TARVO}, {540, MODEL_LUNET},
           {550, MODEL_RUNDO}, {560, MODEL_WENLO}, {570, MODEL_ULVAN}});
    app.m_nTemplateFormat = 2;
    EXPECT_TRUE(ApplyTemplateFormatToAllDevices());
    for (uint32_t id : {500u, 520u, 530u, 510u, 540u, 550u}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(ReaderFormat(id), 2);
        EXPECT_EQ(Users(id), 0);
        EXPECT_EQ(Status(id), 0);
    }
    // The Wenlo answers the same call as the Orvex but keeps its 0. The Ulvan's format is not
    // read, as ReaderFormat would send it to the Lunet call.
    EXPECT_EQ(ReaderFormat(560), 0);
    for (uint32_t id : {560u, 570u})
        EXPECT_EQ(Users(id), 2) << id;
    // One deletion for each of the six readers that keep a format, and none for the other two.
    EXPECT_EQ(sim::CallCount("DeleteUserAllToDevice"), 6);
    EXPECT_TRUE(Modals().empty());
}

TEST_F(Alignment, FormatFailureIsIgnoredRetriedOrAborted)
{
    const std::string failed = "Fail to change ISO template setting to Device[ID:510]. The device will be disabled.";
    struct Case {
        const char* name;
        std::vector<int> answers; // to the boxes after the silent retry
        bool result;
        int status;
        int nextFormat;
    };
    // The two injected failures are spent on the first attempt and the silent retry, so in the
    // Retry case the next attempt succeeds and the status returns to 0.
    const Case cases[] = {
        {"Ignore", {kCancel, kIgnore}, true, DEVICE_STATUS_DISABLED, 1},
        {"Retry", {kCancel, kRetry}, true, 0, 1},
        {"Abort", {kCancel, kAbort, wxID_OK}, false, DEVICE_STATUS_DISABLED, 0},
    };
    Start({{510, MODEL_TARVO}, {540, MODEL_LUNET}});
    int format = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearModals();
        // A new value in each round, 1, 2 and 3, so a format left over from an earlier round
        // cannot pass for this one.
        app.m_nTemplateFormat = ++format;
        // All-zero options put the Lunet back to format 0, which is what it must still show after
        // Abort.
        MatchingOptionInfo factory{};
        ASSERT_EQ(OSTREL_CALL(Fleet, UpdateOPModeInfoToLNT, Device(540), nullptr, &factory), 0);
        sim::FailNext("DeleteUserAllToDevice", -201, 2, 510);
        for (int answer : c.answers)
            ExpectMessageBox(answer);
        EXPECT_EQ(ApplyTemplateFormatToAllDevices(), c.result);
        // Stops the test here if a box is missing, before the second text is taken by its index.
        ASSERT_GE(MessageTexts().size(), 2u);
        EXPECT_EQ(MessageTexts()[1], failed);
        EXPECT_EQ(Status(510), c.status);
        EXPECT_EQ(Icon(510), c.status == 0 ? 33 : 33 + 3);
        // nextFormat is only a yes or no: in the Retry round the format is 2, so the Lunet must
        // report 2 and not 1.
        EXPECT_EQ(ReaderFormat(540), c.nextFormat ? format : 0);
    }
}

TEST_F(Alignment, ConnectCheckComparesTheReadersFormat)
{
    Start({{510, MODEL_TARVO}, {500, MODEL_KAVIO}, {560, MODEL_WENLO}});
    EXPECT_TRUE(CheckDeviceTemplateFormat(Device(510)));
    EXPECT_EQ(Status(510), 0);

    // The reader still holds format 0, so it no longer matches. The check disables it without
    // asking, as the empty list of boxes at the end confirms.
    app.m_nTemplateFormat = 1;
    EXPECT_FALSE(CheckDeviceTemplateFormat(Device(510)));
    EXPECT_EQ(Status(510), DEVICE_STATUS_DISABLED);
    EXPECT_EQ(Icon(510), 33 + 3);

    // A locked reader shows it and counts as in line; a Wenlo is never asked.
    sim::SetLocked(500, true);
    // Its format is 0 against the console's 1, so only the lock makes this true.
    EXPECT_TRUE(CheckDeviceTemplateFormat(Device(500)));
    EXPECT_EQ(Status(500), DEVICE_STATUS_LOCKED);
    EXPECT_EQ(Icon(500), 10 + 2);
    sim::Reset();
    EXPECT_TRUE(CheckDeviceTemplateFormat(Device(560)));
    EXPECT_EQ(sim::CallCount("GetDeviceInfoFromORVX"), 0);
    EXPECT_TRUE(Modals().empty());
}

TEST_F(Alignment, TerminalReadIsRetriedOnceQuietlyThenAskedWithTheDeviceNumber)
{
    // 0x123 is 291, so the high byte 0x05 does not show in the number the user reads.
    const uint32_t id = 0x05000123; // shown as 291
    Start({{id, MODEL_KAVIO}});
    int flag = -1;
    uint8_t block[32];

    // A single failure is absorbed by the silent retry; the two further down get past it and bring
    // up the box.
    sim::FailNext("GetEncryptionConfigFromDevice", -404, 1);
    EXPECT_EQ(ReadDeviceEncryption(Device(id), &flag, block), 0);
    EXPECT_TRUE(Modals().empty());

    sim::FailNext("GetEncryptionConfigFromDevice", -404, 2);
    ExpectMessageBox(kCancel);
    EXPECT_EQ(ReadDeviceEncryption(Device(id), &flag, block), 1);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Fail to read parameters from Device[ID:291]\r\n" +
                                                       ostrel::ui::LoadString(GetErrorMessageID(-404)).ToStdString()});
    // Giving up leaves the error code itself as the status, not the disabled status.
    EXPECT_EQ(Status(id), -404);
    // When the read is given up, the flag must hold the console's own setting.
    EXPECT_EQ(flag, app.m_bTemplateEncryption);
}

} // namespace
