// "Select Target Device" over the main frame, the real libraries and
// simulated readers: comparing a reader's users with the database on the
// worker, paging, receiving users into the database, deleting them on the
// reader, the CSV export and the "Receive Result" window.

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>

#include "app/CheckSync.h"
#include "app/core/FaceTemplates.h"
#include "app/core/ManagerHub.h"
#include "app/core/UserCompare.h"
#include "app/records/RecordText.h"
#include "app/records/ops/RosterOps.h"
#include "app/records/ops/VigilOps.h"
#include "shell/FrameViews.h"
#include "shell/MainTreeCtrl.h"
#include "shell/ShortcutPanes.h"
#include "shell/TreeCtrls.h"
#include "tests/support/SeedTransferData.h"
#include "tests/support/TempDir.h"
#include "tests/users/UserViewsTesting.h"
#include "users/TaskReceiveUserData.h"
#include "users/TaskResultReceive.h"

using namespace ostrel::test;
namespace sim = ostrel::sim;

namespace {

// Device IDs of the simulated readers, which the fixture seeds with the model of the same name.
// kBig is a second Kavio, used for the large user counts of the paging test.
constexpr uint32_t kKavio = 601;
constexpr uint32_t kOrvex = 602;
constexpr uint32_t kSelka = 603;
constexpr uint32_t kRundo = 604;
constexpr uint32_t kTarvo = 605;
constexpr uint32_t kVimra = 606;
constexpr uint32_t kBig = 607;

// The simulator keeps a header as the raw bytes of the struct. Tests that need a field again copy
// or cast the bytes back, which relies on the same struct layout on both sides.
std::string HeaderBytes(const UserHeaderInfo& header)
{
    return std::string(reinterpret_cast<const char*>(&header), sizeof header);
}

// The reader copy of a database user, as a transfer would have left it.
sim::ReaderUserRecord ServerCopy(int index)
{
    UserHeaderInfo header{};
    // Room for ten fingers with two templates of 384 bytes each, and for five faces.
    std::vector<uint8_t> fingers(10 * 768);
    std::vector<uint8_t> faces(5 * sizeof(UserFaceInfo));
    int templates = 0, faceRecords = 0;
    EXPECT_EQ(OSTREL_CALL(Roster, SelectUsersFingerDataInfo, &index, 1, &header, fingers.data(), &templates,
                          faces.data(), &faceRecords),
              0);
    // A reader answers "0" for no card.
    if (header.szCardID[0] == '\0') {
        CopyRecordText(header.szCardID, "0");
        CopyRecordText(header.szCustomID, "0");
    }
    // Header and fingerprints are copied but the faces read above are not, so this fits users
    // without faces. The ID must be numeric, as std::stoul throws on other text.
    sim::ReaderUserRecord record;
    record.userId = static_cast<uint32_t>(std::stoul(header.szUserID));
    record.header = HeaderBytes(header);
    // Only the filled part of the buffer is taken: the number of templates times 384 bytes.
    record.templates.assign(reinterpret_cast<const char*>(fingers.data()), static_cast<size_t>(templates) * 384);
    return record;
}

// A plain reader user: normal level, no card and no biometric data, named "Device" and the ID.
// Security level 262 is what the dialog shows as "Low (1/10,000)". The fill function runs last and
// so can replace any of these defaults in the header.
sim::ReaderUserRecord DeviceUser(uint32_t id, const std::function<void(UserHeaderInfo&)>& fill = {})
{
    UserHeaderInfo header{};
    CopyRecordText(header.szUserID, std::to_string(id));
    CopyRecordText(header.szName, "Device " + std::to_string(id));
    header.nStartTime = kDefaultUserStartTime;
    header.nLevel = USER_LEVEL_NORMAL;
    header.nSecurityLevel = 262;
    CopyRecordText(header.szCardID, "0");
    CopyRecordText(header.szCustomID, "0");
    if (fill)
        fill(header);
    return {id, HeaderBytes(header), {}, {}, {}};
}

// `count` users known only by their IDs, from `first` on, in one write.
void SeedManyReaderUsers(uint32_t device, int count, uint32_t first)
{
    const int rc = ostrel::store::WithWriteTx([&](SQLite::Database& db) {
        // One prepared statement in one transaction keeps the 20,001 inserts of the paging test
        // fast; a commit for each row would be far slower.
        SQLite::Statement insert(db, "INSERT INTO sim_reader_user(device_id, user_id) VALUES (?, ?)");
        for (int i = 0; i < count; ++i) {
            // SQLite refuses to bind new values to a statement that has been stepped and not
            // reset.
            insert.reset();
            insert.bind(1, static_cast<int64_t>(device));
            insert.bind(2, static_cast<int64_t>(first + static_cast<uint32_t>(i)));
            insert.exec();
        }
        return 0;
    });
    ASSERT_EQ(rc, 0);
}

// Binary mode matters here, because the CSV tests compare "\r\n" and the absence of a last line
// end.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Tests put users on a simulated reader, open the dialog without showing it, choose the reader and
// wait for the comparison on the worker. They then select rows and call the button handlers
// directly. Results are read back from three places: the dialog's rows, the simulated reader and
// the database. Message boxes and questions must be answered in advance.
class ReceiveUsers : public UserViewsTest {
protected:
    // Progress reports land here as text and percent. The dialog's callback holds a pointer to the
    // fixture, so a dialog must not outlive the test that made it.
    std::vector<std::pair<std::string, int>> progress;

