/*
 * Runs the settings file, the local reader list stored in it, the registry file and the date
 * picker conversions, using files in temporary folders. The settings functions take no path; the
 * fixture points the executable folder at its own folder, and they find the file from there. The
 * profile functions likewise work on whatever OpenRegistry opened last. Both are process-wide
 * state, so each fixture sets its place before a test and moves away from it afterwards. Tests
 * compare parsed values, raw texts and, where the layout counts, the whole file byte by byte.
 */
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "app/DatePicker.h"
#include "app/Registry.h"
#include "app/Settings.h"
#include "app/core/Paths.h"
#include "app/core/TimeConv.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

using ostrel::test::TempDir;

namespace {

// Binary mode keeps CR LF as it stands, so the result can be compared byte for byte. A file that
// does not open gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& text)
{
    // The unnamed stream dies at the end of the statement, which flushes and closes the file
    // before the caller reads it. Earlier content is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

// The settings file of a program folder of its own.
struct SettingsFile : ::testing::Test {
    TempDir folder;
    void SetUp() override { SetExecutableFolder(folder.Path().string()); }
    // An empty folder ends the override, and the executable folder is again that of the running
    // program.
    void TearDown() override { SetExecutableFolder(""); }
    std::string Path() const { return folder.File("VARNEK_vql.ini"); }
};

TEST_F(SettingsFile, FirstStartWritesEveryDefaultAndTheNextStartReadsThemUnchanged)
{
    // If the path led anywhere else, the rest of the test would read and write a foreign file, so
    // it stops here.
    ASSERT_EQ(GetIniFilePath(), Path());
    IniSettings first = LoadIniSettings();
    struct Key {
        const char* section;
        const char* key;
        const char* value;
    };
    // Read back as raw text, apart from the struct checked below: the struct could hold the right
    // defaults even if nothing had reached the file.
    const Key written[] = {
        {"EventView", "User", "1"},        {"DefaultACGroup", "Index", "254"},   {"Option", "SyncTime", "0"},
        {"Option", "LockDevice", "0"},     {"Option", "TransferMode", "0"},      {"Option", "ACTransferMode", "0"},
        {"EventSpecialUser", "show", "0"}, {"EventSpecialUser", "detail", "0"},  {"Option", "TAFormatDisplayDays", "0"},
        {"FP", "EnrollDevice", "0"},       {"FP", "AdvancedEnroll", "1"},
    };
    for (const Key& k : written)
        EXPECT_EQ(ReadIniString(k.section, k.key), k.value) << k.section << " " << k.key;
    EXPECT_EQ(first.nEventViewUser, 1);
    EXPECT_EQ(first.nDefaultACGroup, 254);
    EXPECT_EQ(first.nAdvancedEnroll, 1);
    for (int flag : {first.nSyncTime, first.nLockDevice, first.nTransferMode, first.nACTransferMode,
                     first.nTAFormatDisplayDays, first.nEnrollDevice})
        EXPECT_EQ(flag, 0);
    EXPECT_FALSE(first.bEventSpecialUserShow || first.bEventSpecialUserDetail);

    // Taken after the first load has filled in every key, so the second load has nothing to add
    // and the bytes must stay equal.
    const std::string text = ReadFile(Path());
    IniSettings second = LoadIniSettings();
    EXPECT_EQ(ReadFile(Path()), text);
    EXPECT_EQ(second.nEventViewUser, 1);
    EXPECT_EQ(second.nDefaultACGroup, 254);
    EXPECT_EQ(second.nAdvancedEnroll, 1);
}

TEST_F(SettingsFile, StartupReaderTakesTheFilesValuesAndFillsOnlyTheMissingKeys)
{
    // Written by hand: other case, blanks, CR LF, a quoted value, a word.
    WriteFile(Path(), "[serverip]\r\nip = 10.1.2.3 \r\nport=\"1490\"\r\n"
                      "[EVENTVIEW]\r\nuser=7\r\n[Option]\r\nLockDevice=1\r\nTransferMode=yes\r\n"
                      "[EventSpecialUser]\r\nshow=1\r\ndetail=01\r\n[FP]\r\nAdvancedEnroll=0\r\n");
    IniSettings s = LoadIniSettings();
    EXPECT_EQ(s.nEventViewUser, 7);
    EXPECT_EQ(s.nLockDevice, 1);
    EXPECT_EQ(s.nTransferMode, 0); // not a number: 0, and the text stays
    EXPECT_TRUE(s.bEventSpecialUserShow);
    EXPECT_FALSE(s.bEventSpecialUserDetail); // only the text "1" is on
    EXPECT_EQ(s.nAdvancedEnroll, 0);
    // The key is not in the file, so the default is returned here and also written, as the read of
    // "254" below shows.
    EXPECT_EQ(s.nDefaultACGroup, 254);
    EXPECT_EQ(ReadIniString("Option", "TransferMode"), "yes");
    EXPECT_EQ(ReadIniString("DefaultACGroup", "Index"), "254");
    // Section and key match in any case, the blanks around the equals sign and after the address
    // are dropped, and the quotes around 1490 do not belong to the value.
    EXPECT_EQ(ReadIniString("ServerIP", "IP"), "10.1.2.3");
    EXPECT_EQ(ReadIniString("ServerIP", "Port"), "1490");
}

TEST_F(SettingsFile, WritesDeleteKeysAndSectionsAndReadsStayWithinTheLimit)
{
    EXPECT_EQ(ReadIniString("DeviceTime", "5"), ""); // no file yet
    // The value comes first, then section and key. All three are plain texts, so a wrong order
    // would still compile.
    ASSERT_TRUE(WriteIniString("1700000000", "DeviceTime", "5"));
    ASSERT_TRUE(WriteIniString("-3", "DeviceTime", "6"));
    ASSERT_TRUE(WriteIniString("1;2;255;", "EventProfile", "Index"));
    EXPECT_EQ(ReadIniString("devicetime", "5"), "1700000000");

    // A null value deletes one key; its neighbour "6" must survive. With a null key as well, as
    // below, the whole section goes, while EventProfile stays.
    EXPECT_TRUE(WriteIniString(nullptr, "DeviceTime", "5"));
    EXPECT_EQ(ReadIniString("DeviceTime", "5"), "");
    EXPECT_EQ(ReadIniString("DeviceTime", "6"), "-3");
    EXPECT_TRUE(WriteIniString(nullptr, "DeviceTime", nullptr));
    EXPECT_EQ(ReadIniString("DeviceTime", "6"), "");
    EXPECT_EQ(ReadIniString("EventProfile", "Index"), "1;2;255;");

    // Values are text as written: nothing in them is taken for a variable.
    for (const char* text : {"salt$HOME", "${HOME}x", "%HOME%", "$(HOME)"}) {
        ASSERT_TRUE(WriteIniString(text, "Security", "PasswordSalt"));
        EXPECT_EQ(ReadIniString("Security", "PasswordSalt"), text);
    }
    // The same kind of text put in the file directly, which shows that the reader alone leaves it
    // unexpanded, whatever the writer does.
    WriteFile(Path(), "[ServerIP]\nIP=$HOSTNAME\n");
    EXPECT_EQ(ReadIniString("ServerIP", "IP"), "$HOSTNAME");

    // A read gives at most 259 bytes, so of the 300 sevens written the first 259 come back.
    ASSERT_TRUE(WriteIniString(std::string(300, '7').c_str(), "EventProfile", "Index"));
    EXPECT_EQ(ReadIniString("EventProfile", "Index"), std::string(259, '7'));
    std::string accents;
    for (int i = 0; i < 150; ++i)
        accents += "\xC3\xA9"; // U+00E9, two bytes each
    // These are 150 characters in 300 bytes. Byte 259 would be the first half of the 130th
    // character, so the read ends after 129 whole ones, at byte 258.
    ASSERT_TRUE(WriteIniString(accents.c_str(), "EventProfile", "Index"));
    EXPECT_EQ(ReadIniString("EventProfile", "Index"), accents.substr(0, 258)); // no character cut in two
    EXPECT_EQ(ReadIniString("Event/Profile", "Index"), ""); // not a section name
}

TEST_F(SettingsFile, FileThatCannotBeWrittenLosesTheDefaultsButTheyStillHold)
{
    // This folder does not exist and neither the write nor the load may create it. The write
    // reports failure, while the load returns its defaults all the same.
    SetExecutableFolder((folder.Path() / "gone").string());
    EXPECT_FALSE(WriteIniString("1", "Option", "SyncTime"));
    IniSettings s = LoadIniSettings();
    EXPECT_EQ(s.nDefaultACGroup, 254);
    EXPECT_EQ(s.nAdvancedEnroll, 1);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "gone"));
}

