#pragma once

// Operations of the authentication library (Bastion): the server connection,
// administrator accounts and the options the server keeps.

#include "app/records/AdminRecords.h"
#include "app/records/ManagerExport.h"
#include "app/records/ObLinkedList.h"

// Connects to the server at the address and port. 0: connected and the server
// has no administrator yet; above 0: connected; below 0: not connected.
OSTREL_EXPORT int ConnectToServer(const char* szAddress, int nPort);
// Drops the current connection.
OSTREL_EXPORT int DisconnectFromServer();
// What stands in the way of the server connection: why the last
// ConnectToServer failed, or what limits the connection it made (a database
// that can only be read), as one line naming the server's database file and
// the cause. Copies at most nSize - 1 bytes and a terminator into szText (never
// cutting a UTF-8 character); returns the length copied, 0 when there is
// nothing to say.
OSTREL_EXPORT int GetServerConnectionDetail(char* szText, int nSize);
// Checks the ID and password of `pLogin`; 0 or more when they are valid: the
// level is filled and the rights of a custom level are appended to `pPrivileges`
// (PrivilegeInfo records).
OSTREL_EXPORT int SelectLoginInfo(LoginInfo* pLogin, CObLinkedList* pPrivileges);
// Stores a new administrator account (ID, password, level). 0 or more: stored.
OSTREL_EXPORT int InsertLoginInfo(LoginInfo* pLogin);
// Appends the administrator options (AdminOptionInfo records).
OSTREL_EXPORT int SelectAdminOption(CObLinkedList* pOptions);
// Appends the server application options (AdminOptionInfo records).
OSTREL_EXPORT int SelectServerAppOption(CObLinkedList* pOptions);
