#pragma once

// The user records exchanged with the user library: fixed-size plain records
// whose field order and widths both sides rely on. Texts are NUL-terminated in
// their arrays; reserved bytes are zero in every record the console builds and
// carried unchanged in records it copies.

#include <cstddef>
#include <cstdint>

#include "app/records/UserCacheEntry.h"

// Levels, authentication modes, fingerprint security levels, access groups,
// card types and custom-field types as the records carry them.
enum UserLevel : int32_t {
    USER_LEVEL_ADMIN = 240,  // "Admin User"
    USER_LEVEL_NORMAL = 241, // "Normal User"; new users
};
enum UserAuthMode : int32_t {
    AUTH_DEVICE_DEFAULT = 0,
    AUTH_FINGER_ONLY = 1020,
    AUTH_FINGER_AND_PASSWORD = 1021,
    AUTH_FINGER_OR_PASSWORD = 1022,
    AUTH_PASSWORD_ONLY = 1023,
    AUTH_CARD_ONLY = 1024,
};
constexpr int32_t kSecurityLevelDeviceDefault = 260; // 261 lowest ... 265 highest
constexpr int kAccessGroupNoAccess = 253;
constexpr int kAccessGroupFullAccess = 254; // the default group of new users
constexpr int32_t kUserAccessKindGroup = 3000;
enum CardType : int32_t {
    CARD_MIFARE_SECURE = 1, // the custom value packs version, country and customer
    CARD_MIFARE_CSN = 2,
    CARD_MIFARE_TEMPLATE = 3,
    CARD_EM4100 = 4,
    CARD_HID_PROX = 5,
    CARD_ICLASS_CSN = 6,
    CARD_ICLASS_TEMPLATE = 7,
};
enum CardStatus : int32_t { CARD_STATUS_ISSUED = 1, CARD_STATUS_DELETED = 2 };
enum CustomFieldType : int32_t {
    CUSTOM_FIELD_TEXT = 1,  // "Edit"
    CUSTOM_FIELD_LIST = 2,  // "Combobox"
    CUSTOM_FIELD_CHECK = 3, // "Checkbox"
    CUSTOM_FIELD_DATE = 4,  // "Date"
};
constexpr int kCustomFieldSlots = 16; // definitions use slots 0 to 15
constexpr int kUserSubInfoSlots = 20;

// A new user's validity, as local wall-clock seconds: 2000-01-01 00:00:00 and
// 2030-12-31 23:59:59.
constexpr int32_t kDefaultUserStartTime = 946684800;
constexpr int32_t kDefaultUserExpiryTime = 1924991999;

// One user's basic data (576 bytes). Its first 384 bytes have the layout of a
// UserCacheEntry and of the first 384 bytes of a UserListItem. The user library
// keeps no password text: it keeps the salted digest, and a record it fills
// has an empty password text with the digest of a set password.
struct UserBasicInfo {
    uint32_t nUserIdn;        // the user index; 0 in a record to insert
    char szName[64];
    int32_t nDepartmentIdn;   // 0 or less: no department
    char szDepartment[64];    // the department's name; empty without one
    char szTelephone[64];
    char szEmail[64];
    char szUserID[32];        // decimal text, 1 to 4294967295, unique
    char szPassword[32];      // as typed (4 to 16 characters) or empty
    int32_t nStartTime;       // local wall-clock seconds
    int32_t nExpiryTime;      // local wall-clock seconds, never before the start
    int32_t nLevel;           // UserLevel
    int32_t nAuthMode;        // UserAuthMode
    int32_t nReserved[2];     // carried unchanged
    uint8_t bPasswordDigest[32]; // salted SHA-256 of the password; all zero without one
    uint8_t reserved384[192];
};
static_assert(sizeof(UserBasicInfo) == 576);
static_assert(offsetof(UserBasicInfo, szName) == offsetof(UserCacheEntry, szName));
static_assert(offsetof(UserBasicInfo, nDepartmentIdn) == offsetof(UserCacheEntry, nDepartmentIdn));
static_assert(offsetof(UserBasicInfo, szDepartment) == offsetof(UserCacheEntry, szDepartment));
static_assert(offsetof(UserBasicInfo, szTelephone) == offsetof(UserCacheEntry, szTelephone));
static_assert(offsetof(UserBasicInfo, szEmail) == offsetof(UserCacheEntry, szEmail));
static_assert(offsetof(UserBasicInfo, szUserID) == offsetof(UserCacheEntry, szUserID));
static_assert(offsetof(UserBasicInfo, szPassword) == offsetof(UserCacheEntry, szPassword));
static_assert(offsetof(UserBasicInfo, nStartTime) == offsetof(UserCacheEntry, nStartTime));
static_assert(offsetof(UserBasicInfo, nExpiryTime) == 332);
static_assert(offsetof(UserBasicInfo, nLevel) == offsetof(UserCacheEntry, nLevel));
static_assert(offsetof(UserBasicInfo, nAuthMode) == 340);
static_assert(offsetof(UserBasicInfo, nReserved) == 344);
static_assert(offsetof(UserBasicInfo, bPasswordDigest) == offsetof(UserCacheEntry, bPasswordDigest));
static_assert(offsetof(UserBasicInfo, reserved384) == sizeof(UserCacheEntry));

