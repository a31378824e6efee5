// The user basic page in the main frame, over the real libraries and a fresh
// store: loading a user, Apply with its password and refusal rules, rights,
// the department picker, the photo's temporary file, the default access group
// and the automatic transfer to the readers.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/mstream.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "app/DatePicker.h"
#include "app/PalisarApp.h"
#include "app/Settings.h"
#include "app/core/Digest.h"
#include "app/core/ManagerHub.h"
#include "app/core/TimeConv.h"
#include "app/records/RecordText.h"
#include "app/records/ops/RosterOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"
#include "shell/TempImageFolder.h"
#include "tests/users/UserViewsTesting.h"
#include "users/SelectUserTreeDlg.h"
#include "users/UserInfoBasic.h"
#include "users/UserInfoTabs.h"
#include "users/UserListView.h"

using namespace ostrel::test;
using namespace ostrel::shell;

namespace {

// Ten characters, inside the accepted length of 4 to 16. The fixture stores it for Ann, and tests
// compare her stored digest with the digest of this text.
constexpr char kAnnPassword[] = "Tulip#4711";

// Gives the first column of the first row as a number, so it serves for counts and also for
// reading a single value such as a group ID.
int CountIn(const char* sql)
{
    return ostrel::store::WithDb([&](SQLite::Database& db) { return db.execAndGet(sql).getInt(); });
}

// Reads the user afresh from the server, past the page, the list and the cache. It takes the
// index, not the user ID: Ann has index 10 and ID 4001.
UserBasicInfo Stored(int index)
{
    UserBasicInfo info{};
    EXPECT_EQ(OSTREL_CALL(Roster, SelectUserBasicInfo, index, &info), 0);
    return info;
}

// The digest a password must have on the server. The comparisons rest on the same text giving the
// same 32 bytes at each call.
std::vector<uint8_t> Digest(const char* text)
{
    std::vector<uint8_t> digest(32);
    MakeSaltedDigest(static_cast<int>(std::strlen(text)), text, digest.data());
    return digest;
}

// Copies the 32 bytes into a vector so that a test can compare them with Digest and print both on
// a mismatch.
std::vector<uint8_t> DigestOf(const UserBasicInfo& info)
{
    return {info.bPasswordDigest, info.bPasswordDigest + 32};
}

// Reads the bytes as they are, without skipping white space. A file that cannot be opened gives an
// empty string.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A small real PNG.
std::vector<uint8_t> PngBytes(int width, int height)
{
    // Drawn and encoded through wxWidgets, so the page gets bytes it can really decode. Saving
    // needs the PNG handler to be registered.
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), 40, 120, 200);
    wxMemoryOutputStream out;
    EXPECT_TRUE(image.SaveFile(out, wxBITMAP_TYPE_PNG));
    std::vector<uint8_t> bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// Tab pages standing in for the ones the console does not have yet: they
// record what the basic page asks of them.
class TestDetailTab : public wxPanel, public CUserInfoDetailTab {
public:
    // The log belongs to the test and is shared by its tabs, so it shows the order of calls across
    // them.
    TestDetailTab(wxWindow* parent, std::vector<std::string>& log) : wxPanel(parent), m_log(log) {}
    // Fills the values from the record as a real tab would fill its controls. The stored times are
    // local and go through LocalToUtcTime before they become dates; the tests convert the same way
    // when they read the stored period. An ID that does not start with a number would throw here.
    int LoadDetails(int nUserIdn, const UserBasicInfo& record) override
    {
        m_log.push_back("details load " + std::to_string(nUserIdn));
        values.nCurrentUser = nUserIdn;
        values.nUserID = static_cast<uint32_t>(std::stoul(record.szUserID));
        TimeToDateTime(LocalToUtcTime(record.nStartTime), values.startDate);
        TimeToDateTime(LocalToUtcTime(record.nExpiryTime), values.expiryDate);
        values.nExpiryHour = values.expiryDate.GetHour();
        values.nAuthMode = record.nAuthMode;
        return 1;
    }
    void SaveDetails(int nUserIdn) override { m_log.push_back("details save " + std::to_string(nUserIdn)); }
    // Apply takes the ID, validity and mode from here, so a test that changes the values plays the
    // part of someone typing into the tab.
    Values GetDetailValues() const override { return values; }
    // Lets the page put an ID back into the tab after a refused save.
    void SetUserID(uint32_t nUserID) override { values.nUserID = nUserID; }
    // Public so that tests can change it before Apply and look at it afterwards.
    Values values;

private:
    std::vector<std::string>& m_log;
};

// Keeps no data of its own. It shows when the page loads and saves the tab and that the page's Add
// and Delete buttons reach it.
class TestFingerprintTab : public wxPanel, public CUserInfoFingerprintTab {
public:
    TestFingerprintTab(wxWindow* parent, std::vector<std::string>& log) : wxPanel(parent), m_log(log) {}
    int LoadUser(int nUserIdn) override
    {
        m_log.push_back("fingerprints load " + std::to_string(nUserIdn));
        return 1;
    }
    void SaveFingerprints(int nUserIdn) override { m_log.push_back("fingerprints save " + std::to_string(nUserIdn)); }
    void AddFinger() override { m_log.push_back("add finger"); }
    void DeleteFinger() override { m_log.push_back("delete finger"); }

private:
    std::vector<std::string>& m_log;
};

class TestCardTab : public wxPanel, public CUserInfoCardTab {
public:
    TestCardTab(wxWindow* parent, std::vector<std::string>& log) : wxPanel(parent), m_log(log) {}
    int LoadCards(const UserBasicInfo&) override
    {
        m_log.push_back("card load");
        return 1;
    }
    // Besides the log entry it writes a card into the row it is handed. The values are
    // recognisable, so a test can follow them from here into the user list.
    int SaveCards(int nUserIdn, UserListItem& row) override
    {
        m_log.push_back("card save " + std::to_string(nUserIdn));
        row.bBypass = 1;
        CopyRecordText(row.szCardID, "777");
        CopyRecordText(row.szCustomID, "0");
        row.nCardType = CARD_EM4100;
        return 1;
    }

private:
    std::vector<std::string>& m_log;
};

