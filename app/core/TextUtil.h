#pragma once

// Small text helpers shared across the console: quote doubling, hexadecimal
// key text, the sort comparator of ints, and text encoding conversions.
//
// The encodings: texts from the libraries and the readers are UTF-8; "local"
// texts are in the character set of the user's locale (UTF-8 on any usual
// system; a plain "C" locale counts as UTF-8 too). Every conversion checks
// its input: a malformed or cut-off UTF-8 sequence becomes U+FFFD, and no
// conversion reads past the end of its input or writes past its buffer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Every single quote doubled ("'" becomes "''"). For texts put between single
// quotes in files; SQL takes values as bound parameters instead.
std::string EscapeSqlQuotes(std::string_view text);

// 64 lower-case hexadecimal digits of 32 bytes, first byte first.
std::string KeyToHex(const uint8_t key[32]);
// 32 bytes from the first 64 characters of a hexadecimal key text, two per
// byte, high nibble first, either case; a position past the end of the text,
// or a character that is no hexadecimal digit, counts as "0".
void HexToKey(std::string_view text, uint8_t key[32]);

// qsort comparator of two ints: negative, 0 or positive as the first is
// smaller, equal or larger.
int CompareInts(const void* a, const void* b);

// UTF-8 to 16-bit text. Characters beyond U+FFFF become surrogate pairs.
std::u16string Utf8ToUtf16(std::string_view utf8);
// 16-bit text to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// The character set of the user's locale ("UTF-8" for a plain "C" locale).
std::string LocalCharset();

// UTF-8 to the local character set (or `charset` when given). 0, or -1 after
// one line on the standard error stream; characters the set lacks become "?".
int Utf8ToLocalCharset(const char* utf8, std::string& out, const char* charset = nullptr);
// The same, an empty text when the conversion fails.
std::string Utf8ToString(const char* utf8, const char* charset = nullptr);
// A text in the local character set (or `charset`) to UTF-8 in `out`, at most
// `size` bytes and never a character cut in two; no terminator is added.
// Returns the bytes written. The text counts up to 4096 16-bit units.
int AnsiToUtf8(const char* text, char* out, int size, const char* charset = nullptr);
