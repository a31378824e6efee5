#pragma once

// The zone types: their names, their place in the "Type" list of "Add New
// Zone", which member picker edits their readers and what attribute a member
// carries; and the names of the member attributes.

#include <cstdint>

#include "app/records/ZoneRecords.h"

namespace ostrel::access {

// Which member picker a zone type has.
enum class ZonePicker { None, Reader, AntiPassback, Alarm, Muster };
// What a member of the type carries besides its role.
enum class ZoneMemberAttribute { None, MasterMember, InOut, AlarmAndArmType };

struct ZoneTypeEntry {
    int32_t nType;
    const char* szName;
    int nListPosition; // 1-based place in the "Type" list
    ZonePicker picker;
    ZoneMemberAttribute attribute;
};

// In value order, 1 to 7.
extern const ZoneTypeEntry kZoneTypes[7];

// The entry of a type; null for a value that is none.
const ZoneTypeEntry* FindZoneType(int32_t nType);

} // namespace ostrel::access

// The type's name; empty text for any other value.
const char* ZoneTypeName(int32_t nType);
// "In Device"/"Out Device" for 1 and 2, else empty.
const char* ZoneInOutName(int32_t nAttribute);
// "Master Device"/"Member Device" for 1 and 2, else empty.
const char* ZoneRoleName(int32_t nRole);
// "General", "Arm", "Disarm", "Arm/Disarm" for 0 to 3, else empty.
const char* ZoneAlarmAttributeName(int32_t nAttribute);
// "Key" for 1, "Card" for 2, else empty.
const char* ZoneArmTypeName(int32_t nArmType);
