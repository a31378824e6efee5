// Site key texts: how a typed key reads, which texts each dialog's check takes,
// and the key bytes.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/SiteKeyText.h"

namespace {

// Blanks and a sign may come first, and reading stops at the first character that is not a digit:
// "0x10" stops at the x and gives 0, "12 34" gives 12. Numbers too large for 64 bits stay at the
// nearest limit instead of wrapping round.
TEST(SiteKeyText, ReadsLeadingDigitsAsA64BitNumber)
{
    struct Case {
        const char* text;
        int64_t value;
    } cases[] = {{"", 0},
                 {"abc", 0},
                 {"42", 42},
                 {"  +42", 42},
                 {"-1", -1},
                 {"123a", 123},
                 {"12 34", 12},
                 {"0x10", 0},
                 {"281474976710656", 281474976710656},
                 {"9223372036854775807", INT64_MAX},
                 {"99999999999999999999", INT64_MAX},
                 {"-9223372036854775808", INT64_MIN},
                 {"-99999999999999999999", INT64_MIN}};
    for (const Case& c : cases)
        EXPECT_EQ(SiteKeyTextValue(c.text), c.value) << c.text;
}

// The text "a123" passes two of the checks because it reads as 0, and 0 lies within the accepted
// range of 0 to 2^48 - 1.
TEST(SiteKeyText, EachDialogChecksItsOwnWay)
{
    // Mifare refuses any letter; the iCLASS and desktop-reader checks read the
    // leading digits only. All three refuse 2^48 and negative values.
    struct Case {
        const char* text;
        bool mifare, iclass, any;
    } cases[] = {{"281474976710655", true, true, true}, {"0", true, true, true},
                 {"123a", false, true, true},           {"a123", false, true, true},
                 {"281474976710656", false, false, false}, {"-1", false, false, false},
                 {"99999999999999999999", false, false, false}, {" 77 ", true, true, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidMifareKeyText(c.text), c.mifare) << c.text;
        EXPECT_EQ(IsValidIClassKeyText(c.text), c.iclass) << c.text;
        EXPECT_EQ(IsValidSiteKeyText(c.text), c.any) << c.text;
    }
}

// For example, 20015998343868 is 0x123456789ABC, so the first byte is 0xBC and the last 0x12.
TEST(SiteKeyText, KeyBytesAreTheLow48BitsLeastSignificantFirst)
{
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    } cases[] = {{"1", {1, 0, 0, 0, 0, 0}},
                 {"281474976710655", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                 {"20015998343868", {0xBC, 0x9A, 0x78, 0x56, 0x34, 0x12}},
                 {kIClassDefaultKeyText, {0x14, 0x2E, 0x0F, 0xF8, 0xA8, 0x81}}};
    for (const Case& c : cases) {
        // The buffer starts as 0xEE, so a high byte that was left unwritten for a small key such
        // as "1" would not pass for a zero.
        std::vector<uint8_t> key(6, 0xEE);
        SiteKeyTextBytes(c.text, key.data());
        EXPECT_EQ(key, c.bytes) << c.text;
    }
    // Fifteen digits is also the length of the largest six-byte value, 281474976710655.
    EXPECT_EQ(std::string(kIClassDefaultKeyText).size(), 15u);
}

} // namespace
