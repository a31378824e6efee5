/*
 * Turns the text of single CSV cells into the fields of a user exchange record. FillImportCell is
 * the entry point for a cell: the column's kind picks a parser, and the result is cut to fit the
 * record. The parsers keep no state and raise no error. Text they can't read becomes a fallback
 * such as 0, an empty text or the normal level, so a caller can't tell a bad cell from one that
 * says the same. ImportFieldNames gives the names that go with the kinds, in the same numbering.
 */
#include "users/io/UserImportCells.h"

#include <cctype>
#include <charconv>
#include <cstring>

#include "app/core/TimeConv.h"
#include "app/records/RecordText.h"
#include "users/io/TextSplit.h"

namespace ostrel::userio {
namespace {

// Indexed by ImportFieldKind, so the order here must follow that enum.
constexpr const char* kFixedFieldNames[kFieldCustomFirst] = {
    "User ID",     "Name",        "Department", "Email",        "Telephone", "Start Date",
    "Expire Date", "Admin Level", "Auth Mode",  "Template Num", "Card No.",  "Bypass",
};

struct AuthModeName {
    const char* text;
    int32_t mode;
};
// ParseAuthModeCell compares these texts exactly, capitals included: "Card Only" is found, "Card
// only" is not.
constexpr AuthModeName kAuthModes[] = {
    {"Device Default", AUTH_DEVICE_DEFAULT},          {"Finger only", AUTH_FINGER_ONLY},
    {"Password only", AUTH_PASSWORD_ONLY},            {"Finger or Password", AUTH_FINGER_OR_PASSWORD},
    {"Card Only", AUTH_CARD_ONLY},                    {"Finger and Password", AUTH_FINGER_AND_PASSWORD},
};

// The decimal number at the start of a text (0 when it starts with none).
int64_t LeadingNumber(std::string_view text)
{
    int64_t value = 0;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Stops as soon as the value passes 32 bits and returns 4294967296, so a long run of
        // digits can't overflow the 64-bit sum.
        if (value > 0xFFFFFFFFll)
            return 0xFFFFFFFFll + 1;
    }
    return value;
}

// The numbers of a date or time text split at any of `separators`.
std::vector<int> NumberParts(std::string_view text, std::string_view separators)
{
    std::vector<int> parts;
    size_t i = 0;
    // The loop also runs at i == size, so an empty text or a trailing separator yields an empty
    // part, and one bad part rejects the whole text. "2024-5-1" gives 2024, 5, 1, while "2024-5-"
    // gives nothing. The limit of four characters keeps each number small.
    while (i <= text.size()) {
        size_t end = text.find_first_of(separators, i);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view part = text.substr(i, end - i);
        int value = -1;
        if (part.empty() || part.size() > 4 ||
            std::from_chars(part.data(), part.data() + part.size(), value).ptr != part.data() + part.size())
            return {};
        parts.push_back(value);
        i = end + 1;
    }
    return parts;
}

} // namespace

std::vector<std::string> ImportFieldNames(const std::vector<UserCustomFieldInfo>& customFields)
{
    std::vector<std::string> names(kImportFieldCount);
    for (int kind = 0; kind < kFieldCustomFirst; ++kind)
        names[kind] = kFixedFieldNames[kind];
    // There is room for 16 custom names (kinds 12 to 27). Further definitions are left out.
    for (size_t k = 0; k < customFields.size() && kFieldCustomFirst + k < kImportFieldCount; ++k)
        names[kFieldCustomFirst + k] = std::string(RecordTextOf(customFields[k].szName));
    return names;
}

CardCell ParseCardCell(std::string_view text)
{
    CardCell card;
    if (text.empty()) {
        card.cardID = "0";
        card.customID = "0";
        return card;
    }
    std::vector<std::string> parts;
    SplitString(parts, text, "-");
    // Counted in the text itself, so the choice of the packed form doesn't depend on how
    // SplitString treats empty parts.
    size_t dashes = 0;
    for (char c : text)
        dashes += c == '-' ? 1 : 0;
    if (dashes == 3) {
        int64_t n[4] = {};
        for (size_t i = 0; i < 4; ++i)
            n[i] = i < parts.size() ? LeadingNumber(parts[i]) : 0;
        card.cardID = std::to_string(n[0]);
        // For "100-5-3-2" this is 2 << 11 | 3 << 4 | 5 = 4096 + 48 + 5, so the custom value is
        // "4149" beside card "100".
        card.customID = std::to_string((n[3] << 11) | (n[2] << 4) | n[1]);
        card.cardType = CARD_MIFARE_SECURE;
        return card;
    }
    const size_t first = text.find('-');
    card.cardID = std::string(text.substr(0, first));
    if (first == std::string_view::npos)
        return card;
    const std::string_view rest = text.substr(first + 1);
    const size_t second = rest.find('-');
    card.customID = std::string(rest.substr(0, second));
    // The mask fits the type to the 16-bit nCardType of the record: 70000 becomes 4464.
    if (second != std::string_view::npos)
        card.cardType = static_cast<int>(LeadingNumber(rest.substr(second + 1)) & 0xFFFF);
    return card;
}

bool CardCellHasCard(const CardCell& card)
{
    if (card.cardID.empty() && card.customID.empty())
        return false;
    // An empty cell parses to card "0" and custom "0", and this test turns that pair away.
    return !(card.cardID.starts_with('0') && card.customID.starts_with('0'));
}

