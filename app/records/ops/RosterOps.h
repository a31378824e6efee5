#pragma once

// Operations of the user library (Roster), as both sides see them.

#include <cstdint>

#include "app/records/DeviceListItem.h"
#include "app/records/LogDataInfo.h"
#include "app/records/ManagerExport.h"
#include "app/records/ObLinkedList.h"
#include "app/records/TreeItemData.h"
#include "app/records/UserRecords.h"

// Result codes of the user operations besides the store's.
constexpr int kUserIDTakenOnInsert = -102; // InsertUserBasicInfo: another user has the ID
constexpr int kUserIDTakenOnUpdate = -307; // UpdateUserBasicInfo: another user has the ID
constexpr int kUserIDInvalid = -311;       // the ID text is no number from 1 to 4294967295
constexpr int kUserRecordRefused = -303;   // a record the library cannot keep as it stands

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

// Appends one UserListItem per user of a department (0: every user), in user
// index order. With `bSubDepartments` set, the users of the departments below
// it too. With `bFull` set each row also carries the current card, the bypass
// flag, the first four access groups, the custom-field texts and the template
// count; otherwise those stay zero. 0 or more: the number appended.
OSTREL_EXPORT int SelectUserList(int nDepartmentIdn, int bSubDepartments, CObLinkedList* pList, int bFull);

// A user's basic record; the password text is always empty (only its digest is
// kept). -306 for an unknown user.
OSTREL_EXPORT int SelectUserBasicInfo(int nUserIdn, UserBasicInfo* pInfo);
// Stores a new user: the new user index, or kUserIDTakenOnInsert,
// kUserIDInvalid, or kUserRecordRefused for a password text without its
// digest. The password text is never stored, only the digest.
OSTREL_EXPORT int InsertUserBasicInfo(UserBasicInfo* pInfo);
// Rewrites a user's basic record (the index in the record is not used), with
// the results of InsertUserBasicInfo but kUserIDTakenOnUpdate for an ID that
// another user has, and -306 for an unknown user. An empty password text with
// a digest keeps that digest; an empty text with no digest removes the password.
OSTREL_EXPORT int UpdateUserBasicInfo(int nUserIdn, UserBasicInfo* pInfo);
// Removes the user and everything kept for it from the database. -306 for an
// unknown user.
OSTREL_EXPORT int DeleteUserInfo(int nUserIdn);
// The user's ID text into a 32-byte buffer. -306 for an unknown user.
OSTREL_EXPORT int SelectUserID(int nUserIdn, char* szUserID);
// A user ID that no user has: one more than the highest in use (1 for an
// empty database), or the lowest free one when 4294967295 is taken.
OSTREL_EXPORT int SelectUserIDCandidate(uint32_t* pUserID);

// A user's custom-field texts (all empty when none were set).
OSTREL_EXPORT int SelectUserSubInfo(int nUserIdn, UserSubInfo* pInfo);
OSTREL_EXPORT int UpdateUserSubInfo(int nUserIdn, UserSubInfo* pInfo);
// The custom-field definitions in their order, as UserCustomFieldInfo.
OSTREL_EXPORT int SelectUserCustomFieldInfo(CObLinkedList* pList);
// Replaces every definition with the list's. Refused (kUserRecordRefused,
// nothing changed) when a definition's type is not 1 to 4, its text kind not
// 1 or 2, or its slot outside 0 to 15 or used by an earlier definition.
OSTREL_EXPORT int UpdateUserCustomFieldInfo(CObLinkedList* pList);

// Appends, as LogDataInfo, the entries of the server's event log that the
// readers logged for the numeric user ID from `nFrom` to `nTo` (local
// wall-clock seconds, both included), oldest first. 0 or more: the number
// appended.
OSTREL_EXPORT int SelectUserEventInfo(uint32_t nUserID, int nFrom, int nTo, CObLinkedList* pList);

