// What hangs on a user besides the basic record: custom fields and their
// definitions, access rights, cards, fingerprint templates; and the
// departments as records.

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "app/records/ops/RosterOps.h"
#include "platform/managers/roster/UserRecordText.h"
#include "platform/managers/roster/UserStore.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

using namespace ostrel::store;
using ostrel::roster::FieldText;
using ostrel::roster::UserExists;

namespace {

// Reads and writes the rows that belong to a user, plus the custom field definitions and the
// department list. The list readers run under WithDb, append a copy of each row to the caller's
// list and return how many they added, while the writers run under WithWriteTx and return 0 or an
// error code. Access rights and fingerprints share ReplaceUserList, which deletes the user's rows
// and inserts the list afresh. The exported functions ask the simulator right after their argument
// checks, so an injected result reaches the caller before the database is touched.
constexpr int kOutOfMemory = -309;

// Replaces a user's ordered list in one of the per-user tables: `insertSql`
// takes the user index and the position as its first two values, `bind` the
// record's from the third on.
template <class T, class Bind>
int ReplaceUserList(int nUserIdn, const CObLinkedList& list, const char* deleteSql, const char* insertSql, Bind&& bind)
{
    return WithWriteTx([&](SQLite::Database& db) {
        // Checked before the delete, so an unknown user is refused with no row removed. A known
        // user with an empty list simply ends up with no rows.
        if (!UserExists(db, nUserIdn))
            return kNotFound;
        SQLite::Statement clear(db, deleteSql);
        clear.bind(1, nUserIdn);
        clear.exec();
        SQLite::Statement insert(db, insertSql);
        int position = 0;
        for (const T* record : list.Items<T>()) {
            // The statement is prepared once for the whole list; SQLite takes no new bindings on a
            // statement that has run until it is reset.
            insert.reset();
            insert.bind(1, nUserIdn);
            // Positions run from 0 in list order: three records get 0, 1 and 2, and queries that
            // sort by position give them back in that order.
            insert.bind(2, position++);
            // A reset keeps the old bindings, so `bind` must set each of its parameters for every
            // record, or the previous record's value would be stored again.
            bind(insert, *record);
            insert.exec();
        }
        return 0;
    });
}

} // namespace

OSTREL_EXPORT int SelectUserSubInfo(int nUserIdn, UserSubInfo* pInfo)
{
    if (!pInfo)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT custom_fields FROM user_info WHERE user_index = ?");
        query.bind(1, nUserIdn);
        if (!query.executeStep())
            return kNotFound;
        // Cleared only once the user is found, so kNotFound leaves the caller's record as it was.
        std::memset(pInfo, 0, sizeof *pInfo);
        const SQLite::Column custom = query.getColumn(0);
        // Anything but a blob leaves all slots zero. A shorter blob leaves the tail zero and a
        // longer one is cut to the struct.
        if (custom.isBlob())
            std::memcpy(pInfo, custom.getBlob(), std::min<size_t>(sizeof *pInfo, static_cast<size_t>(custom.getBytes())));
        return 0;
    });
}

OSTREL_EXPORT int UpdateUserSubInfo(int nUserIdn, UserSubInfo* pInfo)
{
    if (!pInfo)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    // Each slot as text: terminated, the bytes after the text zero.
    UserSubInfo clean{};
    for (int i = 0; i < kUserSubInfoSlots; ++i)
        CopyRecordText(clean.szField[i], FieldText(pInfo->szField[i]));
    return WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement update(db, "UPDATE user_info SET custom_fields = ? WHERE user_index = ?");
        // The whole struct goes in as one blob, so its memory layout is the column's format:
        // SelectUserSubInfo copies it back byte for byte, and a changed field size would misread
        // the rows already stored.
        update.bind(1, &clean, static_cast<int>(sizeof clean));
        update.bind(2, nUserIdn);
        // The row count doubles as the existence check. SQLite counts a matched row even when the
        // new value equals the old, so writing the same fields twice still gives 0.
        return update.exec() == 1 ? 0 : kNotFound;
    });
}

