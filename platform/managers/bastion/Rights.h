#pragma once

// The rights of the custom levels as the store keeps them.

#include <SQLiteCpp/SQLiteCpp.h>

#include "app/records/ObLinkedList.h"

namespace ostrel::bastion {

// Appends the rights (PrivilegeInfo) of a level in the order they were given.
void AppendRights(SQLite::Database& db, int level, CObLinkedList* pRights);

} // namespace ostrel::bastion
