#pragma once

// Operations of the user library (Roster), as both sides see them.

#include <cstddef>
#include <cstdint>

#include "app/records/AlarmEmailRecords.h"
#include "app/records/DeviceListItem.h"
#include "app/records/LiftRecords.h"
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
constexpr int kFingerOfAnotherUser = -316; // SelectSameUserFingerPrintInfo: "Already registered finger"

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

// A batch of user writes: every operation the calling thread makes until
// EndUserBatch (users, their cards and access groups, the audit trail, what
// the readers keep of them) goes in one transaction of the server's database.
// Each operation inside stays whole on its own: one that fails takes back only
// its own writes. Other threads' operations wait for the batch to end, so the
// console keeps batches short and shows no window while one is open.
// BeginUserBatch: 0, or a negative code (a batch of this thread is open already).
OSTREL_EXPORT int BeginUserBatch();
// Ends the thread's batch: keeps it (`bCommit` non-zero) or drops all of it.
// 0; a negative code when keeping it failed, and then nothing of it was kept.
OSTREL_EXPORT int EndUserBatch(int bCommit);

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
// digest. The password text is never stored, only the digest. A record
// without a user ID gets the new index as its ID (SelectUserID reads it), or
// kUserIDTakenOnInsert when another user has that ID.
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

// Moves every user of a list of UserDepartmentChange to its department, all
// or none: kNotFound (nothing moved) when a user or a department other than 0
// does not exist.
OSTREL_EXPORT int UpdateUserDepartment(CObLinkedList* pList);
// Sets a user's validity: start and expiry times (local wall-clock seconds).
// A time of 0 leaves the stored time as it is, so that a caller may set one
// of the two alone. kInvalidParam (nothing changed) for a negative time;
// -306 for an unknown user.
OSTREL_EXPORT int UpdateUserDate(int nUserIdn, int32_t nStartTime, int32_t nExpiryTime);
// Sets the 1:1 security level (260 device default to 265 highest) of every
// finger the user has enrolled; fingers enrolled later take their own.
// kInvalidParam outside 260 to 265; -306 for an unknown user.
OSTREL_EXPORT int UpdateUserFingerPrintSecurityLevel(int nUserIdn, int nSecurityLevel);

// Replaces a user's access rights with the UserACInfo of the list.
OSTREL_EXPORT int UpdateUserACInfo(int nUserIdn, CObLinkedList* pList);

// Appends a card to the user's history (it becomes the current card, and its
// bypass flag the user's).
OSTREL_EXPORT int InsertUserCardInfo(int nUserIdn, UserCardInfo* pInfo);
// Appends the user's card history, oldest first, as UserCardInfo.
OSTREL_EXPORT int SelectUserCardInfo(int nUserIdn, CObLinkedList* pList);
// Sets the user's bypass card flag alone (0 or 1).
OSTREL_EXPORT int UpdateUserBypassCardInfo(int nUserIdn, uint8_t bBypass);
// The index of the user whose current card is the card with these values
// ("%u" of each as its card ID and custom ID texts), 0 when nobody holds it
// (always for both values 0, which stand for no card).
OSTREL_EXPORT int SelectUserIndexFromCardID(uint32_t nCardID, uint32_t nCustomID);

// Appends the user's fingerprint templates in finger order as
// UserFingerPrintInfo; with nUserIdn 0 those of every user, by user, each
// record naming its user in nReserved.
OSTREL_EXPORT int SelectUserFingerPrintInfo(int nUserIdn, CObLinkedList* pList);
// Replaces the user's templates with the list's. With nUserIdn 0 the records
// are taken by the user each names in nReserved and every user named has its
// templates replaced by those records, all or nothing; an empty list then
// removes every stored template.
OSTREL_EXPORT int UpdateUserFingerPrintInfo(int nUserIdn, CObLinkedList* pList);

// Whether the server takes a scanned finger as the user's: the query's
// template (plain, its checksum in nChecksum) is compared with every stored
// template of the other users. 0 = accepted; kFingerOfAnotherUser when one of
// them matches it, -302 for a checksum that is not the template's, -306 for an
// unknown user. Templates stored enciphered are not compared: the server
// holds no key.
OSTREL_EXPORT int SelectSameUserFingerPrintInfo(int nUserIdn, UserFingerPrintInfo* pQuery);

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

// ---- Users in bulk, for the transfers to readers ----

// The 48-byte record of the two face-size operations: its second 32-bit word
// is the total; the rest is the library's.
struct FaceSizeInfo {
    int32_t nUsers;           // users counted
    int32_t nTotalBytes;      // total bytes of the users' face templates or still-cut images
    int32_t nItems;           // templates or images counted
    uint8_t reserved12[36];
};
static_assert(sizeof(FaceSizeInfo) == 48);
static_assert(offsetof(FaceSizeInfo, nTotalBytes) == 4);

