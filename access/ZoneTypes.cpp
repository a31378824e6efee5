/*
 * Maps zone type values and member attribute values to fixed table entries and display names.
 * FindZoneType is the one place that range-checks a type, and ZoneTypeName builds on it, so a
 * value outside the table yields null there and empty text here.
 */
#include "access/ZoneTypes.h"

namespace ostrel::access {

// The row order is the lookup key: type n must stand at index n - 1. The third column is
// independent of it; the access zone is row 0 yet takes place 5 in the list.
const ZoneTypeEntry kZoneTypes[7] = {
    {ZONE_ACCESS, "Access Zone", 5, ZonePicker::Reader, ZoneMemberAttribute::MasterMember},
    {ZONE_ANTI_PASSBACK, "Anti-passback Zone", 1, ZonePicker::AntiPassback, ZoneMemberAttribute::InOut},
    {ZONE_ENTRANCE_LIMIT, "Entrance limit Zone", 2, ZonePicker::Reader, ZoneMemberAttribute::None},
    {ZONE_ALARM, "Alarm Zone", 3, ZonePicker::Alarm, ZoneMemberAttribute::AlarmAndArmType},
    {ZONE_FIRE_ALARM, "Fire Alarm Zone", 4, ZonePicker::Reader, ZoneMemberAttribute::None},
    {ZONE_MUSTER, "Muster Zone", 6, ZonePicker::Muster, ZoneMemberAttribute::InOut},
    {ZONE_INTERLOCK, "Interlock Zone", 7, ZonePicker::None, ZoneMemberAttribute::None},
};

const ZoneTypeEntry* FindZoneType(int32_t nType)
{
    // The check must come first: type 7 reads index 6, the last row, and 8 would read past the
    // end.
    return IsZoneType(nType) ? &kZoneTypes[nType - 1] : nullptr;
}

} // namespace ostrel::access

const char* ZoneTypeName(int32_t nType)
{
    const ostrel::access::ZoneTypeEntry* entry = ostrel::access::FindZoneType(nType);
    return entry ? entry->szName : "";
}

const char* ZoneInOutName(int32_t nAttribute)
{
    return nAttribute == ZONE_IN_DEVICE ? "In Device" : nAttribute == ZONE_OUT_DEVICE ? "Out Device" : "";
}

const char* ZoneRoleName(int32_t nRole)
{
    return nRole == ZONE_ROLE_MASTER ? "Master Device" : nRole == ZONE_ROLE_MEMBER ? "Member Device" : "";
}

const char* ZoneAlarmAttributeName(int32_t nAttribute)
{
    static const char* const kNames[] = {"General", "Arm", "Disarm", "Arm/Disarm"};
    return nAttribute >= 0 && nAttribute <= 3 ? kNames[nAttribute] : "";
}

const char* ZoneArmTypeName(int32_t nArmType)
{
    return nArmType == ZONE_ARM_KEY ? "Key" : nArmType == ZONE_ARM_CARD ? "Card" : "";
}
