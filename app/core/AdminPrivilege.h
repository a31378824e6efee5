#pragma once

// The logged-in administrator: level, ID and the rights of a custom level, and
// the two lookups every screen asks before it shows, reads or changes something.

#include <cstdint>

#include "app/records/AdminRecords.h"
#include "app/records/ObLinkedList.h"

// PrivilegeInfo records of the logged-in administrator (owning), with the level
// (-1 before the login) and the administrator ID.
class AdminPrivilegeList : public CObLinkedList {
public:
    int32_t nLevel = -1;
    char szAdminID[32] = {};
};

// Empties `pTarget`, appends a copy of every non-null record of `pSource` in
// order, and sets the level and the ID (at most 31 characters). The source is
// left as it was.
void FillAdminPrivilegeList(AdminPrivilegeList* pTarget, int nLevel, const char* szAdminID,
                            const CObLinkedList* pSource);

// Permission (0, 1, 2 or 4) on a whole feature. For a custom level only the
// level's whole-feature records count: a right on one item grants nothing more.
int GetAuthority(const AdminPrivilegeList* pList, int nFeature);

// The tasks of a mode (uploading or deleting logs, adding readers ...): levels
// 1 and 2 run them, a custom level with a right of at least `nMinimum` on the
// feature; no other level, nor anyone before the login.
bool MayRunTask(const AdminPrivilegeList* pList, int nFeature, int nMinimum);

// Permission on one item of a feature. For a custom level the item's own record
// decides; without one, the level's whole-feature right applies.
int GetItemAuthority(const AdminPrivilegeList* pList, int nFeature, uint32_t nItemID);

// The logged-in administrator of this process: the application object owns it
// and names it here; null before that.
AdminPrivilegeList* GetLoggedInAdmin();
void SetLoggedInAdmin(AdminPrivilegeList* pList);