// Adds to the seeded users the details that the page shows for Ann, and gives the tests short ways
// to the page, the list and the tree. Opening the frame is left to each test, since settings,
// devices and the login have to be in place before it.
class UserBasicPage : public UserViewsTest {
protected:
    void SetUp() override
    {
        // Comes first because it seeds the store from which Ann is read next.
        UserViewsTest::SetUp();
        // Ann: a password the server keeps as its digest, telephone, e-mail, administrator.
        UserBasicInfo ann = Stored(10);
        CopyRecordText(ann.szTelephone, "+46 8 555 0101");
        CopyRecordText(ann.szEmail, "ann.berg@example.se");
        ann.nLevel = USER_LEVEL_ADMIN;
        // The text goes in together with its digest; what the server keeps is the digest, and
        // later reads find the text empty.
        CopyRecordText(ann.szPassword, kAnnPassword);
        MakeSaltedDigest(static_cast<int>(std::strlen(kAnnPassword)), kAnnPassword, ann.bPasswordDigest);
        ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserBasicInfo, 10, &ann), 0);
    }
    // The cast gives null if the frame has no such view. The page is looked up at each call, so
    // the result follows the frame that is open now.
    CUserInfoBasic* Page() const { return dynamic_cast<CUserInfoBasic*>(Frame()->GetView(kPageUserBasic)); }
    CUserListView* List() const { return dynamic_cast<CUserListView*>(Frame()->GetView(kPageUserList)); }
    CPSMainTreeCtrl* Tree() const { return Frame()->m_pUserTree; }

    wxTreeItemId FindItem(const wxString& name) const { return FindItemByText(*Tree(), name); }
    // Selects the tree item of that name, which shows its page.
    void Select(const wxString& name)
    {
        // The item must exist, or the selection would say nothing about the page. Pending events
        // are run before returning, so the page is ready for checks.
        const wxTreeItemId item = FindItem(name);
        ASSERT_TRUE(item.IsOk()) << name;
        Tree()->SelectItem(item);
        PumpPending();
    }
    // The list row of a user index, as the list holds it.
    const UserListItem* Row(uint32_t index) const
    {
        // The row belongs to the list. Look it up again after Apply or a reload instead of keeping
        // the pointer; null means that the list has no row for this index.
        for (const UserListItem* row : List()->m_listRows.Items<UserListItem>())
            if (row->basic.nUserIdn == index)
                return row;
        return nullptr;
    }
    void Apply()
    {
        // Calls the button's handler directly, so a disabled button would not stop it; the rights
        // test checks the button state for that reason.
        Page()->OnBnClickedApply();
        PumpPending();
    }
};

// The mask has six signs for a password of ten, so it does not even give away the length.
TEST_F(UserBasicPage, ShowsTheSelectedUserWithASetPasswordOnlyAsItsMask)
{
    Open();
    Select("Ann Berg");
    ASSERT_EQ(Frame()->m_nPageIndex, kPageUserBasic);
    CUserInfoBasic* page = Page();
    EXPECT_EQ(page->m_editName->GetValue(), "Ann Berg");
    EXPECT_EQ(page->m_editDepartment->GetValue(), "North");
    EXPECT_EQ(page->m_editTelephone->GetValue(), "+46 8 555 0101");
    EXPECT_EQ(page->m_editEmail->GetValue(), "ann.berg@example.se");
    EXPECT_EQ(page->m_comboLevel->GetStringSelection(), "Admin User");
    EXPECT_EQ(page->m_editPassword->GetValue(), "******");
    EXPECT_EQ(page->m_strUserID, "4001");
    EXPECT_TRUE(page->m_strPhotoPath.empty());

    // Without a password the field is empty; the level list's first entry.
    Select("Bo Lind");
    EXPECT_EQ(page->m_editName->GetValue(), "Bo Lind");
    EXPECT_EQ(page->m_editDepartment->GetValue(), "Sales");
    EXPECT_EQ(page->m_editPassword->GetValue(), "");
    EXPECT_EQ(page->m_comboLevel->GetStringSelection(), "Normal User");
    // An index that belongs to no user is answered with 0 and without a message box.
    EXPECT_EQ(page->LoadUser(-1), 0);
}

// A photo that cannot be read is reported, but the user still loads. Without the basic record or
// the private information the load counts as failed.
TEST_F(UserBasicPage, ReadFailuresAreReportedAndAMissingPhotoDoesNotStopTheLoad)
{
    Open();
    struct Case {
        const char* operation;
        int loaded;
    };
    for (const Case& c : {Case{"SelectUserBasicInfo", 0}, Case{"SelectUserImageInfo", 1},
                          Case{"SelectUserPrivateInfo", 0}}) {
        // Each case starts with an empty record of messages, so the text found below belongs to
        // the failure armed here.
        ClearModals();
        ostrel::sim::FailNext(c.operation, -502);
        ExpectMessageBox();
        EXPECT_EQ(Page()->LoadUser(10), c.loaded) << c.operation;
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Fail to receive data from server"}) << c.operation;
    }
}