OSTREL_EXPORT int SelectUserCustomFieldInfo(CObLinkedList* pList)
{
    if (!pList)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT name, type, text_kind, essential, slot, data FROM custom_field"
                                    " ORDER BY position");
        int count = 0;
        while (query.executeStep()) {
            UserCustomFieldInfo field{};
            CopyRecordText(field.szName, query.getColumn(0).getString());
            field.nType = query.getColumn(1).getInt();
            field.nTextKind = query.getColumn(2).getInt();
            field.bEssential = static_cast<uint8_t>(query.getColumn(3).getInt());
            field.nSlot = query.getColumn(4).getInt();
            CopyRecordText(field.szData, query.getColumn(5).getString());
            // Records added before a failure are not taken back here, so the caller's list may
            // hold part of the result.
            if (!AddRecordCopy(*pList, field))
                return kOutOfMemory;
            ++count;
        }
        return count;
    });
}

OSTREL_EXPORT int UpdateUserCustomFieldInfo(CObLinkedList* pList)
{
    if (!pList)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    std::set<int> slots;
    for (const UserCustomFieldInfo* field : pList->Items<UserCustomFieldInfo>()) {
        // The whole list is checked before the transaction starts, so a refusal leaves the stored
        // definitions alone. The slot set comes last in the chain and is reached only by records
        // that passed the other tests; slots 0, 1, 0 are refused at the third record, because
        // insert reports the repeat.
        const bool valid = field->nType >= CUSTOM_FIELD_TEXT && field->nType <= CUSTOM_FIELD_DATE &&
                           (field->nTextKind == 1 || field->nTextKind == 2) && field->nSlot >= 0 &&
                           field->nSlot < kCustomFieldSlots && slots.insert(field->nSlot).second;
        if (!valid)
            return kUserRecordRefused;
    }
    return WithWriteTx([&](SQLite::Database& db) {
        // The definitions are replaced as one set: a field absent from the list is gone
        // afterwards, and an empty list removes them all.
        db.exec("DELETE FROM custom_field");
        SQLite::Statement insert(db, "INSERT INTO custom_field(position, name, type, text_kind, essential, slot, data)"
                                     " VALUES (?, ?, ?, ?, ?, ?, ?)");
        int position = 0;
        for (const UserCustomFieldInfo* field : pList->Items<UserCustomFieldInfo>()) {
            insert.reset();
            insert.bind(1, position++);
            insert.bind(2, std::string(FieldText(field->szName)));
            insert.bind(3, field->nType);
            insert.bind(4, field->nTextKind);
            insert.bind(5, field->bEssential ? 1 : 0);
            insert.bind(6, field->nSlot);
            insert.bind(7, std::string(FieldText(field->szData)));
            insert.exec();
        }
        return 0;
    });
}

OSTREL_EXPORT int UpdateUserACInfo(int nUserIdn, CObLinkedList* pList)
{
    if (!pList)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    // List order matters beyond display: ReadUser in UserTransfer.cpp takes only the first four
    // rows of the group kind by position.
    return ReplaceUserList<UserACInfo>(
        nUserIdn, *pList, "DELETE FROM user_access WHERE user_index = ?",
        "INSERT INTO user_access(user_index, position, kind, group_id) VALUES (?, ?, ?, ?)",
        [](SQLite::Statement& insert, const UserACInfo& right) {
            insert.bind(3, right.nKind);
            insert.bind(4, right.nGroupIdn);
        });
}

