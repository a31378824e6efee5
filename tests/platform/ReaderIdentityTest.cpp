// The reader pages' calls into the device and installation libraries: the
// server's copy of a reader's record against what the reader reports of
// itself, the rename and the refresh of the registration, the reader's status,
// restart and control switch.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ReaderBasicInfo.h"
#include "app/records/ops/DeployOps.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "tests/support/ManagerLibraries.h"
#include "tests/support/SeedStore.h"

using namespace ostrel::test;
namespace sim = ostrel::sim;

namespace {

// The low part, 2005, is 0x7D5, so the whole id is 0x300007D5. The last test derives an RF
// reader's id from it.
constexpr uint32_t kLunet = 0x30000000 | 2005;

struct ReaderIdentity : ManagerLibraries {
    DeviceListItem lunet{};

    void SetUp() override
    {
        ManagerLibraries::SetUp();
        SeedDevice(kLunet, MODEL_LUNET, "Front door", 0, false, "LNT-M");
        lunet.nDeviceID = kLunet;
        lunet.nModel = MODEL_LUNET;
    }

    // Reads the record anew at each call, so a copy taken before a change can be set against one
    // taken after it.
    ReaderBasicInfo ServerCopy()
    {
        ReaderBasicInfo info{};
        EXPECT_EQ(OSTREL_CALL(Fleet, SelectReaderBasicInfo, kLunet, &info), 0);
        return info;
    }
    // The same device as the installation library lists it. If it is not in the list, the result
    // is an all-zero record and the callers' name checks fail.
    DeviceListItem Listed()
    {
        CObLinkedList devices;
        EXPECT_GE(OSTREL_CALL(Deploy, SelectDeviceList, &devices), 1);
        DeviceListItem found{};
        for (const DeviceListItem* item : devices.Items<DeviceListItem>())
            if (item->nDeviceID == kLunet)
                found = *item;
        // found is a copy by now, so emptying the list does not affect it.
        devices.RemoveAll();
        return found;
    }
};

TEST_F(ReaderIdentity, ServerCopyAndTheReadersOwnRecordDifferUntilTheRefreshAndThenMeet)
{
    // Changes only what the reader says of itself. The server's record keeps the seeded "LNT-M"
    // until the refresh.
    ASSERT_EQ(sim::SetReaderIdentity(kLunet, "LNT-2005", "LNT-MR", "V3.0.1"), 0);

    ReaderBasicInfo server = ServerCopy();
    EXPECT_EQ(server.nDeviceID, kLunet);
    EXPECT_EQ(RecordTextOf(server.szName), "Front door");
    EXPECT_EQ(RecordTextOf(server.szModel), "LNT-M");
    EXPECT_EQ(ReaderFirmwareText(server), "") << "never reported to the server";

    ReaderInfo own{};
    ASSERT_EQ(OSTREL_CALL(Fleet, GetReaderInfoFromDevice, &lunet, &own), 0);
    EXPECT_EQ(RecordTextOf(own.szName), "LNT-2005");
    EXPECT_EQ(RecordTextOf(own.szModel), "LNT-MR");
    EXPECT_EQ(ReaderFirmwareText(own), "V3.0.1");

    // Part 3: the reader's record at offset 0, the rest zero.
    DeviceBasicInfo refresh{};
    // A raw byte copy, so DeviceBasicInfo has to be at least as large as ReaderInfo and both plain
    // data.
    std::memcpy(&refresh, &own, sizeof own);
    // The part number selects what is updated: 3 takes over what the reader reported and leaves
    // the name, 2 is the rename. Parts 0 and 4 are refused in a later test.
    ASSERT_EQ(OSTREL_CALL(Deploy, UpdateDeviceBasicInfo, kLunet, 3, &refresh), 0);

    server = ServerCopy();
    EXPECT_EQ(RecordTextOf(server.szName), "Front door") << "the refresh does not rename the device";
    EXPECT_EQ(RecordTextOf(server.szModel), "LNT-MR");
    EXPECT_EQ(ReaderFirmwareText(server), "V3.0.1");
    EXPECT_EQ(std::string(server.szMAC), sim::ReaderMac(kLunet)) << "the other bytes as the reader reported them";
    const DeviceListItem listed = Listed();
    EXPECT_EQ(RecordTextOf(listed.szName), "Front door");
    EXPECT_EQ(RecordTextOf(listed.szModel), "LNT-MR");
}

TEST_F(ReaderIdentity, RenameKeepsEveryCharacterOfTheNameAndOnlyTheName)
{
    // Quotes and a semicolon would break a statement built by joining text, the dash is outside
    // ASCII, and the empty name has to replace the one before it.
    const char* names[] = {
        "O'Brien \"Lobby\"; DROP TABLE device;--",
        "Hall 2 — east",
        "",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        DeviceBasicInfo rename{};
        rename.nDeviceID = kLunet;
        CopyRecordText(rename.szName, name);
        ASSERT_EQ(OSTREL_CALL(Deploy, UpdateDeviceBasicInfo, kLunet, 2, &rename), 0);
        EXPECT_EQ(RecordTextOf(ServerCopy().szName), name);
        const DeviceListItem listed = Listed();
        EXPECT_EQ(RecordTextOf(listed.szName), name);
        // The rename record holds nothing but the id and the name, so an unchanged model shows
        // that its zero fields were not written over the device.
        EXPECT_EQ(RecordTextOf(listed.szModel), "LNT-M");
        EXPECT_EQ(listed.nModel, MODEL_LUNET);
    }

    // A name that fills its field without a terminator is cut inside it.
    DeviceBasicInfo full{};
    std::memset(full.szName, 'x', sizeof full.szName);
    // nDeviceID in this record is zero; the id passed as an argument is what picks the device.
    ASSERT_EQ(OSTREL_CALL(Deploy, UpdateDeviceBasicInfo, kLunet, 2, &full), 0);
    // The last byte of the field goes to the terminator, which leaves 63 characters.
    EXPECT_EQ(RecordTextOf(ServerCopy().szName), std::string(63, 'x'));
}

TEST_F(ReaderIdentity, RefusalsSayWhy)
{
    // Left all zero, so a rename that got through in spite of its error would blank the name that
    // the last check expects.
    DeviceBasicInfo record{};
    ReaderBasicInfo info{};
    // The id has the form of kLunet's but was never seeded.
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectReaderBasicInfo, 0x30000000u | 4242, &info), -306) << "not registered";
    EXPECT_EQ(OSTREL_CALL(Deploy, UpdateDeviceBasicInfo, 0x30000000u | 4242, 2, &record), -306);
    EXPECT_EQ(OSTREL_CALL(Deploy, UpdateDeviceBasicInfo, kLunet, 4, &record), -307) << "no such part";
    EXPECT_EQ(OSTREL_CALL(Deploy, UpdateDeviceBasicInfo, kLunet, 0, &record), -307);

    sim::FailNext("SelectReaderBasicInfo", -502);
    EXPECT_EQ(OSTREL_CALL(Fleet, SelectReaderBasicInfo, kLunet, &info), -502);
    sim::FailNext("UpdateDeviceBasicInfo", -502);
    EXPECT_EQ(OSTREL_CALL(Deploy, UpdateDeviceBasicInfo, kLunet, 2, &record), -502);
    EXPECT_EQ(RecordTextOf(ServerCopy().szName), "Front door") << "a refused rename changes nothing";
}

