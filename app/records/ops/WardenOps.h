#pragma once

// Operations of the access-control library (Warden), as both sides see them.

#include "app/records/AccessGroupUserInfo.h"
#include "app/records/ManagerExport.h"
#include "app/records/ObLinkedList.h"
#include "app/records/TreeItemData.h"

// Each appends one TreeItemData per access group (3000), timezone (3100) or
// holiday set (3200), in id order, at depth 0 with parent 0. The timezones
// include the built-in 253 and 254. 0 or more: the number appended.
OSTREL_EXPORT int SelectAccessGroupTreeList(CObLinkedList* pList);
OSTREL_EXPORT int SelectTimezoneTreeList(CObLinkedList* pList);
OSTREL_EXPORT int SelectHolidayTreeList(CObLinkedList* pList);

// Appends the members of an access group as AccessGroupUserInfo: first its
// departments (1100) in id order, then the users who hold the group among
// their access rights (1000) in user index order. -306 for a group that does
// not exist; otherwise the number appended.
OSTREL_EXPORT int SelectAccessGroupUserInfo(int nAccessGroupID, CObLinkedList* pList);
