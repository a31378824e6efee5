// The access-log window over the real monitoring and authentication libraries
// and a fresh store: who may read the trail, the query it sends, the rows and
// their CSV export, the readers' saved logs and the template problem trace.

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/strconv.h>
#include <wx/textctrl.h>

#include "app/DatePicker.h"
#include "app/core/CsvReader.h"
#include "app/core/ManagerHub.h"
#include "app/core/TimeConv.h"
#include "app/records/RecordText.h"
#include "app/records/UserRecords.h"
#include "app/records/ops/VigilOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/ui/IPAddressCtrl.h"
#include "platform/ui/ReportGrid.h"
#include "shell/AccessLogDlg.h"
#include "tests/shell/ShellTestApp.h"
#include "tests/shell/ShellTesting.h"
#include "tests/support/LocalZone.h"

using namespace ostrel::test;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps line ends and zero bytes as they are on disk. A file that cannot be opened
// gives an empty string.
std::string FileText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Every record of a CSV file as its fields.
std::vector<std::vector<std::string>> CsvRecords(const fs::path& path)
{
    std::vector<std::vector<std::string>> records;
    // A missing file gives an empty list, so callers check the size before they index.
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return records;
    for (;;) {
        std::string fields[32];
        int count = 0;
        // Reading ends at the first failed read or the first record without fields. A record may
        // have up to 32 fields, more than the 12 of the user export.
        if (!ReadCsvRecord(file, fields, 32, count) || count == 0)
            break;
        records.emplace_back(fields, fields + count);
    }
    std::fclose(file);
    return records;
}

// Puts an administrator login around each test and offers helpers that fill the trail and read the
// grid. The tests call the dialog's handlers directly and replace its file, folder and device
// pickers with lambdas.
class AccessLogWindow : public UiTest {
protected:
    ScopedConsoleFolders folders;
    TempDir out;

    void SetUp() override
    {
        // The base fixture goes first, since the login builds on what it sets up; TearDown goes
        // the other way round.
        UiTest::SetUp();
        LogInAs(ADMIN_LEVEL_ADMINISTRATOR);
    }
    void TearDown() override
    {
        LogInAs(-1);
        UiTest::TearDown();
    }

    // An administrator entry about an account, logged now.
    static void LogAccount(const char* admin, const char* address, const char* action, const char* account, int level)
    {
        // Zeroed first, so fields the helper does not set are empty.
        AccessLogInfo entry{};
        CopyRecordText(entry.szAdminID, admin);
        CopyRecordText(entry.szAddress, address);
        CopyRecordText(entry.szAction, action);
        // The account concerned, kept apart from szAdminID above, which names who acted: "admin"
        // may insert "clerk".
        CopyRecordText(entry.loginInfo.szAdminID, account);
        entry.loginInfo.nLevel = level;
        // 'A' files the entry under the administrator category, the one the dialog queries at the
        // start. A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_EQ(OSTREL_CALL(Vigil, UpdateAccessLogList, &entry, 'A'), 0);
    }
    // A user entry with the user's record, logged now.
    static void LogUser(const char* action, const char* userId, const char* name, const char* department = "Sales")
    {
        UserBasicInfo user{};
        user.nUserIdn = 7;
        CopyRecordText(user.szName, name);
        CopyRecordText(user.szDepartment, department);
        CopyRecordText(user.szTelephone, "555-0101");
        CopyRecordText(user.szEmail, "someone@example.com");
        CopyRecordText(user.szUserID, userId);
        // Fixed start and expiry times, so the grid test can expect their exact text.
        user.nStartTime = Wall(2016, 1, 1);
        user.nExpiryTime = Wall(2030, 12, 31, 23, 59, 59);
        user.nLevel = USER_LEVEL_NORMAL;
        AccessLogInfo entry{};
        CopyRecordText(entry.szAdminID, "admin");
        CopyRecordText(entry.szAddress, "192.168.1.20");
        CopyRecordText(entry.szAction, action);
        // The entry carries the user record as raw bytes. The length is that of the destination,
        // so UserBasicInfo must not be smaller than abUserInfo.
        std::memcpy(entry.abUserInfo, &user, sizeof entry.abUserInfo);
        ASSERT_EQ(OSTREL_CALL(Vigil, UpdateAccessLogList, &entry, 'U'), 0);
    }
    // One string per grid row, with the chosen columns joined by bars, so a whole result compares
    // as one list.
    static std::vector<std::string> Rows(CAccessLog& dialog, std::initializer_list<int> items)
    {
        std::vector<std::string> rows;
        for (long row = 0; row < dialog.m_wndReport->GetRowCount(); ++row) {
            std::string text;
            for (int item : items)
                text += (text.empty() ? "" : "|") + dialog.m_wndReport->GetRowText(row, item).utf8_string();
            rows.push_back(text);
        }
        return rows;
    }
    // SetValue on a radio button sends no event, so the handler that switches the category is
    // called by hand.
    static void ChooseUsers(CAccessLog& dialog)
    {
        dialog.m_radioUser->SetValue(true);
        dialog.OnBnClickedUser();
    }
};