// Total bytes of the Vimra face templates (still-cut images) of the users.
// 0, or a negative code.
OSTREL_EXPORT int SelectFaceTemplateSizeInfo(const int* pUserIdns, int nCount, FaceSizeInfo* pInfo);
OSTREL_EXPORT int SelectFaceStillCutSizeInfo(const int* pUserIdns, int nCount, FaceSizeInfo* pInfo);

// The transfer data of the users, in the order of the indexes: one
// UserHeaderInfo each; their fingers packed into `pFingers` (768 bytes a
// finger: its two templates as stored, enciphered when the server keeps them
// so), the count of 384-byte templates into `pTemplateCount`; their Tarvo face
// records packed into `pFaceRecords` (2284 bytes each, count into
// `pFaceRecordCount`); their Vimra face data packed into `pFaceData` (each
// user's still-cut images face by face, then its templates face by face), its
// length into `pFaceDataBytes`. The buffers must hold 10 x 768, 5 x 2284 and
// 290 960 bytes a user. A user whose stored face data is damaged gets a Vimra
// face count of 0 and the problem marker "FFTD" with the face and template of
// the damage. -306 for an unknown user; 0 otherwise.
OSTREL_EXPORT int SelectUsersDataInfo(const int* pUserIdns, int nCount, UserHeaderInfo* pHeaders, uint8_t* pFingers,
                                      int* pTemplateCount, uint8_t* pFaceRecords, int* pFaceRecordCount,
                                      uint8_t* pFaceData, int* pUnused, int* pFaceDataBytes);
// The same without the Vimra face data (the headers still describe it).
OSTREL_EXPORT int SelectUsersFingerDataInfo(const int* pUserIdns, int nCount, UserHeaderInfo* pHeaders,
                                            uint8_t* pFingers, int* pTemplateCount, uint8_t* pFaceRecords,
                                            int* pFaceRecordCount);
// The users' Vimra face data alone, packed in order; rewrites the face part of
// each header given (from the Vimra face count to the end of the header).
OSTREL_EXPORT int SelectUsersFaceDataInfo(const int* pUserIdns, int nCount, UserHeaderInfo* pHeaders,
                                          uint8_t* pFaceData, int* pUnused, int* pFaceDataBytes);

// The users a reader holds. With `nUserID` 0: at most *pCount headers into
// `pHeaders`, in ascending ID order; *pCount becomes the number filled and the
// further arguments are not used (pass 0). With a user ID: that user alone
// (*pCount at least 1 on the way in, 1 on the way out), its fingers into
// `pTemplates` (768 bytes each: two 384-byte templates), its Tarvo face
// records into `pFaceRecords` (2284 bytes each) and its Vimra face data into
// `pFaceData` (the still-cut images face by face, then the templates face by
// face). On the way in *pFingerCount, *pFaceRecordCount and *pFaceDataBytes
// say how many fingers, records and bytes the buffers hold; on the way out how
// many were filled. Data that does not fit is refused (kInvalidParam), an
// unknown user gives -306. 0, or the reader's code.
OSTREL_EXPORT int GetUserInfoFromDevice(DeviceListItem* pDevice, uint32_t nUserID, UserHeaderInfo* pHeaders,
                                        int* pCount, uint8_t* pTemplates, int* pFingerCount, uint8_t* pFaceRecords,
                                        int* pFaceRecordCount, uint8_t* pFaceData, int* pFaceDataBytes);

// Sends `nCount` users to every reader of the DeviceListItem list, each user
// replacing the reader's user of the same ID, and fills one TransferResult
// per reader in list order (0 delivered, else the reader's code). The fingers
// are those of the headers' finger counts, in order, 768 bytes each, and must
// add up to `nFingerCount`; the Tarvo face records likewise with the headers'
// face counts and `nFaceRecordCount` (0 records: the readers keep none); the
// Vimra face data with the headers' still-cut and template lengths and
// `nFaceDataBytes`. 0 once every reader was tried; a negative code, with every
// result set to it, when the call cannot be made at all.
OSTREL_EXPORT int SetUserListToDevice(CObLinkedList* pDevices, UserHeaderInfo* pHeaders, int nCount,
                                      const uint8_t* pFingers, int nFingerCount, TransferResult* pResults);
OSTREL_EXPORT int SetUserListToDeviceEx(CObLinkedList* pDevices, UserHeaderInfo* pHeaders, int nCount,
                                        const uint8_t* pFingers, int nFingerCount, const uint8_t* pFaceRecords,
                                        int nFaceRecordCount, TransferResult* pResults);
OSTREL_EXPORT int SetUserListToDeviceVM(CObLinkedList* pDevices, UserHeaderInfo* pHeaders, int nCount,
                                        const uint8_t* pFingers, int nFingerCount, const uint8_t* pFaceData,
                                        int nFaceDataBytes, TransferResult* pResults);

// ---- Editing the user tree ----