    void SetUp() override
    {
        UserViewsTest::SetUp();
        // Each reader is entered twice: in the database, and as a connected device in the list
        // that the application looks devices up in.
        for (auto [id, model] : {std::pair{kKavio, MODEL_KAVIO}, {kOrvex, MODEL_ORVEX}, {kSelka, MODEL_SELKA},
                                 {kRundo, MODEL_RUNDO}, {kTarvo, MODEL_TARVO}, {kVimra, MODEL_VIMRA},
                                 {kBig, MODEL_KAVIO}}) {
            SeedDevice(id, model, "Reader " + std::to_string(id));
            DeviceListItem device{};
            device.nDeviceID = id;
            device.nModel = model;
            device.nStatus = DEVICE_STATUS_CONNECTED;
            AddRecordCopy(devices, device);
        }
        // The device list is in place before the frame opens, so the frame finds the readers from
        // the start.
        TheApp().m_pDeviceList = &devices;
        Open();
        // The simulator's state lies outside the fixture object, so it is reset both before and
        // after a test to keep one test's readers and planned failures from the next.
        sim::Reset();
    }
    void TearDown() override
    {
        sim::Reset();
        UserViewsTest::TearDown();
    }

    std::unique_ptr<CTaskReceiveUserData> Dialog()
    {
        auto dialog = std::make_unique<CTaskReceiveUserData>(Frame(), false);
        // Called by hand because the dialog is normally not shown here. The progress callback is
        // replaced afterwards, so that initialising cannot overwrite it.
        dialog->OnInitDialog();
        dialog->m_showProgress = [this](const wxString& text, int percent) {
            progress.emplace_back(text.utf8_string(), percent);
        };
        return dialog;
    }
    // Chooses the reader in the dialog's tree and waits for the worker.
    static void Choose(CTaskReceiveUserData* dialog, uint32_t id, bool wait = true)
    {
        CPSDeviceTreeCtrl* tree = dialog->m_treeDevice;
        wxTreeItemId found;
        // A lambda cannot name itself, so it gets itself as a parameter to walk the tree
        // recursively. Items without a record are passed over, but their children are still
        // visited.
        const auto visit = [&](auto&& self, const wxTreeItemId& parent) -> void {
            wxTreeItemIdValue cookie;
            for (auto child = tree->GetFirstChild(parent, cookie); child.IsOk();
                 child = tree->GetNextChild(parent, cookie)) {
                const TreeItemData* record = tree->GetItemRecord(child);
                // The reader is found by its device ID and not by its label, so the grouping and
                // texts of the tree do not matter.
                if (record && record->nItemID == id)
                    found = child;
                self(self, child);
            }
        };
        visit(visit, tree->GetRootItem());
        ASSERT_TRUE(found.IsOk()) << id;
        tree->SelectItem(found);
        // The handler is called directly, so the comparison starts within this call and does not
        // depend on the tree's own event.
        dialog->OnTvnSelchangedTreeDevice(found);
        // Waiting keeps handling events, so that the dialog can take in the worker's results.
        // Without waiting, the caller gets to see the dialog while it is still busy.
        if (wait)
            ASSERT_TRUE(PumpUntil([&] { return !dialog->IsBusy(); }, 120000));
    }
    static std::vector<std::string> Column(CTaskReceiveUserData* dialog, int column)
    {
        std::vector<std::string> texts;
        // Covers the rows of the page now shown, not all users of the reader; with 20,001 users
        // that is at most 20,000 texts.
        for (long row = 0; row < dialog->m_listUsers->GetItemCount(); ++row)
            texts.push_back(dialog->RowTexts(row)[static_cast<size_t>(column)].utf8_string());
        return texts;
    }
    // Adds rows to the selection; rows selected before stay selected. The numbers count within the
    // page shown.
    static void Select(CTaskReceiveUserData* dialog, std::initializer_list<long> rows)
    {
        for (long row : rows)
            dialog->m_listUsers->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    static long RowOf(CTaskReceiveUserData* dialog, const std::string& userId)
    {
        const std::vector<std::string> ids = Column(dialog, 0);
        auto at = std::find(ids.begin(), ids.end(), userId);
        return at == ids.end() ? -1 : static_cast<long>(at - ids.begin());
    }
};

TEST_F(ReceiveUsers, PagesHoldTwentyThousandUsersAndEmptyReadersStartNoWorker)
{
    struct Case {
        int users;
        const char* firstPage;
        long firstRows;
        const char* afterUp;
        long rowsAfterUp;
    };
    // The cases lie on both sides of the page limit: 20,000 users fill one page exactly, and one
    // more user opens a second page with a single row.
    const Case cases[] = {
        {0, "1 /1 Page", 0, "1 /1 Page", 0},
        {20000, "1 /1 Page", 20000, "1 /1 Page", 20000},
        {20001, "1 /2 Page", 20000, "2 /2 Page", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.users);
        // The same reader serves all three cases, so the users of the case before must go first.
        ASSERT_EQ(sim::DeleteAllReaderUsers(kBig), 0);
        SeedManyReaderUsers(kBig, c.users, 100000);
        auto dialog = Dialog();
        // Not waiting here is the point: the busy state has to be seen before the worker ends.
        Choose(dialog.get(), kBig, false);
        if (c.users == 0)
            EXPECT_FALSE(dialog->IsBusy()) << "no worker for an empty reader";
        else
            EXPECT_FALSE(dialog->Close()) << "closing is refused while the worker runs";
        ASSERT_TRUE(PumpUntil([&] { return !dialog->IsBusy(); }, 120000));
        EXPECT_EQ(dialog->m_staticPage->GetLabel(), c.firstPage);
        EXPECT_EQ(dialog->m_listUsers->GetItemCount(), c.firstRows);
        // One step up moves to the next page. On the last page it changes nothing, so "1 /1 Page"
        // stays for the first two cases.
        dialog->OnDeltaposPage(+1);
        EXPECT_EQ(dialog->m_staticPage->GetLabel(), c.afterUp);
        EXPECT_EQ(dialog->m_listUsers->GetItemCount(), c.rowsAfterUp);
        if (c.rowsAfterUp == 1)
            EXPECT_EQ(dialog->RowTexts(0)[0], "120000");
    }
}

TEST_F(ReceiveUsers, RowsShowNewDifferentAndSameUsersInTheirColoursAndHideSameDropsSame)
{
    // One user for each outcome: 4001 is an exact copy of the stored user, 4002 differs from the
    // stored one, and 7777 is not in the database.
    ASSERT_EQ(sim::PutReaderUserRecords(kKavio, {ServerCopy(10), DeviceUser(4002, [](UserHeaderInfo& h) {
                                                     h.nLevel = USER_LEVEL_ADMIN;
                                                 }),
                                                 DeviceUser(7777)}),
              0);
    auto dialog = Dialog();
    dialog->Show(); // shown, as the operator sees it (showing initialises it again)
    Choose(dialog.get(), kKavio);
    EXPECT_EQ(Column(dialog.get(), 0), (std::vector<std::string>{"4001", "4002", "7777"}));
    // A user missing from the database has no text in this column; its colour marks it as new.
    EXPECT_EQ(Column(dialog.get(), 3), (std::vector<std::string>{"Same", "Different", ""}));
    EXPECT_EQ(Column(dialog.get(), 2)[2], "Low (1/10,000)");
    struct Colour {
        long row;
        wxColour text, back;
    };
    // "Same" is black on yellow, "Different" is white on red, and a new user is white on green.
    for (const Colour& c : {Colour{0, *wxBLACK, wxColour(255, 255, 0)}, Colour{1, *wxWHITE, wxColour(255, 0, 0)},
                            Colour{2, *wxWHITE, wxColour(0, 128, 0)}}) {
        const wxItemAttr* attr = dialog->m_listUsers->OnGetItemAttr(c.row);
        ASSERT_NE(attr, nullptr);
        EXPECT_EQ(attr->GetTextColour(), c.text) << c.row;
        EXPECT_EQ(attr->GetBackgroundColour(), c.back) << c.row;
    }

    // The differing attribute of a "Different" row.
    std::vector<std::string> captions;
    // Takes the caption that would be shown to the operator, so that no window opens.
    dialog->m_showDifference = [&](const wxString& caption) { captions.push_back(caption.utf8_string()); };
    Select(dialog.get(), {1});
    dialog->OnNMDblclkUserList();
    // The name differs as well, "Device 4002" against "Bo Lind", but a single caption is reported,
    // here the level.
    EXPECT_EQ(captions, std::vector<std::string>{"Admin Level"});

    dialog->m_checkHideSame->SetValue(true);
    // SetValue on a check box sends no event, so the handler has to be called by hand.
    dialog->OnBnClickedHideSame();
    // Hiding shifts the rows: 4002 moves from row 1 to row 0, so row numbers taken before no
    // longer fit.
    EXPECT_EQ(Column(dialog.get(), 0), (std::vector<std::string>{"4002", "7777"}));
    EXPECT_EQ(Column(dialog.get(), 3), (std::vector<std::string>{"Different", ""}));
    if (!ScreenshotFolder().empty()) {
        dialog->m_checkHideSame->SetValue(false);
        dialog->OnBnClickedHideSame();
        SaveScreenshot(dialog.get(), "select-target-device.png");
        Select(dialog.get(), {1});
        SaveScreenshot(dialog.get(), "select-target-device-selected.png");
    }
    dialog->Hide();
}

TEST_F(ReceiveUsers, ReceivingFromOrvexSelkaAndRundoAsksAboutUserNamesAndYesToAllHoldsForOneReceive)
{
    const std::string question = "Transferring User Data from NKR-ZQORVXX-WQ and NKR-ZQSX-WQ to the server, may "
                                 "erase existing user name in the database. Continue?";
    for (uint32_t id : {kOrvex, kSelka, kRundo}) {
        SCOPED_TRACE(id);
        // All three IDs exist in the database, so each of them would raise the overwrite question
        // if it were not for "Yes to All".
        ASSERT_EQ(sim::PutReaderUserRecords(id, {DeviceUser(4001), DeviceUser(4002), DeviceUser(4003)}), 0);
        auto dialog = Dialog();
        Choose(dialog.get(), id);
        Select(dialog.get(), {0, 1, 2});

        // "No" stops before anything is touched.
        ClearModals();
        // The first answer is for the question about names, the second for the "Canceled" message
        // that follows a No.
        ExpectMessageBox(wxID_NO);
        ExpectMessageBox(wxID_OK);
        dialog->OnBnClickedReceive();
        EXPECT_EQ(MessageTexts(), (std::vector<std::string>{question, "Canceled"}));

        // "Yes to All" for the first known user answers for the other two.
        for (int receive = 0; receive < 2; ++receive) {
            // The second round shows that "Yes to All" is forgotten when a receive ends. Each
            // round has two modals, the question about names and one overwrite question, although
            // three users are known.
            ClearModals();
            ExpectMessageBox(wxID_YES);
            ExpectModal([](wxDialog* shown) {
                EXPECT_NE(dynamic_cast<CCheckSync*>(shown), nullptr);
                return static_cast<int>(CHECK_SYNC_YES_TO_ALL);
            });
            dialog->OnBnClickedReceive();
            EXPECT_EQ(Modals().size(), 2u) << "one question per receive";
        }
        EXPECT_EQ(progress.back(), (std::pair<std::string, int>{"Transfering success", 100}));
        UserBasicInfo basic{};
        // Index 11 is user 4002. A result that is not negative counts as success here.
        ASSERT_GE(OSTREL_CALL(Roster, SelectUserBasicInfo, 11, &basic), 0);
        EXPECT_STREQ(basic.szName, "Device 4002") << "the reader's name replaced the database's";
        EXPECT_EQ(sim::GetControl(id), 1);
        // Cleared so that the last entry checked in the next round comes from that round.
        progress.clear();
        ASSERT_EQ(sim::DeleteAllReaderUsers(id), 0);
    }
}

TEST_F(ReceiveUsers, StoringADeviceUserTakesItsHeaderFingersAndGroups)
{
    sim::ReaderUserRecord user = DeviceUser(9001, [](UserHeaderInfo& h) {
        std::memset(h.szName, 0, sizeof h.szName);
        // A user without an expiry time is stored with the default end of validity, which is
        // checked below.
        h.nExpiryTime = 0;
        // 0 and 255 stand for no group. They are dropped, the others move to the front in their
        // order and the rest is filled with 0, which gives 7, 253, 0, 0.
        const uint8_t groups[4] = {0, 7, 255, 253};
        std::memcpy(h.bAccessGroup, groups, 4);
        h.nFingerCount = 1;
        h.nDuressFingers = 1;
        CopyRecordText(h.szCardID, "123456");
        CopyRecordText(h.szCustomID, "77");
        h.nCardType = CARD_MIFARE_CSN;
    });
    // The two templates of one finger. They differ, so that a mix-up would change the stored data.
    const std::string first = TemplateBytes(3), second = TemplateBytes(5);
    user.templates = first + second;
    // The header is already packed into the record's bytes, so the checksum is set through a cast.
    // It is computed from the first template alone, not from both.
    reinterpret_cast<UserHeaderInfo*>(user.header.data())->nFingerChecksum[0] =
        TemplateChecksum(reinterpret_cast<const uint8_t*>(first.data()));
    ASSERT_EQ(sim::PutReaderUserRecords(kKavio, {user}), 0);
    auto dialog = Dialog();
    Choose(dialog.get(), kKavio);
    Select(dialog.get(), {0});
    dialog->OnBnClickedReceive();

    int index = 0;
    ASSERT_GE(OSTREL_CALL(Roster, SelectUserIndex, "9001", &index), 0);
    ASSERT_GT(index, 0);
    UserHeaderInfo stored{};
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserHeaderInfo, index, &stored, 0, 0, 0), 0);
    EXPECT_STREQ(stored.szName, "9001") << "no name: the ID text";
    EXPECT_EQ(stored.nExpiryTime, DefaultDeviceEndOfValidity());
    // The list is stored without its gaps; this differs from the reader's own bytes, yet the
    // comparison below must not see a difference.
    EXPECT_EQ(std::vector<int>(stored.bAccessGroup, stored.bAccessGroup + 4), (std::vector<int>{7, 253, 0, 0}));
    EXPECT_EQ(stored.nFingerCount, 1);
    EXPECT_EQ(stored.nDuressFingers, 1u);
    EXPECT_STREQ(stored.szCardID, "123456");
    EXPECT_STREQ(stored.szCustomID, "77");
    // What was stored compares the same as the reader's copy now.
    int reason = 0;
    UserHeaderInfo device{};
    // Still the reader's raw header, with a blank name, expiry 0 and gaps in its groups. The
    // comparison must treat these as equal to the stored forms, or a user just received would show
    // up as "Different".
    std::memcpy(&device, user.header.data(), sizeof device);
    EXPECT_EQ(CTaskReceiveUserData::CompareDeviceUser(device, *TheApp().FindDevice(kKavio), &reason),
              DEVICE_USER_SAME)
        << reason;
    EXPECT_EQ(TheApp().GetUserIDText(static_cast<uint32_t>(index)), "9001") << "the user list knows the new user";
}