OSTREL_EXPORT int InsertUserCardInfo(int nUserIdn, UserCardInfo* pInfo)
{
    if (!pInfo)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithWriteTx([&](SQLite::Database& db) {
        if (!UserExists(db, nUserIdn))
            return kNotFound;
        // Earlier cards of the user stay. card_seq is left to the table, and ReadUser in
        // UserTransfer.cpp takes the row with the highest one as the user's card.
        SQLite::Statement insert(db, "INSERT INTO user_card(user_index, card_type, card_id, custom_id, issue_time,"
                                     " bypass, status) VALUES (?, ?, ?, ?, ?, ?, ?)");
        insert.bind(1, nUserIdn);
        insert.bind(2, pInfo->nCardType);
        insert.bind(3, std::string(FieldText(pInfo->szCardID)));
        insert.bind(4, std::string(FieldText(pInfo->szCustomID)));
        insert.bind(5, pInfo->nIssueTime);
        insert.bind(6, pInfo->bBypass ? 1 : 0);
        insert.bind(7, pInfo->nCardStatus);
        insert.exec();
        // The user row has a bypass flag of its own, which ReadUser puts in the transfer header,
        // so it has to follow the card. With several cards, the last one inserted decides.
        SQLite::Statement bypass(db, "UPDATE user_info SET bypass = ? WHERE user_index = ?");
        bypass.bind(1, pInfo->bBypass ? 1 : 0);
        bypass.bind(2, nUserIdn);
        bypass.exec();
        return 0;
    });
}

OSTREL_EXPORT int SelectUserCardInfo(int nUserIdn, CObLinkedList* pList)
{
    if (!pList)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT card_type, card_id, custom_id, issue_time, bypass, status FROM user_card"
                                    " WHERE user_index = ? ORDER BY card_seq");
        query.bind(1, nUserIdn);
        int count = 0;
        while (query.executeStep()) {
            UserCardInfo card{};
            card.nCardType = query.getColumn(0).getInt();
            CopyRecordText(card.szCardID, query.getColumn(1).getString());
            CopyRecordText(card.szCustomID, query.getColumn(2).getString());
            card.nIssueTime = query.getColumn(3).getInt();
            card.bBypass = static_cast<uint8_t>(query.getColumn(4).getInt() != 0);
            card.nCardStatus = query.getColumn(5).getInt();
            if (!AddRecordCopy(*pList, card))
                return kOutOfMemory;
            ++count;
        }
        return count;
    });
}

OSTREL_EXPORT int UpdateUserBypassCardInfo(int nUserIdn, uint8_t bBypass)
{
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithWriteTx([&](SQLite::Database& db) {
        // Only the user row changes. The bypass column of the user's cards keeps its value, and
        // SelectUserCardInfo goes on reporting that one.
        SQLite::Statement update(db, "UPDATE user_info SET bypass = ? WHERE user_index = ?");
        update.bind(1, bBypass ? 1 : 0);
        update.bind(2, nUserIdn);
        return update.exec() == 1 ? 0 : kNotFound;
    });
}

OSTREL_EXPORT int SelectUserFingerPrintInfo(int nUserIdn, CObLinkedList* pList)
{
    if (!pList)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithDb([&](SQLite::Database& db) {
        // The index is bound twice: with 0 the first test holds for every row and the templates of
        // all users come back, with 7 only those of user 7.
        SQLite::Statement query(db, "SELECT finger, template_no, template, checksum, duress, encrypted, security_level,"
                                    " device_finger, user_index FROM user_fingerprint WHERE ? = 0 OR user_index = ?"
                                    " ORDER BY user_index, finger, template_no, position");
        query.bind(1, nUserIdn);
        query.bind(2, nUserIdn);
        int count = 0;
        while (query.executeStep()) {
            UserFingerPrintInfo finger{};
            finger.nFinger = query.getColumn(0).getInt();
            finger.nTemplateNo = query.getColumn(1).getInt();
            const SQLite::Column bytes = query.getColumn(2);
            // At most the field's width is copied; after a shorter template the rest stays zero
            // from the initialiser.
            std::memcpy(finger.bTemplate, bytes.getBlob(),
                        std::min<size_t>(sizeof finger.bTemplate, static_cast<size_t>(bytes.getBytes())));
            finger.nChecksum = query.getColumn(3).getInt();
            finger.bDuress = query.getColumn(4).getInt();
            finger.bEncrypted = query.getColumn(5).getInt();
            finger.nSecurityLevel = query.getColumn(6).getInt();
            finger.nDeviceFinger = query.getColumn(7).getInt();
            // Needed for the way back: UpdateUserFingerPrintInfo with index 0 reads the same field
            // to sort the records by user.
            if (nUserIdn == 0)
                finger.nReserved = query.getColumn(8).getInt(); // whose template it is
            if (!AddRecordCopy(*pList, finger))
                return kOutOfMemory;
            ++count;
        }
        return count;
    });
}

