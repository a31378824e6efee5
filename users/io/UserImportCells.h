#pragma once

// What the cells of an imported CSV file put into a user's exchange record,
// field kind by field kind. No windows here.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/records/UserRecords.h"

namespace ostrel::userio {

// The user fields a file column can fill; 12 to 27 are the defined custom
// fields in their definition order.
enum ImportFieldKind : int {
    kFieldNone = -1,
    kFieldUserID = 0,
    kFieldName = 1,
    kFieldDepartment = 2,
    kFieldEmail = 3,
    kFieldTelephone = 4,
    kFieldStart = 5,
    kFieldExpiry = 6,
    kFieldLevel = 7,
    kFieldAuthMode = 8,
    kFieldTemplateNum = 9,
    kFieldCard = 10,
    kFieldBypass = 11,
    kFieldCustomFirst = 12,
    kImportFieldCount = 28,
};

// The 28 field names: the fixed ones, then the names of the defined custom
// fields (empty for kinds without one).
std::vector<std::string> ImportFieldNames(const std::vector<UserCustomFieldInfo>& customFields);

struct CardCell {
    std::string cardID;
    std::string customID;
    int cardType = 0;
};
// "a-b-c-d" is a packed card: card a, custom value d << 11 | c << 4 | b,
// type 1. "card-custom-type" otherwise (type 0 when missing); "card" alone
// gives only the card; an empty cell gives card "0" and custom "0".
CardCell ParseCardCell(std::string_view text);
// Whether a card cell's texts name a card to store.
bool CardCellHasCard(const CardCell& card);

// 1 for "Yes", "Y", "True", "T" or "1" (the whole cell), else 0.
uint8_t ParseBypassCell(std::string_view text);
// USER_LEVEL_ADMIN for "Admin User", else USER_LEVEL_NORMAL.
int32_t ParseLevelCell(std::string_view text);
// The authentication mode named by the cell; 0 when none is.
int32_t ParseAuthModeCell(std::string_view text);
// A date "year-month-day" ("/" or "." may separate the parts), optionally
// followed by a time whose hour counts when `withHour` is set: the local
// midnight (plus the hour) as UTC seconds; 0 for a text that is no date.
int32_t ParseDateCell(std::string_view text, bool withHour);
// The text kept in a custom field's slot for a cell: text and date fields the
// text, list fields the option's position (empty when no option matches),
// check boxes "1" for "Y" else "0".
std::string ConvertCustomFieldValue(const UserCustomFieldInfo& field, std::string_view text);
// The user ID a cell names, 0 when it names none (empty, not a number, 0 or
// beyond 4294967295).
uint32_t ImportUserIDNumber(std::string_view text);

// Fills the part of the record that a cell of the given kind fills.
void FillImportCell(UserExchangeRecord& record, int kind, std::string_view text,
                    const std::vector<UserCustomFieldInfo>& customFields);

} // namespace ostrel::userio