// A user's custom-field texts (1280 bytes): 20 slots of 64 bytes, an empty
// slot = not set. Text fields as typed; list fields the option's position
// ("%d"); check boxes "0" or "1"; dates "%d-%d-%d" (year, month, day).
struct UserSubInfo {
    char szField[kUserSubInfoSlots][64];
};
static_assert(sizeof(UserSubInfo) == 1280);

// One row of the user list (1748 bytes).
struct UserListItem {
    UserCacheEntry basic;     // fields 1 to 14 of UserBasicInfo
    char szCardID[32];        // decimal text of the current card; empty or "0" = none
    char szCustomID[32];      // decimal text of the card's custom value; empty or "0" = none
    uint8_t bBypass;          // non-zero: the user's bypass card flag is set
    uint8_t reserved449;
    uint16_t nCardType;       // CardType; 1 = the custom value is packed
    uint16_t nAccessGroup[4]; // the user's first four groups (low byte); 0 = empty
    UserSubInfo subInfo;
    uint16_t nTemplateCount;  // enrolled fingerprint templates
    uint8_t reserved1742[6];
};
static_assert(sizeof(UserListItem) == 1748);
static_assert(offsetof(UserListItem, szCardID) == 384);
static_assert(offsetof(UserListItem, szCustomID) == 416);
static_assert(offsetof(UserListItem, bBypass) == 448);
static_assert(offsetof(UserListItem, nCardType) == 450);
static_assert(offsetof(UserListItem, nAccessGroup) == 452);
static_assert(offsetof(UserListItem, subInfo) == 460);
static_assert(offsetof(UserListItem, nTemplateCount) == 1740);
// The bytes UpdateUser copies when the card changed: card ID to card type.
constexpr size_t kUserListCardBytes = offsetof(UserListItem, nAccessGroup) - offsetof(UserListItem, szCardID);
static_assert(kUserListCardBytes == 68);

// One custom-field definition (592 bytes).
struct UserCustomFieldInfo {
    char szName[64];      // at most 32 characters entered
    int32_t nType;        // CustomFieldType
    int32_t nTextKind;    // text fields: 1 any text, 2 digits only
    uint8_t bEssential;
    uint8_t reserved73[3];
    int32_t nSlot;        // UserSubInfo slot of the value, 0 to 15, unique
    char szData[512];     // list fields: the options separated by ";"
};
static_assert(sizeof(UserCustomFieldInfo) == 592);
static_assert(offsetof(UserCustomFieldInfo, nType) == 64);
static_assert(offsetof(UserCustomFieldInfo, bEssential) == 72);
static_assert(offsetof(UserCustomFieldInfo, nSlot) == 76);
static_assert(offsetof(UserCustomFieldInfo, szData) == 80);

