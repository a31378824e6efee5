#pragma once

// Operations of the authentication library (Bastion): the server connection,
// administrator accounts and the options the server keeps.

#include "app/records/AdminRecords.h"
#include "app/records/DeviceListItem.h"
#include "app/records/EncryptionRecords.h"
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
// Appends one LoginInfo per account (ID, level and level name; never a
// password), by ID. The number appended, or a negative code.
OSTREL_EXPORT int SelectAdminList(CObLinkedList* pList);
// Gives the account of the record's ID the record's password (with a fresh
// salt) and level. 0, or a negative code: -306 no such account, -307 an empty
// password, an unknown level, or the last Administrator losing that level.
OSTREL_EXPORT int UpdateLoginInfo(LoginInfo* pLogin);
// Removes the account of the record's ID. 0, or a negative code: -306 no such
// account, -307 the last Administrator.
OSTREL_EXPORT int DeleteLoginInfo(LoginInfo* pLogin);
// Appends the administrator options (AdminOptionInfo records).
OSTREL_EXPORT int SelectAdminOption(CObLinkedList* pOptions);
// Appends the server application options (AdminOptionInfo records).
OSTREL_EXPORT int SelectServerAppOption(CObLinkedList* pOptions);
// Stores the value text of the record's option type, replacing what was
// stored for that type. 0, or a negative code.
OSTREL_EXPORT int UpdateAdminOption(AdminOptionInfo* pOption);

// The template cipher: one current key per library instance, made current by
// SetKey for the calls that follow (32 zero bytes until the first SetKey).
// Every buffer keeps its length: a template enciphers into the same 384 (or
// 2000) bytes, a key wraps into 32 bytes. 0, or a negative code with the
// buffer unchanged.
OSTREL_EXPORT int SetKey(const unsigned char* pKey);
// Wraps the 32-byte key with the current key into pOut (32 bytes).
OSTREL_EXPORT int SetEncryptKey(const unsigned char* pKey, unsigned char* pOut);
// Unwraps a 32-byte wrapped key with the current key into pOut (32 bytes).
OSTREL_EXPORT int SetDecryptKey(const unsigned char* pWrapped, unsigned char* pOut);
// Enciphers / deciphers a 384-byte fingerprint template in place.
OSTREL_EXPORT int SetEncryptTemplate(unsigned char* pTemplate);
OSTREL_EXPORT int SetDecryptTemplate(unsigned char* pTemplate);
// Enciphers / deciphers a 2000-byte face template in place.
OSTREL_EXPORT int SetEncryptFaceTemplate(unsigned char* pTemplate);
OSTREL_EXPORT int SetDecryptFaceTemplate(unsigned char* pTemplate);
// The key check block of a 32-byte key into pOut (nLength bytes, 1 to 8160):
// the same key always gives the same block, and the block does not give the
// key back. The current key is not changed.
OSTREL_EXPORT int GetEncryptBuffer(const unsigned char* pKey, unsigned char* pOut, int nLength);

// A Kavio terminal's encryption setting: its flag and the key check block of
// its key. 0, or a negative code (-313: the terminal is locked).
OSTREL_EXPORT int GetEncryptionConfigFromDevice(DeviceListItem* pDevice, DeviceEncryptionConfig* pConfig);
// Gives the terminal the flag and the data key of the record. 0, or a negative code.
OSTREL_EXPORT int SetEncryptionConfigToDevice(DeviceListItem* pDevice, DeviceEncryptionConfig* pConfig);

// ---- Administrator levels ----

// Appends one PrivilegeLevelInfo per level, built-in and custom, by level id.
// 0 or more: the number appended.
OSTREL_EXPORT int SelectPrivilegeList(CObLinkedList* pList);
// Appends the rights (PrivilegeInfo) of a level in the order they were given.
// 0 or more: the number appended.
OSTREL_EXPORT int SelectPrivilegePermitInfo(int nLevelID, CObLinkedList* pList);
// Replaces a stored custom level's name, description and rights with those
// of the record and the list. 0, or a negative code (-306: no such custom level).
OSTREL_EXPORT int UpdatePrivilegeInfo(PrivilegeLevelInfo* pLevel, CObLinkedList* pRights);
// Stores a new custom level (type 5) with the rights of the list; the record
// gets the level's id. 0, or a negative code.
OSTREL_EXPORT int InsertPrivilegeInfo(PrivilegeLevelInfo* pLevel, CObLinkedList* pRights);
// Removes a custom level with its rights and every account of that level.
// 0, or a negative code (-306: no such custom level).
OSTREL_EXPORT int DeletePrivilegeInfo(int nLevelID);