// Shows that writing the photo replaces a link at its place with a new regular file and leaves the
// file behind the link as it was.
TEST_F(UserBasicPage, PhotoGoesToANewPrivateFileOfTheTemporaryFolderNeverThroughALink)
{
    const std::vector<uint8_t> photo = PngBytes(40, 30);
    ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserImageInfo, 10, photo.data(), static_cast<int>(photo.size())), 0);
    // Another program's link where the photo's file goes, and the file it points at.
    const std::string folder = GetTempImageFolder();
    const std::filesystem::path outside = folders.ProgramFolder() / "outside.txt";
    std::ofstream(outside) << "keep me";
    // The name is built from the user's index, padded to ten digits: 10 gives 0000000010. The link
    // has to stand at exactly this path, or the test would pass without meeting it.
    const std::string target = folder + "/0000000010_temp.png";
    ASSERT_EQ(symlink(outside.c_str(), target.c_str()), 0);

    Open();
    Select("Ann Berg");
    CUserInfoBasic* page = Page();
    // The page must use the same path as before, not move to another name because something
    // already stands there.
    EXPECT_EQ(page->m_strPhotoPath, target);
    struct stat st {};
    // lstat looks at the entry itself. stat would follow a link and report the regular file behind
    // it, hiding the very thing being checked.
    ASSERT_EQ(lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // Reading and writing for the owner, nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(FileBytes(target), std::string(photo.begin(), photo.end()));
    EXPECT_EQ(FileBytes(outside.string()), "keep me");
    EXPECT_TRUE(page->m_imgPhoto.IsOk());
    page->m_wndPhoto->Update(); // paints without a fault

    // A user without a photo shows none.
    Select("Bo Lind");
    EXPECT_TRUE(page->m_strPhotoPath.empty());
    // The image of the user shown before must be gone, not just its path.
    EXPECT_FALSE(page->m_imgPhoto.IsOk());
}

// A refusal changes nothing on the server, and a save writes one audit entry, so the number of
// entries also tells the two apart.
TEST_F(UserBasicPage, PasswordRulesOfApply)
{
    Open();
    struct Case {
        const char* what;
        const char* typed;         // null: the field as loaded
        std::vector<std::string> texts;
        std::vector<uint8_t> digest; // stored afterwards
        int audits;                // "modify" entries written
    };
    // A user without a password has a digest of 32 zero bytes; clearing the field has to lead back
    // to this.
    const std::vector<uint8_t> none(32, 0);
    // "abc" is one character short of the minimum. The untouched mask is not a password: it brings
    // a notice, the record is saved and the digest stays. An empty field, in contrast, is a real
    // change and removes the password.
    const std::vector<Case> cases = {
        {"three characters", "abc", {"Password should be 4 to 16 characters"}, Digest(kAnnPassword), 0},
        {"untouched mask", nullptr,
         {"This password is only for Vimra, the other terminals password will be blank.\r\nTo apply to all devices, "
          "enter a new password!"},
         Digest(kAnnPassword), 1},
        {"new password", "Birch-2024", {}, Digest("Birch-2024"), 1},
        {"cleared", "", {}, none, 1},
    };
    for (const Case& c : cases) {
        // Ann's password as the server had it at the start.
        UserBasicInfo ann = Stored(10);
        // An earlier case may have changed or cleared the password, so each one starts again from
        // Ann's own digest.
        std::memcpy(ann.bPasswordDigest, Digest(kAnnPassword).data(), 32);
        ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserBasicInfo, 10, &ann), 0);
        // The audit entries of earlier cases go first, so the count below belongs to this case
        // alone.
        ASSERT_GE(ostrel::store::WithDb([](SQLite::Database& db) { return db.exec("DELETE FROM access_log"); }), 0);
        // Selecting another user first makes the return to Ann a real change of selection, which
        // loads the record just written into the page.
        Select("Bo Lind");
        Select("Ann Berg");
        ClearModals();
        CUserInfoBasic* page = Page();
        // The name changes in each case, so it shows whether the record as a whole was stored and
        // not just the password.
        page->m_editName->ChangeValue("Ann Berglund");
        if (c.typed)
            page->m_editPassword->ChangeValue(c.typed);
        // Each message must be announced before Apply, as the box opens while Apply runs.
        for (size_t i = 0; i < c.texts.size(); ++i)
            ExpectMessageBox();
        Apply();
        EXPECT_EQ(MessageTexts(), c.texts) << c.what;
        EXPECT_EQ(DigestOf(Stored(10)), c.digest) << c.what;
        EXPECT_EQ(CountIn("SELECT count(*) FROM access_log WHERE action = 'modify'"), c.audits) << c.what;
        const bool saved = c.audits > 0;
        EXPECT_STREQ(Stored(10).szName, saved ? "Ann Berglund" : "Ann Berg") << c.what;
        // The console's register of users follows the server, never the refused record.
        EXPECT_EQ(TheApp().GetUserNameByID(4001), saved ? "Ann Berglund" : "Ann Berg") << c.what;
        // A refused save keeps what was typed, to be corrected.
        if (!saved) {
            // The typed text must survive the refusal. Had the page loaded the user again, the
            // field would show "Ann Berg" and the mask.
            EXPECT_EQ(page->m_editName->GetValue(), "Ann Berglund") << c.what;
            EXPECT_EQ(page->m_editPassword->GetValue(), "abc") << c.what;
        }
        EXPECT_STREQ(Stored(10).szPassword, "") << c.what;
        // Restore the name for the next case.
        UserBasicInfo back = Stored(10);
        CopyRecordText(back.szName, "Ann Berg");
        ASSERT_EQ(OSTREL_CALL(Roster, UpdateUserBasicInfo, 10, &back), 0);
        // The store was changed behind the console's back, so the list is read again, with the
        // flag raised just for that time, and the tree is rebuilt. Otherwise the next case would
        // not find "Ann Berg" in the tree.
        TheApp().m_bSelectionLoading = 1;
        List()->LoadUserList(0);
        TheApp().m_bSelectionLoading = 0;
        Frame()->ReloadTree(kModeUser);
    }
    // The page's record keeps no password text after a save.
    EXPECT_STREQ(Page()->m_record.szPassword, "");
}

