#pragma once

// Zones: a named group of readers with a type that decides what the readers do
// together. The records the device library delivers and takes for a zone, its
// members, its alarm records and its input records.

#include <cstddef>
#include <cstdint>

#include "app/records/ObLinkedList.h"

// Zone types, as stored in the zone record and passed to the library.
enum ZoneType : int32_t {
    ZONE_ACCESS = 1,
    ZONE_ANTI_PASSBACK = 2,
    ZONE_ENTRANCE_LIMIT = 3,
    ZONE_ALARM = 4,
    ZONE_FIRE_ALARM = 5,
    ZONE_MUSTER = 6,
    ZONE_INTERLOCK = 7,
};
inline constexpr bool IsZoneType(int32_t type) { return type >= ZONE_ACCESS && type <= ZONE_INTERLOCK; }

// The most zones, members of one zone, and zones one reader may join.
inline constexpr int kZoneLimit = 64;
inline constexpr int kZoneMemberLimit = 64;
inline constexpr int kZonesPerReader = 4;

// A member's role and attributes.
enum ZoneMemberRole : int32_t { ZONE_ROLE_MASTER = 1, ZONE_ROLE_MEMBER = 2 };
enum ZoneInOut : int32_t { ZONE_IN_DEVICE = 1, ZONE_OUT_DEVICE = 2 };
enum ZoneAlarmAttribute : int32_t { ZONE_ALARM_GENERAL = 0, ZONE_ALARM_ARM = 1, ZONE_ALARM_DISARM = 2, ZONE_ALARM_ARM_DISARM = 3 };
enum ZoneArmType : int32_t { ZONE_ARM_NONE = 0, ZONE_ARM_KEY = 1, ZONE_ARM_CARD = 2 };

struct ZoneBasicInfo {
    int32_t nZoneID;
    char szName[64];
    int32_t nZoneType; // ZoneType
};
static_assert(sizeof(ZoneBasicInfo) == 72);
static_assert(offsetof(ZoneBasicInfo, szName) == 4);
static_assert(offsetof(ZoneBasicInfo, nZoneType) == 68);

// One member reader of a zone.
struct ZoneMemberInfo {
    uint32_t nDeviceID; // low 24 bits shown to the operator
    char szName[64];
    int32_t nRole;      // ZoneMemberRole
    int32_t nAttribute; // In/Out for anti-passback and muster zones, ZoneAlarmAttribute for alarm zones, else 0
    int32_t nArmType;   // ZoneArmType of alarm zones
};
static_assert(sizeof(ZoneMemberInfo) == 80);
static_assert(offsetof(ZoneMemberInfo, szName) == 4);
static_assert(offsetof(ZoneMemberInfo, nRole) == 68);
static_assert(offsetof(ZoneMemberInfo, nAttribute) == 72);
static_assert(offsetof(ZoneMemberInfo, nArmType) == 76);

// An alarm record of a zone: the readers that arm and disarm it and what it
// drives. A reader leaving the zone takes its own values with it.
struct ZoneAlarmInfo {
    int32_t nAlarmID;        // 0 for a record not stored yet
    int32_t nZoneID;
    int32_t nSchedule;       // timezone id of automatic arming, 0 none
    uint16_t wInputMask;     // the inputs that raise the alarm
    uint16_t wKeyOption;     // how the key reader arms, with nKeyDeviceID
    uint32_t nKeyDeviceID;   // the reader armed by key, 0 none
    uint32_t nCardDeviceID;  // the reader armed by card, 0 none
    int32_t nCardArmDelay;   // with nCardDeviceID
    int32_t nCardDisarmDelay;
    int32_t nOutputID;       // the output signal raised, 0 none
};
static_assert(sizeof(ZoneAlarmInfo) == 36);
static_assert(offsetof(ZoneAlarmInfo, wInputMask) == 12);
static_assert(offsetof(ZoneAlarmInfo, wKeyOption) == 14);
static_assert(offsetof(ZoneAlarmInfo, nKeyDeviceID) == 16);
static_assert(offsetof(ZoneAlarmInfo, nCardDeviceID) == 20);
static_assert(offsetof(ZoneAlarmInfo, nCardArmDelay) == 24);
static_assert(offsetof(ZoneAlarmInfo, nCardDisarmDelay) == 28);
static_assert(offsetof(ZoneAlarmInfo, nOutputID) == 32);

// An input of a zone's reader that the zone watches.
struct ZoneInputInfo {
    int32_t nZoneID;
    int32_t nInputID;
    char szName[256];
    uint32_t nDeviceID; // the reader the input belongs to
    int32_t nPort;
    int32_t nFunction;
};
static_assert(sizeof(ZoneInputInfo) == 276);
static_assert(offsetof(ZoneInputInfo, nDeviceID) == 264);

// What a reader keeps of each zone it was sent (its "zones" section, one
// record per zone after another).
struct ZoneReaderConfig {
    int32_t nZoneID;
    int32_t nZoneType;
    int32_t nRole;
    int32_t nAttribute;
    int32_t nArmType;
};
static_assert(sizeof(ZoneReaderConfig) == 20);

// The main frame's zone list cache: the zones of SelectZoneList with a copy
// of their count.
struct ZoneListCache {
    CObLinkedList list;
    int nCount = 0;
};
