// The data key and the encryption modes of the application object, over the
// real libraries and a fresh store, without a main frame.

#include <regex>

#include "app/ChangeEncryptionPasswd.h"
#include "app/DeviceEncryption.h"
#include "app/FaceTemplateCheck.h"
#include "app/Settings.h"
#include "platform/managers/sim/Sim.h"
#include "tests/app/EncryptionTesting.h"
#include "tests/app/FaceTemplateTesting.h"
#include "tests/app/LoginDriving.h"
#include "tests/shell/ShellTestApp.h"
#include "tests/support/SeedStore.h"

#include <wx/textctrl.h>

using namespace ostrel::test;
namespace sim = ostrel::sim;

namespace {

// Gives each test the application object with its encryption state reset before and after, since
// TheApp() hands out a reference to an object the fixture does not own. The helpers load the keys
// as a start does, and store and read templates through the Roster library, so the tests compare
// what the server holds with the working key (m_WorkKeyA) and the saved one (m_SavedKeyA).
class DataKey : public UiTest {
protected:
    ScopedConsoleFolders folders;
    CPalisarApp& app = TheApp();

    void SetUp() override
    {
        UiTest::SetUp();
        ResetEncryptionState();
        sim::Reset();
        AlignmentDelays() = {0, 0};
    }
    void TearDown() override
    {
        ResetEncryptionState();
        AlignmentDelays() = {};
        UiTest::TearDown();
    }
    // The data key is loaded last because the encryption library works with the key set last:
    // templates have to be enciphered with the data key, not with the personal one.
    void LoadAll()
    {
        app.LoadPersonalEncryptionOption();
        app.LoadPersonalKey();
        app.LoadTemplateOptions();
        app.LoadDataKey();
    }
    static void StoreTemplates(std::initializer_list<UserFingerPrintInfo> records)
    {
        CObLinkedList list;
        for (const UserFingerPrintInfo& record : records)
            AddRecordCopy(list, record);
        // A failed ASSERT leaves only this helper; the calling test runs on and is marked as
        // failed.
        ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserFingerPrintInfo, 0, &list), 0);
    }
    static std::vector<UserFingerPrintInfo> Templates()
    {
        CObLinkedList list;
        // An ASSERT cannot be used in a function that returns a value, so a failed read is
        // recorded and the records read so far are returned.
        EXPECT_GE(OSTREL_CALL(Roster, SelectUserFingerPrintInfo, 0, &list), 0);
        std::vector<UserFingerPrintInfo> records;
        for (const UserFingerPrintInfo* record : list.Items<UserFingerPrintInfo>())
            records.push_back(*record);
        return records;
    }
    // The application after a first start on this server, with two users.
    Key StartWithUsers()
    {
        LoadAll();
        SeedUser(10, "1001", "Ann Berg", 0);
        SeedUser(11, "1002", "Bo Lind", 0);
        // The key is returned as a copy, so a test can still compare with it after it has changed
        // m_WorkKeyA.
        return AsKey(app.m_WorkKeyA);
    }
};

bool IsWrappedKeyText(const std::string& text)
{
    // regex_match has to match the whole text: exactly 64 lower-case hex digits, which is 32
    // bytes.
    return std::regex_match(text, std::regex("[0-9a-f]{64}"));
}

