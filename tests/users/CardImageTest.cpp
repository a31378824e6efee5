// What a template card carries: the header built from a user's stored record,
// the templates fitted to the card layout, and the checks of card data read
// back from a reader.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "app/records/RecordText.h"
#include "scanner/engine/MinutiaeSet.h"
#include "tests/scanner/EngineFixtures.h"
#include "users/cards/CardImage.h"

using namespace ostrel::cards;

namespace {

// A real template of the console's own format, in a 384-byte place.
void MakeTemplate(uint8_t (&slot)[kTemplateBytes], uint32_t seed, int minutiae = 40)
{
    enginetest::OwnedSet set;
    enginetest::FillFinger(set, minutiae, 16, 20, seed);
    ExtractionParams params{};
    SetExtractionDefaults(&params);
    std::memset(slot, 0, sizeof slot);
    EncodeTemplate(&params, set.get(), 60, slot, kTemplateBytes);
}

UserBasicInfo StoredUser(const char* userID, const char* name)
{
    UserBasicInfo user{};
    CopyRecordText(user.szUserID, userID);
    CopyRecordText(user.szName, name);
    user.nLevel = USER_LEVEL_ADMIN;
    user.nStartTime = 1700000000;
    user.nExpiryTime = 1800003600;
    return user;
}

TEST(CardHeader, TakesTheStoredRecordAndCutsTheNameOnACharacterBoundary)
{
    struct Case {
        const char* name;
        std::string onCard;
    } cases[] = {
        {"Ann Berg", "Ann Berg"},
        // 20 bytes; byte 16 would split "Ö": the name ends before it.
        {"\xC3\x85sa Lindqvist \xC3\x96sth", "\xC3\x85sa Lindqvist "},
        // Exactly 16 bytes: all of them, no terminator.
        {"Karl-Johan Lindh", "Karl-Johan Lindh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmartCardHeader header{};
        BuildCardHeader(StoredUser("4001", c.name), 262, true, header);
        EXPECT_EQ(CardNameText(header.szName), c.onCard);
        EXPECT_EQ(header.nUserID, 4001u);
        EXPECT_EQ(header.byAdmin, 1);
        EXPECT_EQ(header.bySecurityLevel, 6); // the low 8 bits of 262
        EXPECT_EQ(header.byBypass, 1);
        EXPECT_EQ(header.nStartTime, 1700000000u);
        EXPECT_EQ(header.nExpiryTime, 1800003600u);
        EXPECT_EQ(header.byAccessGroup[0], 0);
    }
}

TEST(CardHeader, ThePinIsThePasswordTextAsANumberOrNothing)
{
    struct Case {
        const char* password;
        uint64_t pin;
    } cases[] = {
        {"", 0},
        {"123456", 123456},
        {"12ab", 0},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", 0},
    };
    for (const Case& c : cases) {
        UserBasicInfo user = StoredUser("7", "Bo");
        CopyRecordText(user.szPassword, c.password);
        SmartCardHeader header{};
        BuildCardHeader(user, 260, false, header);
        const uint64_t pin = header.nPIN; // packed: no reference to it
        EXPECT_EQ(pin, c.pin) << c.password;
    }
}

TEST(CardHeader, SecurityTextsOfTheStoredLevelAndOfTheCardsByte)
{
    EXPECT_STREQ(SecurityLevelText(260), "Device Default");
    EXPECT_STREQ(SecurityLevelText(265), "Highest (1/10,000,000)");
    EXPECT_STREQ(SecurityLevelText(0), "Device Default");
    // What the console writes for 260-265 reads back as the same level.
    for (int level = 260; level <= 265; ++level)
        EXPECT_STREQ(CardSecurityText(CardSecurityByte(level)), SecurityLevelText(level)) << level;
    EXPECT_STREQ(CardSecurityText(0), "Device Default");
    EXPECT_STREQ(CardSecurityText(3), "Norma l(1/100,000)");
    EXPECT_STREQ(CardSecurityText(10), "");
    EXPECT_STREQ(CardSecurityText(255), "");
}

TEST(CardTemplates, OnlyTheFirstLayoutCountPlacesThatHoldATemplateGoOnTheCard)
{
    CardTemplateSlots slots{};
    MakeTemplate(slots.source[1], 2); // finger 2 only
    slots.duress[1] = 1;
    MakeTemplate(slots.source[3], 4); // finger 4: past a layout of two
    SmartCardHeader header{};
    uint8_t buffer[kCardTemplateBufferBytes];
    std::memset(buffer, 0xEE, sizeof buffer);

    ASSERT_EQ(PrepareCardTemplates(kMifareDefaultLayout, 0, slots, header, buffer), 1);
    EXPECT_EQ(header.byTemplateCount, 1);
    EXPECT_EQ(header.byDuress[0], 1);
    EXPECT_EQ(header.byDuress[1], 0);
    EXPECT_EQ(IsValidTemplate(buffer, 334), 1);
    EXPECT_LE(GetTemplateLength(buffer), 334);
    EXPECT_EQ(std::memcmp(buffer, slots.fitted[1], 334), 0);
    // Nothing after the one template.
    for (int i = 334; i < kCardTemplateBufferBytes; ++i)
        ASSERT_EQ(buffer[i], 0) << i;

    // Two templates in places 1 and 2: the second starts at the template size.
    MakeTemplate(slots.source[0], 1, 60);
    ASSERT_EQ(PrepareCardTemplates(kIClassDefaultLayout, 0, slots, header, buffer), 2);
    EXPECT_EQ(std::memcmp(buffer, slots.fitted[0], 382), 0);
    EXPECT_EQ(std::memcmp(buffer + 382, slots.fitted[1], 382), 0);
    EXPECT_EQ(header.byDuress[0], 0);
    EXPECT_EQ(header.byDuress[1], 1);

    // A layout of no templates: a header alone.
    const MifareLayout none = {4, 0, 334, {8, 36, 0, 0}};
    ASSERT_EQ(PrepareCardTemplates(none, 0, slots, header, buffer), 0);
    EXPECT_EQ(header.byTemplateCount, 0);

    // A template size the console cannot fill is refused before anything is written.
    const MifareLayout oversized = {4, 2, 400, {8, 36, 0, 0}};
    EXPECT_EQ(PrepareCardTemplates(oversized, 0, slots, header, buffer), -1);
    EXPECT_EQ(header.byTemplateCount, 0);
}

TEST(CardTemplates, CardDataIsTakenOnlyWhenTheBufferHoldsWhatTheHeaderAnnounces)
{
    CardTemplateSlots written{};
    MakeTemplate(written.source[0], 11);
    MakeTemplate(written.source[1], 12);
    written.duress[0] = 1;
    SmartCardHeader header{};
    uint8_t buffer[kCardTemplateBufferBytes];
    ASSERT_EQ(PrepareCardTemplates(kMifareDefaultLayout, 0, written, header, buffer), 2);

    CardTemplateSlots read{};
    ASSERT_EQ(TakeCardTemplates(kMifareDefaultLayout, header, buffer, 2 * 334, 0, read), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(IsValidTemplate(read.source[i], kTemplateBytes), 1) << i;
        // Fitted to the card's size again, it is what was written.
        uint8_t again[kTemplateBytes];
        std::memcpy(again, read.source[i], sizeof again);
        FitCardTemplate(again, 334, 0);
        EXPECT_EQ(std::memcmp(again, written.fitted[i], kTemplateBytes), 0) << i;
    }
    EXPECT_EQ(read.duress[0], 1);
    EXPECT_TRUE(IsEmptyTemplate(read.source[2]));

    struct Case {
        const char* what;
        uint8_t count;
        int length;
        MifareLayout layout;
    } refused[] = {
        {"fewer bytes than the count announces", 2, 334, kMifareDefaultLayout},
        {"a count past the four places and the bytes", 200, 2 * 334, kMifareDefaultLayout},
        {"a length past the buffer", 2, kCardTemplateBufferBytes + 1, kMifareDefaultLayout},
        {"a negative length", 1, -1, kMifareDefaultLayout},
        {"a template size past a place", 1, 2 * 334, MifareLayout{4, 2, 1000, {8, 36, 0, 0}}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        SmartCardHeader corrupt = header;
        corrupt.byTemplateCount = c.count;
        EXPECT_EQ(TakeCardTemplates(c.layout, corrupt, buffer, c.length, 0, read), kCardDataMismatch);
        EXPECT_TRUE(IsEmptyTemplate(read.source[0]));
    }
}

TEST(DesktopReaderNumbers, DetectedAndSelectedCardsGiveTheirValues)
{
    const uint8_t detected[8] = {0x99, 0x78, 0x56, 0x34, 0x12, 0x03, 0x02, 0x01};
    const DetectedCardNumber number = DecodeDetectedCard(detected);
    EXPECT_EQ(number.nCardValue, 0x12345678u);
    EXPECT_EQ(number.nShownCustom, 0x010203u);
    EXPECT_EQ(number.nCustomValue, 0x01020300u);
    const uint8_t selected[8] = {0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(DecodeSelectedCard(selected), 0x12345678u);
}

} // namespace
