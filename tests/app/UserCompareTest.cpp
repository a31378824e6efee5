// The comparisons of a user's server copy with a reader's copy.

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "app/core/Digest.h"
#include "app/core/UserCompare.h"
#include "app/records/DeviceListItem.h"
#include "app/records/RecordText.h"

namespace {

// Local wall-clock seconds of 2030-12-31 00:00:00 and 23:59:59.
constexpr int32_t kDefaultEnd = 1924905600;
// 86399 seconds after kDefaultEnd: the same calendar day, but a different end when seconds are
// compared.
constexpr int32_t kNewUserEnd = 1924991999;

// The base record for both sides. The braces zero all that is not set here, so password, digest,
// card, finger and face fields start out equal and a test changes just the fields it is about. The
// end is kDefaultEnd because a reader's end of 0 has to match it in the validity tests.
UserHeaderInfo Header(const char* userId)
{
    UserHeaderInfo header{};
    header.nUserIdn = 7;
    CopyRecordText(header.szUserID, userId);
    header.nStartTime = 946684800;
    header.nExpiryTime = kDefaultEnd;
    header.nLevel = USER_LEVEL_NORMAL;
    header.nAuthMode = AUTH_FINGER_ONLY;
    return header;
}

// The server keeps a password as its digest only.
UserHeaderInfo ServerWithPassword(const char* password)
{
    UserHeaderInfo header = Header("1001");
    // The length goes in without the terminating zero, 4 for "4711". szPassword stays empty, so a
    // match can come from the digest alone.
    MakeSaltedDigest(static_cast<int>(std::strlen(password)), password, header.bPasswordDigest);
    return header;
}

// The opposite of ServerWithPassword: the text is filled in and the digest stays all zeros, so a
// comparison has to digest the text itself before the two sides can agree.
UserHeaderInfo DeviceWithPasswordText(const char* password)
{
    UserHeaderInfo header = Header("1001");
    CopyRecordText(header.szPassword, password);
    return header;
}

// Sets the process-wide TZ for the lifetime of the object and puts the earlier setting back on
// destruction. The object therefore has to exist before the first time conversion that should use
// the zone.
class ZoneScope {
public:
    explicit ZoneScope(const char* tz)
    {
        // Copied into a string before setenv runs, since the pointer from getenv may no longer be
        // valid once the environment changes.
        if (const char* previous = std::getenv("TZ"))
            m_previous = previous;
        setenv("TZ", tz, 1);
        // The C library takes up the changed TZ here; localtime_r, for one, is not required to
        // look at the variable again by itself.
        tzset();
    }
    ~ZoneScope()
    {
        if (m_previous.empty())
            unsetenv("TZ");
        else
            setenv("TZ", m_previous.c_str(), 1);
        tzset();
    }

private:
    std::string m_previous;
};

TEST(UserBasicCopies, CopiesOfDifferentUserIdsBelongToOtherUsers)
{
    const UserHeaderInfo server = Header("1001");
    // The trailing space alone makes this another user: IDs are compared as they stand, without
    // trimming. The result is kCopiesOfOtherUsers rather than kCopiesDiffer, whichever of the
    // model numbers below is passed.
    UserHeaderInfo device = Header("1001 ");
    for (int model : {0, 1, 8, 10})
        EXPECT_EQ(CompareUserBasicWithDevice(model, &server, &device), kCopiesOfOtherUsers) << model;
    device = Header("1001");
    EXPECT_EQ(CompareUserBasicWithDevice(MODEL_KAVIO, &server, &device), kCopiesSame);
}

// The server holds the digest, the reader the text: the two are compared as digests.
TEST(UserBasicCopies, PasswordsCountByModel)
{
    struct Case {
        int model;
        const char* readerText; // the reader's password text
        int expected;
    };
    // The server side is always the digest of "4711". Where the password counts, "4712" differs,
    // and so does an empty reader text, since the server does have a password. Where it does not
    // count, even "9999" gives kCopiesSame.
    const Case cases[] = {
        {MODEL_KAVIO, "4711", kCopiesSame},  {MODEL_KAVIO, "4712", kCopiesDiffer},
        {MODEL_SELKA, "", kCopiesDiffer},    {MODEL_TARVO, "4711", kCopiesSame},
        {MODEL_ULVAN, "0000", kCopiesDiffer}, {MODEL_LUNET, "4711", kCopiesSame},
        // Readers that keep no password, and modules that keep only the ID.
        {MODEL_ORVEX, "9999", kCopiesSame},  {MODEL_WENLO, "", kCopiesSame},
        {MODEL_YARROW, "9999", kCopiesSame}, {MODEL_RUNDO, "9999", kCopiesSame},
    };
    const UserHeaderInfo server = ServerWithPassword("4711");
    for (const Case& c : cases) {
        const UserHeaderInfo device = DeviceWithPasswordText(c.readerText);
        EXPECT_EQ(CompareUserBasicWithDevice(c.model, &server, &device), c.expected)
            << "model " << c.model << " reader \"" << c.readerText << "\"";
    }
    // Neither copy has a password.
    const UserHeaderInfo none = Header("1001");
    EXPECT_EQ(CompareUserBasicWithDevice(MODEL_KAVIO, &none, &none), kCopiesSame);
}

TEST(UserBasicCopies, VimraComparesTheDigests)
{
    UserHeaderInfo device = Header("1001");
    // This reader record carries a digest and no text, unlike those of the test above. The same
    // four characters must give the same digest as in ServerWithPassword, or the first expectation
    // fails.
    MakeSaltedDigest(4, "4711", device.bPasswordDigest);

    const UserHeaderInfo server = ServerWithPassword("4711");
    EXPECT_EQ(CompareUserBasicWithDevice(MODEL_VIMRA, &server, &device), kCopiesSame);
    const UserHeaderInfo other = ServerWithPassword("4712");
    EXPECT_EQ(CompareUserBasicWithDevice(MODEL_VIMRA, &other, &device), kCopiesDiffer);
    // A server copy without a digest: the digest of its password text counts.
    UserHeaderInfo textOnly = DeviceWithPasswordText("4711");
    EXPECT_EQ(CompareUserBasicWithDevice(MODEL_VIMRA, &textOnly, &device), kCopiesSame);
    // Replaces the text while the server digest is still all zeros, which shows that the match
    // before came from the text and not from the missing digest being ignored.
    CopyRecordText(textOnly.szPassword, "1234");
    EXPECT_EQ(CompareUserBasicWithDevice(MODEL_VIMRA, &textOnly, &device), kCopiesDiffer);
}

TEST(UserBasicCopies, ValidityLevelAndModeMustAgree)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*change)(UserHeaderInfo& device);
        int expected;
    };
    // One field changes per row. An end one second earlier already differs, so there is no
    // tolerance, while an end of 0 matches because the server's end is kDefaultEnd.
    const Case cases[] = {
        {"start", [](UserHeaderInfo& d) { d.nStartTime += 60; }, kCopiesDiffer},
        {"level", [](UserHeaderInfo& d) { d.nLevel = USER_LEVEL_ADMIN; }, kCopiesDiffer},
        {"mode", [](UserHeaderInfo& d) { d.nAuthMode = AUTH_CARD_ONLY; }, kCopiesDiffer},
        {"end", [](UserHeaderInfo& d) { d.nExpiryTime -= 1; }, kCopiesDiffer},
        {"reader's default end", [](UserHeaderInfo& d) { d.nExpiryTime = 0; }, kCopiesSame},
    };
    const UserHeaderInfo server = Header("1001");
    for (int model : {MODEL_KAVIO, MODEL_ORVEX, MODEL_VIMRA}) {
        for (const Case& c : cases) {
            // Built anew for each case, so that a change from one row does not carry over into the
            // next.
            UserHeaderInfo device = Header("1001");
            c.change(device);
            EXPECT_EQ(CompareUserBasicWithDevice(model, &server, &device), c.expected)
                << c.name << ", model " << model;
        }
    }
}