// One Apply has to reach four places: the server, the row of the list, the console's cache and the
// tree item.
TEST_F(UserBasicPage, ApplyStoresTheBasicFieldsAndUpdatesTheListTheCacheAndTheTree)
{
    Open();
    Select("Ann Berg");
    CUserInfoBasic* page = Page();
    // A name longer than 30 characters is cut while typed.
    page->m_editName->SetValue("Annika Berg-Lindqvist Holmstrom");
    EXPECT_EQ(page->m_editName->GetValue(), "Annika Berg-Lindqvist Holmstro");
    page->m_editTelephone->ChangeValue("+46 8 555 0199");
    page->m_editEmail->ChangeValue("annika@example.se");
    // The first entry, Normal User, takes away the administrator level the fixture gave Ann.
    page->m_comboLevel->SetSelection(0);
    ExpectMessageBox(); // the untouched password's notice
    Apply();

    const UserBasicInfo stored = Stored(10);
    EXPECT_STREQ(stored.szName, "Annika Berg-Lindqvist Holmstro");
    EXPECT_STREQ(stored.szTelephone, "+46 8 555 0199");
    EXPECT_STREQ(stored.szEmail, "annika@example.se");
    EXPECT_EQ(stored.nLevel, USER_LEVEL_NORMAL);
    // Saving with the untouched mask must not store a digest of the six mask signs.
    EXPECT_EQ(DigestOf(stored), Digest(kAnnPassword));
    EXPECT_EQ(CountIn("SELECT count(*) FROM access_log WHERE action = 'modify'"), 1);
    EXPECT_EQ(TheApp().GetUserNameByID(4001), "Annika Berg-Lindqvist Holmstro");
    ASSERT_NE(Row(10), nullptr);
    EXPECT_STREQ(Row(10)->basic.szEmail, "annika@example.se");
    // The list keeps records in memory and must not hold a password text either.
    EXPECT_STREQ(Row(10)->basic.szPassword, "");
    // The tree item carries the new name and stays selected; the page shows the stored user.
    EXPECT_TRUE(FindItem("Annika Berg-Lindqvist Holmstro").IsOk());
    EXPECT_EQ(Tree()->GetItemText(Frame()->m_hSelectedItem), "Annika Berg-Lindqvist Holmstro");
    EXPECT_EQ(page->m_comboLevel->GetStringSelection(), "Normal User");
}

TEST_F(UserBasicPage, DetailsTabGivesIDValidityAndModeAndARefusedSaveKeepsTheStoredUserEverywhere)
{
    // Turns the automatic transfer on. With a reader in use, the test can see whether a refused
    // user was sent out before the refusal.
    WriteIniString("1", ini::kOption, "TransferMode");
    UseDevice(500);
    Open();
    std::vector<std::string> log;
    CUserInfoBasic* page = Page();
    auto* details = new TestDetailTab(page->m_wndTab, log);
    ASSERT_TRUE(page->AddTabPage(CUserInfoBasic::kTabDetails, details, "Details"));
    // Bo first, then Ann, so that the new tab goes through a change of user before the test relies
    // on its values.
    Select("Bo Lind");
    Select("Ann Berg");
    ASSERT_EQ(details->values.nCurrentUser, 10);

    // What is set in the tab, the messages Apply must give, and whether the user is stored.
    struct Case {
        const char* what;
        uint32_t id;
        wxDateTime start;
        wxDateTime expiry;
        int hour;
        std::vector<std::string> texts;
        bool saved;
    };
    const wxDateTime may10(10, wxDateTime::May, 2024), may9(9, wxDateTime::May, 2024);
    // ID 4002 is Bo's. The second case starts on 10 May and ends on 9 May at 23 hours, so even the
    // latest hour does not make the period valid. The last case is the one that must pass, and it
    // runs at the end because it changes Ann's ID for good.
    const std::vector<Case> cases = {
        {"another user's ID", 4002, may9, may10, 17, {"The same ID exists"}, false},
        {"expiry before the start", 5000, may10, may9, 23, {"Expiry date must be later than issued date"}, false},
        {"a free ID and a valid period", 5000, may9, may10, 17, {}, true},
    };
    for (const Case& c : cases) {
        ClearModals();
        // The fields are filled again in each case. A newly typed password also keeps the notice
        // about the untouched mask away, so the texts hold nothing but the refusal.
        page->m_editName->ChangeValue("Ann Changed");
        page->m_editPassword->ChangeValue("Birch-2024");
        details->values.nUserID = c.id;
        details->values.startDate = c.start;
        details->values.expiryDate = c.expiry;
        details->values.nExpiryHour = c.hour;
        details->values.nAuthMode = AUTH_CARD_ONLY;
        for (size_t i = 0; i < c.texts.size(); ++i)
            ExpectMessageBox();
        Apply();
        EXPECT_EQ(MessageTexts(), c.texts) << c.what;
        const UserBasicInfo stored = Stored(10);
        const char* id = c.saved ? "5000" : "4001";
        EXPECT_STREQ(stored.szUserID, id) << c.what;
        EXPECT_STREQ(stored.szName, c.saved ? "Ann Changed" : "Ann Berg") << c.what;
        // The list row, the cache and the tree have the stored user, not the refused one.
        ASSERT_NE(Row(10), nullptr);
        EXPECT_STREQ(Row(10)->basic.szUserID, id) << c.what;
        EXPECT_EQ(TheApp().GetUserIDText(10), id) << c.what;
        // The refused record carried ID 4002. If it had reached the cache, Bo's name would now be
        // "Ann Changed".
        EXPECT_EQ(TheApp().GetUserNameByID(4002), "Bo Lind") << c.what;
        EXPECT_EQ(FindItem("Ann Changed").IsOk(), c.saved) << c.what;
        // Only a stored user goes to the readers.
        EXPECT_EQ(ostrel::sim::ReaderUsers(500), c.saved ? std::vector<uint32_t>{5000} : std::vector<uint32_t>{})
            << c.what;
    }
    const UserBasicInfo stored = Stored(10);
    EXPECT_EQ(stored.nAuthMode, AUTH_CARD_ONLY);
    EXPECT_EQ(FormatDate(false, LocalToUtcTime(stored.nStartTime)), "2024-05-09");
    // The date comes from the tab's expiry date and the hour from its separate field: 10 May and
    // 17 give "2024-05-10 17".
    EXPECT_EQ(FormatDate(true, LocalToUtcTime(stored.nExpiryTime)), "2024-05-10 17");
}