TEST_F(DataKey, EmptyServerGetsBothKeysAndEncryptionStaysOnOnlyWhenItsOptionIsOne)
{
    // A null option means that no template encryption option is stored at all. Only "1" leaves the
    // flag at 1; "2" and "0" both give 0.
    const std::vector<std::pair<const char*, int>> cases = {{nullptr, 0}, {"1", 1}, {"2", 0}, {"0", 0}};
    for (auto [option, flag] : cases) {
        SCOPED_TRACE(option ? option : "none");
        ResetEncryptionState();
        // With the options of the previous case still stored, LoadAll would load their keys and
        // not make new ones.
        ostrel::store::WithDb([](SQLite::Database& db) { return db.exec("DELETE FROM admin_option"); });
        if (option)
            StoreOption(ADMIN_OPTION_TEMPLATE_ENCRYPTION, option);
        LoadAll();

        // The data key is the current key at the end: a template enciphers as with it.
        UserFingerPrintInfo current = PlainTemplate(1, 1, 3), expected = current;
        // No key is set here, so the library uses whichever one LoadAll left. This call comes
        // before Encipher, which is handed the data key explicitly and gives the expected bytes.
        OSTREL_CALL(Bastion, SetEncryptTemplate, current.bTemplate);
        Encipher(expected, AsKey(app.m_WorkKeyA));
        EXPECT_EQ(std::memcmp(current.bTemplate, expected.bTemplate, sizeof current.bTemplate), 0);

        std::map<int, std::string> stored = StoredOptions();
        ASSERT_TRUE(IsWrappedKeyText(stored[ADMIN_OPTION_DATA_KEY])) << stored[ADMIN_OPTION_DATA_KEY];
        ASSERT_TRUE(IsWrappedKeyText(stored[ADMIN_OPTION_PERSONAL_KEY]));
        // The options hold the keys wrapped with the built-in default key, so unwrapping them has
        // to give back the two working keys.
        EXPECT_EQ(Unwrap(stored[ADMIN_OPTION_DATA_KEY], TextKey(kDefaultKeyText)), AsKey(app.m_WorkKeyA));
        EXPECT_EQ(Unwrap(stored[ADMIN_OPTION_PERSONAL_KEY], TextKey(kDefaultKeyText)), AsKey(app.m_WorkKeyB));
        EXPECT_NE(AsKey(app.m_WorkKeyA), Key{});
        EXPECT_NE(AsKey(app.m_WorkKeyA), AsKey(app.m_WorkKeyB));
        EXPECT_EQ(AsKey(app.m_SavedKeyA), AsKey(app.m_WorkKeyA));
        EXPECT_EQ(app.m_bTemplateEncryption, flag);
        EXPECT_EQ(app.m_bTemplateEncryptionSaved, flag);
        EXPECT_EQ(app.m_nDataKeyState, CPalisarApp::kDataKeyStored);
    }
}

TEST_F(DataKey, StoredKeyUnwrapsWithTheDefaultKeyOfTheSettingsFile)
{
    // Only DefaultKeyA is named, so this key has to change while DefaultKeyB keeps the built-in
    // text.
    WriteSettings(folders.ProgramFolder(), "[Security]\nDefaultKeyA=Site wrapping key\n");
    app.LoadSettings();
    EXPECT_EQ(AsKey(app.m_DefaultKeyA), TextKey("Site wrapping key"));
    EXPECT_EQ(AsKey(app.m_DefaultKeyB), TextKey(kDefaultKeyText)); // not named: the built-in text

    const Key dataKey = TextKey("the installation's data key");
    const std::string wrapped = Wrap(dataKey, TextKey("Site wrapping key"));
    // A text shorter than 64 digits: the missing digits count as "0".
    const std::string shortText = wrapped.substr(0, 40);
    const std::vector<std::pair<std::string, Key>> cases = {
        {wrapped, dataKey},
        {shortText, Unwrap(shortText + std::string(24, '0'), TextKey("Site wrapping key"))},
    };
    for (const auto& [text, expected] : cases) {
        StoreOption(ADMIN_OPTION_DATA_KEY, text);
        app.LoadDataKey();
        EXPECT_EQ(AsKey(app.m_WorkKeyA), expected) << text;
        EXPECT_EQ(AsKey(app.m_SavedKeyA), expected);
    }
    // Shows that the wrapping key matters: if both default texts unwrapped the key, the loop above
    // would pass even with the settings file ignored.
    EXPECT_NE(Unwrap(wrapped, TextKey(kDefaultKeyText)), dataKey) << "the built-in default unwraps the site's key";
    // The short text was stored last. Had LoadDataKey written the key back, the option would hold
    // 64 digits and not 40.
    EXPECT_EQ(StoredOptions()[ADMIN_OPTION_DATA_KEY], shortText) << "a loaded key was stored again";
}

TEST_F(DataKey, UnreadableOptionsMakeNoKeyAndNothingMayBeEnciphered)
{
    // One failed read for each of the four loads in LoadAll, hence the same message four times.
    sim::FailNext("SelectAdminOption", -502, 4);
    AnswerAllMessageBoxes(wxID_OK);
    LoadAll();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>(4, "Fail to read encryption settings. Check server connection."));
    EXPECT_EQ(AsKey(app.m_WorkKeyA), Key{});
    // Only reads were made to fail, so nothing keeps the server from taking a write. The refusal
    // comes from there being no key to store.
    EXPECT_FALSE(app.EnsureDataKeyStored());
    EXPECT_EQ(StoredOptions().count(ADMIN_OPTION_DATA_KEY), 0u);
}