namespace {

int ReplaceFingerPrints(int nUserIdn, const CObLinkedList& list)
{
    return ReplaceUserList<UserFingerPrintInfo>(
        nUserIdn, list, "DELETE FROM user_fingerprint WHERE user_index = ?",
        "INSERT INTO user_fingerprint(user_index, position, finger, template_no, template, checksum, duress,"
        " encrypted, security_level, device_finger) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        [](SQLite::Statement& insert, const UserFingerPrintInfo& finger) {
            insert.bind(3, finger.nFinger);
            insert.bind(4, finger.nTemplateNo);
            // Stored at the field's full width whatever the template's own length, padding
            // included.
            insert.bind(5, finger.bTemplate, static_cast<int>(sizeof finger.bTemplate));
            insert.bind(6, finger.nChecksum);
            insert.bind(7, finger.bDuress);
            insert.bind(8, finger.bEncrypted);
            insert.bind(9, finger.nSecurityLevel);
            insert.bind(10, finger.nDeviceFinger);
        });
}

} // namespace

OSTREL_EXPORT int UpdateUserFingerPrintInfo(int nUserIdn, CObLinkedList* pList)
{
    if (!pList)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    // With a user given, every record goes to that user and nReserved is not looked at.
    if (nUserIdn != 0)
        return ReplaceFingerPrints(nUserIdn, *pList);
    // Every user: the records by the user each names, every named user's
    // templates replaced in one unit of work.
    return WithWriteTx([&](SQLite::Database& db) {
        // An empty list for every user means no templates for anyone. It needs its own case, since
        // no record would name a user whose rows are to be cleared.
        if (pList->GetCount() == 0) {
            db.exec("DELETE FROM user_fingerprint");
            return 0;
        }
        std::map<int, std::unique_ptr<CObLinkedList>> byUser;
        // Grouping keeps the list order within a user. Records naming 4, 9 and 4 give two records
        // for user 4 and one for user 9; users that no record names keep their templates.
        for (UserFingerPrintInfo* finger : pList->Items<UserFingerPrintInfo>()) {
            std::unique_ptr<CObLinkedList>& records = byUser[finger->nReserved];
            if (!records)
                records = std::make_unique<CObLinkedList>(false);
            if (!records->AddTail(finger))
                return kOutOfMemory;
        }
        // ReplaceFingerPrints calls WithWriteTx again from inside this one, so WithWriteTx has to
        // accept a nested call. The first failure, such as kNotFound for an unknown user, ends the
        // loop and becomes the result of the whole call.
        for (const auto& [user, records] : byUser)
            if (int result = ReplaceFingerPrints(user, *records); result < 0)
                return result;
        return 0;
    });
}

OSTREL_EXPORT int SelectDepartmentInfoList(CObLinkedList* pList)
{
    if (!pList)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT department_id, name FROM department ORDER BY department_id");
        int count = 0;
        while (query.executeStep()) {
            DepartmentInfo department{};
            department.nDepartmentIdn = query.getColumn(0).getInt();
            // The table has a single name column, which fills both the key and the name.
            CopyRecordText(department.szKey, query.getColumn(1).getString());
            CopyRecordText(department.szName, query.getColumn(1).getString());
            if (!AddRecordCopy(*pList, department))
                return kOutOfMemory;
            ++count;
        }
        return count;
    });
}