TEST_F(UserBasicPage, ADuplicateIDPutsTheDetailsTabsIDBack)
{
    Open();
    std::vector<std::string> log;
    auto* details = new TestDetailTab(Page()->m_wndTab, log);
    ASSERT_TRUE(Page()->AddTabPage(CUserInfoBasic::kTabDetails, details, "Details"));
    Select("Ann Berg");
    // An ID that another user has already, while the password mask stays untouched.
    details->values.nUserID = 4003;
    // Two boxes, since the password notice comes before the ID is refused. The check therefore
    // looks at the last text.
    ExpectMessageBox();
    ExpectMessageBox();
    Apply();
    EXPECT_EQ(MessageTexts().back(), "The same ID exists");
    // The tab would otherwise go on showing the refused ID, and the next Apply would send it
    // again.
    EXPECT_EQ(details->values.nUserID, 4001u);
    EXPECT_EQ(Page()->m_strUserID, "4001");
    EXPECT_STREQ(Row(10)->basic.szUserID, "4001");
}

// Fixed levels decide by themselves, while a custom level depends on its rights: reading users
// leaves the buttons disabled, modifying enables them.
TEST_F(UserBasicPage, ManagersAndUsersFindTheButtonsDisabled)
{
    struct Case {
        const char* what;
        int level;
        std::initializer_list<PrivilegeInfo> rights;
        bool modify;
    };
    const Case cases[] = {
        {"administrator", ADMIN_LEVEL_ADMINISTRATOR, {}, true},
        {"operator", ADMIN_LEVEL_OPERATOR, {}, true},
        {"manager", ADMIN_LEVEL_MANAGER, {}, false},
        {"user", ADMIN_LEVEL_USER, {}, false},
        {"custom, modify", ADMIN_LEVEL_CUSTOM_FIRST, {FeatureRight(FEATURE_USER, PERMISSION_MODIFY)}, true},
        {"custom, read", ADMIN_LEVEL_CUSTOM_FIRST, {FeatureRight(FEATURE_USER, PERMISSION_READ)}, false},
    };
    for (const Case& c : cases) {
        // The login comes before the frame opens, so the page is built under the level being
        // tested.
        LogInAs(c.level, "4001", c.rights);
        Open();
        CUserInfoBasic* page = Page();
        ASSERT_EQ(page->LoadUser(10), 1) << c.what;
        EXPECT_EQ(page->m_btnApply->IsEnabled(), c.modify) << c.what;
        EXPECT_EQ(page->m_btnDepartment->IsEnabled(), c.modify) << c.what;
        EXPECT_EQ(page->m_btnPrivateInfo->IsEnabled(), c.modify) << c.what;
        // Nothing behind them yet: the Fingerprints tab.
        EXPECT_FALSE(page->m_btnAdd->IsEnabled()) << c.what;
        EXPECT_FALSE(page->m_btnDelete->IsEnabled()) << c.what;
        EXPECT_NE(page->m_wndTab, nullptr) << c.what;
        // Closes this frame so that the next case can log in with another level and build its page
        // anew.
        holder.reset();
    }
    // A custom level without any right on users gets the page without tabs.
    LogInAs(ADMIN_LEVEL_CUSTOM_FIRST, "op", {FeatureRight(FEATURE_DEVICE, PERMISSION_ALL)});
    Open();
    EXPECT_EQ(Page()->m_wndTab, nullptr);
    EXPECT_FALSE(Page()->AddTabPage(CUserInfoBasic::kTabDetails, new wxPanel(Page()), "Details"));
}

TEST_F(UserBasicPage, TabsLoadTheUserOnShowAndApplySavesThemInOrder)
{
    Open();
    std::vector<std::string> log;
    CUserInfoBasic* page = Page();
    // Without a page the tab control takes no room.
    EXPECT_FALSE(page->m_wndTab->IsShown());
    // The tabs are added in the order Card, Details, Fingerprints on purpose; the control must
    // sort them by their fixed place, not by the time they arrive.
    ASSERT_TRUE(page->AddTabPage(CUserInfoBasic::kTabCard, new TestCardTab(page->m_wndTab, log), "Card"));
    ASSERT_TRUE(page->AddTabPage(CUserInfoBasic::kTabDetails, new TestDetailTab(page->m_wndTab, log), "Details"));
    ASSERT_TRUE(
        page->AddTabPage(CUserInfoBasic::kTabFingerprints, new TestFingerprintTab(page->m_wndTab, log), "Fingerprints"));
    // Each kind of tab has one place, and a second page for it is refused. The count below stays
    // at three.
    EXPECT_FALSE(page->AddTabPage(CUserInfoBasic::kTabCard, new wxPanel(page->m_wndTab), "Card"));
    ASSERT_EQ(page->GetTabCount(), 3);
    EXPECT_TRUE(page->m_wndTab->IsShown());
    EXPECT_EQ(page->m_wndTab->GetPageText(0), "Details");
    EXPECT_EQ(page->m_wndTab->GetPageText(2), "Card");
    // ChangeSelection sends no event, so the first tab comes to the front without leaving an entry
    // in the log.
    page->m_wndTab->ChangeSelection(0);

    Select("Bo Lind");
    // Only the tab in front is loaded. The other two stay untouched until they are shown.
    EXPECT_EQ(log, std::vector<std::string>{"details load 11"});
    EXPECT_FALSE(page->m_btnAdd->IsEnabled());
    // The Fingerprints tab: "Add" and "Delete" act on it; the frame keeps the tab for the next user.
    log.clear();
    // SetSelection sends the page change event, and that is what loads the user into the tab and
    // enables Add.
    page->m_wndTab->SetSelection(1);
    PumpPending();
    EXPECT_EQ(Frame()->m_nTabIndex, 1);
    EXPECT_TRUE(page->m_btnAdd->IsEnabled());
    page->OnBnClickedAdd();
    page->OnBnClickedDelete();
    Select("Ann Berg");
    EXPECT_EQ(page->m_wndTab->GetSelection(), 1);
    // The fingerprints are loaded once for Bo when the tab is shown and once for Ann when she is
    // selected. No entry of the details tab appears, as it is no longer in front.
    EXPECT_EQ(log, (std::vector<std::string>{"fingerprints load 11", "add finger", "delete finger",
                                             "fingerprints load 10"}));

    // Apply saves every tab after the basic record; a changed card reaches the list.
    log.clear();
    ExpectMessageBox(); // the untouched password's notice
    Apply();
    // Reloading the page after the save may add entries, so just the first three are compared.
    // They show that Apply saves the hidden tabs as well, in the order of their places.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 3),
              (std::vector<std::string>{"details save 10", "fingerprints save 10", "card save 10"}));
    // The values come from the test card tab, which wrote them into the row it was given to save.
    ASSERT_NE(Row(10), nullptr);
    EXPECT_STREQ(Row(10)->szCardID, "777");
    EXPECT_EQ(Row(10)->bBypass, 1);
    EXPECT_EQ(Row(10)->nCardType, CARD_EM4100);
}

