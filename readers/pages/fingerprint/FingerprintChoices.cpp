/*
 * Holds the tables behind the fingerprint pages and the small functions that read and write a
 * record through them. A FingerprintList ties a label to its rows, to a field's byte offset and to
 * a default, so FieldValue and StoreField can serve records of different layouts without knowing
 * their types. The value passed between them and the controls is the code stored in the record,
 * not the row number. The remaining functions decide from a device or a stored code what a page
 * shows or allows.
 */
#include "readers/pages/fingerprint/FingerprintChoices.h"

#include <cstring>

#include "app/records/DeviceListItem.h"
#include "app/records/ReaderSections.h"

namespace ostrel::readers::fingerprint {
namespace {

// ---- Rows shared by both generations ----

constexpr ChoiceEntry kScanTimeout[] = {
    {1, "1 sec"}, {2, "2 sec"}, {3, "3 sec"}, {4, "4 sec"}, {5, "5 sec"},
    {6, "6 sec"}, {7, "7 sec"}, {8, "8 sec"}, {9, "9 sec"}, {10, "10 sec"},
    {11, "11 sec"}, {12, "12 sec"}, {13, "13 sec"}, {14, "14 sec"}, {15, "15 sec"},
    {16, "16 sec"}, {17, "17 sec"}, {18, "18 sec"}, {19, "19 sec"}, {20, "20 sec"},
};

// Value 0 has a row here, unlike in kScanTimeout, where the rows start at 1 and a stored 0 finds
// none.
constexpr ChoiceEntry kMatchingTimeout[] = {
    {0, "0(Infinite)"}, {1, "1 sec"}, {2, "2 sec"}, {3, "3 sec"}, {4, "4 sec"},
    {5, "5 sec"}, {6, "6 sec"}, {7, "7 sec"}, {8, "8 sec"}, {9, "9 sec"},
    {10, "10 sec"},
};

constexpr ChoiceEntry kDelay[] = {
    {0, "0 sec"}, {1, "1 sec"}, {2, "2 sec"}, {3, "3 sec"}, {4, "4 sec"}, {5, "5 sec"},
    {6, "6 sec"}, {7, "7 sec"}, {8, "8 sec"}, {9, "9 sec"}, {10, "10 sec"},
};

// The code is 1910 plus the seconds, so 1912 shows "2 sec". A plain 2 has no row in this table,
// and the readers with ordinals use kDelay instead.
constexpr ChoiceEntry kKavioDelay[] = {
    {1910, "0 sec"}, {1911, "1 sec"}, {1912, "2 sec"}, {1913, "3 sec"}, {1914, "4 sec"},
    {1915, "5 sec"}, {1916, "6 sec"}, {1917, "7 sec"}, {1918, "8 sec"}, {1919, "9 sec"},
    {1920, "10 sec"},
};

constexpr ChoiceEntry kSensitivity[] = {
    {0, "0(Min)"}, {1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}, {5, "5"}, {6, "6"}, {7, "7(Max)"},
};

// Used for byte fields, which FieldValue reduces to 0 or 1, so a row is found whatever the byte
// holds.
constexpr ChoiceEntry kDisableEnable[] = {{0, "Disable"}, {1, "Enable"}};
constexpr ChoiceEntry kYesNo[] = {{1, "Yes"}, {0, "No"}};

// ---- The first generation ----

constexpr ChoiceEntry kFirstSecurity[] = {{0, "Normal"}, {1, "Secure"}, {2, "More Secure"}};
// "Auto" is 0 here but 3 in kOrdinalFastMode, and 0 there means "Normal". The tables cannot stand
// in for one another even though both use the values 0 to 3.
constexpr ChoiceEntry kFirstFastMode[] = {{0, "Auto"}, {1, "Normal"}, {2, "Fast"}, {3, "Faster"}};

// The offsets count from the start of the block, not of the whole record. The first four fields
// take four bytes each from 40 to 55; the last two are single bytes at 60 and 61, hence bByte
// true. The template type at 56 has no entry because it is shown as text and not chosen.
constexpr FingerprintList kFirstLists[] = {
    {"Security Level", kFirstSecurity, kBlockSecurityLevel, false, 0},
    {"1:N Fast Mode", kFirstFastMode, kBlockFastMode, false, 0},
    {"Scan Timeout", kScanTimeout, kBlockScanTimeout, false, 10},
    {"Matching Timeout", kMatchingTimeout, kBlockMatchingTimeout, false, 4},
    {"Server Matching", kDisableEnable, kBlockServerMatching, true, 0},
    {"Check Fake Finger", kDisableEnable, kBlockCheckFakeFinger, true, kKeepRow},
};

// ---- The readers configured one page at a time ----

constexpr ChoiceEntry kKavioSecurity[] = {{1680, "Normal"}, {1681, "Secure"}, {1682, "Most Secure"}};
// "Auto" comes first on the page although its code 1723 is the highest, so row and code differ:
// 1720 is on row 1.
constexpr ChoiceEntry kKavioFastMode[] = {{1723, "Auto"}, {1720, "Normal"}, {1721, "Fast"}, {1722, "Fastest"}};
constexpr ChoiceEntry kKavioImageQuality[] = {{320, "Weak"}, {321, "Normal"}, {322, "Strict"}};
constexpr ChoiceEntry kImageQuality[] = {{0, "Weak"}, {1, "Normal"}, {2, "Strict"}};
constexpr ChoiceEntry kOrdinalSecurity[] = {{0, "Normal"}, {1, "Secure"}, {2, "Most Secure"}};
constexpr ChoiceEntry kOrdinalFastMode[] = {{3, "Auto"}, {0, "Normal"}, {1, "Fast"}, {2, "Fastest"}};

// The offsets are taken from the struct itself, so they follow its layout. The bByte flag does
// not, and must be kept in step with the width of the field.
#define OSTREL_MATCHING(field) offsetof(MatchingOptionInfo, field)
constexpr FingerprintList kKavioLists[] = {
    {"Security Level", kKavioSecurity, OSTREL_MATCHING(nSecurityLevel), false, 1680},
    {"1:N Fast Mode", kKavioFastMode, OSTREL_MATCHING(nFastMode), false, 1723},
    {"Image Quality", kKavioImageQuality, OSTREL_MATCHING(nImageQuality), false, 321},
    {"Sensitivity", kSensitivity, OSTREL_MATCHING(nSensitivity), false, 7},
    {"1:N Delay", kKavioDelay, OSTREL_MATCHING(nOneToNDelay), false, 1912},
    {"Scan Timeout", kScanTimeout, OSTREL_MATCHING(nScanTimeout), false, 10},
    {"Matching Timeout", kMatchingTimeout, OSTREL_MATCHING(nMatchingTimeout), false, 4},
    {"View Image", kYesNo, OSTREL_MATCHING(bViewImage), true, 1},
    {"Server Matching", kDisableEnable, OSTREL_MATCHING(bServerMatching), true, 0},
    {"Check Fake Finger", kDisableEnable, OSTREL_MATCHING(bCheckFakeFinger), true, kKeepRow},
};
// Shorter than the Kavio's table, so the same label can have another index: "Sensitivity" is at 2
// here and at 3 there. Find a list by its label when the code serves several readers.
constexpr FingerprintList kOrdinalLists[] = {
    {"Security Level", kOrdinalSecurity, OSTREL_MATCHING(nSecurityLevel), false, 0},
    {"1:N Fast Mode", kOrdinalFastMode, OSTREL_MATCHING(nFastMode), false, 3},
    {"Sensitivity", kSensitivity, OSTREL_MATCHING(nSensitivity), false, 7},
    {"Scan Timeout", kScanTimeout, OSTREL_MATCHING(nScanTimeout), false, 10},
    {"View Image", kYesNo, OSTREL_MATCHING(bViewImage), true, 1},
    {"Check Fake Finger", kDisableEnable, OSTREL_MATCHING(bCheckFakeFinger), true, kKeepRow},
};
// The Tarvo: the Kavio's lists with small ordinals, in the order of its page.
constexpr FingerprintList kTarvoLists[] = {
    {"Security Level", kOrdinalSecurity, OSTREL_MATCHING(nSecurityLevel), false, 0},
    {"Image Quality", kImageQuality, OSTREL_MATCHING(nImageQuality), false, 1},
    {"Sensitivity", kSensitivity, OSTREL_MATCHING(nSensitivity), false, 7},
    {"1:N Delay", kDelay, OSTREL_MATCHING(nOneToNDelay), false, 2},
    {"1:N Fast Mode", kOrdinalFastMode, OSTREL_MATCHING(nFastMode), false, 3},
    {"Scan Timeout", kScanTimeout, OSTREL_MATCHING(nScanTimeout), false, 10},
    {"View Image", kYesNo, OSTREL_MATCHING(bViewImage), true, 1},
    {"Matching Timeout", kMatchingTimeout, OSTREL_MATCHING(nMatchingTimeout), false, 4},
    {"Server Matching", kDisableEnable, OSTREL_MATCHING(bServerMatching), true, 0},
    {"Check Fake Finger", kDisableEnable, OSTREL_MATCHING(bCheckFakeFinger), true, kKeepRow},
};
#undef OSTREL_MATCHING

} // namespace

// The caller must pass a record of the layout the list's offset was made for, and not null;
// nothing is checked here.
int FieldValue(const uint8_t* record, const FingerprintList& list)
{
    if (list.bByte)
        return record[list.nOffset] ? 1 : 0;
    // Copied byte by byte because a pointer into a byte block need not be aligned for a 32-bit
    // read.
    int32_t value;
    std::memcpy(&value, record + list.nOffset, sizeof value);
    return value;
}

void StoreField(uint8_t* record, const FingerprintList& list, int value)
{
    // A byte field gets exactly one byte. A four-byte store for server matching at offset 60 would
    // also overwrite the fake-finger byte at 61.
    if (list.bByte) {
        record[list.nOffset] = value ? 1 : 0;
        return;
    }
    const int32_t stored = value;
    std::memcpy(record + list.nOffset, &stored, sizeof stored);
}

std::span<const FingerprintList> FirstGenerationLists()
{
    return kFirstLists;
}

std::span<const FingerprintList> KavioLists()
{
    return kKavioLists;
}

std::span<const FingerprintList> OrdinalLists()
{
    return kOrdinalLists;
}

std::span<const FingerprintList> TarvoLists()
{
    return kTarvoLists;
}

// The texts are literals, so the caller may keep the pointer. Format 0 falls to the default too,
// and the text fields measure their width with it.
const char* TemplateTypeText(int32_t format)
{
    switch (format) {
    case 1: return "ISO Template";
    case 2: return "ANSI378 Template";
    default: return "VARNEK_vql Template";
    }
}

// Finds the letters anywhere in the text, but only in one case: "Tc" does not match.
bool HasCalibratingSensor(std::string_view modelText)
{
    return modelText.find("TC") != std::string_view::npos || modelText.find("tc") != std::string_view::npos;
}

// The length is capped at the size of szModel, so a model text that fills the array with no
// closing null is still read within its bounds.
bool HasCalibratingSensor(const DeviceListItem& device)
{
    return HasCalibratingSensor(std::string_view(device.szModel, strnlen(device.szModel, sizeof device.szModel)));
}

// Both conditions must hold: a network reader with bDirect set is refused, and so is a reader of
// another connection kind.
bool OffersServerMatching(const DeviceListItem& device)
{
    return device.nConnType == CONN_ETHERNET && device.bDirect == 0;
}

} // namespace ostrel::readers::fingerprint
