#pragma once

// The texts of the user list's cells that follow rules of their own, and the
// number a user ID text stands for. No windows here.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/records/UserRecords.h"

// The number of a user ID text as the console compares IDs: read as a
// floating-point number, truncated to 32 bits; 0 when it is no number.
uint32_t UserIDNumber(std::string_view text);

// The card cell of a row: FormatCardNumber of the two texts when the custom ID
// text is set, else the card ID text; empty when both texts are "0".
std::string UserListCardText(const UserListItem& row);
// Both the card ID text and the custom ID text "0" mean no card: the row's
// card ID text is emptied.
void ClearEmptyCard(UserListItem& row);

// A custom field's value as the list shows it: text and date fields as they
// are; list fields the option at the slot's position ("" when there is no such
// option or the field is not set); check boxes "Y" for a non-zero number, else "N".
std::string CustomValueText(const UserCustomFieldInfo& field, std::string_view slot);

// Cuts the row's name to its first 31 characters.
void CutRowName(UserListItem& row);