TEST_F(UserBasicPage, DepartmentPickerMovesTheUserOnApply)
{
    Open();
    Select("Ann Berg");
    CUserInfoBasic* page = Page();
    // Prepares the answer to the dialog and then opens it through the page. The handler fills the
    // picker, clicks the named item and confirms, all while the page's call is still running.
    auto pick = [&](const char* name) {
        ExpectModal([name](wxDialog* dialog) {
            auto* picker = dynamic_cast<CSelectUserTreeDlg*>(dialog);
            EXPECT_NE(picker, nullptr);
            // The error is noted above, and Cancel lets the page go on, as a handler has to return
            // some answer.
            if (!picker)
                return static_cast<int>(wxID_CANCEL);
            picker->OnInitDialog();
            const wxTreeItemId item = FindItemByText(*picker->m_treeUser, name);
            EXPECT_TRUE(item.IsOk()) << name;
            // The click lands on the name, not on the check box; it selects the item just the
            // same.
            picker->OnNMClickTree(item, false);
            wxCommandEvent ok;
            picker->OnOK(ok);
            return picker->GetReturnCode();
        });
        page->OnBnClickedDepartment();
    };

    // Cancel picks nothing.
    ExpectModal([](wxDialog*) { return wxID_CANCEL; });
    page->OnBnClickedDepartment();
    EXPECT_EQ(page->m_nPickedDepartment, -1);
    EXPECT_EQ(page->m_editDepartment->GetValue(), "North");

    struct Case {
        const char* item;
        int id;
        const char* department; // the page's and the stored department name
        const char* parent;     // Ann's tree item lands under it
    };
    // A department, then the root: no department.
    for (const Case& c : {Case{"Works", 3, "Works", "Works"}, Case{"User", 0, "", "User"}}) {
        pick(c.item);
        // The choice is held by the page until Apply; the server is checked after that.
        EXPECT_EQ(page->m_nPickedDepartment, c.id) << c.item;
        EXPECT_EQ(page->m_editDepartment->GetValue(), c.department) << c.item;
        ExpectMessageBox(); // the untouched password's notice
        Apply();
        EXPECT_EQ(Stored(10).nDepartmentIdn, c.id) << c.item;
        EXPECT_STREQ(Stored(10).szDepartment, c.department) << c.item;
        EXPECT_EQ(TheApp().GetUserDepartmentByID(4001), c.department) << c.item;
        const wxTreeItemId ann = FindItem("Ann Berg");
        ASSERT_TRUE(ann.IsOk()) << c.item;
        // The item has moved to its new parent and is still the selected one, so the page and the
        // tree keep showing the same user.
        EXPECT_EQ(Tree()->GetItemText(Tree()->GetItemParent(ann)), c.parent) << c.item;
        EXPECT_EQ(Frame()->m_hSelectedItem, ann) << c.item;
    }
}

// Five readers for the five ways a transfer can go: 500 is reached, 510 is not connected, 520 is
// of a kind that is left out, 530 is attached elsewhere, and 540 is attached to this computer.
TEST_F(UserBasicPage, AutomaticTransferSendsTheUserToTheReadersAndLeavesPendingUpdatesOnRetry)
{
    WriteIniString("1", ini::kOption, "TransferMode");
    UseDevice(500);
    UseDevice(510);
    UseDevice(520, CONN_VIRTUAL_USB);
    UseDevice(530, CONN_USB, true); // attached to another PC
    UseDevice(540, CONN_USB, true);
    AddLocalReader(540);
    // The reader stays in use but cannot be reached, so the transfer is tried and fails for it
    // alone.
    ASSERT_EQ(ostrel::sim::SetConnected(510, false), 0);
    Open();
    Select("Ann Berg");

    ExpectMessageBox();          // the untouched password's notice
    // Answering Retry hands the failed reader to the server as a pending update, which the count
    // for device 510 shows below.
    ExpectMessageBox(wxID_OK);   // Retry
    Apply();
    ASSERT_EQ(MessageTexts().size(), 2u);
    EXPECT_EQ(MessageTexts()[1], "Fail to transfer User[ID:4001] to device[ID:510]");
    EXPECT_EQ(ostrel::sim::ReaderUsers(500), std::vector<uint32_t>{4001});
    EXPECT_EQ(ostrel::sim::ReaderUsers(540), std::vector<uint32_t>{4001});
    EXPECT_TRUE(ostrel::sim::ReaderUsers(520).empty());
    EXPECT_TRUE(ostrel::sim::ReaderUsers(530).empty());
    // 1 means that the reader's control is on again; it must not stay off once a transfer is over.
    EXPECT_EQ(ostrel::sim::GetControl(500), 1);
    EXPECT_EQ(CountIn("SELECT count(*) FROM user_device_update WHERE user_index = 10 AND device_id = 510"), 1);

    // Cancel leaves nothing with the server.
    ASSERT_EQ(ostrel::store::WithDb([](SQLite::Database& db) { return db.exec("DELETE FROM user_device_update"); }),
              1);
    ClearModals();
    ExpectMessageBox();
    ExpectMessageBox(wxID_CANCEL);
    Apply();
    EXPECT_EQ(CountIn("SELECT count(*) FROM user_device_update"), 0);

    // A call the library refuses whole: its code, and every reader's control back on.
    ClearModals();
    // Here the whole call fails instead of a single reader, so the message carries the library's
    // code and names no device.
    ostrel::sim::FailNext("SetUserToDevice", -502);
    ExpectMessageBox();
    ExpectMessageBox();
    Apply();
    EXPECT_EQ(MessageTexts().back(), "SetUserToDevice Fail (Error Code : -502)");
    EXPECT_EQ(ostrel::sim::GetControl(500), 1);

    // Without the automatic transfer nothing goes to the readers.
    WriteIniString("0", ini::kOption, "TransferMode");
    // Clears the calls counted so far, so the zero below speaks for the last Apply alone. A single
    // message box is announced, since the password notice is the one text left without a transfer.
    ostrel::sim::Reset();
    ClearModals();
    ExpectMessageBox();
    Apply();
    EXPECT_EQ(ostrel::sim::CallCount("SetUserToDevice"), 0);
}

