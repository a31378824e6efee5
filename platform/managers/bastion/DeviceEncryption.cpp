// The encryption setting of the Kavio terminals.
//
// A terminal keeps its flag and the key check block of its key, never the key
// itself: that is all the console ever reads back.

#include <array>
#include <cstring>

#include <openssl/crypto.h>

#include "app/records/ops/BastionOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace {
// The encryption section: the flag, then the key check block.
using EncryptionSection = std::array<unsigned char, 1 + kDataKeySize>;
} // namespace

OSTREL_EXPORT int GetEncryptionConfigFromDevice(DeviceListItem* pDevice, DeviceEncryptionConfig* pConfig)
{
    if (!pDevice || !pConfig)
        return ostrel::store::kInvalidParam;
    if (int result = ostrel::sim::BeginReaderCall(__func__, pDevice->nDeviceID))
        return result;
    EncryptionSection section;
    int result = ostrel::sim::ReadSection(pDevice->nDeviceID, ostrel::sim::kSectionEncryption, section.data(),
                                          section.size());
    if (result < 0)
        return result;
    *pConfig = DeviceEncryptionConfig{};
    pConfig->bEncryption = section[0];
    std::memcpy(pConfig->key, section.data() + 1, kDataKeySize);
    return 0;
}

OSTREL_EXPORT int SetEncryptionConfigToDevice(DeviceListItem* pDevice, DeviceEncryptionConfig* pConfig)
{
    if (!pDevice || !pConfig)
        return ostrel::store::kInvalidParam;
    if (int result = ostrel::sim::BeginReaderCall(__func__, pDevice->nDeviceID))
        return result;
    EncryptionSection section{};
    section[0] = pConfig->bEncryption ? 1 : 0;
    if (int result = GetEncryptBuffer(pConfig->key, section.data() + 1, kDataKeySize); result < 0)
        return result;
    return ostrel::sim::WriteSection(pDevice->nDeviceID, ostrel::sim::kSectionEncryption, section.data(),
                                     section.size());
}
