#pragma once

// One member of an access group (8 bytes), as the access-control library lists
// them: a user (1000, the id is the user index) or a department (1100, the id
// is the department's; every user of it belongs to the group).

#include <cstddef>
#include <cstdint>

struct AccessGroupUserInfo {
    int32_t nType; // 1000 user, 1100 department
    int32_t nID;
};
static_assert(sizeof(AccessGroupUserInfo) == 8);
static_assert(offsetof(AccessGroupUserInfo, nID) == 4);