// Replaces a user's access rights with the UserACInfo of the list.
OSTREL_EXPORT int UpdateUserACInfo(int nUserIdn, CObLinkedList* pList);

// Appends a card to the user's history (it becomes the current card, and its
// bypass flag the user's).
OSTREL_EXPORT int InsertUserCardInfo(int nUserIdn, UserCardInfo* pInfo);
// Appends the user's card history, oldest first, as UserCardInfo.
OSTREL_EXPORT int SelectUserCardInfo(int nUserIdn, CObLinkedList* pList);
// Sets the user's bypass card flag alone (0 or 1).
OSTREL_EXPORT int UpdateUserBypassCardInfo(int nUserIdn, uint8_t bBypass);

// Appends the user's fingerprint templates in finger order as
// UserFingerPrintInfo; with nUserIdn 0 those of every user, by user, each
// record naming its user in nReserved.
OSTREL_EXPORT int SelectUserFingerPrintInfo(int nUserIdn, CObLinkedList* pList);
// Replaces the user's templates with the list's. With nUserIdn 0 the records
// are taken by the user each names in nReserved and every user named has its
// templates replaced by those records, all or nothing; an empty list then
// removes every stored template.
OSTREL_EXPORT int UpdateUserFingerPrintInfo(int nUserIdn, CObLinkedList* pList);

// A user's private information; a user who never had any reads as a zeroed
// record. -306 for an unknown user.
OSTREL_EXPORT int SelectUserPrivateInfo(int nUserIdn, PrivateInfoRecord* pInfo);
OSTREL_EXPORT int UpdateUserPrivateInfo(int nUserIdn, PrivateInfoRecord* pInfo);

// A user's photo into `pBuffer`, which holds `nCapacity` bytes; its length
// into `pLength` (0 without a photo). A photo larger than the buffer is not
// copied: kInvalidParam, with its length in `pLength`. -306 for an unknown user.
OSTREL_EXPORT int SelectUserImageInfo(int nUserIdn, uint8_t* pBuffer, int nCapacity, int* pLength);
// Stores the bytes of a photo file (1 to kMaxUserPhotoBytes; else kInvalidParam).
OSTREL_EXPORT int UpdateUserImageInfo(int nUserIdn, const uint8_t* pImage, int nLength);
// Removes the user's photo (a user without one is left as he is).
OSTREL_EXPORT int DeleteUserImageInfo(int nUserIdn);

// Appends every department as DepartmentInfo (key text and name are the
// department's name), in id order.
OSTREL_EXPORT int SelectDepartmentInfoList(CObLinkedList* pList);

// Deletes the users with the given numeric IDs from every reader of the
// DeviceListItem list, device by device; `pProgress` (may be null) hears of
// each device's outcome during the call. 0 when every reader deleted them,
// otherwise the code of the first reader that failed (the others are still
// tried).
OSTREL_EXPORT int DelMultiUsersFromDevice(int nCount, const uint32_t* pUserIDs, CObLinkedList* pDevices,
                                          UserDeviceProgressCallback pProgress);

// Sends one user to every reader of the DeviceListItem list, device by device;
// `pProgress` (may be null) hears of each device's outcome during the call,
// with the user's index. `bEncrypted` and `pDataKey` (32 bytes) say whether
// and with which key the stored templates are enciphered. 0 once every reader
// was tried (the readers' own results go only to the callback); a negative
// code when the user cannot be sent at all (-306 for an unknown user).
OSTREL_EXPORT int SetUserToDevice(int nUserIdn, CObLinkedList* pDevices, int bEncrypted, const uint8_t* pDataKey,
                                  UserDeviceProgressCallback pProgress);
// Leaves a pending update with the server: the reader still has to receive
// the user. Leaving the same one twice keeps one. -306 for an unknown user or
// reader.
OSTREL_EXPORT int InsertUserDeviceUpdateInfo(UserDeviceUpdateInfo* pInfo);