TEST(IniNumbers, IntegerOfTheText)
{
    // Leading blanks and a sign are accepted and reading ends at the first character that is no
    // digit, so " 7x" is 7; "- 3" is 0 because the sign must touch the digits. Larger numbers keep
    // their low 32 bits: 2147483648 is 2^31 and turns into INT32_MIN, 4294967295 is 2^32 - 1 and
    // turns into -1.
    const std::pair<const char*, int> cases[] = {
        {"", 0},     {"12", 12},    {" 7x", 7},         {"-1", -1},          {"+5", 5},
        {"abc", 0},  {"- 3", 0},    {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
        {"2147483648", INT32_MIN},  {"4294967295", -1},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(IniTextToInt(text), value) << '"' << text << '"';
}

TEST_F(SettingsFile, LocalReaderListKeepsOneEntryPerReaderAndReusesFreedSlots)
{
    AddLocalReader(101);
    AddLocalReader(101);
    EXPECT_EQ(ReadIniString("LocalReader", "Count"), "1");
    // The id is unsigned but its text is signed: 2^31 is stored as -2147483648. The second add
    // must recognise that text as the same reader, or the count would reach 3.
    AddLocalReader(2147483648u);
    EXPECT_EQ(ReadIniString("LocalReader", "Reader2"), "-2147483648");
    AddLocalReader(2147483648u);
    EXPECT_EQ(ReadIniString("LocalReader", "Count"), "2");

    // Removing writes -1 into the slot instead of deleting it or moving others up, so the numbers
    // of the later slots stay valid.
    RemoveLocalReader(101);
    EXPECT_EQ(ReadIniString("LocalReader", "Reader1"), "-1");
    EXPECT_EQ(ReadIniString("LocalReader", "Count"), "2"); // never shrinks
    // The freed slot 1 is taken before the list grows, with the count still 2. The next add finds
    // no -1 and becomes Reader3, raising the count.
    AddLocalReader(303);
    EXPECT_EQ(ReadIniString("LocalReader", "Reader1"), "303");
    AddLocalReader(404);
    EXPECT_EQ(ReadIniString("LocalReader", "Count"), "3");
    EXPECT_EQ(ReadIniString("LocalReader", "Reader3"), "404");

    // The unsigned id has to match its negative text here too.
    RemoveLocalReader(2147483648u);
    EXPECT_EQ(ReadIniString("LocalReader", "Reader2"), "-1");
    RemoveLocalReader(999); // not listed: nothing changes
    EXPECT_EQ(ReadIniString("LocalReader", "Reader1"), "303");
    EXPECT_EQ(ReadIniString("LocalReader", "Reader3"), "404");
}

TEST_F(SettingsFile, LocalReaderListIsReadOnceWhateverItsCount)
{
    // Hand-edited: a count far beyond the slots there are.
    WriteFile(Path(), "[LocalReader]\nCount=1000000000\nReader2=-1\nReader7=77\nreader9=99\nReader07=5\n"
                      "Reader1000000001=8\n");
    // Just the slots that have a key are listed; trying every number up to the count would take a
    // billion lookups. "reader9" is accepted in its other case, "Reader07" is not the name of slot
    // 7, and Reader1000000001 lies one past the count.
    const LocalReaderSlots list = ReadLocalReaderSlots();
    EXPECT_EQ(list.count, 1000000000);
    EXPECT_EQ(list.slots, (std::map<int, int>{{2, -1}, {7, 77}, {9, 99}}));

    struct Case {
        int value;
        int slot; // the first slot holding it; 0: none
    };
    // A slot without a key counts as 0, so looking for 0 finds slot 1. The values 5 and 8 are not
    // found because their keys were left out of the list.
    const Case cases[] = {{77, 7}, {-1, 2}, {99, 9}, {0, 1}, {5, 0}, {8, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(FirstLocalReaderSlot(list, c.value), c.slot) << c.value;
    // The stored 0 in slot 2 comes before the missing slot 3. With both slots of a two-slot list
    // filled by other values there is no 0 at all, and in a list of three the missing third slot
    // is the first to match.
    EXPECT_EQ(FirstLocalReaderSlot({3, {{1, 4}, {2, 0}}}, 0), 2);
    EXPECT_EQ(FirstLocalReaderSlot({2, {{1, 4}, {2, 5}}}, 0), 0);
    EXPECT_EQ(FirstLocalReaderSlot({3, {{1, 4}, {2, 5}}}, 0), 3);

    AddLocalReader(77); // listed: nothing changes
    AddLocalReader(5);  // takes the free slot
    EXPECT_EQ(ReadIniString("LocalReader", "Reader2"), "5");
    // Slot 1 has no key, but that reads as 0 and not as -1, so it is not free. The new slot
    // 1000000001 replaces the stale 8 that stood beyond the old count.
    AddLocalReader(6); // no free slot left: the list grows
    EXPECT_EQ(ReadIniString("LocalReader", "Count"), "1000000001");
    EXPECT_EQ(ReadIniString("LocalReader", "Reader1000000001"), "6");
    RemoveLocalReader(99);
    EXPECT_EQ(ReadIniString("LocalReader", "reader9"), "-1");

    // Counted to the largest number: nothing more fits, nothing is written.
    WriteFile(Path(), "[LocalReader]\nCount=2147483647\nReader1=3\n");
    // One more slot would take the count past the largest 32-bit integer. The slots without a key
    // do not help, since they are not free, and the file must keep its exact bytes.
    AddLocalReader(4);
    EXPECT_EQ(ReadFile(Path()), "[LocalReader]\nCount=2147483647\nReader1=3\n");
}

TEST_F(SettingsFile, RepeatedSectionsAndNamelessKeysAreToldOnceAndLeftOutButKeptInTheFile)
{
    const std::string text = "[A]\nx=1\n[B]\nk=2\n=5\n[A]\ny=3\n; note\n[a]\nz=4\n[C]\nc=1\n";
    WriteFile(Path(), text);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadIniString("A", "x"), "1");
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(told, "ostrel: " + Path() + ":5: a key without a name; the line is left out\n"
                    "ostrel: " + Path() + ":6: section [A] appears again; it is left out with its keys\n"
                    "ostrel: " + Path() + ":9: section [a] appears again; it is left out with its keys\n");
    // The file has not changed since the first read, so these four reads must print nothing.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadIniString("A", "y"), ""); // the first [A] holds
    EXPECT_EQ(ReadIniString("a", "z"), "");
    EXPECT_EQ(ReadIniString("B", "k"), "2");
    EXPECT_EQ(ReadIniString("C", "c"), "1");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // told once

    // A write keeps every line where it was.
    ASSERT_TRUE(WriteIniString("7", "C", "d"));
    // [C] is the last section, so its new key goes at the very end and the old text is the
    // unbroken start of the new one.
    EXPECT_EQ(ReadFile(Path()), text + "d=7\n");
    ASSERT_TRUE(WriteIniString("8", "A", "x"));
    // The write changes x in the first [A] only. The repeated sections, the nameless key and the
    // note are ignored when reading but survive writing.
    EXPECT_EQ(ReadFile(Path()), "[A]\nx=8\n[B]\nk=2\n=5\n[A]\ny=3\n; note\n[a]\nz=4\n[C]\nc=1\nd=7\n");
    const IniSettings settings = LoadIniSettings(); // writes its defaults around them
    EXPECT_EQ(settings.nDefaultACGroup, 254);
    // The defaults add lines elsewhere in the file, so only this stretch is compared, not the
    // whole text.
    EXPECT_NE(ReadFile(Path()).find("=5\n[A]\ny=3\n; note\n[a]\nz=4\n"), std::string::npos);

    // Texts the parser would stop on: each reads without a stop (a stop
    // fails the test) and the first section holds.
    const char* tricky[] = {
        "[A]\nv=1\n[a/b]\nv=5\n[A/B]\nv=2\n", "[A/]\nv=1\n[A]\nv=2\n", "[../A]\nv=1\n[A]\nv=2\n", "\t=5\n[A]\nv=1\n",
        "[A]\nv=1\n==\n",          "[A]\r\nv=1\r\n[A]\r\nv=2\r\n", "[A\\]]\nv=3\n[A\\]]\nv=4\n[A]\nv=1\n",
    };
    // Captured only to keep expected messages out of the test output; the text is dropped after
    // the loop.
    testing::internal::CaptureStderr();
    // "[A/]" and "[../A]" count as section A, so the plain [A] after them is the repeat and its 2
    // is ignored. "[A\]]" names a different section, and the [A] behind it is the first.
    for (const char* t : tricky) {
        WriteFile(Path(), t);
        EXPECT_EQ(ReadIniString("A", "v"), "1") << t;
    }
    testing::internal::GetCapturedStderr();
}

struct RegistryFile : ::testing::Test {
    TempDir folder;
    void SetUp() override { OpenRegistry(folder.File("conf/ostrel.conf")); }
    // Opening another file takes the registry off this test's values, so that the next test does
    // not find them.
    void TearDown() override { OpenRegistry(folder.File("other.conf")); }
};

TEST_F(RegistryFile, ValuesSurviveReopeningTheFile)
{
    EXPECT_TRUE(WriteProfileString(reg::kCommandBars, "Layout", "layout2|name=Main;dir=1"));
    EXPECT_TRUE(WriteProfileString("Recent File List", "File1", "/home/$USER/${HOME}/%PATH%.rpt"));
    EXPECT_TRUE(WriteProfileInt(reg::kShortcutBar, "Selected", 2));
    // Zero, 255, the equals sign and the line feed would break a line of the file if stored as
    // they are.
    const std::vector<unsigned char> bytes = {0, 1, 2, 255, '=', '\n'};
    EXPECT_TRUE(WriteProfileBinary("UserList", "Columns", bytes));
    EXPECT_TRUE(WriteWindowPlacement({40, -8, 1024, 700, true}));

    // Without reopening, the checks could pass on values that are merely held in memory.
    OpenRegistry(folder.File("conf/ostrel.conf"));
    EXPECT_EQ(GetProfileString(reg::kCommandBars, "Layout"), "layout2|name=Main;dir=1");
    EXPECT_EQ(GetProfileString("Recent File List", "File1"), "/home/$USER/${HOME}/%PATH%.rpt");
    EXPECT_EQ(GetProfileInt(reg::kShortcutBar, "Selected", -1), 2);
    // Nothing was written for this section, so the given default comes back: the two shortcut bars
    // do not share their value.
    EXPECT_EQ(GetProfileInt(reg::kPalisarShortcutBar, "Selected", -1), -1);
    std::vector<unsigned char> read;
    ASSERT_TRUE(GetProfileBinary("UserList", "Columns", read));
    EXPECT_EQ(read, bytes);
    WindowPlacement placement;
    ASSERT_TRUE(ReadWindowPlacement(placement));
    EXPECT_EQ(placement.x, 40);
    EXPECT_EQ(placement.y, -8);
    EXPECT_EQ(placement.width, 1024);
    EXPECT_EQ(placement.height, 700);
    EXPECT_TRUE(placement.bMaximized);
}

TEST_F(RegistryFile, DamagedFileLosesOnlyTheLinesTheParserWouldStopOn)
{
    const std::string path = folder.File("conf/damaged.conf");
    WriteFile(path, "[WindowPlacement]\nX=40\nY=30\nWidth=1100\nHeight=800\n=1\n[ShortcutBar]\nSelected=2\n"
                    "[windowplacement]\nX=999\n");
    testing::internal::CaptureStderr();
    OpenRegistry(path);
    WindowPlacement placement;
    EXPECT_TRUE(ReadWindowPlacement(placement)); // a stop of the parser would fail the test
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ostrel: " + path + ":6: a key without a name; the line is left out\n"
              "ostrel: " + path + ":9: section [windowplacement] appears again; it is left out with its keys\n");
    EXPECT_EQ(placement.x, 40);
    EXPECT_EQ(GetProfileInt(reg::kShortcutBar, "Selected", -1), 2);
    // Here the left-out lines are gone from the file as well, unlike in the settings file, where
    // reading and writing keep them.
    EXPECT_EQ(ReadFile(path), "[WindowPlacement]\nX=40\nY=30\nWidth=1100\nHeight=800\n[ShortcutBar]\nSelected=2\n");
}

TEST(Registry, WithoutAFolderOfTheUsersOwnValuesLastForTheRunOnly)
{
    ostrel::test::ScopedEnv home("HOME", std::nullopt), config("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(DefaultRegistryFilePath(), "");
    // With no path the values are kept in memory, and writing still reports success.
    OpenRegistry("");
    EXPECT_FALSE(RegistryHasFile());
    EXPECT_TRUE(WriteProfileInt(reg::kShortcutBar, "Selected", 3));
    EXPECT_EQ(GetProfileInt(reg::kShortcutBar, "Selected", -1), 3);
    // The registry is not opened again: RegistryHasFile follows the environment as it is at the
    // time of the call.
    ostrel::test::ScopedEnv configHome("XDG_CONFIG_HOME", "/somewhere");
    EXPECT_TRUE(RegistryHasFile());
    EXPECT_EQ(DefaultRegistryFilePath(), "/somewhere/varnek-ostrel/ostrel.conf");
}

TEST_F(RegistryFile, NothingKeptGivesNoPlacement)
{
    WindowPlacement placement;
    EXPECT_FALSE(ReadWindowPlacement(placement));
    // The width is 0, and one empty side is enough for the reader to refuse the placement,
    // although the height is 600.
    WriteWindowPlacement({0, 0, 0, 600, false});
    EXPECT_FALSE(ReadWindowPlacement(placement)); // an empty size is no placement
    std::vector<unsigned char> read;
    EXPECT_FALSE(GetProfileBinary("UserList", "Columns", read));
}

} // namespace

namespace {

TEST(DatePicker, PickerValuesAndSecondsConvertBothWays)
{
    const int32_t t = 1719835200; // 2024-07-01 12:00:00 UTC
    wxDateTime dt;
    TimeToDateTime(t, dt);
    ASSERT_TRUE(dt.IsValid());
    EXPECT_EQ(DateTimeToTime(dt), t);
    // Both sides mean midnight in local time, so they agree in whatever time zone the test runs.
    EXPECT_EQ(DateTimeToTime(wxDateTime(1, wxDateTime::Jan, 2000)), DateTimeToTime(LocalDateTime{2000, 1, 1}));
    // An invalid date has no seconds to give, so it becomes 0.
    EXPECT_EQ(DateTimeToTime(wxInvalidDateTime), 0);
    TimeToDateTime(0, dt);
    EXPECT_EQ(dt.GetHour(), 0);
}

} // namespace
