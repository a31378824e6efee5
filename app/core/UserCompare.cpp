#include "app/core/UserCompare.h"

#include <cstring>
#include <string_view>

#include "app/core/Digest.h"
#include "app/core/TimeConv.h"
#include "app/records/DeviceListItem.h"

namespace {

template <size_t N>
std::string_view Text(const char (&field)[N])
{
    return std::string_view(field, strnlen(field, N));
}

int Differ(int* pReason, int reason)
{
    if (pReason)
        *pReason = reason;
    return kCopiesDiffer;
}

int Agree(int* pReason)
{
    if (pReason)
        *pReason = 0;
    return kCopiesAgree;
}

} // namespace

int32_t DefaultExpiryTime()
{
    LocalDateTime end;
    end.nYear = 2030;
    end.nMonth = 12;
    end.nDay = 31;
    return UtcToLocalTime(DateTimeToTime(end));
}

int CompareUserBasicWithDevice(uint32_t model, const UserHeaderInfo& server, const UserHeaderInfo& device,
                               int* pReason)
{
    if (Text(server.szUserID) != Text(device.szUserID)) {
        if (pReason)
            *pReason = 0;
        return kOtherUser;
    }
    switch (model) {
    case MODEL_KAVIO:
    case MODEL_SELKA:
    case MODEL_TARVO:
    case MODEL_ULVAN:
    case MODEL_LUNET:
        if (Text(server.szPassword) != Text(device.szPassword))
            return Differ(pReason, kReasonPassword);
        break;
    case MODEL_VIMRA:
        if (std::memcmp(server.bPasswordDigest, device.bPasswordDigest, sizeof server.bPasswordDigest) != 0) {
            if (server.bPasswordDigest[0] != 0)
                return Differ(pReason, kReasonPasswordDigest);
            uint8_t digest[32];
            const std::string_view password = Text(server.szPassword);
            MakeSaltedDigest(static_cast<int>(password.size()), password.data(), digest);
            if (std::memcmp(digest, device.bPasswordDigest, sizeof digest) != 0)
                return Differ(pReason, kReasonPasswordDigest);
        }
        break;
    case MODEL_ORVEX:
    case MODEL_WENLO:
    case MODEL_YARROW:
    case MODEL_RUNDO: break;
    default: return Agree(pReason);
    }
    if (server.nStartTime != device.nStartTime)
        return Differ(pReason, kReasonStartDate);
    if (server.nLevel != device.nLevel)
        return Differ(pReason, kReasonLevel);
    if (server.nAuthMode != device.nAuthMode)
        return Differ(pReason, kReasonAuthMode);
    if (server.nExpiryTime != device.nExpiryTime &&
        !(device.nExpiryTime == 0 && server.nExpiryTime == DefaultExpiryTime()))
        return Differ(pReason, kReasonExpiry);
    return Agree(pReason);
}

int CompareUserCardWithDevice(const UserHeaderInfo& server, const UserHeaderInfo& device, int* pReason)
{
    std::string_view cardID = Text(server.szCardID);
    std::string_view customID = Text(server.szCustomID);
    if (cardID.empty()) {
        cardID = "0";
        customID = "0";
    }
    if (cardID != Text(device.szCardID))
        return Differ(pReason, kReasonCardID);
    if (customID != Text(device.szCustomID))
        return Differ(pReason, kReasonCustomID);
    if (cardID != "0" && server.nCardType != device.nCardType)
        return Differ(pReason, kReasonCardID);
    return Agree(pReason);
}

int CompareUserAccessWithDevice(const UserHeaderInfo& server, const UserHeaderInfo& device, uint32_t model,
                                int* pReason)
{
    if (model == MODEL_ULVAN || model == MODEL_YARROW || model == MODEL_VIMRA)
        return Agree(pReason);
    if (server.nFingerCount == 0 && device.nFingerCount == 0)
        return Agree(pReason);
    if (server.nFingerCount != device.nFingerCount)
        return Differ(pReason, kReasonFingerCount);
    if (server.nDuressFingers != device.nDuressFingers)
        return Differ(pReason, kReasonFingerFlags);
    if (server.nSecurityLevel != device.nSecurityLevel)
        return Differ(pReason, kReasonSecurityLevel);
    if (std::memcmp(server.nFingerChecksum, device.nFingerChecksum, sizeof server.nFingerChecksum) != 0)
        return Differ(pReason, kReasonChecksums);
    if (model == MODEL_TARVO && std::memcmp(server.nFingerValue, device.nFingerValue, sizeof server.nFingerValue) != 0)
        return Differ(pReason, kReasonFingerValues);
    return Agree(pReason);
}

int CompareUserExtraWithDevice(const UserHeaderInfo& server, const UserHeaderInfo& device, int* pReason)
{
    if (server.nFaceCount == 0 && device.nFaceCount == 0)
        return Agree(pReason);
    if (server.nFaceCount != device.nFaceCount)
        return Differ(pReason, kReasonFaceRecordCount);
    if (server.nFaceValue[0] != device.nFaceValue[0])
        return Differ(pReason, kReasonFaceEntries);
    return Agree(pReason);
}

int CompareUserFacesWithDevice(const UserHeaderInfo& server, const UserHeaderInfo& device, int* pReason)
{
    if (server.nVimraFaceCount != device.nVimraFaceCount)
        return Differ(pReason, kReasonFaceCount);
    for (int face = 0; face < server.nVimraFaceCount && face < 5; ++face)
        if (server.nVimraFaceValue[face] != device.nVimraFaceValue[face])
            return Differ(pReason, kReasonFaceEntries);
    return Agree(pReason);
}