TEST(UserBasicCopies, ReaderEndZeroMeansTheLastDayOf2030AtMidnightLocalTime)
{
    for (const char* zone : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "KST-9", "EST5EDT,M3.2.0,M11.1.0"}) {
        // Destroyed at the end of each round, so TZ is restored before the next zone is set.
        ZoneScope scope(zone);
        // The value is wall-clock seconds and so is equal in every zone. In KST-9 that midnight is
        // the instant 1924873200, and adding the offset of 32400 gives 1924905600 again.
        EXPECT_EQ(DefaultDeviceEndOfValidity(), kDefaultEnd) << zone;
        UserHeaderInfo server = Header("1001"), device = Header("1001");
        device.nExpiryTime = 0;
        EXPECT_EQ(CompareUserBasicWithDevice(MODEL_TARVO, &server, &device), kCopiesSame) << zone;
        // A new user's own end is the last second of that day: not the reader's default.
        server.nExpiryTime = kNewUserEnd;
        EXPECT_EQ(CompareUserBasicWithDevice(MODEL_TARVO, &server, &device), kCopiesDiffer) << zone;
    }
}

TEST(UserBasicCopies, IoModuleComparesOnlyTheUserId)
{
    const UserHeaderInfo server = ServerWithPassword("4711");
    UserHeaderInfo device = DeviceWithPasswordText("0000");
    // Password, validity, level and mode now all disagree with the server; the user ID is what
    // still matches.
    device.nStartTime = 1;
    device.nExpiryTime = 2;
    device.nLevel = USER_LEVEL_ADMIN;
    device.nAuthMode = AUTH_CARD_ONLY;
    for (int model : {MODEL_ZELK_IO, MODEL_MORVIO, MODEL_RF_READER})
        EXPECT_EQ(CompareUserBasicWithDevice(model, &server, &device), kCopiesSame) << model;
}