TEST_F(ReceiveUsers, TarvoFacesAndVimraFacesAreStoredAndTemplateProblemsReachTheResultWindow)
{
    sim::ReaderUserRecord tarvo = DeviceUser(9101, [](UserHeaderInfo& h) {
        h.nFaceCount = 1;
        h.nFaceValue[0] = 9;
    });
    // The data has to be as long as the header says: one face count, one face record.
    tarvo.faces = std::string(sizeof(UserFaceInfo), 'f');
    ASSERT_EQ(sim::PutReaderUserRecords(kTarvo, {tarvo}), 0);
    // A Vimra face with a still-cut image and one empty template.
    sim::ReaderUserRecord vimra = DeviceUser(9102, [](UserHeaderInfo& h) {
        h.nVimraFaceCount = 1;
        h.nFaceTemplateCount[0] = 1;
        h.nFaceTemplateLen[0] = 2000;
        h.nStillCutLen[0] = 100;
    });
    // The still-cut image comes first and the template after it, with the lengths named in the
    // header, 100 and 2000. Zero bytes throughout make the template count as empty.
    vimra.faceData = std::string(100, 's') + std::string(2000, '\0');
    ASSERT_EQ(sim::PutReaderUserRecords(kVimra, {vimra}), 0);

    auto dialog = Dialog();
    // One dialog serves both readers: choosing the second replaces the rows of the first, so row 0
    // is the right user each time.
    for (uint32_t id : {kTarvo, kVimra}) {
        Choose(dialog.get(), id);
        Select(dialog.get(), {0});
        dialog->OnBnClickedReceive();
        EXPECT_EQ(sim::GetControl(id), 1);
    }
    UserHeaderInfo stored{};
    int index = 0;
    ASSERT_GE(OSTREL_CALL(Roster, SelectUserIndex, "9101", &index), 0);
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserHeaderInfo, index, &stored, 0, 0, 0), 0);
    EXPECT_EQ(stored.nFaceCount, 1);
    EXPECT_EQ(stored.nFaceValue[0], 9);
    ASSERT_GE(OSTREL_CALL(Roster, SelectUserIndex, "9102", &index), 0);
    ASSERT_EQ(OSTREL_CALL(Roster, SelectUserHeaderInfo, index, &stored, 0, 0, 0), 0);
    // Dropping the empty template must not take the image with it: its length is still 100 while
    // the template count falls to 0.
    EXPECT_EQ(stored.nStillCutLen[0], 100);
    EXPECT_EQ(stored.nFaceTemplateCount[0], 0) << "the empty template was dropped";

    // The window reads the log on its timer; its read is run here at once.
    ASSERT_NE(dialog->m_pResultReceive, nullptr);
    dialog->m_pResultReceive->OnTimer();
    EXPECT_TRUE(dialog->m_pResultReceive->IsShown());
    const long rows = dialog->m_pResultReceive->m_listLog->GetItemCount();
    EXPECT_GE(rows, 1);
    // The rows name the Vimra user only; the Tarvo user came through without a problem and must
    // not be listed.
    for (long row = 0; row < rows; ++row)
        EXPECT_EQ(dialog->m_pResultReceive->m_listLog->GetItemText(row, 0), "9102") << row;
    dialog->m_pResultReceive->Hide();
}