// One access right of a user (16 bytes).
struct UserACInfo {
    int32_t nKind;        // kUserAccessKindGroup
    int32_t nGroupIdn;
    uint8_t reserved8[8];
};
static_assert(sizeof(UserACInfo) == 16);

// One entry of a user's card history (96 bytes); the last is the current card.
struct UserCardInfo {
    int32_t nReserved;
    int32_t nCardType;    // CardType
    char szCardID[32];    // "0" = none
    char szCustomID[32];  // "0" = none
    uint8_t reserved72[8];
    int32_t nIssueTime;   // local wall-clock seconds
    uint8_t reserved84[4];
    uint8_t bBypass;
    uint8_t reserved89[3];
    int32_t nCardStatus;  // CardStatus
};
static_assert(sizeof(UserCardInfo) == 96);
static_assert(offsetof(UserCardInfo, szCardID) == 8);
static_assert(offsetof(UserCardInfo, szCustomID) == 40);
static_assert(offsetof(UserCardInfo, nIssueTime) == 80);
static_assert(offsetof(UserCardInfo, bBypass) == 88);
static_assert(offsetof(UserCardInfo, nCardStatus) == 92);

// One fingerprint template of a user (416 bytes); a finger has two.
struct UserFingerPrintInfo {
    int32_t nReserved;        // not set by the console; the library names the user in lists of every user
    int32_t nFinger;          // 1 to 10
    uint8_t bTemplate[384];   // zero in its first 4 bytes = empty
    int32_t nChecksum;        // 16-bit byte sum of the template
    int32_t bDuress;
    int32_t bEncrypted;
    int32_t nSecurityLevel;   // 260 to 265
    int32_t nDeviceFinger;    // finger + 5 for 1-5, finger - 5 for 6-10
    int32_t nTemplateNo;      // 0 or 1
};
static_assert(sizeof(UserFingerPrintInfo) == 416);
static_assert(offsetof(UserFingerPrintInfo, bTemplate) == 8);
static_assert(offsetof(UserFingerPrintInfo, nChecksum) == 392);
static_assert(offsetof(UserFingerPrintInfo, nTemplateNo) == 412);
static_assert(offsetof(UserFingerPrintInfo, bEncrypted) == 400);

// The checksum kept with a stored template: the sum of its 384 bytes, each
// taken unsigned, in 16 bits (the sum wraps at 65536); 0 without a template.
inline uint16_t TemplateChecksum(const uint8_t* pTemplate)
{
    if (!pTemplate)
        return 0;
    uint32_t sum = 0;
    for (size_t i = 0; i < 384; ++i)
        sum += pTemplate[i];
    return static_cast<uint16_t>(sum);
}

// The bulk fingerprint block of a batch of users: 10 fingers x 2 templates x
// 384 bytes per user, users in the order asked.
constexpr size_t kUsersFingerDataPerUser = 10 * 2 * 384;

// A Tarvo face record (2284 bytes), opaque to the console: the face count
// first, then per-face values.
struct UserFaceInfo {
    uint8_t bData[2284];
};
static_assert(sizeof(UserFaceInfo) == 2284);

// One face of the list UpdateUserFaceInfo takes (104,712 bytes).
struct UserFaceItem {
    int32_t nReserved;
    int32_t nFace;            // 1 to 5
    UserFaceInfo face;
    int32_t nFaceValue;
    uint8_t reserved2296[102408];
    int32_t nFaceValue2;
    uint8_t reserved104708[4];
};
static_assert(sizeof(UserFaceItem) == 104712);