TEST(UserCardCopies, CardIdCustomIdAndType)
{
    struct Case {
        const char* serverCard;
        const char* serverCustom;
        uint16_t serverType;
        const char* deviceCard;
        const char* deviceCustom;
        uint16_t deviceType;
        int expected;
    };
    // An empty server card ID decides by itself, so custom ID "12" is ignored in the second row.
    // The reader must then hold exactly "0" in both fields: an empty custom ID differs. Types
    // count once there is a real card, as the two rows with 3054721 and different types show.
    const Case cases[] = {
        // No card on the server: the reader's "0"/"0" is the same, whatever the types.
        {"", "", CARD_MIFARE_CSN, "0", "0", CARD_EM4100, kCopiesSame},
        {"", "12", 0, "0", "0", 0, kCopiesSame},
        {"", "", 0, "0", "", 0, kCopiesDiffer},
        {"0", "0", CARD_MIFARE_CSN, "0", "0", CARD_HID_PROX, kCopiesSame},
        {"3054721", "0", CARD_MIFARE_CSN, "3054721", "0", CARD_MIFARE_CSN, kCopiesSame},
        {"3054721", "0", CARD_MIFARE_CSN, "3054721", "0", CARD_EM4100, kCopiesDiffer},
        {"3054721", "0", CARD_MIFARE_CSN, "3054722", "0", CARD_MIFARE_CSN, kCopiesDiffer},
        {"3054721", "17", CARD_MIFARE_SECURE, "3054721", "18", CARD_MIFARE_SECURE, kCopiesDiffer},
        {"3054721", "0", 0, "", "", 0, kCopiesDiffer},
    };
    for (const Case& c : cases) {
        UserHeaderInfo server = Header("1001"), device = Header("1001");
        CopyRecordText(server.szCardID, c.serverCard);
        CopyRecordText(server.szCustomID, c.serverCustom);
        server.nCardType = c.serverType;
        CopyRecordText(device.szCardID, c.deviceCard);
        CopyRecordText(device.szCustomID, c.deviceCustom);
        device.nCardType = c.deviceType;
        EXPECT_EQ(CompareUserCardWithDevice(&server, &device), c.expected)
            << "server " << c.serverCard << "/" << c.serverCustom << " reader " << c.deviceCard << "/"
            << c.deviceCustom;
    }
}

