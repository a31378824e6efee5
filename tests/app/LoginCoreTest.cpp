/*
 * Exercises the helpers around logging in: password digests, version comparison, the client's
 * version text and access-log entries. Most tests run a table of inputs against fixed results. The
 * access-log tests also look at the entry as raw bytes, so they depend on the layout of
 * AccessLogInfo as well as on its field names.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "app/core/AccessLogEntry.h"
#include "app/core/Pbkdf2.h"
#include "app/core/ServerVersion.h"

namespace {

// Two lowercase digits per byte, high half first, to match the expected strings below.
std::string Hex(const uint8_t* bytes, size_t length)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

TEST(PasswordDigest, Pbkdf2MatchesThePublishedVectors)
{
    struct Case {
        const char* password;
        const char* salt;
        uint32_t iterations;
        size_t length;
        const char* expected;
    };
    // SHA-256 yields 32 bytes, so the 64-byte results also cover the second derived block, and the
    // last case stops after one.
    const Case cases[] = {
        {"passwd", "salt", 1, 64,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
        {"Password", "NaCl", 80000, 64,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
         "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
        {"password", "salt", 4096, 32, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
    };
    for (const auto& c : cases) {
        uint8_t out[64] = {};
        Pbkdf2HmacSha256(c.password, std::strlen(c.password), c.salt, std::strlen(c.salt), c.iterations, out, c.length);
        EXPECT_EQ(Hex(out, c.length), c.expected) << c.password;
    }
}

TEST(ServerVersion, VersionsCompareByTheirDottedNumbers)
{
    struct Case {
        const char* version;
        bool supported;
    };
    // Numbers are compared, not text: 1.10 and 1.59 are above 1.6 since 10 and 59 exceed 6.
    // Surrounding blanks are accepted, but an empty part or a letter makes the version
    // unsupported.
    const Case cases[] = {
        {"1.6", true},   {"1.6.0", true}, {"1.10", true}, {"1.7", true},  {"2.0", true},  {" 1.6 ", true},
        {"1.59", true},  {"1.5", false},  {"1.5.9", false}, {"0.9", false}, {"1", false},  {"", false},
        {"abc", false},  {"1.6a", false}, {"1..6", false}, {".6", false},  {"1.6.", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSupportedServerVersion(c.version), c.supported) << '"' << c.version << '"';
    EXPECT_EQ(CompareVersions("1.10", "1.6"), 1);
    EXPECT_EQ(CompareVersions("1.6", "1.6.0"), 0);
    EXPECT_EQ(CompareVersions("1.6", "1.6.1"), -1);
    // Text that is no version sorts below even 0.0.
    EXPECT_EQ(CompareVersions("junk", "0.0"), -1);
}

// The class word is removed, surrounding blanks are trimmed and the rest is capitalised, so a
// title of that word alone gives an empty text.
TEST(ServerVersion, ClientTextIsTheTitleInCapitalsWithoutTheClassWord)
{
    EXPECT_EQ(ClientVersionText("VARNEK Ostrel V1.02"), "VARNEK OSTREL V1.02");
    EXPECT_EQ(ClientVersionText("  Palisar Ostrel V1.02 "), "OSTREL V1.02");
    EXPECT_EQ(ClientVersionText("Palisar"), "");
}

TEST(AccessLog, CategoryComesFromTheExactTarget)
{
    EXPECT_EQ(AccessLogCategory("auth"), 65);
    EXPECT_EQ(AccessLogCategory("user"), 85);
    // Another letter case or a longer word is no match and gives 0, as a null target does.
    for (const char* other : {"Auth", "users", "", "device"})
        EXPECT_EQ(AccessLogCategory(other), 0) << other;
    EXPECT_EQ(AccessLogCategory(nullptr), 0);
}

TEST(AccessLog, PreparedEntryCarriesNoPasswordWhateverTheCallerCopiedIn)
{
    AccessLogInfo entry{};
    std::strcpy(entry.loginInfo.szAdminID, "root");
    std::strcpy(entry.loginInfo.szPassword, "s3cret-admin");
    entry.loginInfo.nLevel = 1;
    // A filler other than zero makes the cleared range visible and shows that its neighbours are
    // kept.
    std::memset(entry.abUserInfo, 'u', sizeof entry.abUserInfo); // a user record copied whole

    PrepareAccessLog(entry, "operator7", "192.168.0.20", "a-very-long-action-text-beyond-31-characters");

    EXPECT_STREQ(entry.szAdminID, "operator7");
    EXPECT_STREQ(entry.szAddress, "192.168.0.20");
    EXPECT_EQ(std::string(entry.szAction), std::string("a-very-long-action-text-beyond-31-characters").substr(0, 31));
    EXPECT_STREQ(entry.loginInfo.szAdminID, "root");
    EXPECT_EQ(entry.loginInfo.nLevel, 1);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&entry);
    // Checks both password ranges to their full length, not just up to a terminator. The user
    // record starts at byte 300, so 596-627 are its bytes 296-327, and the two checks after the
    // loop look at the bytes on either side.
    for (size_t i = 0; i < sizeof entry; ++i) {
        const bool adminPassword = i >= 164 && i < 228;
        const bool userPassword = i >= 596 && i < 628;
        if (adminPassword || userPassword) {
            ASSERT_EQ(bytes[i], 0) << "byte " << i;
        }
    }
    EXPECT_EQ(entry.abUserInfo[295], 'u');
    EXPECT_EQ(entry.abUserInfo[328], 'u');
}

// An id already in the entry wins over the one passed in, and a null address leaves the field
// empty.
TEST(AccessLog, GivenIdAndAddressStayWhenNoneIsAtHand)
{
    AccessLogInfo entry{};
    std::strcpy(entry.szAdminID, "kim");
    PrepareAccessLog(entry, "operator7", nullptr, "login");
    EXPECT_STREQ(entry.szAdminID, "kim");
    EXPECT_EQ(entry.szAddress[0], '\0');

    AccessLogInfo longId{};
    PrepareAccessLog(longId, std::string(50, 'x').c_str(), nullptr, "login");
    // An id of 50 characters is cut to 31, which leaves room for the terminator.
    EXPECT_EQ(std::string(longId.szAdminID), std::string(31, 'x'));
}

TEST(AccessLog, UserEntryWithoutARecordCarriesIndexAndName)
{
    AccessLogInfo entry{};
    SetAccessLogUser(entry, 4711, "Lee Min");
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&entry);
    uint32_t index;
    // Without a full record, the index goes into the first four bytes of the user area at 300 and
    // the name follows at 304. Copying the bytes out avoids an unaligned read.
    std::memcpy(&index, bytes + 300, sizeof index);
    EXPECT_EQ(index, 4711u);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 304), "Lee Min");
}

} // namespace