TEST_F(ReceiveUsers, TheUserTreeAndTheUserPaneOpenOneWindow)
{
    // Both commands need an opener. The one of the tree is then run twice, and the second call
    // must bring up the window that is already there.
    for (int command : {static_cast<int>(ID_USERTREE_MANAGE_USERS), static_cast<int>(TASK_MANAGE_USERS_IN_DEVICE)})
        ASSERT_NE(ostrel::shell::FindCommandDialog(command), nullptr) << command;
    const ostrel::shell::CommandDialogOpener& open = *ostrel::shell::FindCommandDialog(ID_USERTREE_MANAGE_USERS);
    open(Frame());
    open(Frame());
    std::vector<CTaskReceiveUserData*> windows;
    // The opener returns while the window stays open, so the windows are counted in the toolkit's
    // own list of top-level windows.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<CTaskReceiveUserData*>(window))
            windows.push_back(dialog);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_TRUE(windows[0]->IsShown());
    EXPECT_TRUE(windows[0]->Close());
    // wxWidgets deletes top-level windows later, from its pending work. Running that work here
    // gets it done before the fixture takes the frame down.
    PumpPending();
}

TEST_F(ReceiveUsers, DeletingSendsOnlyNumericIDsAndDeleteAllEmptiesTheReader)
{
    ASSERT_EQ(sim::PutReaderUserRecords(kKavio, {DeviceUser(4001), DeviceUser(4002), DeviceUser(4003)}), 0);
    auto dialog = Dialog();
    Choose(dialog.get(), kKavio);
    // A row whose ID text is no number leaves the list without reaching the reader.
    CopyRecordText(dialog->m_deviceUsers[1].szUserID, "40x2");
    Select(dialog.get(), {0, 1});
    AnswerAllMessageBoxes(wxID_YES);
    dialog->OnBnClickedDelete();
    AnswerAllMessageBoxes(0);
    // 4001 is deleted on the reader, but 4002 stays because its changed text was never sent.
    EXPECT_EQ(sim::ReaderUsers(kKavio), (std::vector<uint32_t>{4002, 4003}));
    EXPECT_EQ(Column(dialog.get(), 0), std::vector<std::string>{"4003"});
    // The label counts the users on the reader, 4002 and 4003, and not the one row left in the
    // list.
    EXPECT_EQ(dialog->m_staticUserCount->GetLabel(), "2");
    EXPECT_EQ(MessageTexts().back(), "Selected user(s) data is deleted");

    // A failed "Delete All" keeps the list as it was.
    ClearModals();
    // The failure holds for one call, so the second "Delete All" below goes through without any
    // further step.
    sim::FailNext("DeleteUserAllToDevice", -201);
    AnswerAllMessageBoxes(wxID_YES);
    dialog->OnBnClickedDeleteAll();
    EXPECT_EQ(MessageTexts().back(), "Fail to delete user data");
    EXPECT_EQ(Column(dialog.get(), 0), std::vector<std::string>{"4003"});
    dialog->OnBnClickedDeleteAll();
    AnswerAllMessageBoxes(0);
    EXPECT_TRUE(sim::ReaderUsers(kKavio).empty());
    EXPECT_EQ(dialog->m_listUsers->GetItemCount(), 0);
    // An emptied reader shows the same page text as one that never had users.
    EXPECT_EQ(dialog->m_staticPage->GetLabel(), "1 /1 Page");
    EXPECT_EQ(sim::GetControl(kKavio), 1);
}