// Counts the calls that arrive at the simulated library, which shows that a refused level stops
// before any query is sent.
TEST_F(AccessLogWindow, GetLogQueriesOnlyForLevelsWithARightOnDevices)
{
    struct Case {
        const char* name;
        int level;
        std::vector<PrivilegeInfo> rights;
        int queries;
    };
    // The last two cases separate the kind of right from its extent: every permission on users is
    // not enough, while reading devices alone is.
    const Case cases[] = {
        {"administrator", ADMIN_LEVEL_ADMINISTRATOR, {}, 1},
        {"operator", ADMIN_LEVEL_OPERATOR, {}, 1},
        {"manager", ADMIN_LEVEL_MANAGER, {}, 1},
        {"user", ADMIN_LEVEL_USER, {}, 0},
        {"custom without devices", ADMIN_LEVEL_CUSTOM_FIRST, {FeatureRight(FEATURE_USER, PERMISSION_ALL)}, 0},
        {"custom reading devices", ADMIN_LEVEL_CUSTOM_FIRST, {FeatureRight(FEATURE_DEVICE, PERMISSION_READ)}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObLinkedList rights;
        for (const PrivilegeInfo& right : c.rights)
            AddRecordCopy(rights, right);
        FillAdminPrivilegeList(TheApp().m_pAdminPrivilegeList.get(), c.level, "admin", &rights);
        // Clears the call count left by the previous case, so each expected number stands for one
        // OnGetLog.
        ostrel::sim::Reset();
        CAccessLog dialog(nullptr);
        dialog.OnInitDialog();
        dialog.OnGetLog();
        EXPECT_EQ(ostrel::sim::CallCount("SelectAccessLogList"), c.queries);
        // A refusal is silent as well: neither outcome may open a message box.
        EXPECT_TRUE(Modals().empty());
    }
}

TEST_F(AccessLogWindow, QuerySpansTheWholeLocalDaysAndSendsOnlyTheFiltersSwitchedOn)
{
    // Nine hours ahead of UTC, so a local day differs from a UTC day: midnight on 1 May is 15:00
    // UTC on 30 April. Code that used UTC days would fail here.
    LocalZone zone("KST-9");
    CAccessLog dialog(nullptr);
    dialog.OnInitDialog();
    const wxDateTime day(1, wxDateTime::May, 2016);
    dialog.m_dtFrom->SetValue(day);
    // Both ends are the same day, so the span must come from widening it: 00:00:00 to 23:59:59,
    // the last second included.
    dialog.m_dtTo->SetValue(day);
    AccessLogQuery query;
    dialog.BuildQuery(query);
    EXPECT_EQ(query.nCategory, 'A');
    EXPECT_EQ(query.nFrom, Wall(2016, 5, 1));
    EXPECT_EQ(query.nTo, Wall(2016, 5, 1, 23, 59, 59));
    EXPECT_EQ(FormatDateTime(query.nFrom), "2016-05-01 00:00:00");
    EXPECT_EQ(FormatDateTime(query.nTo), "2016-05-01 23:59:59");
    // With nothing picked in the function list, the query carries -1.
    EXPECT_EQ(query.nFunction, -1);

    // A typed field counts only while its box is checked; the address
    // 0.0.0.0 is no address.
    dialog.m_editAdminID->ChangeValue("root");
    dialog.m_ipAdmin->SetAddressText("0.0.0.0");
    dialog.m_checkAdminIP->SetValue(true);
    dialog.m_ipAdmin->Enable(true);
    // The third entry of the administrator list, expected to arrive as the logout code and not as
    // its position.
    dialog.m_comboAccess->SetSelection(2);
    dialog.BuildQuery(query);
    EXPECT_STREQ(query.szAdminID, "");
    EXPECT_STREQ(query.szAdminIP, "");
    EXPECT_EQ(query.nFunction, ACCESS_LOG_LOGOUT);
    dialog.m_ipAdmin->SetAddressText("10.0.0.5");
    // Only the field is enabled, and no box is touched for it; the ID typed earlier is now
    // expected in the query, so the enabled state is what decides.
    dialog.m_editAdminID->Enable(true);
    dialog.BuildQuery(query);
    EXPECT_STREQ(query.szAdminID, "root");
    EXPECT_STREQ(query.szAdminIP, "10.0.0.5");

    // Switching the category resets the filters and offers its own functions.
    ChooseUsers(dialog);
    EXPECT_FALSE(dialog.m_checkAdminIP->IsChecked());
    EXPECT_FALSE(dialog.m_ipAdmin->IsEnabled());
    EXPECT_TRUE(dialog.m_checkUserName->IsShown());
    // The function list is refilled for each category: 4 entries for users, and 6 again after the
    // switch back below.
    EXPECT_EQ(dialog.m_comboAccess->GetCount(), 4u);
    dialog.m_editUserName->ChangeValue("Ann Berg");
    dialog.m_checkUserName->SetValue(true);
    // Setting a check box from code sends no event, so the field is enabled by hand as well.
    dialog.m_editUserName->Enable(true);
    dialog.BuildQuery(query);
    EXPECT_EQ(query.nCategory, 'U');
    EXPECT_STREQ(query.szUserName, "Ann Berg");
    dialog.m_radioAdmin->SetValue(true);
    dialog.OnBnClickedAdmin();
    EXPECT_FALSE(dialog.m_checkUserName->IsShown());
    EXPECT_EQ(dialog.m_comboAccess->GetCount(), 6u);
}

// Logs three administrator and two user entries into one trail, then reads each category in turn.
// Neither list may contain entries of the other, and the rows are expected in the order of
// logging.
TEST_F(AccessLogWindow, GetLogListsTheEntriesOfEachCategoryAndAFailureLeavesTheGridEmpty)
{
    LogAccount("admin", "192.168.1.20", "login", "admin", ADMIN_LEVEL_ADMINISTRATOR);
    LogAccount("admin", "192.168.1.20", "insert", "clerk", ADMIN_LEVEL_OPERATOR);
    LogAccount("clerk", "192.168.1.31", "login", "clerk", ADMIN_LEVEL_OPERATOR);
    LogUser("insert", "4001", "Ann Berg");
    LogUser("modify", "4002", "Bo Lind", "Works");

    CAccessLog dialog(nullptr);
    dialog.OnInitDialog();
    dialog.OnGetLog();
    // The account concerned and its level, from the entry's account copy.
    EXPECT_EQ(Rows(dialog, {1, 2, 3, 4, 7}),
              (std::vector<std::string>{"admin|192.168.1.20|login|admin|Administrator",
                                        "admin|192.168.1.20|insert|clerk|Operator",
                                        "clerk|192.168.1.31|login|clerk|Operator"}));
    // The entries are stamped at the time of the run, so only the date part, the first ten
    // characters, is compared.
    EXPECT_EQ(dialog.m_wndReport->GetRowText(0, 0).substr(0, 10), wxDateTime::Today().Format("%Y-%m-%d"));
    EXPECT_FALSE(dialog.m_wndReport->FindColumn(5)->visible) << "the password column stays hidden";
    SaveHiddenWindowScreenshot(&dialog, "access_log_admin.png");

    ChooseUsers(dialog);
    dialog.OnGetLog();
    // Column numbers depend on the category: the level is column 7 for administrators and 13 for
    // users.
    EXPECT_EQ(Rows(dialog, {3, 4, 5, 6, 8, 10, 11, 13}),
              (std::vector<std::string>{
                  "insert|Ann Berg|Sales|555-0101|4001|2016-01-01 00:00:00|2030-12-31 23:59:59|Normal User",
                  "modify|Bo Lind|Works|555-0101|4002|2016-01-01 00:00:00|2030-12-31 23:59:59|Normal User"}));
    // These two stay out of sight in the user grid and are also absent from the CSV header
    // expected in the export test.
    for (int hidden : {9, 12})
        EXPECT_FALSE(dialog.m_wndReport->FindColumn(hidden)->visible);
    SaveHiddenWindowScreenshot(&dialog, "access_log_user.png");

    ostrel::sim::FailNext("SelectAccessLogList", -201);
    // The answer is arranged beforehand, because the box opens inside OnGetLog.
    ExpectMessageBox(wxID_OK);
    dialog.OnGetLog();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Fail to receive data from server"});
    // The two rows of the query before must be gone, so old entries cannot pass for the result of
    // a failed one.
    EXPECT_EQ(dialog.m_wndReport->GetRowCount(), 0);
}

// Uses one name with a comma and one that a spreadsheet would take for a formula, then checks the
// export both through the application's own reader and as raw bytes.
TEST_F(AccessLogWindow, CsvExportQuotesCommasAndKeepsFormulasAsText)
{
    LogUser("insert", "4001", "O'Brien, J");
    LogUser("insert", "4002", "=1+1");
    CAccessLog dialog(nullptr);
    dialog.OnInitDialog();
    const fs::path path = out.Path() / "log.csv";
    dialog.m_chooseCsvPath = [&](wxWindow*) { return wxString(path.string()); };

    // Nothing shown: nothing to export.
    dialog.ExportAccessLogCsv();
    // The trail already holds two entries, but none has been fetched: the export takes what the
    // grid shows, not what the store holds.
    EXPECT_EQ(dialog.m_nLastStatusId, 10787);
    EXPECT_FALSE(fs::exists(path));

    ChooseUsers(dialog);
    dialog.OnGetLog();
    dialog.ExportAccessLogCsv();
    const auto records = CsvRecords(path);
    // One header and two users. It is an ASSERT because the records are indexed below.
    ASSERT_EQ(records.size(), 3u);
    // Twelve names for fourteen grid columns, since the hidden columns 9 and 12 are left out.
    EXPECT_EQ(records[0], (std::vector<std::string>{"Date", "Admin ID", "IP", "Function", "User", "Department",
                                                    "Telephone", "Email", "User ID", "Start Date", "Expire Date",
                                                    "User Level"}));
    EXPECT_EQ(records[1][4], "O'Brien, J");
    EXPECT_EQ(records[2][4], "'=1+1") << "a spreadsheet shows it as the text =1+1";
    const std::string text = FileText(path);
    // Looked up in the raw text, because the reader removes the quotes and could not show that
    // they were written.
    EXPECT_NE(text.find(",\"O'Brien, J\","), std::string::npos);
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    EXPECT_NE(text.substr(text.size() - 2), "\r\n") << "no line end after the last row";

    // A file that cannot be created is said so.
    ExpectMessageBox(wxID_OK);
    // The folder "missing" does not exist, so the file cannot be created inside it.
    EXPECT_FALSE(dialog.WriteCsvFile((out.Path() / "missing" / "log.csv").string()));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Cannot open selected file"});
}

// Sets up one reader whose four kinds of saved log each take a different course: a short binary
// log, a larger one, one never stored and one too long for the buffer.
TEST_F(AccessLogWindow, SavedLogsWriteOneFilePerKindTheReaderKeeps)
{
    ASSERT_EQ(ostrel::sim::AddReader(0x01000700, MODEL_KAVIO, "700", "10.0.0.70", true), 0);
    ASSERT_EQ(ostrel::sim::SetConnected(0x01000700, true), 0);
    // The length is given because the text contains a zero byte; without it the string would end
    // after "SL" and the test would not notice a writer that stops at zeros.
    const std::string normal("SL\0\x01\x02", 5);
    const std::string events(4096, '\x5A');
    ASSERT_EQ(ostrel::sim::WriteSection(0x01000700, ostrel::sim::SavedLogSection(0), normal), 0);
    ASSERT_EQ(ostrel::sim::WriteSection(0x01000700, ostrel::sim::SavedLogSection(2), events), 0);
    // More than the buffer holds: the reported length cannot be written.
    ASSERT_EQ(ostrel::sim::WriteSection(0x01000700, ostrel::sim::SavedLogSection(3),
                                        std::string(kSavedLogBufferSize + 1, 'x')),
              0);

    CAccessLog dialog(nullptr);
    dialog.OnInitDialog();
    // Counts how often the folder is asked for: once for the whole query, not once per kind or
    // file.
    int folderAsks = 0;
    dialog.m_chooseFolder = [&](wxWindow*) {
        ++folderAsks;
        return wxString(out.Path().string());
    };
    // Stands in for the device picker and returns the simulated reader; true means a choice was
    // made.
    dialog.m_pickDevices = [](wxWindow*, std::vector<DeviceListItem>& devices) {
        DeviceListItem device{};
        device.nDeviceID = 0x01000700;
        device.nModel = MODEL_KAVIO;
        devices.push_back(device);
        return true;
    };
    AnswerAllMessageBoxes(wxID_OK);
    dialog.OnTraceQuery(); // "GSL" is chosen at the start
    EXPECT_EQ(folderAsks, 1);
    // File names start with the device number in decimal, 16779008 for 0x01000700.
    const std::string id = std::to_string(0x01000700);
    EXPECT_EQ(FileText(out.Path() / (id + "_SL.dat")), normal);
    EXPECT_EQ(FileText(out.Path() / (id + "_SLE.dat")), events);
    EXPECT_FALSE(fs::exists(out.Path() / (id + "_SLO.dat"))) << "-306: the reader keeps none";
    EXPECT_FALSE(fs::exists(out.Path() / (id + "_SLEO.dat"))) << "longer than the buffer";
    // A single box for four kinds: the kind the reader does not keep passes without a message, and
    // only the one that is too long is reported.
    ASSERT_EQ(MessageTexts().size(), 1u);
    // Finding the text at position 0 means the message starts with it. The code is 0 because the
    // call itself succeeded and only the length was unusable.
    EXPECT_EQ(MessageTexts()[0].rfind("GetSaveLogFromDevice() Error = 0", 0), 0u) << MessageTexts()[0];

    // A failing kind is reported and the next kinds follow.
    ClearModals();
    // Removed so that its presence after the second run proves it was written again.
    fs::remove(out.Path() / (id + "_SLE.dat"));
    AnswerAllMessageBoxes(wxID_OK);
    // Only the next call fails, which is the first kind; the event log comes later and must still
    // be written.
    ostrel::sim::FailNext("GetSaveLogFromDevice", -201);
    dialog.OnTraceQuery();
    EXPECT_EQ(MessageTexts().front(), "GetSaveLogFromDevice() Error = -201");
    EXPECT_TRUE(fs::exists(out.Path() / (id + "_SLE.dat")));

    // No device chosen.
    ClearModals();
    dialog.m_pickDevices = [](wxWindow*, std::vector<DeviceListItem>&) { return false; };
    dialog.OnTraceQuery();
    // Cancelling the picker leaves a status text and no further work.
    EXPECT_EQ(dialog.m_nLastStatusId, 10648);
}

// Needs neither a window nor the store, because FormatTemplateTrace works on a list alone. Six
// entries go in and three come out: two with exactly eleven pieces and one marker.
TEST(TemplateTrace, WritesElevenPieceEntriesAndMarkersAndSkipsTheRest)
{
    CObLinkedList entries;
    auto add = [&](int origin, const char* text) {
        TplLogEntry entry{};
        entry.nTime = Wall(2016, 5, 1, 9, 30, 0);
        entry.nOrigin = origin;
        // The length excludes the terminating zero; the text is expected to be taken by this
        // length.
        entry.nTextLen = static_cast<uint32_t>(std::strlen(text));
        std::memcpy(entry.szText, text, entry.nTextLen);
        AddRecordCopy(entries, entry);
    };
    add(100, "3;4001;1;5;0102030405060708;2000;77;78;0;1;5;");  // 11 pieces and a trailing separator
    add(100, "3;4001;1;5;0102030405060708;2000;77;78;0;1");     // 10
    add(201, "3;4001;1;5;0102030405060708;2000;77;78;0;1;5;6"); // 12
    // The second piece is empty and must still count. A splitter that merges neighbouring
    // separators would find ten pieces and drop the entry.
    add(200, "1;;1;5;0000000000000000;2000;0;0;0;0;0");         // an empty piece counts
    add(1300, " ");
    // An origin the formatter does not know is left out without a placeholder.
    add(999, "unknown");
    const std::string text = FormatTemplateTrace(entries);
    // The legend ends where a blank line is followed by the first time stamp. Adding 4 keeps both
    // line ends in the legend, so the rest starts exactly at "2016".
    const std::string legend = text.substr(0, text.find("\r\n\r\n2016") + 4);
    EXPECT_EQ(legend.rfind("\r\n#############    ERROR CODE    ##############\r\n[1]   1 <= nIndex <= 20", 0), 0u);
    EXPECT_NE(legend.find("[11] nTemplatecs != checksumOf(bTemplate)  존재\r\n\r\n"), std::string::npos);
    // The first piece becomes the number in brackets and the other ten follow under their names,
    // so 4001 appears as nUserIdn. The marker has no fields and is set off by an empty line.
    EXPECT_EQ(text.substr(legend.size()),
              "2016-05-01 09:30:00 [Console: CTaskReceiveUserData::DeviceUserDataToDB(from TERM)] [3] nUserIdn=4001"
              "\tnType=1\tnIndex=5\ttemplate=0x0102030405060708\tnLen=2000\tcs=77\tcs2=78\tencrypt=0\tupdated=1"
              "\tupdateIndex=5\r\n"
              "2016-05-01 09:30:00 [Server : Rosterdll::Select User FaceTemplate(from DB  )] [1] nUserIdn="
              "\tnType=1\tnIndex=5\ttemplate=0x0000000000000000\tnLen=2000\tcs=0\tcs2=0\tencrypt=0\tupdated=0"
              "\tupdateIndex=0\r\n"
              "\r\n2016-05-01 09:30:00 [Console: CTaskTransmitUserData::OverwriteToDevice(to TERM  )]\r\n");
    entries.RemoveAll();
}

// Follows a stored marker through the dialog to the file and the viewer, then covers a folder that
// cannot be written to and the clearing of the log.
TEST_F(AccessLogWindow, TemplateTraceIsWrittenInTheLegendsCodePageAndOpenedInTheViewer)
{
    TplLogEntry marker{};
    marker.nTime = Wall(2016, 5, 1, 8);
    marker.nOrigin = TPL_LOG_TRANSFER;
    marker.szText[0] = ' ';
    marker.nTextLen = 1;
    ASSERT_EQ(OSTREL_CALL(Vigil, UpdateTPLLogList, &marker), 0);

    CAccessLog dialog(nullptr);
    dialog.OnInitDialog();
    std::vector<wxString> opened;
    // Records the path instead of starting a viewer; returning true reports success.
    dialog.m_openFile = [&](const wxString& path) {
        opened.push_back(path);
        return true;
    };
    // The picker below captures this variable by reference, so changing it later redirects the
    // next query.
    wxString folder = out.Path().string();
    dialog.m_chooseFolder = [&](wxWindow*) { return folder; };
    dialog.m_radioTpl->SetValue(true);
    dialog.OnBnClickedTpl();
    EXPECT_TRUE(dialog.m_buttonClear->IsEnabled());
    dialog.OnTraceQuery();
    const fs::path path = out.Path() / "PalisarLog.log";
    // Exactly one file is opened, and it is the one just written.
    ASSERT_EQ(opened, std::vector<wxString>{wxString(path.string())});
    const std::string bytes = FileText(path);
    // The literal here is UTF-8, so finding its bytes would mean the text was written without
    // conversion.
    EXPECT_EQ(bytes.find("존재"), std::string::npos) << "not UTF-8";
    wxCSConv cp949("CP949");
    ASSERT_TRUE(cp949.IsOk());
    // Decoding back from code page 949 shows that the Korean words survived and not merely that
    // they are no longer UTF-8.
    const wxString decoded(bytes.data(), cp949, bytes.size());
    EXPECT_NE(decoded.utf8_string().find("[1]   1 <= nIndex <= 20, bTemplate=0x00    존재\r\n"), std::string::npos);
    EXPECT_NE(decoded.utf8_string().find(
                  "\r\n2016-05-01 08:00:00 [Console: CTaskTransmitUserData::TransferToDevice (to TERM  )]\r\n"),
              std::string::npos);

    // A folder that cannot hold the file: said so, nothing opened.
    opened.clear();
    folder = (out.Path() / "missing").string();
    ExpectMessageBox(wxID_OK);
    dialog.OnTraceQuery();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"File Open Error - " + (out.Path() / "missing" / "PalisarLog.log").string()});
    // The viewer must not be started for a file that was never written.
    EXPECT_TRUE(opened.empty());

    // Clear empties the log; a refusal is reported.
    dialog.ClearTemplateLog();
    CObLinkedList left;
    EXPECT_EQ(OSTREL_CALL(Vigil, SelectTPLLogList, 0, 0, &left), 0);
    // The clearing before this one was allowed to succeed; this one is refused, and the refusal
    // must reach the user as a message.
    ostrel::sim::FailNext("DeleteTPLLogList", -201);
    ClearModals();
    ExpectMessageBox(wxID_OK);
    dialog.ClearTemplateLog();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Fail to receive data from server"});
}

} // namespace

