#pragma once

// Filling an audit entry before it goes to the monitoring library.

#include "app/records/AccessLogInfo.h"
#include "app/records/ObLinkedList.h"

// The category of an audit target: 'A' for exactly "auth", 'U' for exactly
// "user", 0 for anything else.
int AccessLogCategory(const char* szTarget);

// Fills the writer's part of an entry: an empty administrator ID becomes
// `szLoggedInID`, the address field takes `szLocalAddress` when one is given
// (otherwise it stays as the caller left it), the action field takes the action
// (at most 31 characters). Every password field of the records copied into the
// entry is cleared, whatever the caller left in it.
void PrepareAccessLog(AccessLogInfo& entry, const char* szLoggedInID, const char* szLocalAddress,
                      const char* szAction);

// For user entries made without the user's record: the index and name.
void SetAccessLogUser(AccessLogInfo& entry, uint32_t nUserIndex, const char* szName);

// For an administrator entry about a custom level: the level's id and name in
// the account copy (which names no account), and its right on each feature
// (the highest of its PrivilegeInfo entries for that feature; none when
// `pRights` is null).
void SetAccessLogLevel(AccessLogInfo& entry, const PrivilegeLevelInfo& level, const CObLinkedList* pRights);
// The right on `feature` (1 to 9) that such an entry carries; 0 outside.
int32_t AccessLogLevelRight(const AccessLogInfo& entry, int feature);
