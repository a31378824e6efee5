// The device library's zones over a fresh store: zones with their types,
// members, alarm and input records read back as written, the refusals, and
// the zone settings the simulated readers keep.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "tests/support/ManagerLibraries.h"
#include "tests/support/SeedStore.h"

using namespace ostrel::test;
namespace sim = ostrel::sim;

using ZoneLibrary = ManagerLibraries;

namespace {

constexpr uint32_t kKavio = 0x30000000u + 11;
constexpr uint32_t kTarvo = 0x30000000u + 12;
constexpr uint32_t kRF = 0x30000000u + 13;

// Passes the library's result through: a new zone's id above 0, or a negative code when the record
// is refused. The tests use it both ways.
int AddZone(const char* name, int type)
{
    ZoneBasicInfo zone{};
    CopyRecordText(zone.szName, name);
    zone.nZoneType = type;
    return OSTREL_CALL(Fleet, InsertZoneBasicInfo, &zone);
}

// The braces follow the field order of ZoneMemberInfo. The name stays empty, so a name read back
// later must come from the seeded device, not from this record.
ZoneMemberInfo Member(uint32_t id, int role, int attribute = 0, int armType = 0)
{
    return ZoneMemberInfo{id, {}, role, attribute, armType};
}

// The members go over as one list in one call, so the order of the vector is the order the read is
// checked against.
int SetMembers(int zone, const std::vector<ZoneMemberInfo>& members)
{
    CObLinkedList list;
    for (const ZoneMemberInfo& member : members)
        AddRecordCopy(list, member);
    return OSTREL_CALL(Fleet, UpdateZoneReaderInfo, zone, &list);
}

std::vector<ZoneMemberInfo> Members(int zone)
{
    CObLinkedList list;
    // Zero is a valid answer, a zone without members; a negative code is a failed read. The
    // records are copied out because the list ends with this function.
    EXPECT_GE(OSTREL_CALL(Fleet, SelectZoneReaderInfo, zone, &list), 0);
    std::vector<ZoneMemberInfo> members;
    for (const ZoneMemberInfo* member : list.Items<ZoneMemberInfo>())
        members.push_back(*member);
    return members;
}

// Cuts the section a simulated reader keeps into its ZoneReaderConfig records. A failed read gives
// an empty vector, the same as a reader that holds no zones.
std::vector<ZoneReaderConfig> HeldZones(uint32_t device)
{
    std::string bytes;
    std::vector<ZoneReaderConfig> zones;
    if (sim::ReadSection(device, sim::kSectionZones, bytes) < 0)
        return zones;
    // The condition asks for a whole record from at onwards, so a shorter rest at the end is not
    // read past the buffer.
    for (size_t at = 0; at + sizeof(ZoneReaderConfig) <= bytes.size(); at += sizeof(ZoneReaderConfig)) {
        ZoneReaderConfig config{};
        // Copied byte by byte, since the string's buffer need not be aligned for a
        // ZoneReaderConfig.
        std::memcpy(&config, bytes.data() + at, sizeof config);
        zones.push_back(config);
    }
    return zones;
}

// Seeds three devices for each test. The simulated readers are reached through free functions and
// keep their state between calls, so they are reset both before and after a test; otherwise a
// reader disconnected by one test would stay so in the next.
class ZoneLibraryWithReaders : public ZoneLibrary {
protected:
    void SetUp() override
    {
        ZoneLibrary::SetUp();
        sim::Reset();
        SeedDevice(kKavio, MODEL_KAVIO, "Lobby");
        SeedDevice(kTarvo, MODEL_TARVO, "Stairs");
        // The RF reader hangs below the Kavio, which is seeded first and later serves as its host.
        SeedDevice(kRF, MODEL_RF_READER, "Back door", kKavio);
    }
    void TearDown() override
    {
        sim::Reset();
        ZoneLibrary::TearDown();
    }
};

} // namespace