// One Vimra face template (2032 bytes).
struct UserFaceTemplateInfo {
    uint32_t nUserIdn;        // the first field of the user's UserHeaderInfo
    int32_t nType;            // face 1 to 5
    int32_t nIndex;           // template 1 to 25
    uint8_t bTemplate[2000];
    int32_t nTemplateLen;
    uint32_t nTemplatecs;     // sum of the first 1000 template bytes
    int32_t encrypt;
    int32_t updated;          // set for templates 21 to 25
    int32_t updateIndex;      // per-face value
};
static_assert(sizeof(UserFaceTemplateInfo) == 2032);
static_assert(offsetof(UserFaceTemplateInfo, nTemplateLen) == 2012);
static_assert(offsetof(UserFaceTemplateInfo, updateIndex) == 2028);

// One Vimra still-cut image (102,412 bytes).
struct UserFaceStillCutInfo {
    uint32_t nUserIdn;
    int32_t nFace;
    uint8_t bImage[102400];
    int32_t nImageLen;
};
static_assert(sizeof(UserFaceStillCutInfo) == 102412);

// A user's private information (368 bytes).
struct PrivateInfoRecord {
    char szUserID[32];
    char szDepartment[256];
    char szMessage[64];
    int32_t bPhoto;           // 1 when a photo file is set
    int32_t nDisplayDays;     // 0 no limit, 1, 2, 5, 7, 10, 15, 20, 25, 30
    int32_t nDisplayCount;    // times a day: 0 no limit, 1, 2, 3, 5
    uint32_t nPhotoChecksum;  // byte sum of the photo file
};
static_assert(sizeof(PrivateInfoRecord) == 368);
static_assert(offsetof(PrivateInfoRecord, szMessage) == 288);
static_assert(offsetof(PrivateInfoRecord, bPhoto) == 352);

// A user's photo: the bytes of a PNG or JPEG file, at most this many.
constexpr int kMaxUserPhotoBytes = 524288;

// One department as the user library lists it. The console reads the id, the
// key text and the name; the record's total size is the library's.
struct DepartmentInfo {
    int32_t nDepartmentIdn;
    char szKey[256];          // matched against department texts from readers and files
    char szName[64];
};
static_assert(offsetof(DepartmentInfo, szKey) == 4);
static_assert(offsetof(DepartmentInfo, szName) == 260);

// One user moved to a department (264 bytes): an element of the list that
// UpdateUserDepartment takes; department 0 is the root.
struct UserDepartmentChange {
    uint32_t nUserIdn;
    uint32_t nDepartmentIdn;
    char szDepartment[256];
};
static_assert(sizeof(UserDepartmentChange) == 264);

// The per-user header of bulk transfers (1536 bytes), the same layout for
// server and reader copies; arrays of headers are contiguous.
struct UserHeaderInfo {
    uint32_t nUserIdn;
    char szUserID[32];        // empty = empty slot; copies are matched by it
    char szPassword[32];
    char szName[64];
    char szDepartment[64];
    int32_t nStartTime;
    int32_t nExpiryTime;      // 0 on a reader = 2030-12-31
    int32_t nLevel;
    int32_t nAuthMode;
    int32_t nReserved[2];
    uint8_t bPasswordDigest[32];
    int32_t nFingerCount;     // 768 bytes per finger in the bulk block
    uint16_t nFingerChecksum[10];
    uint32_t nDuressFingers;  // bit f: finger f + 1
    int32_t nSecurityLevel;
    int32_t nFingerValue[10]; // device finger index per finger
    int32_t nFaceCount;       // Tarvo face records, at most 5
    int32_t nFaceValue[5];
    int32_t nFaceBlockValue;
    uint8_t bAccessGroup[4];  // 0 and 255 = none
    uint8_t reserved356[8];
    char szCardID[32];
    char szCustomID[32];
    uint8_t bBypass;
    uint8_t reserved429;
    uint16_t nCardType;
    int32_t nVimraFaceCount;  // 0 to 5
    int32_t nFaceTemplateCount[10];
    int32_t nFaceTemplateLen[125];
    int32_t nFaceTemplateValue[125];
    int32_t nVimraFaceValue[5];
    int32_t nStillCutLen[5];
    uint16_t wProblemMarker[4]; // 'F', 'F', 'T', 'D' when the face data has a problem
    uint16_t nProblemSubID;
    uint16_t nProblemIndex;
    uint8_t reserved1528[8];
};
static_assert(sizeof(UserHeaderInfo) == 1536);
static_assert(offsetof(UserHeaderInfo, szUserID) == 4);
static_assert(offsetof(UserHeaderInfo, szPassword) == 36);
static_assert(offsetof(UserHeaderInfo, nStartTime) == 196);
static_assert(offsetof(UserHeaderInfo, bPasswordDigest) == 220);
static_assert(offsetof(UserHeaderInfo, nFingerCount) == 252);
static_assert(offsetof(UserHeaderInfo, nFingerChecksum) == 256);
static_assert(offsetof(UserHeaderInfo, nDuressFingers) == 276);
static_assert(offsetof(UserHeaderInfo, nFingerValue) == 284);
static_assert(offsetof(UserHeaderInfo, nFaceCount) == 324);
static_assert(offsetof(UserHeaderInfo, bAccessGroup) == 352);
static_assert(offsetof(UserHeaderInfo, szCardID) == 364);
static_assert(offsetof(UserHeaderInfo, szCustomID) == 396);
static_assert(offsetof(UserHeaderInfo, bBypass) == 428);
static_assert(offsetof(UserHeaderInfo, nCardType) == 430);
static_assert(offsetof(UserHeaderInfo, nVimraFaceCount) == 432);
static_assert(offsetof(UserHeaderInfo, nFaceTemplateLen) == 476);
static_assert(offsetof(UserHeaderInfo, wProblemMarker) == 1516);

