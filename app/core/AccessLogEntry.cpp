/*
 * Fills parts of a caller's audit entry in place. The user and level setters both write into the
 * byte block abUserInfo at fixed offsets, so what its bytes mean depends on which one ran;
 * AccessLogLevelRight reads back what SetAccessLogLevel stored there. Most text fields go through
 * CopyText.
 */
#include "app/core/AccessLogEntry.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The whole field is zeroed first, so no earlier bytes remain behind a shorter text and the last
// byte stays 0; a null text leaves the field empty.
void CopyText(char* field, size_t size, const char* text)
{
    std::memset(field, 0, size);
    if (text)
        std::strncpy(field, text, size - 1);
}

} // namespace

int AccessLogCategory(const char* szTarget)
{
    if (!szTarget)
        return 0;
    if (std::strcmp(szTarget, "auth") == 0)
        return kAccessLogCategoryAuth;
    if (std::strcmp(szTarget, "user") == 0)
        return kAccessLogCategoryUser;
    return 0;
}

void PrepareAccessLog(AccessLogInfo& entry, const char* szLoggedInID, const char* szLocalAddress,
                      const char* szAction)
{
    // At most 31 characters of the logged-in ID, as the account record holds it.
    if (entry.szAdminID[0] == '\0' && szLoggedInID)
        std::strncpy(entry.szAdminID, szLoggedInID, 31);
    if (szLocalAddress)
        CopyText(entry.szAddress, sizeof entry.szAddress, szLocalAddress);
    CopyText(entry.szAction, sizeof entry.szAction, szAction);

    std::memset(entry.loginInfo.szPassword, 0, sizeof entry.loginInfo.szPassword);
    std::memset(entry.abUserInfo + kAccessLogUserPasswordOffset, 0, kAccessLogUserPasswordSize);
}

void SetAccessLogUser(AccessLogInfo& entry, uint32_t nUserIndex, const char* szName)
{
    std::memcpy(entry.abUserInfo + kAccessLogUserIndexOffset, &nUserIndex, sizeof nUserIndex);
    CopyText(reinterpret_cast<char*>(entry.abUserInfo + kAccessLogUserNameOffset), kAccessLogUserNameSize, szName);
}

void SetAccessLogLevel(AccessLogInfo& entry, const PrivilegeLevelInfo& level, const CObLinkedList* pRights)
{
    std::memset(&entry.loginInfo, 0, sizeof entry.loginInfo);
    entry.loginInfo.nLevel = level.nLevelID;
    // The strnlen bound lets a name fill its whole array without a closing zero; CopyText still
    // gets a terminated string.
    CopyText(entry.loginInfo.szLevelName, sizeof entry.loginInfo.szLevelName,
             std::string(level.szName, strnlen(level.szName, sizeof level.szName)).c_str());
    // Indexed by feature minus 1: two records for feature 3 with permissions 1 and 2 leave 2 in
    // rights[2], and features without a record keep 0.
    int32_t rights[kAccessLogLevelFeatures] = {};
    if (pRights)
        for (const PrivilegeInfo* right : pRights->Items<PrivilegeInfo>())
            if (right->nFeature >= 1 && right->nFeature <= static_cast<int32_t>(kAccessLogLevelFeatures)) {
                int32_t& kept = rights[right->nFeature - 1];
                kept = std::max(kept, right->nPermission);
            }
    std::memcpy(entry.abUserInfo + kAccessLogLevelRightsOffset, rights, sizeof rights);
}

int32_t AccessLogLevelRight(const AccessLogInfo& entry, int feature)
{
    if (feature < 1 || feature > static_cast<int>(kAccessLogLevelFeatures))
        return 0;
    int32_t right;
    // Copied out bytewise, so the offset needs no alignment; feature 9 lies 32 bytes past the
    // first right.
    std::memcpy(&right, entry.abUserInfo + kAccessLogLevelRightsOffset + (feature - 1) * sizeof right, sizeof right);
    return right;
}