TEST_F(ReaderIdentity, ReaderStatusRestartAndControlFollowItsState)
{
    // One expected code serves all three calls, because status, record and restart are refused
    // alike in a given state.
    struct Case {
        const char* state;
        bool connected;
        bool locked;
        int expected;
    };
    const Case cases[] = {
        {"answering", true, false, 0},
        {"locked", true, true, -313},
        {"disconnected", false, false, -201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // Both switches are set in every case, since the reader keeps its state: without this the
        // third case would still be locked from the second.
        ASSERT_EQ(sim::SetConnected(kLunet, c.connected), 0);
        ASSERT_EQ(sim::SetLocked(kLunet, c.locked), 0);
        // Restarts add up over the cases, so each one is measured from its own start: a reader
        // that answers gains 1, a refused restart gains 0.
        const int restarts = sim::ReaderRestarts(kLunet);
        ReaderInfo own{};
        EXPECT_EQ(OSTREL_CALL(Fleet, GetReaderInfoFromDevice, &lunet, &own), c.expected);
        EXPECT_EQ(OSTREL_CALL(Fleet, GetDeviceStatusFromDevice, &lunet), c.expected);
        EXPECT_EQ(OSTREL_CALL(Fleet, ExecuteResetToDevice, &lunet), c.expected);
        EXPECT_EQ(sim::ReaderRestarts(kLunet), restarts + (c.expected == 0 ? 1 : 0));
    }
}

TEST_F(ReaderIdentity, ControlGateSwitchesAnRfReaderItself)
{
    // The shift drops the top hex digit in 32 bits: 0x300007D5 becomes 0x7D50, and with 14 it is
    // 0x7D5E, or 2005 x 16 + 14 = 32094. The seeded name is therefore "32094[RF-Device]".
    constexpr uint32_t kRf = (kLunet << 4) | 14;
    SeedDevice(kRf, MODEL_RF_READER, std::to_string(kRf) + "[RF-Device]", kLunet);
    DeviceListItem rf{};
    rf.nDeviceID = kRf;
    rf.nModel = MODEL_RF_READER;
    ASSERT_EQ(EnableDeviceControl(&rf, 0), 0);
    EXPECT_EQ(sim::GetControl(kRf), 0);
    // Control is on for a device nobody has switched, so 1 means the host was not touched.
    EXPECT_EQ(sim::GetControl(kLunet), 1) << "its host is left alone";
    ASSERT_EQ(EnableDeviceControl(&rf, 1), 0);
    EXPECT_EQ(sim::GetControl(kRf), 1);
}

} // namespace