TEST_F(ZoneLibraryWithReaders, ZonesAndTheirMembersReadBackAsWritten)
{
    const int alarm = AddZone("Store room", ZONE_ALARM);
    const int muster = AddZone("Yard", ZONE_MUSTER);
    ASSERT_GT(alarm, 0);
    ASSERT_GT(muster, alarm);

    CObLinkedList zones;
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectZoneList, &zones), 2);
    const auto* first = static_cast<const ZoneBasicInfo*>(zones.GetHead()->pItem);
    EXPECT_EQ(first->nZoneID, alarm);
    EXPECT_STREQ(first->szName, "Store room");
    EXPECT_EQ(first->nZoneType, ZONE_ALARM);

    // The members keep their order, role and attributes, with the device's name.
    ASSERT_EQ(SetMembers(alarm, {Member(kTarvo, 1, ZONE_ALARM_ARM_DISARM, ZONE_ARM_CARD), Member(kKavio, 2)}), 0);
    const std::vector<ZoneMemberInfo> read = Members(alarm);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].nDeviceID, kTarvo);
    EXPECT_STREQ(read[0].szName, "Stairs");
    EXPECT_EQ(read[0].nRole, 1);
    EXPECT_EQ(read[0].nAttribute, ZONE_ALARM_ARM_DISARM);
    EXPECT_EQ(read[0].nArmType, ZONE_ARM_CARD);
    EXPECT_EQ(read[1].nDeviceID, kKavio);

    // The tree list shows the zone's readers under it.
    CObLinkedList tree;
    // Two zone rows and the two readers of the alarm zone make four; the Yard has no members yet.
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectZoneTreeList, &tree), 4);
}

TEST_F(ZoneLibraryWithReaders, RefusesWhatCannotBeStored)
{
    const int zone = AddZone("Hall", ZONE_ACCESS);
    ASSERT_EQ(SetMembers(zone, {Member(kKavio, 1)}), 0);
    std::vector<ZoneMemberInfo> tooMany;
    // The bound is inclusive, which makes one member more than kZoneMemberLimit.
    for (int i = 0; i <= kZoneMemberLimit; ++i)
        tooMany.push_back(Member(kKavio, 2));
    struct Case {
        const char* what;
        int result;
    };
    // The calls run while the table is filled, from top to bottom, before the first expectation.
    // Three of them try to change the members of the valid zone, and the check after the loop
    // covers them together.
    const Case cases[] = {
        {"a zone of no type", AddZone("Odd", 0)},
        {"a zone of type 8", AddZone("Odd", 8)},
        {"a zone without a name", AddZone("", ZONE_ALARM)},
        {"an unknown device", SetMembers(zone, {Member(0x30000000u + 99, 2)})},
        {"a reader twice", SetMembers(zone, {Member(kKavio, 1), Member(kKavio, 2)})},
        {"more than 64 members", SetMembers(zone, tooMany)},
        {"an unknown zone", SetMembers(9999, {Member(kKavio, 2)})},
        {"deleting an unknown zone", OSTREL_CALL(Fleet, DeleteZoneInfo, 9999)},
    };
    for (const Case& c : cases)
        EXPECT_LT(c.result, 0) << c.what;
    // A refused member list leaves the stored one as it was.
    const std::vector<ZoneMemberInfo> kept = Members(zone);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].nDeviceID, kKavio);
}

TEST_F(ZoneLibraryWithReaders, AlarmAndInputRecordsFollowTheirZone)
{
    const int zone = AddZone("Store room", ZONE_ALARM);
    ZoneAlarmInfo alarm{};
    alarm.nZoneID = zone;
    alarm.nKeyDeviceID = kKavio;
    alarm.nCardDeviceID = kTarvo;
    alarm.nOutputID = 3;
    // The marker is the caller's: -1 is taken as any other value.
    const int id = OSTREL_CALL(Fleet, UpdateZoneAlarmInfo, -1, &alarm);
    ASSERT_GT(id, 0);
    // The call writes the new id into the record it was given. The next call passes the same
    // record with that id and so updates it.
    EXPECT_EQ(alarm.nAlarmID, id);
    alarm.nCardDeviceID = 0;
    EXPECT_EQ(OSTREL_CALL(Fleet, UpdateZoneAlarmInfo, 0, &alarm), id);
    CObLinkedList alarms;
    // One record shows that the second call changed the first record and added none.
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectZoneAlarmInfo, zone, &alarms), 1);
    const auto* read = static_cast<const ZoneAlarmInfo*>(alarms.GetHead()->pItem);
    EXPECT_EQ(read->nAlarmID, id);
    EXPECT_EQ(read->nKeyDeviceID, kKavio);
    EXPECT_EQ(read->nCardDeviceID, 0u);
    EXPECT_EQ(read->nOutputID, 3);

    CObLinkedList inputs;
    for (uint32_t device : {kKavio, kTarvo}) {
        ZoneInputInfo input{};
        input.nZoneID = zone;
        input.nDeviceID = device;
        AddRecordCopy(inputs, input);
    }
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateZoneInputInfo, zone, &inputs), 0);
    CObLinkedList readInputs;
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectZoneInputInfo, zone, &readInputs), 2);
    EXPECT_EQ(static_cast<const ZoneInputInfo*>(readInputs.GetTail()->pItem)->nDeviceID, kTarvo);

    // Deleting the zone takes its records along.
    ASSERT_EQ(OSTREL_CALL(Fleet, DeleteZoneInfo, zone), 0);
    // Both lists are used a second time, so the rows of the first read are dropped before the new
    // count is taken.
    alarms.RemoveAll();
    readInputs.RemoveAll();
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectZoneAlarmInfo, zone, &alarms), 0);
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectZoneInputInfo, zone, &readInputs), 0);
    // The alarm record can no longer be found by its own id, so it went with the zone and was not
    // merely detached from it.
    EXPECT_EQ(OSTREL_CALL(Fleet, DeleteZoneAlarmInfo, -1, id), -306);
}

