/*
 * Converts text between UTF-8, UTF-16 and the machine's own character set, and holds small helpers
 * for SQL quotes, hexadecimal keys and integer sorting. Conversions to and from a local set pass
 * through UTF-16: the UTF-8 side is coded here by hand, the other side is left to iconv. Malformed
 * input does not stop the UTF-8 decoder; it leaves replacement characters in the result.
 */
#include "app/core/TextUtil.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include <iconv.h>
#include <langinfo.h>

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr size_t kAnsiUnits = 4096;

// The 16-bit units as iconv names them on this machine.
constexpr const char* kUtf16Native = (std::endian::native == std::endian::little) ? "UTF-16LE" : "UTF-16BE";

// Expects a code point up to U+10FFFF that is no surrogate, which Utf16ToUtf8 sees to. U+20AC
// takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (ok())
            iconv_close(m_cd);
    }
    // iconv_open signals failure with -1 cast to the handle type, not with null, and such a handle
    // must not be closed.
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

// Converts 16-bit text to `charset`; a character the set lacks becomes "?".
// False (errno kept) when the set is unknown or the conversion fails.
bool Utf16ToCharset(std::u16string_view text, const std::string& charset, std::string& out)
{
    Iconv cd(charset.c_str(), kUtf16Native);
    if (!cd.ok())
        return false;
    out.clear();
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
    size_t inLeft = text.size() * sizeof(char16_t);
    char buffer[1024];
    while (inLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof(buffer);
        // iconv moves the input pointer and count past what it converted, so the next pass resumes
        // where this one stopped.
        size_t r = iconv(cd.get(), &in, &inLeft, &dst, &dstLeft);
        // Appended before the result is looked at, because a call that fails has still converted
        // the characters before the failure.
        out.append(buffer, dst);
        if (r == size_t(-1)) {
            // The buffer is merely full; the next pass starts with it empty.
            if (errno == E2BIG)
                continue;
            if (errno == EILSEQ && inLeft >= sizeof(char16_t)) {
                // Not in the target set: one "?" for the character.
                out += '?';
                char16_t unit;
                std::memcpy(&unit, in, sizeof(unit));
                // A surrogate pair is skipped as a whole, so it yields one "?" and not two.
                size_t skip = (unit >= 0xD800 && unit <= 0xDBFF && inLeft >= 4) ? 4 : 2;
                in += skip;
                inLeft -= skip;
                continue;
            }
            // Half a pair at the end of the text (EINVAL) also ends here.
            return false;
        }
    }
    return true;
}

// Converts text in `charset` to 16-bit text; bytes the set does not define
// become U+FFFD. At most `maxUnits` units are produced.
bool CharsetToUtf16(std::string_view text, const std::string& charset, std::u16string& out, size_t maxUnits)
{
    out.clear();
    // UTF-8 goes to the decoder of this file, so its replacement rules apply and not iconv's.
    if (charset == "UTF-8") {
        out = Utf8ToUtf16(text);
    } else {
        Iconv cd(kUtf16Native, charset.c_str());
        if (!cd.ok())
            return false;
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        char16_t buffer[512];
        while (inLeft > 0) {
            char* dst = reinterpret_cast<char*>(buffer);
            size_t dstLeft = sizeof(buffer);
            size_t r = iconv(cd.get(), &in, &inLeft, &dst, &dstLeft);
            out.append(buffer, reinterpret_cast<char16_t*>(dst));
            if (r == size_t(-1)) {
                if (errno == E2BIG)
                    continue;
                // EINVAL is a sequence cut off by the end of the text. Either way one byte is
                // dropped, so the loop always moves on and may leave several U+FFFD for one
                // damaged character.
                if (errno == EILSEQ || errno == EINVAL) {
                    out += kReplacement;
                    ++in;
                    --inLeft;
                    continue;
                }
                return false;
            }
        }
    }
    if (out.size() > maxUnits) {
        size_t n = maxUnits;
        // If the last unit kept is a high surrogate, its partner has just been cut off, so it goes
        // as well.
        if (n > 0 && out[n - 1] >= 0xD800 && out[n - 1] <= 0xDBFF)
            --n; // no half of a pair
        out.resize(n);
    }
    return true;
}

} // namespace

// Doubles each single quote, so O'Neil becomes O''Neil; the enclosing quotes are left to the
// caller.
std::string EscapeSqlQuotes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out;
}

// High half first: the byte 0x3A is written as "3a".
std::string KeyToHex(const uint8_t key[32])
{
    static const char kHex[] = "0123456789abcdef";
    std::string s(64, '0');
    for (int i = 0; i < 32; ++i) {
        s[i * 2] = kHex[key[i] >> 4];
        s[i * 2 + 1] = kHex[key[i] & 15];
    }
    return s;
}