uint8_t ParseBypassCell(std::string_view text)
{
    for (std::string_view yes : {"Yes", "Y", "True", "T", "1"})
        if (text == yes)
            return 1;
    return 0;
}

int32_t ParseLevelCell(std::string_view text)
{
    return text == "Admin User" ? USER_LEVEL_ADMIN : USER_LEVEL_NORMAL;
}

int32_t ParseAuthModeCell(std::string_view text)
{
    for (const AuthModeName& mode : kAuthModes)
        if (text == mode.text)
            return mode.mode;
    return 0;
}

int32_t ParseDateCell(std::string_view text, bool withHour)
{
    // Trimming comes first, because a leading space would otherwise be taken for the gap between
    // date and time.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    const size_t split = text.find_first_of(" T");
    const std::vector<int> date = NumberParts(text.substr(0, split), "-/.");
    if (date.size() != 3)
        return 0;
    LocalDateTime when;
    when.nYear = date[0];
    when.nMonth = date[1];
    when.nDay = date[2];
    if (!when.IsValid())
        return 0;
    // Dates that convert to 0 or less share the result of a text that is no date, since 0 stands
    // for "none".
    const int32_t midnight = DateTimeToTime(when);
    if (midnight <= 0)
        return 0;
    if (!withHour || split == std::string_view::npos)
        return midnight;
    std::string_view time = text.substr(split + 1);
    while (!time.empty() && time.front() == ' ')
        time.remove_prefix(1);
    // Only the hour counts, and a clock that can't be read still leaves the date: "2024-5-1 13:45"
    // gives midnight plus 46800 seconds. The test for a negative hour is needed because the number
    // parser accepts a minus sign.
    const std::vector<int> clock = NumberParts(time, ":");
    if (clock.empty() || clock[0] < 0 || clock[0] > 23)
        return midnight;
    return midnight + clock[0] * 3600;
}

std::string ConvertCustomFieldValue(const UserCustomFieldInfo& field, std::string_view text)
{
    switch (field.nType) {
    case CUSTOM_FIELD_TEXT:
    case CUSTOM_FIELD_DATE:
        return std::string(text);
    case CUSTOM_FIELD_LIST: {
        std::vector<std::string> options;
        SplitString(options, RecordTextOf(field.szData), ";");
        // The position counts from 0 and the first match wins: with the options "Red;Green;Blue",
        // "Green" is kept as "1".
        for (size_t i = 0; i < options.size(); ++i)
            if (options[i] == text)
                return std::to_string(i);
        return {};
    }
    case CUSTOM_FIELD_CHECK:
        return text == "Y" ? "1" : "0";
    default:
        return {};
    }
}

uint32_t ImportUserIDNumber(std::string_view text)
{
    uint64_t value = 0;
    // Ten characters are enough for 4294967295, so a longer text is refused even when it is only
    // padded with zeros.
    if (text.empty() || text.size() > 10)
        return 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > 0xFFFFFFFFull)
        return 0;
    return static_cast<uint32_t>(value);
}

void FillImportCell(UserExchangeRecord& record, int kind, std::string_view text,
                    const std::vector<UserCustomFieldInfo>& customFields)
{
    UserHeaderInfo& header = record.header;
    switch (kind) {
    case kFieldUserID:
        CopyRecordText(header.szUserID, text);
        break;
    case kFieldName:
        CopyRecordText(header.szName, text);
        break;
    case kFieldDepartment:
        CopyRecordText(header.szDepartment, text);
        break;
    case kFieldEmail:
        CopyRecordText(record.szEmail, text);
        break;
    case kFieldTelephone:
        CopyRecordText(record.szTelephone, text);
        break;
    case kFieldStart:
        header.nStartTime = ParseDateCell(text, false);
        break;
    case kFieldExpiry:
        header.nExpiryTime = ParseDateCell(text, true);
        break;
    case kFieldLevel:
        header.nLevel = ParseLevelCell(text);
        break;
    case kFieldAuthMode:
        header.nAuthMode = ParseAuthModeCell(text);
        break;
    case kFieldCard: {
        const CardCell card = ParseCardCell(text);
        CopyRecordText(header.szCardID, card.cardID);
        CopyRecordText(header.szCustomID, card.customID);
        header.nCardType = static_cast<uint16_t>(card.cardType);
        break;
    }
    case kFieldBypass:
        header.bBypass = ParseBypassCell(text);
        break;
    // Kinds without a case, such as kFieldNone and kFieldTemplateNum, end here and leave the
    // record as it was.
    default:
        if (kind >= kFieldCustomFirst && kind < kImportFieldCount) {
            const size_t k = static_cast<size_t>(kind - kFieldCustomFirst);
            if (k >= customFields.size())
                break;
            const UserCustomFieldInfo& field = customFields[k];
            // The slot comes from the field's definition and indexes szField directly. Without
            // this test a bad definition would write outside the array.
            if (field.nSlot < 0 || field.nSlot >= kUserSubInfoSlots)
                break;
            CopyRecordText(record.subInfo.szField[field.nSlot], ConvertCustomFieldValue(field, text));
        }
        break;
    }
}

} // namespace ostrel::userio
