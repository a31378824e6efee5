#pragma once

// Operations of the user library (Roster), as both sides see them.

#include "app/records/ManagerExport.h"
#include "app/records/ObLinkedList.h"
#include "app/records/TreeItemData.h"
#include "app/records/UserFingerPrintInfo.h"

// Appends the TreeItemData of the departments (1100) below department
// `nDepartmentID` (0: every department) and, when `bWithUsers` is non-zero, of
// their users (1000; users without a department only for 0). Departments come
// first, parents before their children, then the users. A department's parent
// id is its parent department (0 at the top) and its depth is 0 at the top and
// its parent's + 1 below; a user's parent id is its department and its depth
// the department's + 1 (0 without one). 0 or more: the number appended.
OSTREL_EXPORT int SelectUserTreeList(int nDepartmentID, int bWithUsers, CObLinkedList* pList);
// The user index of a user ID text into `pUserIndex`. 0 or more and an index
// above 0: found; 0 or less in `pUserIndex`: no such user.
OSTREL_EXPORT int SelectUserIndex(const char* szUserID, int* pUserIndex);

// Appends the fingerprint templates (UserFingerPrintInfo) of the user, or of
// every user when nUserIdn is 0, by user, finger and template number; each
// record names its user. 0 or more: the number appended.
OSTREL_EXPORT int SelectUserFingerPrintInfo(uint32_t nUserIdn, CObLinkedList* pList);
// Stores the listed templates. For one user the list is the whole of that
// user's templates (an empty list removes them); with nUserIdn 0 each record
// is stored for the user it names, and an empty list removes every stored
// template. All or nothing: 0, or a negative code with nothing changed.
OSTREL_EXPORT int UpdateUserFingerPrintInfo(uint32_t nUserIdn, CObLinkedList* pList);
