// Users held by the readers.

#include <algorithm>
#include <vector>

#include "app/records/UserRecords.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

// Deletes and counts the users a reader holds. Each call checks its arguments, then passes
// BeginReaderCall with its own name, and returns any non-zero result from there before the
// reader's users are touched. The user data itself sits behind the sim layer, so nothing is kept
// here between calls.
OSTREL_EXPORT int DeleteUserAllToDevice(DeviceListItem* pDevice)
{
    if (!pDevice)
        return ostrel::store::kInvalidParam;
    if (int result = ostrel::sim::BeginReaderCall(__func__, pDevice->nDeviceID))
        return result;
    return ostrel::sim::DeleteAllReaderUsers(pDevice->nDeviceID);
}

OSTREL_EXPORT int GetUserDBInfoFromDevice(DeviceListItem* pDevice, int* pUserCount, int* pTemplateCount,
                                          int* pFaceCount)
{
    if (!pDevice || !pUserCount)
        return ostrel::store::kInvalidParam;
    if (int result = ostrel::sim::BeginReaderCall(__func__, pDevice->nDeviceID))
        return result;
    // The counts below come from this one fetch of records, so users and templates agree with each
    // other.
    const std::vector<ostrel::sim::ReaderUserRecord> users = ostrel::sim::ReaderUserRecords(pDevice->nDeviceID);
    *pUserCount = static_cast<int>(users.size());
    // The templates are the 384-byte halves of the fingers kept; the faces the
    // Tarvo face records, or on a Vimra the faces its users' headers count.
    size_t templates = 0, faces = 0;
    for (const ostrel::sim::ReaderUserRecord& user : users) {
        // Whole division per user: 1536 bytes of templates count as 4, and a leftover shorter than
        // 384 bytes counts as nothing.
        templates += user.templates.size() / 384;
        faces += user.faces.size() / sizeof(UserFaceInfo);
    }
    // Asked only when no user carried a face record. The clamp to 0 keeps a negative code from
    // turning into a huge unsigned count.
    if (faces == 0)
        faces = static_cast<size_t>(std::max(0, ostrel::sim::ReaderVimraFaces(pDevice->nDeviceID)));
    // The template and face counts are optional; a null pointer skips that output.
    if (pTemplateCount)
        *pTemplateCount = static_cast<int>(templates);
    if (pFaceCount)
        *pFaceCount = static_cast<int>(faces);
    return 0;
}

OSTREL_EXPORT int DeleteMultipleUsersToDevice(DeviceListItem* pDevice, int nCount, const uint32_t* pUserIDs)
{
    // A count of 0 is accepted with a null array; a null array is refused only when there are ids
    // to read.
    if (!pDevice || nCount < 0 || (nCount > 0 && !pUserIDs))
        return ostrel::store::kInvalidParam;
    if (int result = ostrel::sim::BeginReaderCall(__func__, pDevice->nDeviceID))
        return result;
    const int deleted = ostrel::sim::DeleteReaderUsers(pDevice->nDeviceID, pUserIDs, nCount);
    // A negative code goes through unchanged; any other result becomes 0, so the caller does not
    // learn how many users were deleted.
    return deleted < 0 ? deleted : 0;
}