// Fills all 32 bytes whatever the text: missing or non-hexadecimal characters count as 0 and those
// after the 64th are ignored. The text "a" gives a first byte of 0xA0.
void HexToKey(std::string_view text, uint8_t key[32])
{
    auto nibble = [&](size_t i) -> uint8_t {
        if (i >= text.size())
            return 0;
        const char c = text[i];
        if (c >= '0' && c <= '9')
            return static_cast<uint8_t>(c - '0');
        if (c >= 'a' && c <= 'f')
            return static_cast<uint8_t>(c - 'a' + 10);
        if (c >= 'A' && c <= 'F')
            return static_cast<uint8_t>(c - 'A' + 10);
        return 0;
    };
    for (size_t i = 0; i < 32; ++i)
        key[i] = static_cast<uint8_t>(nibble(2 * i) << 4 | nibble(2 * i + 1));
}

int CompareInts(const void* a, const void* b)
{
    int x = *static_cast<const int*>(a);
    int y = *static_cast<const int*>(b);
    // Compares instead of subtracting, since x - y overflows for values far apart.
    return (x > y) - (x < y);
}

std::u16string Utf8ToUtf16(std::string_view s)
{
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char b = s[i];
        if (b < 0x80) {
            out += char16_t(b);
            ++i;
            continue;
        }
        // Lead byte: the length and the range the second byte must be in
        // (which rules out over-long forms, surrogates and values past U+10FFFF).
        size_t need;
        uint32_t c;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            c = b & 0x0F;
            // Example: ED A0 80 would decode to the surrogate U+D800. The limit 9F refuses A0, so
            // ED becomes one U+FFFD, and the two bytes after it, now strays, one each.
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            c = b & 0x07;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;
        } else {
            out += kReplacement; // a stray continuation byte or a byte never used
            ++i;
            continue;
        }
        size_t j = i + 1;
        size_t got = 0;
        for (; got < need && j < s.size(); ++got, ++j) {
            // Only the second byte has the narrowed range; later ones take the full 80 to BF.
            unsigned char n = s[j];
            if (got == 0 ? (n < lo || n > hi) : (n < 0x80 || n > 0xBF))
                break;
            c = (c << 6) | (n & 0x3F);
        }
        if (got < need) {
            // The longest valid start of a sequence is one replacement character.
            out += kReplacement;
            // The byte that broke the sequence is not consumed but read as a new start: E2 82 41
            // gives U+FFFD and then "A".
            i = j;
            continue;
        }
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten DE00.
            c -= 0x10000;
            out += char16_t(0xD800 | (c >> 10));
            out += char16_t(0xDC00 | (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
        i = j;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Undoes the split: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step
            // of i passes over the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::string LocalCharset()
{
    const char* set = nl_langinfo(CODESET);
    // Plain ASCII, which the "C" locale reports, is widened to UTF-8; ASCII text reads the same in
    // both.
    if (!set || !*set || std::strcmp(set, "ANSI_X3.4-1968") == 0 || std::strcmp(set, "ASCII") == 0)
        return "UTF-8";
    return set;
}

// Returns 0 when done and -1 on failure, turning exhausted memory into that code too. A null text
// counts as empty and a null charset means the local one.
int Utf8ToLocalCharset(const char* utf8, std::string& out, const char* charset)
{
    std::u16string wide;
    try {
        wide = Utf8ToUtf16(utf8 ? std::string_view(utf8) : std::string_view());
    } catch (const std::bad_alloc&) {
        std::fputs("Out of memory processing string from UTF8 to UNICODE16\n", stderr);
        return -1;
    }
    try {
        std::string set = charset ? charset : LocalCharset();
        if (set == "UTF-8") {
            // Even with UTF-8 as the target the text takes the way through UTF-16, which replaces
            // malformed bytes.
            out = Utf16ToUtf8(wide);
            return 0;
        }
        if (!Utf16ToCharset(wide, set, out)) {
            std::fprintf(stderr, "Unicode translation error %d\n", errno);
            return -1;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        std::fputs("Out of memory processing string to local charset\n", stderr);
        return -1;
    }
}

std::string Utf8ToString(const char* utf8, const char* charset)
{
    std::string out;
    // A failed conversion may have left part of the text in out, so an empty string is returned
    // instead.
    if (Utf8ToLocalCharset(utf8, out, charset) != 0)
        return {};
    return out;
}

// Returns the number of bytes written and adds no terminator, so the caller must use the count.
// Input beyond kAnsiUnits 16-bit units is cut before the size of the buffer is considered.
int AnsiToUtf8(const char* text, char* out, int size, const char* charset)
{
    if (!text || !out || size <= 0)
        return 0;
    std::u16string wide;
    if (!CharsetToUtf16(text, charset ? charset : LocalCharset(), wide, kAnsiUnits))
        return 0;
    std::string utf8 = Utf16ToUtf8(wide);
    // With size 1 and the two-byte character C3 A9, n starts at 1, finds the continuation byte A9
    // there and steps back to 0.
    size_t n = std::min(utf8.size(), size_t(size));
    // Step back to the start of a character rather than cut one in two.
    while (n < utf8.size() && n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(out, utf8.data(), n);
    return static_cast<int>(n);
}
