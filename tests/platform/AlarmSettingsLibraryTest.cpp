// The server's alarm settings of device events and its alarm sound list over
// a fresh store.

#include <cstring>

#include <gtest/gtest.h>

#include "app/core/ManagerHub.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/VigilOps.h"
#include "platform/managers/sim/Sim.h"
#include "tests/support/ManagerLibraries.h"

using namespace ostrel::test;

namespace {

// Zeroes the whole record first, so the reserved bytes are defined for memcmp, and copies at most
// one byte less than the name field to keep its terminator. The acknowledge, play count and e-mail
// values are the same in every setting.
EventInfo Setting(int32_t code, const char* name, int32_t priority, uint16_t sound)
{
    EventInfo info{};
    info.nEventCode = code;
    std::strncpy(info.szName, name, sizeof(info.szName) - 1);
    info.nPriority = priority;
    info.nAcknowledge = 1;
    info.nSoundID = sound;
    info.nPlayCount = 3;
    info.nEmailID = 7;
    return info;
}

struct AlarmSettings : ManagerLibraries {
    std::vector<EventInfo> Settings()
    {
        // Empties the shared list, since a test may read the settings more than once. The records
        // are copied out, so the result outlives the list's contents.
        list.RemoveAll();
        const int count = OSTREL_CALL(Vigil, SelectEventList, &list);
        std::vector<EventInfo> settings;
        for (const EventInfo* info : list.Items<EventInfo>())
            settings.push_back(*info);
        EXPECT_EQ(count, static_cast<int>(settings.size()));
        return settings;
    }
};

} // namespace

TEST_F(AlarmSettings, TheWholeListReplacesTheSettingsInItsOrderKeepingTheBytesBeyondTheActions)
{
    CObLinkedList first;
    AddRecordCopy(first, Setting(55, "Door Forced Open", 4, 2));
    AddRecordCopy(first, Setting(16, "Authentication Success", 0, 0));
    ASSERT_EQ(OSTREL_CALL(Vigil, UpdateEventInfo, &first), 2);

    // Event 16 comes back with another priority and sound, and event 55 is left out. Afterwards 16
    // and 48 must be stored, in that order, so the save replaces and does not merge.
    EventInfo kept = Setting(16, "Authentication Success", 2, 1);
    // Marks two reserved bytes far apart; the memcmp over the whole record then shows that they
    // went through the store unchanged.
    kept.reserved84[0] = 0xA5;
    kept.reserved84[255] = 0x5A;
    CObLinkedList second;
    AddRecordCopy(second, kept);
    AddRecordCopy(second, Setting(48, "Alarm", 2, 1));
    ASSERT_EQ(OSTREL_CALL(Vigil, UpdateEventInfo, &second), 2);

    const std::vector<EventInfo> settings = Settings();
    ASSERT_EQ(settings.size(), 2u);
    EXPECT_EQ(std::memcmp(&settings[0], &kept, sizeof(EventInfo)), 0);
    EXPECT_EQ(settings[1].nEventCode, 48);

    // An empty list is a valid save: it returns 0, the number stored, and leaves no settings.
    CObLinkedList none;
    ASSERT_EQ(OSTREL_CALL(Vigil, UpdateEventInfo, &none), 0);
    EXPECT_TRUE(Settings().empty());
}

TEST_F(AlarmSettings, AFailedOrRefusedSaveLeavesTheStoredSettings)
{
    CObLinkedList stored;
    AddRecordCopy(stored, Setting(55, "Door Forced Open", 4, 2));
    ASSERT_EQ(OSTREL_CALL(Vigil, UpdateEventInfo, &stored), 1);

    EventInfo unterminated = Setting(16, "", 0, 0);
    // Fills the name to its last byte so that it has no terminator.
    std::memset(unterminated.szName, 'x', sizeof(unterminated.szName));
    CObLinkedList refused;
    // A valid record goes in front of the bad one, so a save that stored records until the first
    // refusal would leave event 48 behind.
    AddRecordCopy(refused, Setting(48, "Alarm", 2, 1));
    AddRecordCopy(refused, unterminated);
    EXPECT_EQ(OSTREL_CALL(Vigil, UpdateEventInfo, &refused), -307);

    // Makes the next UpdateEventInfo return -502. The list passed is a valid one, so only the
    // forced failure can stop it.
    ostrel::sim::FailNext("UpdateEventInfo", -502);
    EXPECT_EQ(OSTREL_CALL(Vigil, UpdateEventInfo, &stored), -502);

    const std::vector<EventInfo> settings = Settings();
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0].nEventCode, 55);
}

TEST_F(AlarmSettings, AlarmSoundsAreStoredByBareFileNameListedByIdAndDeletedById)
{
    AlarmSWInfo siren{};
    std::strcpy(siren.szFileName, "siren.wav");
    std::strcpy(siren.szPath, "/home/op/siren.wav");
    const int sirenId = OSTREL_CALL(Fleet, InsertAlarmSWInfo, &siren);
    ASSERT_GT(sirenId, 0);
    // The new ID comes back twice, as the result and in the caller's record.
    EXPECT_EQ(siren.nID, sirenId);
    AlarmSWInfo bell{};
    std::strcpy(bell.szFileName, "bell.wav");
    ASSERT_GT(OSTREL_CALL(Fleet, InsertAlarmSWInfo, &bell), sirenId);

    // A name must not be empty, be "..", or contain a slash or a backslash; each of these is
    // refused with -307.
    for (const char* bad : {"", "../x.wav", "sub/x.wav", "..", "a\\b.wav"}) {
        AlarmSWInfo refused{};
        std::strcpy(refused.szFileName, bad);
        EXPECT_EQ(OSTREL_CALL(Fleet, InsertAlarmSWInfo, &refused), -307) << bad;
    }

    ASSERT_EQ(OSTREL_CALL(Fleet, SelectAlarmSWInfo, &list), 2);
    std::vector<AlarmSWInfo> sounds;
    for (const AlarmSWInfo* sound : list.Items<AlarmSWInfo>())
        sounds.push_back(*sound);
    EXPECT_STREQ(sounds[0].szFileName, "siren.wav");
    // The listed sound has a path as well; its value is left open here.
    EXPECT_NE(sounds[0].szPath[0], '\0');
    EXPECT_STREQ(sounds[1].szFileName, "bell.wav");

    EXPECT_EQ(OSTREL_CALL(Fleet, DeleteAlarmSWInfo, sirenId), 0);
    // The second delete finds no such ID and gives -306, so deleting is not silently repeatable.
    EXPECT_EQ(OSTREL_CALL(Fleet, DeleteAlarmSWInfo, sirenId), -306);
    // Without this the list would still hold the two records of the first query.
    list.RemoveAll();
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectAlarmSWInfo, &list), 1);
}
