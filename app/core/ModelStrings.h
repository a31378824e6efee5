#pragma once

// Tests on a reader's model string (its card technology) and the model name
// the console shows. Some tests look at the part of the string from its first
// hyphen on (the whole string when it has none).

#include <cstdint>
#include <string>
#include <string_view>

// Mifare: the part from the hyphen holds "M", "N", "m" or "n", unless the
// whole string is exactly "YWTM".
bool IsMifareModel(std::string_view model);
// Proximity card: the part from the hyphen starts with "WKE", "WELKOE" or
// "ORVX", or holds "R" or "r".
bool IsProxCardModel(std::string_view model);
// The part from the hyphen holds "R" or "r".
bool HasProxLetter(std::string_view model);
// HID Prox: the string holds "H" or "h".
bool IsHIDProxModel(std::string_view model);
// iCLASS: the string holds "I" or "i".
bool IsIClassModel(std::string_view model);
// The slim card reader: the string holds "YWTM".
bool IsSlimCardReaderModel(std::string_view model);

// The name shown for a reader: Orvex (1) "NKR-ZQORV<MF|HP|PR|IC|PR>-WQ",
// Selka (2) "NKR-ZQS<R|N>-WQ", any other model its model string.
std::string FormatModelName(std::string_view model, uint32_t nModel);

// The model string of a record's fixed text field, up to its terminator.
template <size_t N>
std::string_view ModelText(const char (&text)[N])
{
    size_t n = 0;
    while (n < N && text[n])
        ++n;
    return std::string_view(text, n);
}