// A new key that could not be stored at start-up is stored before it enciphers
// anything: a terminal is not given it while the server refuses it.
TEST_F(DataKey, NewKeyThatCouldNotBeStoredIsStoredBeforeItIsUsed)
{
    // The first failure meets LoadDataKey and the second the first WriteEncryptionToDevice, so the
    // second WriteEncryptionToDevice is the first one able to store the key.
    sim::FailNext("UpdateAdminOption", -502, 2);
    app.LoadDataKey();
    EXPECT_EQ(app.m_nDataKeyState, CPalisarApp::kDataKeyUnstored);
    EXPECT_EQ(StoredOptions().count(ADMIN_OPTION_DATA_KEY), 0u);

    SeedDevice(500, MODEL_KAVIO, "500[10.0.0.5]");
    DeviceListItem kavio{};
    kavio.nDeviceID = 500;
    app.m_bTemplateEncryption = 1;
    EXPECT_FALSE(WriteEncryptionToDevice(&kavio));
    // The key is stored before the terminal is called; as storing failed, the terminal must not
    // have been reached.
    EXPECT_EQ(sim::CallCount("SetEncryptionConfigToDevice"), 0);

    EXPECT_TRUE(WriteEncryptionToDevice(&kavio));
    EXPECT_EQ(Unwrap(StoredOptions()[ADMIN_OPTION_DATA_KEY], TextKey(kDefaultKeyText)), AsKey(app.m_WorkKeyA));
    EXPECT_EQ(app.m_nDataKeyState, CPalisarApp::kDataKeyStored);
}

TEST_F(DataKey, KeyChangeWithEncryptionOffLeavesEveryTemplatePlainWithItsChecksum)
{
    const Key oldKey = StartWithUsers();
    UserFingerPrintInfo ann = PlainTemplate(10, 1, 7), bo = PlainTemplate(11, 2, 50);
    // Encipher changes the record in place, so the plain templates are copied first for the
    // comparison at the end.
    const UserFingerPrintInfo annPlain = ann, boPlain = bo;
    Encipher(ann, oldKey);
    bo.nChecksum = 0; // plain, with a checksum that does not match
    StoreTemplates({ann, bo});

    // Only the working key changes. m_SavedKeyA still holds the old key, which the stored
    // templates need to be deciphered.
    KeyFromText("a new data key", app.m_WorkKeyA);
    app.ApplyTemplateEncryptionChange();

    const std::vector<UserFingerPrintInfo> stored = Templates();
    ASSERT_EQ(stored.size(), 2u);
    // Ann's template has to be deciphered with the old key. Bo's was plain already, so its bytes
    // stay and only the checksum, stored as 0, is put right.
    for (const auto& [record, plain] : {std::pair{stored[0], annPlain}, std::pair{stored[1], boPlain}}) {
        EXPECT_EQ(record.bEncrypted, 0);
        EXPECT_EQ(std::memcmp(record.bTemplate, plain.bTemplate, sizeof record.bTemplate), 0);
        EXPECT_EQ(record.nChecksum, TemplateChecksum(plain.bTemplate));
    }
    EXPECT_EQ(Unwrap(StoredOptions()[ADMIN_OPTION_DATA_KEY], TextKey(kDefaultKeyText)), TextKey("a new data key"));
    EXPECT_EQ(AsKey(app.m_SavedKeyA), TextKey("a new data key"));
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(DataKey, EncryptionSwitchedOnEnciphersThePlainTemplatesWithTheWorkingKey)
{
    const Key key = StartWithUsers();
    const UserFingerPrintInfo plain = PlainTemplate(10, 1, 9);
    StoreTemplates({plain});
    app.m_bTemplateEncryption = 1;
    app.ApplyTemplateEncryptionChange();

    std::vector<UserFingerPrintInfo> stored = Templates();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].bEncrypted, 1);
    // The checksum covers the enciphered bytes, so it is compared before the template is
    // deciphered in place below.
    EXPECT_EQ(stored[0].nChecksum, TemplateChecksum(stored[0].bTemplate));
    // The key from the start is set explicitly, so the result does not depend on which key the
    // library was left with.
    OSTREL_CALL(Bastion, SetKey, key.data());
    OSTREL_CALL(Bastion, SetDecryptTemplate, stored[0].bTemplate);
    EXPECT_EQ(std::memcmp(stored[0].bTemplate, plain.bTemplate, sizeof plain.bTemplate), 0);
    EXPECT_EQ(app.m_bTemplateEncryptionSaved, 1);
}

