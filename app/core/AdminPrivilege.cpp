/*
 * Answers what an administrator may do from a level and a list of rights. Built-in levels get
 * fixed answers in GetAuthority, while custom levels are looked up through FindRight, where the
 * first matching record wins and item 0 stands for the whole feature. GetItemAuthority and
 * MayRunTask build on GetAuthority, and one process-wide pointer names the logged-in list.
 */
#include "app/core/AdminPrivilege.h"

#include <cassert>
#include <cstring>

namespace {

AdminPrivilegeList* g_pLoggedInAdmin = nullptr;

bool IsCustomLevel(int nLevel)
{
    return nLevel >= ADMIN_LEVEL_CUSTOM_FIRST;
}

// The first record of the feature on exactly this item (0: the whole feature).
const PrivilegeInfo* FindRight(const AdminPrivilegeList& list, int nFeature, uint32_t nItemID)
{
    for (const PrivilegeInfo* pRight : list.Items<PrivilegeInfo>())
        if (pRight->nFeature == nFeature && pRight->item.nItemID == nItemID)
            return pRight;
    return nullptr;
}

} // namespace

void FillAdminPrivilegeList(AdminPrivilegeList* pTarget, int nLevel, const char* szAdminID,
                            const CObLinkedList* pSource)
{
    assert(pTarget);
    // The target is emptied before the copy, so pSource must be a different list.
    pTarget->RemoveAll();
    if (pSource)
        for (const PrivilegeInfo* pRight : pSource->Items<PrivilegeInfo>())
            AddRecordCopy(*pTarget, *pRight);
    pTarget->nLevel = nLevel;
    std::memset(pTarget->szAdminID, 0, sizeof pTarget->szAdminID);
    if (szAdminID)
        std::strncpy(pTarget->szAdminID, szAdminID, sizeof pTarget->szAdminID - 1);
}

int GetAuthority(const AdminPrivilegeList* pList, int nFeature)
{
    assert(pList);
    switch (pList->nLevel) {
    case ADMIN_LEVEL_ADMINISTRATOR:
    case ADMIN_LEVEL_OPERATOR:
        return PERMISSION_ALL;
    case ADMIN_LEVEL_MANAGER:
        return PERMISSION_READ;
    case ADMIN_LEVEL_USER:
        return (nFeature == FEATURE_USER || nFeature == FEATURE_TA) ? PERMISSION_READ : PERMISSION_NONE;
    default:
        break;
    }
    // A custom level (or no login yet): only a right on the whole feature.
    const PrivilegeInfo* pRight = FindRight(*pList, nFeature, 0);
    return pRight ? pRight->nPermission : PERMISSION_NONE;
}

int GetItemAuthority(const AdminPrivilegeList* pList, int nFeature, uint32_t nItemID)
{
    assert(pList);
    if (!IsCustomLevel(pList->nLevel))
        return GetAuthority(pList, nFeature);
    // An item's own record wins even when it is lower: with 2 on the whole feature and 0 on the
    // item, the answer is 0.
    if (nItemID != 0)
        if (const PrivilegeInfo* pRight = FindRight(*pList, nFeature, nItemID))
            return pRight->nPermission;
    const PrivilegeInfo* pWhole = FindRight(*pList, nFeature, 0);
    return pWhole ? pWhole->nPermission : PERMISSION_NONE;
}

bool MayRunTask(const AdminPrivilegeList* pList, int nFeature, int nMinimum)
{
    if (!pList)
        return false;
    if (pList->nLevel == ADMIN_LEVEL_ADMINISTRATOR || pList->nLevel == ADMIN_LEVEL_OPERATOR)
        return true;
    // The level test keeps out ADMIN_LEVEL_MANAGER, whose PERMISSION_READ from GetAuthority could
    // otherwise meet a low nMinimum.
    return pList->nLevel >= ADMIN_LEVEL_CUSTOM_FIRST && GetAuthority(pList, nFeature) >= nMinimum;
}

AdminPrivilegeList* GetLoggedInAdmin()
{
    return g_pLoggedInAdmin;
}

void SetLoggedInAdmin(AdminPrivilegeList* pList)
{
    // Only the pointer is kept and a previous list is not freed, so the owner must reset it before
    // destroying the list.
    g_pLoggedInAdmin = pList;
}
