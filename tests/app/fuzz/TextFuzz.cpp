// Fuzz target: UTF-8 decoding, the local-charset conversions and the key text over any bytes.
#include <cstdint>
#include <cstring>
#include <string>

#include "app/core/TextUtil.h"

namespace {
bool IsValidUtf8(const std::string& s)
{
    return Utf16ToUtf8(Utf8ToUtf16(s)) == s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::u16string wide = Utf8ToUtf16(in);
    if (wide.size() > size)
        __builtin_trap(); // never more units than bytes
    std::string back = Utf16ToUtf8(wide);
    if (!IsValidUtf8(back))
        __builtin_trap(); // the repaired text is valid UTF-8

    std::string text(in);
    text = text.c_str(); // up to the first zero byte
    char out[16];
    int n = AnsiToUtf8(text.c_str(), out, sizeof(out), "UTF-8");
    if (n < 0 || n > int(sizeof(out)) || !IsValidUtf8(std::string(out, n)))
        __builtin_trap();
    n = AnsiToUtf8(text.c_str(), out, sizeof(out), "ISO-8859-1");
    if (n < 0 || n > int(sizeof(out)) || !IsValidUtf8(std::string(out, n)))
        __builtin_trap();
    std::string local;
    Utf8ToLocalCharset(text.c_str(), local, "ISO-8859-1");

    // A stored key text: any text reads as 32 bytes that write back as the
    // same lower-case digits.
    uint8_t key[32];
    HexToKey(in, key);
    uint8_t again[32];
    HexToKey(KeyToHex(key), again);
    if (std::memcmp(key, again, sizeof key) != 0)
        __builtin_trap();
    return 0;
}
