/*
 * Works out the user-list cells that need more than a plain copy of a fixed-size record field. The
 * helpers turn a field into a view or a number, and the public functions build on them without
 * shared state. ClearEmptyCard and CutRowName change the row they are given, the others only
 * compute a result. Text that holds no number counts as 0, and nothing here reports an error.
 */
#include "users/UserListText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/records/RecordText.h"
#include "users/CardNumber.h"

namespace {

template <size_t N>
std::string_view Text(const char (&field)[N])
{
    // A field may fill its whole array without a terminator, so the length is bounded by N.
    return std::string_view(field, strnlen(field, N));
}

// An unsigned decimal number as the card texts are read: leading digits, cut to 32 bits.
uint32_t CardValue(std::string_view text)
{
    const std::string copy(text);
    return static_cast<uint32_t>(std::strtoull(copy.c_str(), nullptr, 10));
}

// An integer as a slot text reads: leading blanks, a sign and digits; else 0.
long long SlotNumber(std::string_view text)
{
    const std::string copy(text);
    return std::strtoll(copy.c_str(), nullptr, 10);
}

} // namespace

uint32_t UserIDNumber(std::string_view text)
{
    // strtod needs a terminated string, which a view does not promise.
    const std::string copy(text);
    const double value = std::strtod(copy.c_str(), nullptr);
    // The negated test also rejects NaN. The upper bound is 2 to the power 64, beyond which the
    // conversion to uint64_t would be undefined.
    if (!(value >= 1.0) || value >= 18446744073709551616.0)
        return 0;
    // "12.9" gives 12, and "4294967297" wraps to 1.
    return static_cast<uint32_t>(static_cast<uint64_t>(value));
}

std::string UserListCardText(const UserListItem& row)
{
    const std::string_view card = Text(row.szCardID);
    const std::string_view custom = Text(row.szCustomID);
    if (!custom.empty() && custom != "0" && !card.empty())
        return FormatCardNumber(CardValue(custom), CardValue(card), row.nCardType, false);
    if (card == "0" && custom == "0")
        return {};
    return std::string(card);
}

void ClearEmptyCard(UserListItem& row)
{
    // With the card text emptied, UserListCardText gives an empty cell through its last return.
    if (Text(row.szCardID) == "0" && Text(row.szCustomID) == "0")
        std::memset(row.szCardID, 0, sizeof row.szCardID);
}

std::string CustomValueText(const UserCustomFieldInfo& field, std::string_view slot)
{
    switch (field.nType) {
    case CUSTOM_FIELD_TEXT:
    case CUSTOM_FIELD_DATE: return std::string(slot);
    case CUSTOM_FIELD_LIST: {
        const std::string_view options = Text(field.szData);
        // An empty slot is a field not set: no option is chosen.
        if (options.empty() || slot.empty())
            return {};
        // A negative position picks the first option.
        long long wanted = SlotNumber(slot);
        if (wanted < 0)
            wanted = 0;
        size_t start = 0;
        // With "Red;Green;Blue", slot "2" stops at start 10 and gives "Blue"; slot "3" leaves the
        // loop at the end of the text and gives an empty text.
        for (long long position = 0; start <= options.size(); ++position) {
            const size_t end = std::min(options.find(';', start), options.size());
            if (position == wanted)
                return std::string(options.substr(start, end - start));
            if (end == options.size())
                break;
            start = end + 1;
        }
        return {};
    }
    case CUSTOM_FIELD_CHECK: return SlotNumber(slot) != 0 ? "Y" : "N";
    default: return {};
    }
}

void CutRowName(UserListItem& row)
{
    // 31 characters: count UTF-8 sequences, not bytes.
    size_t characters = 0;
    for (size_t i = 0; i < sizeof row.basic.szName && row.basic.szName[i] != '\0'; ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls on
        // the first byte of the 32nd character and never splits one.
        if ((static_cast<unsigned char>(row.basic.szName[i]) & 0xC0) != 0x80 && ++characters > 31) {
            std::memset(row.basic.szName + i, 0, sizeof row.basic.szName - i);
            return;
        }
    }
}