// A failure on the way (storing the key, reading or writing the templates)
// puts the flag and the key back in memory and in the options, and leaves the
// templates as they were.
TEST_F(DataKey, FailureOnTheWayRestoresTheOptionsAndTheTemplates)
{
    struct Case {
        const char* operation;
        std::vector<std::string> messages;
    };
    const std::string rollback = "Fail to encrypting user template data\r\nRestoring backup and rollback option.";
    // The rollback message ends each of the three cases; a failed read of the templates shows its
    // own message before it.
    const std::vector<Case> cases = {
        {"UpdateAdminOption", {rollback}},
        {"SelectUserFingerPrintInfo", {"Fail to receive data from server", rollback}},
        {"UpdateUserFingerPrintInfo", {rollback}},
    };
    const Key oldKey = StartWithUsers();
    UserFingerPrintInfo ann = PlainTemplate(10, 1, 7);
    Encipher(ann, oldKey);
    StoreTemplates({ann});
    StoreOption(ADMIN_OPTION_TEMPLATE_ENCRYPTION, "1");
    // The flag and its saved copy start out equal, so the only differences the application sees
    // are those each case makes.
    app.m_bTemplateEncryption = app.m_bTemplateEncryptionSaved = 1;

    // No case sets the state up again: each one starts from what the rollback before it restored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        ClearModals();
        // As the Fingerprint options save it: encryption off, a new key, option 2 written.
        app.m_bTemplateEncryption = 0;
        KeyFromText("never applied", app.m_WorkKeyA);
        StoreOption(ADMIN_OPTION_TEMPLATE_ENCRYPTION, "0");
        // Only one call is made to fail. With "UpdateAdminOption" that is the write of the new
        // key, so the later writes that restore the options get through.
        sim::FailNext(c.operation, -502);
        AnswerAllMessageBoxes(wxID_OK);
        app.ApplyTemplateEncryptionChange();
        AnswerAllMessageBoxes(wxID_NONE);

        EXPECT_EQ(MessageTexts(), c.messages);
        EXPECT_EQ(app.m_bTemplateEncryption, 1);
        EXPECT_EQ(AsKey(app.m_WorkKeyA), oldKey);
        std::map<int, std::string> stored = StoredOptions();
        EXPECT_EQ(stored[ADMIN_OPTION_TEMPLATE_ENCRYPTION], "1");
        EXPECT_EQ(Unwrap(stored[ADMIN_OPTION_DATA_KEY], TextKey(kDefaultKeyText)), oldKey);
        const std::vector<UserFingerPrintInfo> templates = Templates();
        ASSERT_EQ(templates.size(), 1u);
        // The whole record is compared, so the checksum and the encrypted mark must be unchanged
        // as well as the template.
        EXPECT_EQ(std::memcmp(&templates[0], &ann, sizeof ann), 0);
    }
}

TEST_F(DataKey, UnchangedSettingsCallNoLibrary)
{
    StartWithUsers();
    StoreTemplates({PlainTemplate(10, 1, 1)});
    // Clears the calls counted during the set-up, so that the counts below cover only the two
    // Apply calls.
    sim::Reset();
    app.ApplyTemplateEncryptionChange();
    EXPECT_TRUE(app.ApplyTemplateFormatChange());
    for (const char* operation : {"UpdateAdminOption", "SelectUserFingerPrintInfo", "UpdateUserFingerPrintInfo"})
        EXPECT_EQ(sim::CallCount(operation), 0) << operation;
}

TEST_F(DataKey, ReencipheringWithoutTemplatesWritesNothing)
{
    StartWithUsers();
    app.m_bTemplateEncryption = 1;
    sim::Reset();
    // Having no templates counts as success, so a caller does not take an empty server for a
    // failure.
    EXPECT_TRUE(app.ReencipherAllTemplates());
    EXPECT_EQ(sim::CallCount("UpdateUserFingerPrintInfo"), 0);
}

