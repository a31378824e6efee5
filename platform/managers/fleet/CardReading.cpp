// Cards presented at readers: their numbers, and the template cards' user data.

#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/CardField.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

using ostrel::sim::CardTechnology;

namespace {

// Reads card numbers and reads, writes or formats template cards presented at a reader. Each
// operation checks its pointers, opens the call with BeginReaderCall, where any nonzero result
// ends it, and then hands over to the simulated card field of that device. The MIFARE and iCLASS
// exports differ only in the technology they pass to the shared write and format helpers. They
// also pass their own __func__, so the call is begun under the exported name and not the helper's.
int WriteTemplateCard(const char* operation, CardTechnology technology, DeviceListItem* pDevice,
                      const SmartCardHeader* pHeader, const uint8_t* pTemplates, int nLength, int nTemplateSize)
{
    if (!pDevice || !pHeader)
        return ostrel::store::kInvalidParam;
    if (int result = ostrel::sim::BeginReaderCall(operation, pDevice->nDeviceID))
        return result;
    // The template pointer, length and template size go on unchecked; only the device and the
    // header are tested here.
    return ostrel::sim::WriteFieldTemplateCard(pDevice->nDeviceID, technology, *pHeader, pTemplates, nLength,
                                               nTemplateSize);
}

// Shared by both format exports. The device is tested first because its id is needed to begin the
// call.
int FormatTemplateCard(const char* operation, CardTechnology technology, DeviceListItem* pDevice)
{
    if (!pDevice)
        return ostrel::store::kInvalidParam;
    if (int result = ostrel::sim::BeginReaderCall(operation, pDevice->nDeviceID))
        return result;
    return ostrel::sim::FormatFieldTemplateCard(pDevice->nDeviceID, technology);
}

// Whether the store knows the RF card reader as attached to that device.
bool IsAttachedRFReader(uint32_t readerId, uint32_t parentId)
{
    // The query answers 1 or 0, and an error code from the store is neither, so a failed lookup
    // counts as not attached.
    return ostrel::store::WithDb([&](SQLite::Database& db) {
               // All three must match: the id alone would also accept another kind of device, or
               // an RF reader attached to a different parent.
               SQLite::Statement query(db, "SELECT 1 FROM device WHERE device_id = ? AND model = ? AND parent_id = ?");
               query.bind(1, static_cast<int64_t>(readerId));
               query.bind(2, static_cast<int>(MODEL_RF_READER));
               query.bind(3, static_cast<int64_t>(parentId));
               return query.executeStep() ? 1 : 0;
           }) == 1;
}

} // namespace

OSTREL_EXPORT int ReadCardIDFromDevice(DeviceListItem* pDevice, uint32_t* pCardID, uint32_t* pCustomID)
{
    if (!pDevice || !pCardID || !pCustomID)
        return ostrel::store::kInvalidParam;
    if (int result = ostrel::sim::BeginReaderCall(__func__, pDevice->nDeviceID))
        return result;
    return ostrel::sim::ReadFieldCardNumber(pDevice->nDeviceID, pCardID, pCustomID);
}

OSTREL_EXPORT int ReadRFCardIDFromDevice(DeviceListItem* pReader, DeviceListItem* pParent, uint32_t* pCardID,
                                         uint32_t* pCustomID)
{
    if (!pReader || !pParent || !pCardID || !pCustomID)
        return ostrel::store::kInvalidParam;
    // The RF reader answers through the device it hangs on.
    if (int result = ostrel::sim::BeginReaderCall(__func__, pParent->nDeviceID))
        return result;
    // Checked after the parent's call has begun, so a parent that cannot be called is reported
    // before a wrong pairing.
    if (!IsAttachedRFReader(pReader->nDeviceID, pParent->nDeviceID))
        return ostrel::store::kInvalidParam;
    // The card is read from the RF reader's own field, although the call was begun on the parent.
    return ostrel::sim::ReadFieldCardNumber(pReader->nDeviceID, pCardID, pCustomID);
}

// Reads the header and templates of the card at the device. The caller must set *pLength
// beforehand; a negative value is refused.
OSTREL_EXPORT int GetMifareCardFromDevice(DeviceListItem* pDevice, SmartCardHeader* pHeader, uint8_t* pTemplates,
                                          int* pLength)
{
    if (!pDevice || !pHeader || !pTemplates || !pLength || *pLength < 0)
        return ostrel::store::kInvalidParam;
    if (int result = ostrel::sim::BeginReaderCall(__func__, pDevice->nDeviceID))
        return result;
    // The length goes in twice: by value as the caller gave it, and by address so that the read
    // can set it.
    return ostrel::sim::ReadFieldTemplateCard(pDevice->nDeviceID, pHeader, pTemplates, *pLength, pLength);
}

OSTREL_EXPORT int SetMifareCardToDevice(DeviceListItem* pDevice, const SmartCardHeader* pHeader,
                                        const uint8_t* pTemplates, int nLength, int nTemplateSize)
{
    return WriteTemplateCard(__func__, CardTechnology::Mifare, pDevice, pHeader, pTemplates, nLength, nTemplateSize);
}

OSTREL_EXPORT int SetiClassCardToDevice(DeviceListItem* pDevice, const SmartCardHeader* pHeader,
                                        const uint8_t* pTemplates, int nLength, int nTemplateSize)
{
    return WriteTemplateCard(__func__, CardTechnology::IClass, pDevice, pHeader, pTemplates, nLength, nTemplateSize);
}

OSTREL_EXPORT int SetMifareFormatToDevice(DeviceListItem* pDevice)
{
    return FormatTemplateCard(__func__, CardTechnology::Mifare, pDevice);
}

OSTREL_EXPORT int SetiClassFormatToDevice(DeviceListItem* pDevice)
{
    return FormatTemplateCard(__func__, CardTechnology::IClass, pDevice);
}