// Fills the first count entries and leaves the rest zero; count must not exceed the length of the
// finger arrays. Duress and security level are set even for a count of 0, which the last check of
// the finger test relies on.
UserHeaderInfo WithFingers(int count)
{
    UserHeaderInfo header = Header("1001");
    header.nFingerCount = count;
    for (int i = 0; i < count; ++i) {
        // Values from 40000 fit 16 bits only when unsigned; read as signed, 40000 would become
        // -25536.
        header.nFingerChecksum[i] = static_cast<uint16_t>(40000 + i);
        header.nFingerValue[i] = i + 6;
    }
    header.nDuressFingers = 0x2;
    header.nSecurityLevel = 262;
    return header;
}

TEST(UserFingerCopies, FingerBlockByModel)
{
    struct Case {
        const char* name;
        void (*change)(UserHeaderInfo& device);
        // The expected result per model; the ulvan column also serves for Yarrow and Vimra.
        int kavio, tarvo, ulvan;
    };
    // The checksum row changes the second finger, 40001 to 40000, so a comparison that stopped at
    // the first finger would fail here.
    const Case cases[] = {
        {"same", [](UserHeaderInfo&) {}, kCopiesSame, kCopiesSame, kCopiesSame},
        {"count", [](UserHeaderInfo& d) { d.nFingerCount = 1; }, kCopiesDiffer, kCopiesDiffer, kCopiesSame},
        {"checksum", [](UserHeaderInfo& d) { d.nFingerChecksum[1] ^= 1; }, kCopiesDiffer, kCopiesDiffer, kCopiesSame},
        {"duress", [](UserHeaderInfo& d) { d.nDuressFingers = 0; }, kCopiesDiffer, kCopiesDiffer, kCopiesSame},
        {"security level", [](UserHeaderInfo& d) { d.nSecurityLevel = 265; }, kCopiesDiffer, kCopiesDiffer,
         kCopiesSame},
        // The device finger values count for the Tarvo only.
        {"finger value", [](UserHeaderInfo& d) { d.nFingerValue[0] = 1; }, kCopiesSame, kCopiesDiffer, kCopiesSame},
    };
    const UserHeaderInfo server = WithFingers(2);
    for (const Case& c : cases) {
        UserHeaderInfo device = WithFingers(2);
        c.change(device);
        EXPECT_EQ(CompareUserAccessWithDevice(&server, &device, MODEL_KAVIO), c.kavio) << c.name;
        EXPECT_EQ(CompareUserAccessWithDevice(&server, &device, MODEL_TARVO), c.tarvo) << c.name;
        for (int model : {MODEL_ULVAN, MODEL_YARROW, MODEL_VIMRA})
            EXPECT_EQ(CompareUserAccessWithDevice(&server, &device, model), c.ulvan) << c.name << ", model " << model;
    }
    // No finger on either side: the rest of the block is not looked at.
    UserHeaderInfo empty = WithFingers(0), other = WithFingers(0);
    // The levels are now 262 and 265, yet the copies count as the same. Tarvo is used because it
    // compares the most in the table above.
    other.nSecurityLevel = 265;
    EXPECT_EQ(CompareUserAccessWithDevice(&empty, &other, MODEL_TARVO), kCopiesSame);
}

TEST(UserFaceRecordCopies, CountAndFirstValue)
{
    struct Case {
        int32_t serverCount, serverValue, deviceCount, deviceValue;
        int expected;
    };
    // With no faces on either side the values 5 and 9 are ignored. With equal counts the first
    // value decides, and with unequal counts equal values do not help, as 2/5 against 1/5 shows.
    const Case cases[] = {
        {0, 5, 0, 9, kCopiesSame},   {2, 5, 2, 5, kCopiesSame},    {2, 5, 2, 6, kCopiesDiffer},
        {2, 5, 1, 5, kCopiesDiffer}, {0, 0, 1, 0, kCopiesDiffer},
    };
    for (const Case& c : cases) {
        UserHeaderInfo server = Header("1001"), device = Header("1001");
        server.nFaceCount = c.serverCount;
        server.nFaceValue[0] = c.serverValue;
        device.nFaceCount = c.deviceCount;
        device.nFaceValue[0] = c.deviceValue;
        EXPECT_EQ(CompareUserExtraWithDevice(&server, &device), c.expected)
            << c.serverCount << "/" << c.serverValue << " against " << c.deviceCount << "/" << c.deviceValue;
    }
}

} // namespace
