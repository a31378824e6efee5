// Locking a reader against communication, its lock password, the challenge
// of a forgotten password, and the T&A keys a reader holds.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>

#include <fcntl.h>
#include <unistd.h>

#include "app/core/CodeFile.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

using namespace ostrel;

namespace {

// The readers with a lock of their own, and those that give a challenge.
constexpr std::initializer_list<uint32_t> kLockable = {MODEL_KAVIO,  MODEL_ORVEX, MODEL_SELKA, MODEL_WENLO,
                                                       MODEL_TARVO,  MODEL_ULVAN, MODEL_LUNET, MODEL_YARROW,
                                                       MODEL_VIMRA, MODEL_RUNDO};
constexpr std::initializer_list<uint32_t> kOrvexFamily = {MODEL_ORVEX, MODEL_SELKA, MODEL_WENLO, MODEL_YARROW,
                                                          MODEL_RUNDO};

bool IsOneOf(int model, std::initializer_list<uint32_t> models)
{
    return model >= 0 && std::find(models.begin(), models.end(), static_cast<uint32_t>(model)) != models.end();
}

// The start of an operation that a locked reader answers too: the injected
// failure, then whether the reader answers at all. The model, or a negative code.
int BeginLockCall(const char* operation, const DeviceListItem* pDevice)
{
    if (int injected = sim::Intercept(operation, pDevice->nDeviceID))
        return injected;
    if (int reachable = sim::CheckReachable(pDevice->nDeviceID); reachable < 0)
        return reachable;
    return sim::ReaderModel(pDevice->nDeviceID);
}

// The start of a challenge operation: a reader with a lock of its own that
// answers, and a file named. 0 or the code to answer.
int BeginChallengeCall(const char* operation, DeviceListItem* pDevice, const char* szFile)
{
    if (!pDevice || !szFile)
        return store::kInvalidParam;
    const int model = BeginLockCall(operation, pDevice);
    if (model < 0)
        return model;
    return IsOneOf(model, kLockable) ? 0 : store::kInvalidParam;
}

// Writes exactly 32 bytes over the file at a path: the file must exist (the
// console names it); no link is followed.
int WriteCodeFile(const char* path, const uint8_t* data, size_t size)
{
    const int fd = ::open(path, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return store::kInvalidParam;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    const bool closed = ::close(fd) == 0;
    return done == size && closed ? 0 : store::kInvalidParam;
}

} // namespace

OSTREL_EXPORT int ExecuteDisableCommunicationToDevice(DeviceListItem* pDevice)
{
    if (!pDevice)
        return store::kInvalidParam;
    const int model = BeginLockCall(__func__, pDevice);
    if (model < 0)
        return model;
    if (!IsOneOf(model, kLockable))
        return 0;
    return sim::LockReader(pDevice->nDeviceID);
}

OSTREL_EXPORT int ExecuteEnableCommunicationToDevice(DeviceListItem* pDevice, const unsigned char* pKey)
{
    if (!pDevice || !pKey)
        return store::kInvalidParam;
    const int model = BeginLockCall(__func__, pDevice);
    if (model < 0)
        return model;
    if (int unlocked = sim::UnlockReader(pDevice->nDeviceID, pKey); unlocked < 0)
        return unlocked;
    return DEVICE_STATUS_CONNECTED;
}

OSTREL_EXPORT int ExecuteChangeLockPasswordORVXToDevice(DeviceListItem* pDevice, const unsigned char* pOldKey,
                                                        const unsigned char* pNewKey)
{
    if (!pDevice || !pOldKey || !pNewKey)
        return store::kInvalidParam;
    if (int state = sim::BeginReaderCall(__func__, pDevice->nDeviceID, kOrvexFamily); state < 0)
        return state;
    return sim::ChangeLockKey(pDevice->nDeviceID, pOldKey, pNewKey);
}

OSTREL_EXPORT int GetChallengeCodeFromDevice(DeviceListItem* pDevice, const char* szFile)
{
    if (int begun = BeginChallengeCall(__func__, pDevice, szFile); begun < 0)
        return begun;
    uint8_t challenge[sim::kChallengeSize];
    if (int issued = sim::IssueChallenge(pDevice->nDeviceID, challenge); issued < 0)
        return issued;
    return WriteCodeFile(szFile, challenge, sizeof challenge);
}

OSTREL_EXPORT int SetChallengeCodeToDevice(DeviceListItem* pDevice, const char* szFile)
{
    if (int begun = BeginChallengeCall(__func__, pDevice, szFile); begun < 0)
        return begun;
    uint8_t reply[kCodeFileSize];
    if (!ReadCodeFile(szFile, reply))
        return store::kInvalidParam;
    return sim::AnswerChallenge(pDevice->nDeviceID, reply);
}
