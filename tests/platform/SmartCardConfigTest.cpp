// Readers' smart-card configurations and site keys through the device library
// over simulated readers.

#include <cstring>

#include <gtest/gtest.h>

#include "app/core/ManagerHub.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/sim/SmartCardReader.h"
#include "tests/support/ManagerLibraries.h"
#include "tests/support/SeedStore.h"

using namespace ostrel::test;

namespace {

// Runs the smart-card calls of the Fleet library against three seeded readers and one unknown id.
// Configurations are written and read back as whole blocks, while site keys can only be written
// through the library and are checked through the simulator. Keys and KeyValue convert between
// plain numbers and the six-byte form used by the key blocks. Each test starts from the state that
// SetUp seeds, so the expected defaults hold until the test itself writes.
constexpr uint32_t kMifareReader = 0x01000011;
constexpr uint32_t kIClassReader = 0x01000012;
constexpr uint32_t kProxReader = 0x01000013;

struct SmartCardReaders : ManagerLibraries {
    DeviceListItem mifare{}, iclass{}, prox{}, unknown{};

    void SetUp() override
    {
        ManagerLibraries::SetUp();
        // This reader and the next have the same model and differ in the last argument, so the
        // card kind cannot be told from the model. The items below carry only an id, and the
        // library has to find the rest in the store.
        SeedDevice(kMifareReader, MODEL_ORVEX, "Lobby", 0, false, "ORVX-MF");
        SeedDevice(kIClassReader, MODEL_ORVEX, "Garage", 0, false, "ORVX-I");
        SeedDevice(kProxReader, MODEL_KAVIO, "Dock", 0, false, "KAV-RF");
        mifare.nDeviceID = kMifareReader;
        iclass.nDeviceID = kIClassReader;
        prox.nDeviceID = kProxReader;
        unknown.nDeviceID = 0x0100FFFF;
    }
};

// Packs the low 48 bits of each number into six bytes, lowest byte first. For example 987654321 is
// 0x3ADE68B1 and becomes B1 68 DE 3A 00 00.
SiteKeyBlock Keys(uint64_t current, uint64_t primary, uint64_t secondary)
{
    SiteKeyBlock block{};
    for (int i = 0; i < 6; ++i) {
        block.byCurrentPrimary[i] = static_cast<uint8_t>(current >> (8 * i));
        block.byNewPrimary[i] = static_cast<uint8_t>(primary >> (8 * i));
        block.byNewSecondary[i] = static_cast<uint8_t>(secondary >> (8 * i));
    }
    return block;
}

// The reverse of Keys: it starts at the highest byte, index 5, and shifts each lower one in behind
// it. The pointer must give access to six bytes.
uint64_t KeyValue(const uint8_t* key)
{
    uint64_t value = 0;
    for (int i = 5; i >= 0; --i)
        value = value << 8 | key[i];
    return value;
}

TEST_F(SmartCardReaders, ConfigurationStartsAtTheCardKindsDefaultsAndKeepsEveryByteWritten)
{
    MifareConfig config{};
    ASSERT_EQ(OSTREL_CALL(Fleet, GetMifareConfigFromDevice, &mifare, &config), 0);
    const MifareLayout mifareDefault = {4, 2, 334, {8, 36, 0, 0}};
    EXPECT_EQ(std::memcmp(&config.layout, &mifareDefault, sizeof(MifareLayout)), 0);
    ASSERT_EQ(OSTREL_CALL(Fleet, GetiClassConfigFromDevice, &iclass, &config), 0);
    const MifareLayout iclassDefault = {13, 2, 382, {19, 67, 0, 0}};
    EXPECT_EQ(std::memcmp(&config.layout, &iclassDefault, sizeof(MifareLayout)), 0);

    MifareConfig written;
    // Gives neighbouring bytes different values (1, 14, 27 and so on), so a shifted or dropped
    // byte is caught by the comparison. The flag is set after this loop because the loop would
    // overwrite it.
    for (size_t i = 0; i < sizeof(written); ++i)
        reinterpret_cast<uint8_t*>(&written)[i] = static_cast<uint8_t>(i * 13 + 1);
    written.bSecondaryKey = 1;
    ASSERT_EQ(OSTREL_CALL(Fleet, SetMifareConfigToDevice, &mifare, &written), 0);
    MifareConfig read{};
    ASSERT_EQ(OSTREL_CALL(Fleet, GetMifareConfigFromDevice, &mifare, &read), 0);
    EXPECT_EQ(std::memcmp(&read, &written, sizeof(read)), 0);
    // The iCLASS reader keeps its own.
    ASSERT_EQ(OSTREL_CALL(Fleet, GetMifareConfigFromDevice, &iclass, &read), 0);
    EXPECT_EQ(std::memcmp(&read.layout, &iclassDefault, sizeof(MifareLayout)), 0);
}

TEST_F(SmartCardReaders, ReadersAnswerOnlyForTheirCardKind)
{
    MifareConfig config{};
    struct Case {
        DeviceListItem* device;
        int mifare, iclassOnly;
    } cases[] = {
        {&mifare, 0, -303}, {&iclass, 0, 0}, {&prox, -303, -303}, {&unknown, -401, -401},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OSTREL_CALL(Fleet, GetMifareConfigFromDevice, c.device, &config), c.mifare) << c.device->nDeviceID;
        EXPECT_EQ(OSTREL_CALL(Fleet, SetMifareConfigToDevice, c.device, &config), c.mifare) << c.device->nDeviceID;
        EXPECT_EQ(OSTREL_CALL(Fleet, GetiClassConfigFromDevice, c.device, &config), c.iclassOnly)
            << c.device->nDeviceID;
        EXPECT_EQ(OSTREL_CALL(Fleet, SetiClassConfigToDevice, c.device, &config), c.iclassOnly)
            << c.device->nDeviceID;
    }
    ASSERT_EQ(ostrel::sim::SetConnected(kMifareReader, false), 0);
    EXPECT_EQ(OSTREL_CALL(Fleet, GetMifareConfigFromDevice, &mifare, &config), -201);
    // Makes the named operation fail with the given code on its next call, although this reader
    // accepted the same call in the loop above.
    ostrel::sim::FailNext("SetiClassConfigToDevice", -402);
    EXPECT_EQ(OSTREL_CALL(Fleet, SetiClassConfigToDevice, &iclass, &config), -402);
}