// The group is written to the server and, if that works, into the list row handed in. The group
// comes from the page's default setting, which starts as full access.
TEST_F(UserBasicPage, NewUsersGetTheDefaultAccessGroup)
{
    Open();
    CUserInfoBasic* page = Page();
    ASSERT_EQ(page->LoadUser(12), 1);
    UserListItem row{};
    page->SetUserAccessGroup(row);
    EXPECT_EQ(row.nAccessGroup[0], kAccessGroupFullAccess);
    page->m_nDefaultACGroup = kAccessGroupNoAccess;
    page->SetUserAccessGroup(row);
    EXPECT_EQ(row.nAccessGroup[0], kAccessGroupNoAccess);
    // Reads the group itself rather than a count: the first row of the query is the value stored
    // for this user.
    EXPECT_EQ(CountIn("SELECT group_id FROM user_access WHERE user_index = 12 AND kind = 3000"), kAccessGroupNoAccess);

    // Group 9 cannot be stored, so the row must keep the group the server still has. Otherwise the
    // list would show a right that nobody granted.
    ostrel::sim::FailNext("UpdateUserACInfo", -502);
    page->m_nDefaultACGroup = 9;
    ExpectMessageBox();
    page->SetUserAccessGroup(row);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Fail to save data to server"});
    EXPECT_EQ(row.nAccessGroup[0], kAccessGroupNoAccess);
}

TEST_F(UserBasicPage, PrivateInformationAndPhotoAreStoredTogether)
{
    Open();
    CUserInfoBasic* page = Page();
    ASSERT_EQ(page->LoadUser(11), 1);
    const std::vector<uint8_t> photo = PngBytes(20, 20);
    // The page stores the photo from a file, so the bytes first go into the temporary folder and
    // the page gets the path.
    page->m_strPhotoPath = ostrel::shell::WriteTempImageFile("0000000011_new.png", photo.data(), photo.size());
    ASSERT_FALSE(page->m_strPhotoPath.empty());
    page->m_strPrivateMessage = "Welcome back";
    page->m_nDisplayDays = 5;
    page->m_nPhotoChecksum = 1234;
    page->SavePrivateInfoAndPhoto();
    PrivateInfoRecord info{};
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserPrivateInfo, 11, &info), 0);
    // Nobody typed these two; they come from the user the page has loaded.
    EXPECT_STREQ(info.szUserID, "4002");
    EXPECT_STREQ(info.szDepartment, "Sales");
    EXPECT_STREQ(info.szMessage, "Welcome back");
    EXPECT_EQ(info.bPhoto, 1);
    EXPECT_EQ(info.nDisplayDays, 5);
    // The buffer is 16 bytes larger than needed, so a stored photo that is too long shows up in
    // the length instead of being cut to fit.
    std::vector<uint8_t> read(photo.size() + 16);
    int length = 0;
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserImageInfo, 11, read.data(), static_cast<int>(read.size()), &length), 0);
    EXPECT_EQ(std::vector<uint8_t>(read.begin(), read.begin() + length), photo);

    // Without a photo the stored one goes.
    page->m_strPhotoPath.clear();
    // An empty path means "no photo" and deletes the stored one; a length of 0 is what remains of
    // it.
    page->SavePrivateInfoAndPhoto();
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserImageInfo, 11, read.data(), static_cast<int>(read.size()), &length), 0);
    EXPECT_EQ(length, 0);

    // Refusals say so, with the library's reason: the private information,
    // then a photo above the server's limit.
    ostrel::sim::FailNext("UpdateUserPrivateInfo", -306);
    ExpectMessageBox();
    page->SavePrivateInfoAndPhoto();
    // One byte above the limit. This time nothing is armed: the refusal comes from the library
    // itself, because of the size.
    const std::vector<uint8_t> huge(static_cast<size_t>(kMaxUserPhotoBytes) + 1, 0x5A);
    page->m_strPhotoPath = ostrel::shell::WriteTempImageFile("0000000011_new.png", huge.data(), huge.size());
    ExpectMessageBox();
    page->SavePrivateInfoAndPhoto();
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Fail to save data to server\r\n.Not found",
                                                        "Fail to save data to server\r\nInvalid parameter"}));
}

// ---- The picker ----

class UserPicker : public UserBasicPage {
protected:
    // Owned by the test, although the frame is its parent window; TearDown has to respect that.
    std::unique_ptr<CSelectUserTreeDlg> picker;