TEST_F(ReceiveUsers, ExportWritesTheRowsAsCsvWithoutAFinalLineEnd)
{
    ASSERT_EQ(sim::PutReaderUserRecords(kKavio, {ServerCopy(10), DeviceUser(7777)}), 0);
    auto dialog = Dialog();
    // No reader is chosen yet, so there are no rows and the export ends with this message.
    ExpectMessageBox(wxID_OK);
    dialog->ExportToCsv();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"No data to export"});

    Choose(dialog.get(), kKavio);
    TempDir folder;
    const std::string path = folder.File("users.csv");
    dialog->m_choosePath = [&] { return wxString::FromUTF8(path); };
    dialog->ExportToCsv();
    // The security level holds a comma and is quoted, while the empty one of 4001 stays unquoted.
    // The last line ends with the comma before its empty "Check" cell, with no line end after it.
    EXPECT_EQ(ReadFile(path), "User ID,Template Num,Security Level,Check\r\n"
                              "4001,0 (0),,Same\r\n"
                              "7777,0 (0),\"Low (1/10,000)\",");
}

TEST_F(ReceiveUsers, ExportQuotesCellsHoldingCommas)
{
    ASSERT_EQ(sim::PutReaderUserRecords(kKavio, {DeviceUser(7777)}), 0);
    auto dialog = Dialog();
    Choose(dialog.get(), kKavio);
    TempDir folder;
    const std::string path = folder.File("users.csv");
    // Given the path directly, so neither the check for rows nor the choice of a file is involved.
    ASSERT_TRUE(dialog->WriteCsvFile(wxString::FromUTF8(path)));
    EXPECT_EQ(ReadFile(path), "User ID,Template Num,Security Level,Check\r\n7777,0 (0),\"Low (1/10,000)\",");

    ClearModals();
    ExpectMessageBox(wxID_OK);
    // The folder "missing" does not exist, so the file cannot be opened. The operator is told so
    // and the caller gets false.
    EXPECT_FALSE(dialog->WriteCsvFile(wxString::FromUTF8(folder.File("missing/users.csv"))));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Cannot open selected file"});
}

