// Users' fingerprint templates kept by the server.

#include <cstring>

#include "app/records/ops/RosterOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace {

using ostrel::store::kInvalidParam;

// Inserts a template or overwrites the one with the same user, finger and number. If one list
// holds finger 2, template 0 twice for a user, the later record wins. The owner is a parameter, so
// the record's own nUserIdn is not looked at here.
void StoreTemplate(SQLite::Database& db, uint32_t nUserIdn, const UserFingerPrintInfo& record)
{
    SQLite::Statement insert(db, "INSERT INTO user_fingerprint(user_index, finger, template_no, template, checksum,"
                                 " duress, encrypted, security_level, device_finger)"
                                 " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"
                                 " ON CONFLICT(user_index, finger, template_no) DO UPDATE SET"
                                 " template = excluded.template, checksum = excluded.checksum,"
                                 " duress = excluded.duress, encrypted = excluded.encrypted,"
                                 " security_level = excluded.security_level, device_finger = excluded.device_finger");
    // Widened to 64 bits so that an unsigned index above the signed 32-bit range, such as
    // 3000000000, is not stored as a negative number. SelectUserFingerPrintInfo reads it back the
    // same way.
    insert.bind(1, static_cast<int64_t>(nUserIdn));
    insert.bind(2, record.nFingerNum);
    insert.bind(3, record.nTemplateNum);
    // The whole array is bound whatever the template's real length, so blobs written here have one
    // fixed size.
    insert.bind(4, record.bTemplate, static_cast<int>(sizeof record.bTemplate));
    insert.bind(5, static_cast<int64_t>(record.nChecksum));
    insert.bind(6, record.bDuress);
    insert.bind(7, record.bEncrypted);
    insert.bind(8, record.nSecurityLevel);
    insert.bind(9, record.nDeviceFingerNum);
    insert.exec();
}

} // namespace

// Appends the templates of one user, or of all users when nUserIdn is 0, and returns how many were
// added. No templates is a plain 0, not an error.
OSTREL_EXPORT int SelectUserFingerPrintInfo(uint32_t nUserIdn, CObLinkedList* pList)
{
    if (!pList)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT user_index, finger, template_no, template, checksum, duress, encrypted,"
                                    " security_level, device_finger FROM user_fingerprint"
                                    " WHERE ? = 0 OR user_index = ? ORDER BY user_index, finger, template_no");
        // The same value is bound twice: the first tests for 0, which lets all rows through, and
        // the second picks the one user.
        query.bind(1, static_cast<int64_t>(nUserIdn));
        query.bind(2, static_cast<int64_t>(nUserIdn));
        int count = 0;
        while (query.executeStep()) {
            UserFingerPrintInfo record{};
            record.nUserIdn = static_cast<uint32_t>(query.getColumn(0).getInt64());
            record.nFingerNum = query.getColumn(1).getInt();
            record.nTemplateNum = query.getColumn(2).getInt();
            const SQLite::Column data = query.getColumn(3);
            std::memcpy(record.bTemplate, data.getBlob(),
                        std::min(sizeof record.bTemplate, static_cast<size_t>(data.getBytes())));
            record.nChecksum = static_cast<uint32_t>(query.getColumn(4).getInt64());
            record.bDuress = query.getColumn(5).getInt();
            record.bEncrypted = query.getColumn(6).getInt();
            record.nSecurityLevel = query.getColumn(7).getInt();
            record.nDeviceFingerNum = query.getColumn(8).getInt();
            // Records added before a failure stay in the list, so on kDbError the caller may hold
            // a partial result.
            if (!AddRecordCopy(*pList, record))
                return ostrel::store::kDbError;
            ++count;
        }
        return count;
    });
}

// Works in three ways. With a user given, that user's templates are replaced by the list, so an
// empty list removes them. With user 0 and an empty list, the whole table is emptied. With user 0
// and a filled list, records are merged under their own users and rows not named in the list stay.
OSTREL_EXPORT int UpdateUserFingerPrintInfo(uint32_t nUserIdn, CObLinkedList* pList)
{
    if (!pList)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithWriteTx([&](SQLite::Database& db) {
        if (nUserIdn != 0) {
            SQLite::Statement remove(db, "DELETE FROM user_fingerprint WHERE user_index = ?");
            remove.bind(1, static_cast<int64_t>(nUserIdn));
            remove.exec();
        } else if (pList->GetCount() == 0) {
            db.exec("DELETE FROM user_fingerprint");
        }
        for (const UserFingerPrintInfo* record : pList->Items<UserFingerPrintInfo>()) {
            // A given user overrides the record's own: with nUserIdn 7, a record marked 9 is
            // stored under 7.
            const uint32_t owner = nUserIdn != 0 ? nUserIdn : record->nUserIdn;
            // Index 0 stands for all users in these calls, so it cannot own a template.
            if (owner == 0)
                return kInvalidParam;
            StoreTemplate(db, owner, *record);
        }
        return 0;
    });
}