TEST_F(ZoneLibraryWithReaders, ReadersKeepTheZonesTheyWereSent)
{
    const int hall = AddZone("Hall", ZONE_ACCESS);
    const int yard = AddZone("Yard", ZONE_MUSTER);
    // The Kavio is in both zones and the RF reader in one, so they should end up holding two and
    // one.
    ASSERT_EQ(SetMembers(hall, {Member(kKavio, 1), Member(kRF, 2)}), 0);
    ASSERT_EQ(SetMembers(yard, {Member(kKavio, 2, ZONE_OUT_DEVICE)}), 0);
    DeviceListItem kavio{};
    kavio.nDeviceID = kKavio;
    kavio.nModel = MODEL_KAVIO;
    DeviceListItem rf{};
    rf.nDeviceID = kRF;
    rf.nModel = MODEL_RF_READER;
    rf.nParentID = kKavio;
    // Built with false because they hold the addresses of local records, which a list must not
    // delete. One record also sits in several of these lists.
    CObLinkedList devices(false), hosts(false), all(false);
    devices.AddTail(&kavio);
    devices.AddTail(&rf);
    hosts.AddTail(&kavio);
    all.AddTail(&kavio);
    all.AddTail(&rf);
    ASSERT_EQ(OSTREL_CALL(Fleet, UpdateZoneConfigToDevice, hall, &devices, &hosts, &all), 0);

    const std::vector<ZoneReaderConfig> held = HeldZones(kKavio);
    // Only the hall was named in the push, yet the Kavio holds the yard too: a push writes a
    // reader's zones as a whole, not just the one that changed.
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].nZoneID, hall);
    EXPECT_EQ(held[0].nZoneType, ZONE_ACCESS);
    EXPECT_EQ(held[0].nRole, 1);
    EXPECT_EQ(held[1].nZoneID, yard);
    EXPECT_EQ(held[1].nAttribute, ZONE_OUT_DEVICE);
    ASSERT_EQ(HeldZones(kRF).size(), 1u);

    // An RF reader without its host in the list is not reached; the others still are.
    CObLinkedList noHosts(false);
    ASSERT_EQ(SetMembers(hall, {Member(kKavio, 1)}), 0);
    EXPECT_LT(OSTREL_CALL(Fleet, UpdateZoneConfigToDevice, hall, &devices, &noHosts, &all), 0);
    EXPECT_EQ(HeldZones(kKavio).size(), 2u);
    // The RF reader still holds the hall although the stored member list has just dropped it,
    // which shows that the push did not reach it.
    EXPECT_EQ(HeldZones(kRF).size(), 1u);
    // A reader that does not answer fails the push.
    sim::SetConnected(kKavio, false);
    CObLinkedList kavioOnly(false);
    kavioOnly.AddTail(&kavio);
    // The Kavio needs no host, so the empty host list is not what fails here; the code comes from
    // the reader that does not answer.
    EXPECT_EQ(OSTREL_CALL(Fleet, UpdateZoneConfigToDevice, hall, &kavioOnly, &noHosts, &all), -201);
}