// The same set-up under a name of its own, which groups the tests of the result window.
class ReceiveResult : public ReceiveUsers {};

TEST_F(ReceiveResult, ListsTheProblemEntriesSinceTheReceiveAndDescribesTheClickedOne)
{
    const int32_t since = 1000;
    const auto write = [](int32_t time, int origin, const std::string& text) {
        // Starting from zeros leaves the text terminated, as memcpy copies no end mark. The text
        // must be shorter than the field.
        TplLogEntry entry{};
        entry.nTime = time;
        entry.nOrigin = origin;
        std::memcpy(entry.szText, text.data(), text.size());
        entry.nTextLen = static_cast<uint32_t>(text.size());
        // In a lambda the ASSERT leaves only the lambda, so the test itself goes on after a failed
        // write.
        ASSERT_EQ(OSTREL_CALL(Vigil, UpdateTPLLogList, &entry), 0);
    };
    write(since - 1, 100, "1;10;1;2;AABB;16;5;6;0;0;0");        // before the receive
    write(since, 1200, " ");                                     // a marker
    write(since + 1, 100, "3;10;1;4;CCDD;16;7;8;1;0;2");         // listed and described
    write(since + 2, 100, "11;11;2;5;EEFF;16;9;9;0;1;3;extra");  // twelve fields: listed only

    auto dialog = Dialog();
    CTaskResultReceive window(dialog.get());
    // Set by hand in place of a real receive; the window lists problems from this time on.
    window.m_nReceiveTime = since;
    window.OnTimer();
    EXPECT_TRUE(window.IsShown());
    ASSERT_EQ(window.m_listLog->GetItemCount(), 2);
    // The second field of the entry is the user's index, 10, which the window resolves to the ID
    // and the name. These take columns 0 and 1 in place of the first two fields.
    EXPECT_EQ(window.m_listLog->GetItemText(0, 0), "4001");
    EXPECT_EQ(window.m_listLog->GetItemText(0, 1), "Ann Berg");
    EXPECT_EQ(window.m_listLog->GetItemText(0, 4), "CCDD");
    // Later fields keep their position: column 10 shows the eleventh field, here 3. The twelfth
    // field, "extra", does not stop the row from being listed.
    EXPECT_EQ(window.m_listLog->GetItemText(1, 10), "3");

    window.OnNMClickLogList(0);
    ASSERT_EQ(window.m_listDescription->GetItemCount(), 3);
    EXPECT_TRUE(window.m_listDescription->GetItemText(0).EndsWith(GetTplOriginText(100)));
    // Only the end of the line is compared, which is the text for the origin; what stands before
    // it is left open.
    EXPECT_EQ(window.m_listDescription->GetItemText(1).utf8_string(),
              "[3] description= 1 <= nIndex <= 20, Checksum Tag 오류");
    EXPECT_EQ(window.m_listDescription->GetItemText(2), "template=0xCCDD");
    // An entry with twelve fields cannot be described, and the click has to remove the description
    // of the row before.
    window.OnNMClickLogList(1);
    EXPECT_EQ(window.m_listDescription->GetItemCount(), 0);
    // There is no row 5; such a click must leave the description empty and not read past the list.
    window.OnNMClickLogList(5);
    EXPECT_EQ(window.m_listDescription->GetItemCount(), 0);
    // Brings the description back, so that the picture shows both lists filled.
    window.OnNMClickLogList(0);
    SaveScreenshot(&window, "receive-result.png");

    // Nothing since a later time: hidden. A failed read keeps the window as it was.
    window.m_nReceiveTime = since + 100;
    window.OnTimer();
    EXPECT_FALSE(window.IsShown());
    sim::FailNext("SelectTPLLogList", -201);
    ExpectMessageBox(wxID_OK);
    window.OnTimer();
    EXPECT_EQ(MessageTexts().back(), "Fail to receive data from server");
}

} // namespace