// The length of a user's Vimra face data as its header gives it: the still-cut
// images and the templates of its faces (at most 5 faces of 25 templates).
inline int64_t VimraFaceDataLength(const UserHeaderInfo& header)
{
    int64_t length = 0;
    const int faces = header.nVimraFaceCount < 5 ? header.nVimraFaceCount : 5;
    for (int face = 0; face < faces; ++face) {
        length += header.nStillCutLen[face] > 0 ? header.nStillCutLen[face] : 0;
        for (int t = 0; t < 25; ++t) {
            const int32_t templateLength = header.nFaceTemplateLen[face * 25 + t];
            length += templateLength > 0 ? templateLength : 0;
        }
    }
    return length;
}

// One user of a CSV import or export (3012 bytes).
struct UserExchangeRecord {
    UserHeaderInfo header;
    UserSubInfo subInfo;
    char szTelephone[64];
    char szEmail[64];
    int32_t nDepartmentIdn;
    char szDepartment[64];
};
static_assert(sizeof(UserExchangeRecord) == 3012);
static_assert(offsetof(UserExchangeRecord, subInfo) == 1536);
static_assert(offsetof(UserExchangeRecord, szTelephone) == 2816);
static_assert(offsetof(UserExchangeRecord, szEmail) == 2880);
static_assert(offsetof(UserExchangeRecord, nDepartmentIdn) == 2944);

// The result of a transfer for one device (12 bytes).
struct TransferResult {
    uint32_t nDeviceID;
    uint32_t nReserved;       // 0 in entries the console makes
    int32_t nResult;          // 0 delivered, negative: the library's code, -791 / -792 face limits
};
static_assert(sizeof(TransferResult) == 12);

// What the user library reports to a progress callback for each device of a
// device user operation, during the call, on the calling thread.
struct UserDeviceProgress {
    uint32_t nDeviceID;
    uint32_t nUserIdn;        // the user concerned; 0 for an operation over several users
    int32_t nResult;          // 0 done, negative: the code of the failure on that device
};
// Returns 0 to let the library go on.
using UserDeviceProgressCallback = int (*)(UserDeviceProgress* pProgress);

// A user that a reader still has to receive (12 bytes): left with the server
// when sending the user to that reader failed.
struct UserDeviceUpdateInfo {
    uint32_t nUserIdn;
    uint32_t nDeviceID;
    int32_t nKind;            // 0: the user's whole record
};
static_assert(sizeof(UserDeviceUpdateInfo) == 12);
