// A user's photo and private information.

#include <cstring>

#include "app/records/ops/RosterOps.h"
#include "platform/managers/roster/UserRecordText.h"
#include "platform/managers/roster/UserStore.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

using namespace ostrel::store;
using ostrel::roster::FieldText;
using ostrel::roster::UserExists;

// Stores and returns two optional parts of a user, the private information and the photo. The
// functions check their arguments, then ask the simulator, then look the user up, so kNotFound
// means there is no such user, while a user who merely lacks the part reads as zero or empty with
// result 0. Writing uses INSERT OR REPLACE, so one call serves to add and to overwrite; this
// relies on user_index being unique in both tables.
OSTREL_EXPORT int SelectUserPrivateInfo(int nUserIdn, PrivateInfoRecord* pInfo)
{
    if (!pInfo)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithDb([&](SQLite::Database& db) {
        if (!UserExists(db, nUserIdn))
            return kNotFound;
        // Cleared before the query, so a user without a row gets an all-zero record. An unknown
        // user leaves the caller's record untouched.
        std::memset(pInfo, 0, sizeof *pInfo);
        SQLite::Statement query(db, "SELECT user_id, department, message, photo, display_days, display_count,"
                                    " photo_checksum FROM user_private_info WHERE user_index = ?");
        query.bind(1, nUserIdn);
        if (!query.executeStep())
            return 0;
        CopyRecordText(pInfo->szUserID, query.getColumn(0).getString());
        CopyRecordText(pInfo->szDepartment, query.getColumn(1).getString());
        CopyRecordText(pInfo->szMessage, query.getColumn(2).getString());
        pInfo->bPhoto = query.getColumn(3).getInt();
        pInfo->nDisplayDays = query.getColumn(4).getInt();
        pInfo->nDisplayCount = query.getColumn(5).getInt();
        // Read as 64 bits, the way UpdateUserPrivateInfo binds it, so a checksum above 2147483647
        // comes back whole.
        pInfo->nPhotoChecksum = static_cast<uint32_t>(query.getColumn(6).getInt64());
        return 0;
    });
}

OSTREL_EXPORT int UpdateUserPrivateInfo(int nUserIdn, PrivateInfoRecord* pInfo)
{
    if (!pInfo)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithWriteTx([&](SQLite::Database& db) {
        if (!UserExists(db, nUserIdn))
            return kNotFound;
        // REPLACE deletes the old row and inserts a new one, so a column left out here would fall
        // back to its default instead of keeping its value.
        SQLite::Statement put(db, "INSERT OR REPLACE INTO user_private_info(user_index, user_id, department, message,"
                                  " photo, display_days, display_count, photo_checksum)"
                                  " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        put.bind(1, nUserIdn);
        put.bind(2, std::string(FieldText(pInfo->szUserID)));
        put.bind(3, std::string(FieldText(pInfo->szDepartment)));
        put.bind(4, std::string(FieldText(pInfo->szMessage)));
        put.bind(5, pInfo->bPhoto);
        put.bind(6, pInfo->nDisplayDays);
        put.bind(7, pInfo->nDisplayCount);
        put.bind(8, static_cast<int64_t>(pInfo->nPhotoChecksum));
        put.exec();
        return 0;
    });
}

OSTREL_EXPORT int SelectUserImageInfo(int nUserIdn, uint8_t* pBuffer, int nCapacity, int* pLength)
{
    // A null buffer is accepted with capacity 0, which lets a caller ask for the size alone.
    if (!pLength || nCapacity < 0 || (nCapacity > 0 && !pBuffer))
        return kInvalidParam;
    *pLength = 0;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithDb([&](SQLite::Database& db) {
        if (!UserExists(db, nUserIdn))
            return kNotFound;
        SQLite::Statement query(db, "SELECT image FROM user_photo WHERE user_index = ?");
        query.bind(1, nUserIdn);
        if (!query.executeStep())
            return 0;
        const SQLite::Column image = query.getColumn(0);
        const int length = image.getBytes();
        *pLength = length;
        // The length is already reported at this point: a photo of 5000 bytes with capacity 0
        // gives kInvalidParam and a length of 5000, and the caller can come back with a buffer of
        // that size.
        if (length > nCapacity)
            return kInvalidParam;
        if (length > 0)
            std::memcpy(pBuffer, image.getBlob(), static_cast<size_t>(length));
        return 0;
    });
}

OSTREL_EXPORT int UpdateUserImageInfo(int nUserIdn, const uint8_t* pImage, int nLength)
{
    // An empty photo is refused here; taking a photo away is left to DeleteUserImageInfo.
    if (!pImage || nLength <= 0 || nLength > kMaxUserPhotoBytes)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithWriteTx([&](SQLite::Database& db) {
        if (!UserExists(db, nUserIdn))
            return kNotFound;
        SQLite::Statement put(db, "INSERT OR REPLACE INTO user_photo(user_index, image) VALUES (?, ?)");
        put.bind(1, nUserIdn);
        put.bind(2, pImage, nLength);
        put.exec();
        return 0;
    });
}

OSTREL_EXPORT int DeleteUserImageInfo(int nUserIdn)
{
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithWriteTx([&](SQLite::Database& db) {
        if (!UserExists(db, nUserIdn))
            return kNotFound;
        // Deleting a photo that is not there also gives 0, as the row count is not looked at.
        SQLite::Statement remove(db, "DELETE FROM user_photo WHERE user_index = ?");
        remove.bind(1, nUserIdn);
        remove.exec();
        return 0;
    });
}
