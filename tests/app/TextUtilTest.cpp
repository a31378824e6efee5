/*
 * Checks the text helpers at their limits: quoting for SQL, hex text, integer sorting, conversion
 * between UTF-8, UTF-16 and local charsets, and the name and address of this machine. The
 * conversions must replace malformed input, never read or write beyond what they were given, and
 * never split a character.
 */
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "app/core/LocalHost.h"
#include "app/core/TextUtil.h"

namespace {

TEST(TextUtil, QuotesAreDoubled)
{
    EXPECT_EQ(EscapeSqlQuotes("O'Neil's"), "O''Neil''s");
    // Quotes that are already doubled are doubled again, so a text must be escaped exactly once.
    EXPECT_EQ(EscapeSqlQuotes("''"), "''''");
    EXPECT_EQ(EscapeSqlQuotes("plain"), "plain");
}

TEST(TextUtil, KeyTextIsLowerCaseHexFirstByteFirst)
{
    uint8_t key[32];
    // The bytes run 1, 9, 17 up to 249, which gives "01", "09", "11" up to "f9": small values keep
    // their leading zero.
    for (int i = 0; i < 32; ++i)
        key[i] = uint8_t(i * 8 + 1);
    EXPECT_EQ(KeyToHex(key), "0109111921293139414951596169717981899199a1a9b1b9c1c9d1d9e1e9f1f9");
}

TEST(TextUtil, IntComparatorSortsExtremesWithoutOverflow)
{
    // A comparator that subtracts would overflow on INT_MIN against 5 or INT_MAX and sort them
    // wrongly.
    int values[] = {5, INT_MIN, INT_MAX, -1, 0, INT_MIN, 5};
    std::qsort(values, 7, sizeof(int), CompareInts);
    const int sorted[] = {INT_MIN, INT_MIN, -1, 0, 5, 5, INT_MAX};
    EXPECT_EQ(std::memcmp(values, sorted, sizeof(sorted)), 0);
}

TEST(TextUtil, Utf8DecodesValidTextAndReplacesEveryMalformedSequence)
{
    struct Case {
        const char* name;
        std::string in;
        std::u16string out;
    };
    // One U+FFFD stands for the longest start of a valid sequence, or else for a single byte. ED
    // 95 could still become a character, so the pair gives one; ED A0 could not, so ED, A0 and 80
    // give one each.
    const Case cases[] = {
        {"ascii", "Kim", u"Kim"},
        {"two, three and four bytes", "\xC3\xA9\xED\x95\x9C\xF0\x9F\x98\x80", u"\u00E9\uD55C\U0001F600"},
        {"stray continuation", "a\x80z", u"a\uFFFDz"},
        {"cut off at the end", "ab\xED\x95", u"ab\uFFFD"},
        {"cut off by an ASCII byte", "\xE2\x82x", u"\uFFFDx"},
        {"over-long slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"over-long three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"never used bytes", "\xFE\xFF", u"\uFFFD\uFFFD"},
        {"embedded zero", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.name;
    // A four-byte lead at the very end reads nothing beyond it.
    std::string cut = "x\xF0";
    EXPECT_EQ(Utf8ToUtf16(std::string_view(cut.data(), 2)), u"x\uFFFD");
}

TEST(TextUtil, Utf16BackToUtf8)
{
    EXPECT_EQ(Utf16ToUtf8(u"\u00E9\uD55C\U0001F600"), "\xC3\xA9\xED\x95\x9C\xF0\x9F\x98\x80");
    // Half a surrogate pair becomes U+FFFD, and the "a" after it is kept. The expected literal is
    // split because "a" would otherwise be read as another hex digit.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"a"), "\xEF\xBF\xBD" "a");
}

TEST(TextUtil, LocalCharsetConversions)
{
    // UTF-8 locale: malformed input is repaired, valid input kept.
    EXPECT_EQ(Utf8ToString("Jos\xC3\xA9", "UTF-8"), "Jos\xC3\xA9");
    EXPECT_EQ(Utf8ToString("bad\xC3", "UTF-8"), "bad\xEF\xBF\xBD");
    // A single-byte set: what it lacks becomes "?".
    EXPECT_EQ(Utf8ToString("Jos\xC3\xA9 \xED\x95\x9C", "ISO-8859-1"), "Jos\xE9 ?");
    std::string out = "unchanged";
    testing::internal::CaptureStderr();
    EXPECT_EQ(Utf8ToLocalCharset("x", out, "NO-SUCH-SET"), -1);
    // Only the beginning of the message is fixed here.
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("Unicode translation error ", 0), 0u);
    // This form has no error code, so a failed conversion gives an empty string.
    EXPECT_EQ(Utf8ToString("x", "NO-SUCH-SET"), "");
}

TEST(TextUtil, AnsiToUtf8StaysWithinTheBufferAndNeverCutsACharacter)
{
    char out[16];
    // The filler makes any byte written past the result visible.
    std::memset(out, '#', sizeof(out));
    EXPECT_EQ(AnsiToUtf8("Jos\xE9", out, 16, "ISO-8859-1"), 5);
    EXPECT_EQ(std::string(out, 5), "Jos\xC3\xA9");
    EXPECT_EQ(out[5], '#'); // no terminator added

    // "é" takes two bytes: a limit of 4 leaves it out rather than cut it.
    EXPECT_EQ(AnsiToUtf8("Jos\xE9", out, 4, "ISO-8859-1"), 3);
    // Each of the two characters takes three bytes. The second would need six in all, so a limit
    // of 5 leaves room for one.
    EXPECT_EQ(AnsiToUtf8("\xED\x95\x9C\xED\x95\x9C", out, 5, "UTF-8"), 3);
    EXPECT_EQ(AnsiToUtf8("abc", out, 0, "UTF-8"), 0);

    // Longer texts count up to 4096 units.
    std::string longText(5000, 'a');
    std::string big(6000, '\0');
    // The buffer has room for 6000 bytes, so it is the cap on the input that ends the text at
    // 4096.
    EXPECT_EQ(AnsiToUtf8(longText.c_str(), big.data(), int(big.size()), "UTF-8"), 4096);
}

TEST(LocalHost, EntryNamesThisMachineWithAnAddress)
{
    auto entry = GetLocalHostEntry();
    ASSERT_TRUE(entry) << "no address for this host";
    EXPECT_FALSE(entry->strName.empty());
    std::string text = entry->FirstAddressText();
    unsigned a, b, c, d;
    // sscanf returns how many numbers it read; 4 means a dotted IPv4 address.
    EXPECT_EQ(std::sscanf(text.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d), 4) << text;
}

} // namespace
