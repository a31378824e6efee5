// The device library's alarm signal list and reader notices, over a fresh store
// and the simulated readers.

#include <string>

#include <gtest/gtest.h>

#include "app/records/ops/FleetOps.h"
#include "tests/support/ManagerLibraries.h"
#include "tests/support/SeedStore.h"

using namespace ostrel::test;

namespace {

// Sets just the ID and the model; the braces zero the rest, so a notice call can pick its reader
// by these two values alone.
DeviceListItem Device(uint32_t id, uint32_t model)
{
    DeviceListItem device{};
    device.nDeviceID = id;
    device.nModel = model;
    return device;
}

} // namespace

using DeviceLibrary = ManagerLibraries;

TEST_F(DeviceLibrary, AlarmSignalListGivesBackWhatTheServerKeeps)
{
    SeedAlarmSignal("Short beep", 0, 3, 200, 100);
    // The name ends in a two-byte UTF-8 letter, 70000 does not fit in 16 bits and 4294967295 is
    // the largest 32-bit value, so a cut name, a narrowed delay or a signed count would show
    // below.
    SeedAlarmSignal("Siren \xC3\xA9", 70000, 4294967295, 1000, 500);
    // Success returns the number of signals. The test stops here on another count, since the
    // iterator below is read twice without an end check.
    ASSERT_EQ(OSTREL_CALL(Fleet, SelectAlarmWaveInfo, &list), 2);
    auto it = list.Items<AlarmWaveInfo>().begin();
    const AlarmWaveInfo* first = *it;
    const AlarmWaveInfo* second = *++it;
    EXPECT_STREQ(first->szName, "Short beep");
    EXPECT_EQ(first->nCount, 3u);
    EXPECT_EQ(first->nOnTime, 200u);
    EXPECT_EQ(first->nOffTime, 100u);
    EXPECT_LT(first->nID, second->nID);
    EXPECT_STREQ(second->szName, "Siren \xC3\xA9");
    EXPECT_EQ(second->nDelay, 70000u);
    EXPECT_EQ(second->nCount, 4294967295u);

    // The failure applies to the next call of that name, and its code has to come back unchanged
    // instead of a count.
    ostrel::sim::FailNext("SelectAlarmWaveInfo", -502);
    CObLinkedList again;
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectAlarmWaveInfo, &again), -502);
}

TEST_F(DeviceLibrary, NoticeReachesReadersWithAScreenOnly)
{
    SeedDevice(510, MODEL_TARVO, "Lobby");
    SeedDevice(600, MODEL_ORVEX, "Store room");
    SeedDevice(520, MODEL_KAVIO, "Gate");
    DeviceListItem tarvo = Device(510, MODEL_TARVO), orvex = Device(600, MODEL_ORVEX), kavio = Device(520, MODEL_KAVIO);

    EXPECT_EQ(OSTREL_CALL(Fleet, SetNoticeToDevice, &tarvo, "Fire drill at 10\n"), 0);
    std::string shown;
    ASSERT_EQ(ostrel::sim::ReadSection(510, "notice", shown), 0);
    EXPECT_EQ(shown, "Fire drill at 10\n");

    // Three refusals with three codes: -303 for the ORVEX reader, -201 for a reader that is seeded
    // but disconnected, -401 for an ID that was not seeded.
    EXPECT_EQ(OSTREL_CALL(Fleet, SetNoticeToDevice, &orvex, "x"), -303);
    ASSERT_EQ(ostrel::sim::SetConnected(520, false), 0);
    EXPECT_EQ(OSTREL_CALL(Fleet, SetNoticeToDevice, &kavio, "x"), -201);
    DeviceListItem unknown = Device(999, MODEL_TARVO);
    EXPECT_EQ(OSTREL_CALL(Fleet, SetNoticeToDevice, &unknown, "x"), -401);

    const std::string full(1024, 'n'); // no terminator within the reader's buffer
    EXPECT_EQ(OSTREL_CALL(Fleet, SetNoticeToDevice, &tarvo, full.c_str()), -307);
    // 1023 characters and the terminator fill the 1024-byte buffer exactly, so this is the longest
    // notice taken.
    const std::string fits(1023, 'n');
    EXPECT_EQ(OSTREL_CALL(Fleet, SetNoticeToDevice, &tarvo, fits.c_str()), 0);
    ASSERT_EQ(ostrel::sim::ReadSection(510, "notice", shown), 0);
    EXPECT_EQ(shown, fits);
}