// A new department under `nParentID` (0: the top) with the name (at most 63
// bytes kept): its id, or kNotFound when the parent does not exist.
OSTREL_EXPORT int InsertDepartment(int nParentID, const char* szName);
// Deletes a department that has neither sub-departments nor users: 0,
// kNotFound, or kUserRecordRefused while something is still below it.
OSTREL_EXPORT int DeleteDepartment(int nDepartmentID);
// Renames a department and puts it under `nParentID` (0: the top). 0,
// kNotFound (the department or the parent), or kInvalidParam when the parent
// is the department itself or lies below it.
OSTREL_EXPORT int UpdateDepartment(int nDepartmentID, const char* szName, int nParentID);
// Renames a user (at most 63 bytes kept). 0 or kNotFound.
OSTREL_EXPORT int UpdateUserName(int nUserIdn, const char* szName);
// Deletes the user from every reader of the DeviceListItem list, reader by
// reader; `pProgress` (may be null) hears of each reader's outcome. 0 once
// every reader was tried and each deleted it (or did not hold it), otherwise
// the code of the first reader that failed; kNotFound for an unknown user.
OSTREL_EXPORT int DelUserFromDevice(int nUserIdn, CObLinkedList* pDevices, UserDeviceProgressCallback pProgress);

// ---- Users received from readers ----

// The server's header of a user (the basic, card, access, fingerprint and face
// parts, as the bulk reads fill them). The last three arguments are not used
// (pass 0). -306 for an unknown user.
OSTREL_EXPORT int SelectUserHeaderInfo(int nUserIdn, UserHeaderInfo* pHeader, int nUnused1, int nUnused2,
                                       int nUnused3);
// Replace the user's Tarvo face records (UserFaceItem), Vimra face templates
// (UserFaceTemplateInfo: nTemplateLen bytes of each kept, the whole 2000-byte
// area of an enciphered one) and Vimra still-cut
// images (UserFaceStillCutInfo) with the list's, all or nothing; an empty list
// removes them. A face outside 1 to 5, a template number outside 1 to 25, a
// length outside the record's area or the same face or template twice is
// refused (kInvalidParam). -306 for an unknown user.
OSTREL_EXPORT int UpdateUserFaceInfo(int nUserIdn, CObLinkedList* pList);
OSTREL_EXPORT int UpdateUserFaceTemplateInfo(int nUserIdn, CObLinkedList* pList);
OSTREL_EXPORT int UpdateUserFaceStillCutInfo(int nUserIdn, CObLinkedList* pList);

// ---- Administrator e-mail entries of the alarm e-mail ----
//
// The SMTP password is kept enciphered by the server; the records carry it
// in the clear only between the server and the e-mail dialog.

// The store's key for the SMTP passwords (a file of its own) is missing,
// cannot be read, or other users could read it.
constexpr int kMailKeyUnusable = -620;

// Appends every administrator e-mail entry (AdminEmailInfo) in id order, each
// with an empty SMTP password (the stored one never leaves the store; the
// tools library's SendToMailAsEntry logs in with it); the first argument is
// reserved (0). 0 or more: the number appended; kMailKeyUnusable (nothing
// appended) when a password is stored and the mail key cannot be read. A
// read never makes a key.
OSTREL_EXPORT int SelectAdminEmailInfo(int nReserved, CObLinkedList* pList);
// Stores a new entry (its id is ignored) and writes the new id into it. The
// id, or -307 for a text without its terminator or a security type outside 0-2.
// Storing a password makes the mail key when there is none yet;
// kMailKeyUnusable when the key file cannot be read or others could read it.
OSTREL_EXPORT int InsertAdminEmailInfo(AdminEmailInfo* pEntry);
// Rewrites the entry of that id; an empty password keeps the stored one. 0,
// -306 for an unknown id, -307 as above.
OSTREL_EXPORT int UpdateAdminEmailInfo(int nID, AdminEmailInfo* pEntry);
// Deletes the entry of that id. 0, or -306 for an unknown id.
OSTREL_EXPORT int DeleteAdminEmailInfo(int nID);

// ---- Users sent to lift readers ----

// As SetUserListToDevice and SetUserListToDeviceEx, each user carrying the
// 16-byte floor mask of its place in `pFloorMasks` (nCount x 16 bytes), which
// the reader keeps with the user.
OSTREL_EXPORT int SetUserListToDevice_Lift(CObLinkedList* pDevices, UserHeaderInfo* pHeaders, int nCount,
                                           const uint8_t* pFingers, int nFingerCount, const uint8_t* pFloorMasks,
                                           TransferResult* pResults);
OSTREL_EXPORT int SetUserListToDeviceEx_Lift(CObLinkedList* pDevices, UserHeaderInfo* pHeaders, int nCount,
                                             const uint8_t* pFingers, int nFingerCount, const uint8_t* pFaceRecords,
                                             int nFaceRecordCount, const uint8_t* pFloorMasks,
                                             TransferResult* pResults);
