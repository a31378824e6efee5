/*
 * Decides field by field whether a server header and a reader header describe the same state of
 * one user. The basic comparison settles the user ID first, then picks a password rule by model,
 * then checks level, authentication mode and validity. The card, fingerprint and face comparisons
 * do not check the user ID themselves, so the pair must already belong to one user. Passwords are
 * compared as digests, and the local digest buffers are wiped after use.
 */
#include "app/core/UserCompare.h"

#include <cstring>
#include <string_view>

#include "app/core/Digest.h"
#include "app/core/TimeConv.h"
#include "app/records/DeviceListItem.h"

namespace {

// A text field up to its terminator or its end.
template <size_t N>
std::string_view FieldText(const char (&field)[N])
{
    return std::string_view(field, strnlen(field, N));
}

template <class T, size_t N>
bool SameArray(const T (&a)[N], const T (&b)[N])
{
    return std::memcmp(a, b, sizeof a) == 0;
}

// Both sides are reduced to a digest first, so a server copy holding just the digest can match a
// reader copy holding the text.
bool SamePassword(const UserHeaderInfo& server, const UserHeaderInfo& device)
{
    uint8_t serverDigest[32], deviceDigest[32];
    UserPasswordDigest(server, serverDigest);
    UserPasswordDigest(device, deviceDigest);
    const bool same = std::memcmp(serverDigest, deviceDigest, sizeof serverDigest) == 0;
    WipeMemory(serverDigest, sizeof serverDigest);
    WipeMemory(deviceDigest, sizeof deviceDigest);
    return same;
}

// The Vimra keeps only the digest: the server's digest, or when the server
// copy has none, the digest of its password text.
bool SameVimraDigest(const UserHeaderInfo& server, const UserHeaderInfo& device)
{
    if (SameArray(server.bPasswordDigest, device.bPasswordDigest))
        return true;
    if (server.bPasswordDigest[0] != 0)
        return false;
    const std::string_view text = FieldText(server.szPassword);
    uint8_t digest[32];
    MakeSaltedDigest(static_cast<int>(text.size()), text.data(), digest);
    const bool same = std::memcmp(digest, device.bPasswordDigest, sizeof digest) == 0;
    WipeMemory(digest, sizeof digest);
    return same;
}

} // namespace

void UserPasswordDigest(const UserHeaderInfo& header, uint8_t digest[32])
{
    const std::string_view text = FieldText(header.szPassword);
    if (text.empty())
        std::memcpy(digest, header.bPasswordDigest, sizeof header.bPasswordDigest);
    else
        MakeSaltedDigest(static_cast<int>(text.size()), text.data(), digest);
}

int32_t DefaultDeviceEndOfValidity()
{
    // The hour, minute and second keep their default 0. DateTimeToTime subtracts the zone offset
    // and UtcToLocalTime adds it back: two hours east of UTC, 1924898400 becomes 1924905600, which
    // is midnight on the wall clock.
    LocalDateTime end;
    end.nYear = 2030;
    end.nMonth = 12;
    end.nDay = 31;
    return UtcToLocalTime(DateTimeToTime(end));
}

int CompareUserBasicWithDevice(int nModel, const UserHeaderInfo* pServer, const UserHeaderInfo* pDevice)
{
    const UserHeaderInfo& server = *pServer;
    const UserHeaderInfo& device = *pDevice;
    // The IDs are compared as text, so "007" and "7" count as different users.
    if (FieldText(server.szUserID) != FieldText(device.szUserID))
        return kCopiesOfOtherUsers;

    switch (nModel) {
    case MODEL_KAVIO:
    case MODEL_SELKA:
    case MODEL_TARVO:
    case MODEL_ULVAN:
    case MODEL_LUNET:
        if (!SamePassword(server, device))
            return kCopiesDiffer;
        break;
    case MODEL_VIMRA:
        if (!SameVimraDigest(server, device))
            return kCopiesDiffer;
        break;
    case MODEL_ORVEX:
    case MODEL_WENLO:
    case MODEL_YARROW:
    case MODEL_RUNDO:
        break; // these readers keep no password to compare
    default:
        return kCopiesSame; // I/O modules, lift boards: the user ID is all they keep
    }

    if (server.nStartTime != device.nStartTime || server.nLevel != device.nLevel ||
        server.nAuthMode != device.nAuthMode)
        return kCopiesDiffer;
    if (server.nExpiryTime == device.nExpiryTime)
        return kCopiesSame;
    // The equivalence runs one way: 0 on the reader matches the default end on the server, but 0
    // on the server does not match that date on the reader.
    if (device.nExpiryTime == 0 && server.nExpiryTime == DefaultDeviceEndOfValidity())
        return kCopiesSame;
    return kCopiesDiffer;
}

int CompareUserCardWithDevice(const UserHeaderInfo* pServer, const UserHeaderInfo* pDevice)
{
    std::string_view serverCard = FieldText(pServer->szCardID);
    std::string_view serverCustom = FieldText(pServer->szCustomID);
    // A server user without a card is compared as "0" in both fields, whatever its custom ID
    // holds. The reader copy must then carry "0" in both as well; empty texts there count as a
    // difference.
    if (serverCard.empty())
        serverCard = serverCustom = "0";
    if (serverCard != FieldText(pDevice->szCardID) || serverCustom != FieldText(pDevice->szCustomID))
        return kCopiesDiffer;
    // Without a card the type has no meaning, so differing types are ignored for "0".
    if (serverCard == "0" || pServer->nCardType == pDevice->nCardType)
        return kCopiesSame;
    return kCopiesDiffer;
}

int CompareUserAccessWithDevice(const UserHeaderInfo* pServer, const UserHeaderInfo* pDevice, int nModel)
{
    if (nModel == MODEL_ULVAN || nModel == MODEL_YARROW || nModel == MODEL_VIMRA)
        return kCopiesSame; // their readers keep no such block
    const UserHeaderInfo& server = *pServer;
    const UserHeaderInfo& device = *pDevice;
    // With no fingers on either side, the checksums, duress fingers and security level are not
    // looked at, so differing leftovers there do not make the copies differ.
    if (server.nFingerCount == 0 && device.nFingerCount == 0)
        return kCopiesSame;
    if (server.nFingerCount != device.nFingerCount || server.nDuressFingers != device.nDuressFingers ||
        server.nSecurityLevel != device.nSecurityLevel ||
        !SameArray(server.nFingerChecksum, device.nFingerChecksum))
        return kCopiesDiffer;
    // For the other models reaching this point, differing finger values are passed over and the
    // copies still count as the same.
    if (nModel == MODEL_TARVO && !SameArray(server.nFingerValue, device.nFingerValue))
        return kCopiesDiffer;
    return kCopiesSame;
}

int CompareUserExtraWithDevice(const UserHeaderInfo* pServer, const UserHeaderInfo* pDevice)
{
    // With no face on either side, the first face value is ignored. Otherwise both the count and
    // that value must match, so 1 face against 0 differs even when the values are equal.
    if (pServer->nFaceCount == 0 && pDevice->nFaceCount == 0)
        return kCopiesSame;
    if (pServer->nFaceCount == pDevice->nFaceCount && pServer->nFaceValue[0] == pDevice->nFaceValue[0])
        return kCopiesSame;
    return kCopiesDiffer;
}