namespace {

// Guards against the usual dialog behaviour, where Enter presses the default button and Escape
// closes the window.
TEST_F(AccessLogWindow, EnterAndEscapeNeitherRunAButtonNorCloseOnlyCloseDoes)
{
    // Starts the call count at zero, so the check after the keys covers this dialog alone.
    ostrel::sim::Reset();
    CAccessLog dialog(nullptr);
    dialog.OnInitDialog();
    dialog.Show();
    PumpPending();
    for (int key : {WXK_ESCAPE, WXK_RETURN, WXK_NUMPAD_ENTER}) {
        // The char hook is the event a window sees before ordinary key handling, which is where a
        // dialog turns Enter and Escape into actions.
        wxKeyEvent press(wxEVT_CHAR_HOOK);
        press.m_keyCode = key;
        press.SetEventObject(&dialog);
        dialog.ProcessWindowEvent(press);
        // A key could also post its action for later, so waiting events are run before the window
        // is checked.
        PumpPending();
        EXPECT_TRUE(dialog.IsShown()) << key;
    }
    // Checked once for all three keys: a press of Get Log by the Enter key would have sent a
    // query.
    EXPECT_EQ(ostrel::sim::CallCount("SelectAccessLogList"), 0);
    // The same event a click on the close button would send, so the one permitted way out is
    // tested too.
    wxCommandEvent close(wxEVT_BUTTON, wxID_CANCEL);
    close.SetEventObject(dialog.FindWindow(wxID_CANCEL));
    dialog.ProcessWindowEvent(close);
    EXPECT_FALSE(dialog.IsShown());
    EXPECT_EQ(dialog.GetReturnCode(), wxID_CANCEL);
}

} // namespace