TEST_F(SmartCardReaders, SiteKeysChangeOnlyWithTheReadersCurrentKey)
{
    uint8_t primary[6], secondary[6];
    ASSERT_EQ(ostrel::sim::GetSiteKeys(kMifareReader, primary, secondary), 0);
    EXPECT_EQ(KeyValue(primary), 0xFFFFFFFFFFFFull);
    ASSERT_EQ(ostrel::sim::GetSiteKeys(kIClassReader, primary, secondary), 0);
    EXPECT_EQ(KeyValue(primary), ostrel::sim::kIClassDefaultSiteKey);

    // The first number has to match the reader's current primary key; 123 does not, so the change
    // is refused with -314.
    SiteKeyBlock wrong = Keys(123, 555, 0);
    EXPECT_EQ(OSTREL_CALL(Fleet, SetMifareKeyToDevice, &mifare, &wrong), -314);
    SiteKeyBlock change = Keys(0xFFFFFFFFFFFF, 987654321, 0xFFFFFFFFFFFF);
    ASSERT_EQ(OSTREL_CALL(Fleet, SetMifareKeyToDevice, &mifare, &change), 0);
    ASSERT_EQ(ostrel::sim::GetSiteKeys(kMifareReader, primary, secondary), 0);
    EXPECT_EQ(KeyValue(primary), 987654321u);
    EXPECT_EQ(KeyValue(secondary), 0xFFFFFFFFFFFFull);
    // The factory key opens nothing any more.
    EXPECT_EQ(OSTREL_CALL(Fleet, SetMifareKeyToDevice, &mifare, &change), -314);

    SiteKeyBlock iclassChange = Keys(ostrel::sim::kIClassDefaultSiteKey, 42, 0);
    EXPECT_EQ(OSTREL_CALL(Fleet, SetMifareKeyToDevice, &iclass, &iclassChange), 0);
    EXPECT_EQ(OSTREL_CALL(Fleet, SetMifareKeyToDevice, &prox, &iclassChange), -303);
}

} // namespace
