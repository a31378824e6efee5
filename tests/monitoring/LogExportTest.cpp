// What the event-log export writes: the values of the log columns, quoting
// and neutralised formulas, the entries it leaves out, and its failures.

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/EventNames.h"
#include "app/core/TimeConv.h"
#include "tests/support/TempDir.h"
#include "users/io/LogExport.h"

using namespace ostrel::userio;

namespace {

// Checks the export at two levels: ExportLogValue for one cell and WriteLogCsv for a whole file.
// Device and user names reach both through the callbacks in LogExportNames, backed here by two
// maps, and the finished file is read back and compared byte by byte.
LogDataInfo Entry(uint32_t device, int32_t time, uint16_t code, uint32_t user)
{
    LogDataInfo entry{};
    entry.nTime = time;
    entry.nEventCode = code;
    entry.nUserID = user;
    entry.nDeviceID = device;
    return entry;
}

// The position is the column number that ExportLogValue and the `selected` flags use, so the order
// must stay as it is: 2 is the device ID, 5 the user ID.
const std::vector<std::string> kCaptions = {"", "Date", "Device ID", "Device", "Event", "User ID", "User", "Status",
                                            "No"};

// Binary mode keeps the "\r\n" line ends as written, on every platform.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

TEST(LogExport, WritesTheChosenColumnsQuotedAndWithoutFormulas)
{
    const std::map<uint32_t, std::string> devices = {{0x30000000u + 501, "Dock, \"East\""}, {502, "=1+2"}};
    const std::map<uint32_t, std::string> users = {{4001, "Ann Berg"}};
    LogExportNames names;
    // The callbacks hold the maps by reference and answer an empty string for an ID they lack; the
    // export turns that into "Unknown".
    names.deviceName = [&](uint32_t id) { return devices.count(id) ? devices.at(id) : std::string(); };
    names.userName = [&](uint32_t id) { return users.count(id) ? users.at(id) : std::string(); };

    const int32_t t = 1700000000;
    const LogDataInfo known = Entry(0x30000000u + 501, t, 55, 4001);
    const LogDataInfo formula = Entry(502, t + 1, 39, 7);
    const LogDataInfo unknown = Entry(503, t + 2, 3, 0);
    // Every column's value, the unnamed first and the last two empty.
    struct Case {
        int column;
        std::string value;
    };
    for (const Case& c : {Case{0, ""}, Case{1, FormatDateTime(t)}, Case{2, "501"}, Case{3, "Dock, \"East\""},
                          Case{4, GetEventName(55)}, Case{5, "4001"}, Case{6, "Ann Berg"}, Case{7, ""}, Case{8, ""}})
        EXPECT_EQ(ExportLogValue(known, c.column, names), c.value) << c.column;
    EXPECT_EQ(ExportLogValue(unknown, 3, names), "Unknown");
    EXPECT_EQ(ExportLogValue(unknown, 6, names), "Unknown");

    ostrel::test::TempDir folder;
    const std::string path = folder.File("log.csv");
    std::vector<int> selected(9, 1); // the unnamed column too: never written
    selected[1] = 0;
    std::vector<int> percents;
    // The entry with the unknown code stands in the middle, so the row after it must still be
    // written.
    ASSERT_EQ(WriteLogCsv(path, {&known, &unknown, &formula}, selected, kCaptions, names,
                          [&](int percent) { percents.push_back(percent); }),
              ExportResult::Done);
    // Columns 2 to 8 are written. The comma and quotes force quoting with each inner quote
    // doubled, "=1+2" gets a leading apostrophe, and the empty Status and No columns leave the two
    // commas at the end.
    EXPECT_EQ(ReadFile(path), "501,\"Dock, \"\"East\"\"\"," + GetEventName(55) + ",4001,Ann Berg,,\r\n" + "502,'=1+2," +
                                  GetEventName(39) + ",7,Unknown,,\r\n")
        << "the entry of an unknown code is left out";
    // Progress counts the skipped entry too: 1, 2 and 3 of 3 entries give 33, 66 and 100.
    EXPECT_EQ(percents, (std::vector<int>{33, 66, 100}));

    EXPECT_EQ(WriteLogCsv(path, {}, selected, kCaptions, names, nullptr), ExportResult::NoData);
    // The folder "missing" was not created, so the file cannot be opened.
    EXPECT_EQ(WriteLogCsv(folder.File("missing/log.csv"), {&known}, selected, kCaptions, names, nullptr),
              ExportResult::CannotOpen);
}