    // Builds a picker in the given mode and fills it as opening it would. A picker made earlier is
    // replaced, so pointers to it or its items are no longer valid.
    CSelectUserTreeDlg* Make(int mode)
    {
        picker = std::make_unique<CSelectUserTreeDlg>(mode, Frame());
        picker->OnInitDialog();
        return picker.get();
    }
    wxTreeItemId Item(const wxString& name) const { return FindItemByText(*picker->m_treeUser, name); }
    void Click(const wxString& name, bool onBox) { picker->OnNMClickTree(Item(name), onBox); }
    // The names of the checked items, in tree order.
    std::string Checked() const
    {
        std::string text;
        // A plain lambda cannot call itself by name, hence std::function. Each item comes before
        // its children, so the text follows the tree from top to bottom.
        std::function<void(wxTreeItemId)> walk = [&](wxTreeItemId item) {
            if (picker->m_treeUser->GetCheck(item))
                text += (text.empty() ? "" : " ") + picker->m_treeUser->GetItemText(item).utf8_string();
            // Each level of the walk needs its own cookie, as it holds the position among the
            // children of one item.
            wxTreeItemIdValue cookie;
            for (auto c = picker->m_treeUser->GetFirstChild(item, cookie); c.IsOk();
                 c = picker->m_treeUser->GetNextChild(item, cookie))
                walk(c);
        };
        walk(picker->m_treeUser->GetRootItem());
        return text;
    }
    void Ok()
    {
        wxCommandEvent event;
        picker->OnOK(event);
    }
    void TearDown() override
    {
        // The picker goes before the frame does. A wxWidgets window deletes its children, so in
        // the other order the dialog would be deleted twice.
        picker.reset();
        UserBasicPage::TearDown();
    }
};

// The same tree is shown in both modes, with the users left out in the second. North stays under
// Sales although Ann, its one user, is gone.
TEST_F(UserPicker, ShowsACopyOfTheUserTreeAndTheDepartmentsAlone)
{
    Open();
    Make(CSelectUserTreeDlg::kModeUsersAndDepartments);
    EXPECT_EQ(Picture(*picker->m_treeUser, picker->m_treeUser->GetRootItem()),
              "User(Sales(Bo Lind North(Ann Berg)) Works(Cy Holm))");
    Make(CSelectUserTreeDlg::kModeDepartments);
    EXPECT_EQ(Picture(*picker->m_treeUser, picker->m_treeUser->GetRootItem()), "User(Sales(North) Works)");
    EXPECT_EQ(picker->GetDepartmentName(2), "North");
    // 0 is the root and no department, so it has no name in the list.
    EXPECT_EQ(picker->GetDepartmentName(0), "");
    // The frame may rebuild its tree meanwhile: the picker shows its own copies.
    Frame()->ReloadTree(kModeUser);
    Click("North", false);
    Ok();
    EXPECT_EQ(picker->m_nSelectedID, 2);

    // An unreadable department list: the picker opens, names come back empty.
    ostrel::sim::FailNext("SelectDepartmentInfoList", -502);
    ExpectMessageBox();
    Make(CSelectUserTreeDlg::kModeDepartments);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Fail to receive data from server"});
    EXPECT_EQ(picker->GetDepartmentName(2), "");
}

// What was clicked last counts, whether on the name or on the box, and it becomes the choice when
// OK is pressed.
TEST_F(UserPicker, TheChoiceIsTheItemClickedLastBeforeOK)
{
    Open();
    struct Case {
        const char* what;
        int mode;
        std::vector<std::pair<const char*, bool>> clicks; // item, on its box
        bool ok;
        int id;
        const char* name;
        int type;
    };
    const int both = CSelectUserTreeDlg::kModeUsersAndDepartments;
    const int departments = CSelectUserTreeDlg::kModeDepartments;
    // In the third case Sales is clicked on its box and Works on its name; the result is 3, the ID
    // of Works. The root gives the name "All" although its item reads "User". Without a click or
    // without OK the ID stays -1, which callers can tell from the root's 0.
    const std::vector<Case> cases = {
        {"OK without a click", departments, {}, true, -1, "", 0},
        {"the root", departments, {{"User", false}}, true, 0, "All", TREE_DEPARTMENT},
        {"a department", departments, {{"Sales", true}, {"Works", false}}, true, 3, "Works", TREE_DEPARTMENT},
        {"a user's name", both, {{"Cy Holm", false}}, true, 12, "Cy Holm", TREE_USER},
        {"Cancel", both, {{"Cy Holm", true}}, false, -1, "", 0},
    };
    for (const Case& c : cases) {
        // A new picker for each case, so a choice from the case before cannot show through.
        Make(c.mode);
        for (const auto& [name, onBox] : c.clicks)
            Click(name, onBox);
        if (c.ok)
            Ok();
        EXPECT_EQ(picker->m_nSelectedID, c.id) << c.what;
        EXPECT_EQ(picker->GetSelectedName(), c.name) << c.what;
        EXPECT_EQ(picker->m_nSelectedType, c.type) << c.what;
    }
}

// Checks show one choice, even where it covers several items: a click in another branch clears
// what was checked before.
TEST_F(UserPicker, ChecksAreASingleChoice)
{
    Open();
    // Both kinds: a department's check takes its users and sub-departments along.
    Make(CSelectUserTreeDlg::kModeUsersAndDepartments);
    Click("Works", true);
    EXPECT_EQ(Checked(), "Works Cy Holm");
    // Checking Sales takes Bo, North and, one level further down, Ann with it, and the checks of
    // Works are gone.
    Click("Sales", true);
    EXPECT_EQ(Checked(), "Sales Bo Lind North Ann Berg");
    Click("North", true); // unchecked, with Ann; Sales no longer has all its children
    EXPECT_EQ(Checked(), "Bo Lind");
    // Ann is North's one child, so checking her checks North as well. Bo loses his check to the
    // new choice, and Sales stays unchecked because he is no longer checked.
    Click("Ann Berg", true);
    EXPECT_EQ(Checked(), "North Ann Berg");

    // Departments: only the clicked item; a second department clears the first.
    Make(CSelectUserTreeDlg::kModeDepartments);
    Click("Sales", true);
    EXPECT_EQ(Checked(), "Sales");
    Click("Works", true);
    EXPECT_EQ(Checked(), "Works");
    // A second click on the same box takes the check away again.
    Click("Works", true);
    EXPECT_EQ(Checked(), "");
    // The root's check does not stay once it is the selection.
    Click("User", true);
    // The event is built by hand with the root as its item and passed straight to the handler, so
    // the test does not depend on when the control would send it.
    wxTreeEvent changed(wxEVT_TREE_SEL_CHANGED, picker->m_treeUser, picker->m_treeUser->GetRootItem());
    picker->OnTvnSelchangedTree(changed);
    EXPECT_EQ(Checked(), "");
}

} // namespace