TEST_F(DataKey, FormatChangeDeletesEveryTemplateAndGivesTheReadersTheFormat)
{
    StartWithUsers();
    StoreTemplates({PlainTemplate(10, 1, 1), PlainTemplate(11, 1, 2)});
    SeedDevice(510, MODEL_TARVO, "510[10.0.0.10]");
    CObLinkedList devices;
    DeviceListItem tarvo{};
    tarvo.nDeviceID = 510;
    tarvo.nModel = MODEL_TARVO;
    AddRecordCopy(devices, tarvo);
    // The application gets a pointer to a list local to this test, so the pointer is set back to
    // null before the list is gone.
    app.m_pDeviceList = &devices;

    // Deleting fails first: nothing else happens.
    app.m_nTemplateFormat = 1;
    sim::FailNext("UpdateUserFingerPrintInfo", -502);
    ExpectMessageBox(wxID_OK);
    EXPECT_FALSE(app.ApplyTemplateFormatChange());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Fail to delete all user template."});
    // The saved format stays 0 while the chosen one is 1. That difference lets the next call try
    // the change again without choosing the format anew.
    EXPECT_EQ(app.m_nTemplateFormatSaved, 0);
    EXPECT_EQ(Templates().size(), 2u);

    EXPECT_TRUE(app.ApplyTemplateFormatChange());
    EXPECT_EQ(app.m_nTemplateFormatSaved, 1);
    EXPECT_TRUE(Templates().empty());
    MatchingOptionInfo option{};
    // The format is read back from the reader, which shows that it was sent there and not only
    // kept in memory.
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectOPModeInfoFromTRV, &tarvo, nullptr, &option), 0);
    EXPECT_EQ(option.nTemplateFormat, 1);
    app.m_pDeviceList = nullptr;
}

TEST_F(DataKey, ChangeKeyRefusesEmptyMismatchedAndOverlongKeysAndStoresNothing)
{
    const Key before = StartWithUsers();
    // A refused key keeps the dialog open with the reason; the last one is taken.
    ExpectKeyDialog({{"", ""},
                     {"abc", "abd"},
                     {std::string(11, 'x') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
                      std::string(11, 'x') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
                     {"Site key 2024", "Site key 2024"}},
                    wxID_CANCEL);
    // One message for each refused entry. The third key is 22 characters long but takes 33 bytes
    // in UTF-8 (11 of one byte, 11 of two), one more than a 32-byte key holds.
    for (int i = 0; i < 3; ++i)
        ExpectMessageBox(wxID_OK);
    sim::Reset();
    EXPECT_EQ(app.ChangeDataKey(), 1);
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{
                                  kEncryptionKeyEmpty,
                                  "The encryption keys do not match.\r\nCheck the encryption key and try again.",
                                  kEncryptionKeyTooLong}));
    EXPECT_EQ(AsKey(app.m_WorkKeyA), TextKey("Site key 2024"));
    // Changing the key in the dialog touches only the working key. The saved one stays, as the
    // stored templates are still to be converted from it by ApplyTemplateEncryptionChange.
    EXPECT_EQ(AsKey(app.m_SavedKeyA), before);
    EXPECT_EQ(sim::CallCount("UpdateAdminOption"), 0);

    // Cancel keeps the working key.
    ExpectKeyDialog({}, wxID_CANCEL);
    app.ChangeDataKey();
    EXPECT_EQ(AsKey(app.m_WorkKeyA), TextKey("Site key 2024"));
}

// Face templates received from a terminal are deciphered for their checks
// with the working data key, while template encryption is on.
TEST_F(DataKey, FaceTemplatesAreCheckedWithTheWorkingKeyWhileEncryptionIsOn)
{
    LoadAll();
    std::vector<UserFaceTemplateInfo> templates = Face(1, 1, 20);
    // The templates are enciphered with the application's own working key, the one the check has
    // to use to read them.
    OSTREL_CALL(Bastion, SetKey, app.m_WorkKeyA);
    for (UserFaceTemplateInfo& record : templates) {
        OSTREL_CALL(Bastion, SetEncryptFaceTemplate, record.bTemplate);
        record.encrypt = 1;
    }
    // With encryption off the same enciphered bytes are checked as they stand, and the trailer the
    // check looks for is not found in them.
    for (auto [encryption, expected] : {std::pair{1, FACE_TEMPLATE_OK}, std::pair{0, FACE_TEMPLATE_NO_TRAILER_LOW}}) {
        app.m_bTemplateEncryption = encryption;
        // Each pass gets fresh copies, so nothing the check does to a record in the first pass can
        // reach the second.
        CObLinkedList list;
        for (const UserFaceTemplateInfo& record : templates)
            AddRecordCopy(list, record);
        EXPECT_EQ(CheckFaceTemplates(&list, 42), expected) << encryption;
    }
}

} // namespace
