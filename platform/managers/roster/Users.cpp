// Users: the list rows, the basic record, IDs.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/records/ops/RosterOps.h"
#include "platform/managers/roster/UserRecordText.h"
#include "platform/managers/roster/UserStore.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

using namespace ostrel::store;
using ostrel::roster::ColumnText;
using ostrel::roster::FieldText;
using ostrel::roster::IsUserIDText;
using ostrel::roster::IsZero;

namespace {

// Returned when SelectUserList cannot allocate or append a row, and also when
// SelectUserIDCandidate finds no free number.
constexpr int kOutOfMemory = -309;

// The columns every read of a user's basic fields takes, in this order.
constexpr char kBasicColumns[] = "u.user_index, u.name, u.department_id, u.telephone, u.email, u.user_id,"
                                 " u.start_time, u.expiry_time, u.level, u.auth_mode, u.carried1, u.carried2,"
                                 " u.password_digest, d.name";

// Fills the 384 basic bytes from a row of kBasicColumns.
void ReadBasic(SQLite::Statement& row, UserCacheEntry& basic)
{
    // Column numbers here are positions in kBasicColumns, so the two must change together.
    // SelectUserList appends two columns of its own and reads them as 14 and 15, which shift too
    // if a basic column is added.
    basic.nUserIdn = static_cast<uint32_t>(row.getColumn(0).getInt64());
    CopyRecordText(basic.szName, ColumnText(row.getColumn(1)));
    const int64_t department = row.getColumn(2).getInt64();
    basic.nDepartmentIdn = static_cast<int32_t>(department);
    // The name comes from a LEFT JOIN and is NULL when the department row does not exist. The ID
    // is still reported then, and szDepartment is left as it was.
    if (department > 0 && !row.getColumn(13).isNull())
        CopyRecordText(basic.szDepartment, ColumnText(row.getColumn(13)));
    CopyRecordText(basic.szTelephone, ColumnText(row.getColumn(3)));
    CopyRecordText(basic.szEmail, ColumnText(row.getColumn(4)));
    CopyRecordText(basic.szUserID, ColumnText(row.getColumn(5)));
    // No password text is kept: a set password shows as its digest alone.
    basic.nStartTime = row.getColumn(6).getInt();
    basic.nExpiryTime = row.getColumn(7).getInt();
    basic.nLevel = row.getColumn(8).getInt();
    basic.nAuthMode = row.getColumn(9).getInt();
    // The two carried columns travel through nReserved in both directions: BindBasic writes the
    // same two slots back, so a read followed by an update preserves them.
    basic.nReserved[0] = row.getColumn(10).getInt();
    basic.nReserved[1] = row.getColumn(11).getInt();
    const SQLite::Column digest = row.getColumn(12);
    // Only a blob of exactly the field's size is copied. NULL, which BindBasic stores for a user
    // without a digest, leaves the field untouched.
    if (digest.isBlob() && digest.getBytes() == static_cast<int>(sizeof basic.bPasswordDigest))
        std::memcpy(basic.bPasswordDigest, digest.getBlob(), sizeof basic.bPasswordDigest);
}

// Each list of a user's extras, read in user index order, handed to the row
// of that user. Rows are in ascending index order.
template <class Apply>
void MergeByUser(SQLite::Statement& query, std::vector<UserListItem*>& rows, Apply&& apply)
{
    // A single forward pass over two sorted sequences: next never moves back, so an unsorted query
    // or unsorted rows would silently lose entries. With rows 2, 5, 9 and query indexes 2, 2, 3,
    // 5, row 2 is applied twice, 3 moves next on to row 5 without a match, and 5 is applied there.
    size_t next = 0;
    while (query.executeStep()) {
        const uint32_t index = static_cast<uint32_t>(query.getColumn(0).getInt64());
        while (next < rows.size() && rows[next]->basic.nUserIdn < index)
            ++next;
        // Every remaining query row has an index above the last listed user, so nothing more can
        // match.
        if (next == rows.size())
            break;
        if (rows[next]->basic.nUserIdn == index)
            apply(*rows[next], query);
    }
}

// The card, access groups and template count of every row.
void ReadExtras(SQLite::Database& db, std::vector<UserListItem*>& rows)
{
    // The callback overwrites the same fields for each card of a user, so the sort by card_seq
    // decides which one remains.
    SQLite::Statement cards(db, "SELECT user_index, card_type, card_id, custom_id FROM user_card"
                                " ORDER BY user_index, card_seq");
    MergeByUser(cards, rows, [](UserListItem& row, SQLite::Statement& card) {
        // The last entry of the history is the current card.
        row.nCardType = static_cast<uint16_t>(card.getColumn(1).getInt());
        CopyRecordText(row.szCardID, ColumnText(card.getColumn(2)));
        CopyRecordText(row.szCustomID, ColumnText(card.getColumn(3)));
    });

    SQLite::Statement groups(db, "SELECT user_index, group_id FROM user_access WHERE kind = ?"
                                 " ORDER BY user_index, position");
    groups.bind(1, kUserAccessKindGroup);
    std::unordered_map<uint32_t, int> filled;
    MergeByUser(groups, rows, [&](UserListItem& row, SQLite::Statement& group) {
        // The map creates a missing counter as 0, so each user's groups fill from slot 0 in
        // position order. The fifth and later groups of a user are dropped.
        int& slot = filled[row.basic.nUserIdn];
        if (slot < 4)
            row.nAccessGroup[slot++] = static_cast<uint16_t>(group.getColumn(1).getInt());
    });

    // Templates whose first four bytes are all zero are not counted. A user with no counted
    // template yields no result row at all, so the callback never runs for that user.
    SQLite::Statement templates(db, "SELECT user_index, count(*) FROM user_fingerprint"
                                    " WHERE substr(template, 1, 4) <> x'00000000'"
                                    " GROUP BY user_index ORDER BY user_index");
    MergeByUser(templates, rows, [](UserListItem& row, SQLite::Statement& count) {
        row.nTemplateCount = static_cast<uint16_t>(count.getColumn(1).getInt());
    });
}

// The checks both writes of a basic record make. 0 or a result code.
int CheckBasicRecord(const UserBasicInfo& info)
{
    // InsertUserBasicInfo and UpdateUserBasicInfo call this before opening their transaction, so a
    // refused record never reaches the database. A record failing both checks reports the user ID.
    if (!IsUserIDText(FieldText(info.szUserID)))
        return kUserIDInvalid;
    // The password text is never kept: without its digest the password would be lost.
    if (!FieldText(info.szPassword).empty() && IsZero(info.bPasswordDigest))
        return kUserRecordRefused;
    return 0;
}

// The user index that has the ID text, 0 when none.
int64_t UserWithID(SQLite::Database& db, std::string_view userID)
{
    // Using 0 for "nobody" relies on no user having index 0. Callers run this inside their write
    // transaction, just before the write that depends on the answer.
    SQLite::Statement query(db, "SELECT user_index FROM user_info WHERE user_id = ?");
    query.bind(1, std::string(userID));
    return query.executeStep() ? query.getColumn(0).getInt64() : 0;
}

// Binds the stored fields of a basic record to ?1 .. ?12 of a statement.
void BindBasic(SQLite::Statement& statement, const UserBasicInfo& info)
{
    // The INSERT and the UPDATE number these twelve parameters alike and keep ?13 for the user
    // index, which the caller binds itself. A new field has to be added here and in both
    // statements.
    statement.bind(1, std::string(FieldText(info.szName)));
    // Negative departments are stored as 0, the value the readers treat as no department.
    statement.bind(2, info.nDepartmentIdn > 0 ? info.nDepartmentIdn : 0);
    statement.bind(3, std::string(FieldText(info.szTelephone)));
    statement.bind(4, std::string(FieldText(info.szEmail)));
    statement.bind(5, std::string(FieldText(info.szUserID)));
    statement.bind(6, info.nStartTime);
    statement.bind(7, info.nExpiryTime);
    statement.bind(8, info.nLevel);
    statement.bind(9, info.nAuthMode);
    statement.bind(10, info.nReserved[0]);
    statement.bind(11, info.nReserved[1]);
    // A zero digest is stored as NULL. On an update this clears any digest the user had, so a
    // caller who wants to keep the password must pass back the digest it read.
    if (IsZero(info.bPasswordDigest))
        statement.bind(12);
    else
        statement.bind(12, info.bPasswordDigest, static_cast<int>(sizeof info.bPasswordDigest));
}

} // namespace

// Lists users in index order and returns how many were appended. A department of 0 or less selects
// everyone. Without bFull only the basic part is filled; with it, the bypass flag, custom fields,
// card, groups and template count are read too. All rows are built before the first is appended,
// so an allocation failure leaves pList unchanged.
OSTREL_EXPORT int SelectUserList(int nDepartmentIdn, int bSubDepartments, CObLinkedList* pList, int bFull)
{
    if (!pList)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithDb([&](SQLite::Database& db) {
        // The asked department and, when asked, every department below it; a
        // department is reached once, so a loop in the data ends.
        std::string sql = std::string("WITH RECURSIVE chosen(id) AS (SELECT ?1 UNION"
                                      " SELECT department.department_id FROM department JOIN chosen"
                                      " ON department.parent_id = chosen.id WHERE ?2 <> 0)"
                                      " SELECT ") +
                          kBasicColumns + ", u.bypass, u.custom_fields FROM user_info u" +
                          " LEFT JOIN department d ON d.department_id = u.department_id" +
                          " WHERE ?1 <= 0 OR u.department_id IN (SELECT id FROM chosen)" +
                          " ORDER BY u.user_index";
        // If department 3 is under 1 and 4 is under 3, asking for 1 with subdepartments chooses 1,
        // 3 and 4. When ?2 is 0 the recursive part yields nothing and only 1 remains. UNION,
        // unlike UNION ALL, discards IDs already found, which is what stops a loop.
        SQLite::Statement users(db, sql);
        users.bind(1, nDepartmentIdn);
        users.bind(2, bSubDepartments);

        // These rows belong to this function until AddTail accepts them, so each early return has
        // to free those not yet handed over.
        std::vector<UserListItem*> rows;
        auto release = [&rows] {
            for (UserListItem* row : rows)
                FreeRecord(row);
        };
        while (users.executeStep()) {
            UserListItem* row = NewRecord<UserListItem>();
            if (!row) {
                release();
                return kOutOfMemory;
            }
            rows.push_back(row);
            ReadBasic(users, row->basic);
            if (bFull) {
                row->bBypass = static_cast<uint8_t>(users.getColumn(14).getInt() != 0);
                const SQLite::Column custom = users.getColumn(15);
                // A blob shorter than subInfo fills only its beginning, and a longer one is cut
                // off, so the copy stays within both buffers.
                if (custom.isBlob())
                    std::memcpy(&row->subInfo, custom.getBlob(),
                                std::min<size_t>(sizeof row->subInfo, static_cast<size_t>(custom.getBytes())));
            }
        }
        // Runs only after all users are read, because the merge needs the complete row list in the
        // ascending order given by ORDER BY u.user_index.
        if (bFull)
            ReadExtras(db, rows);

        int appended = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!pList->AddTail(rows[i])) {
                // Rows before i already belong to the list and must not be freed here. If the
                // append fails at i = 2 of 5, rows 2, 3 and 4 are freed while 0 and 1 stay in
                // pList.
                for (size_t j = i; j < rows.size(); ++j)
                    FreeRecord(rows[j]);
                return kOutOfMemory;
            }
            ++appended;
        }
        return appended;
    });
}

// Reads one user's basic record. An unknown index gives kNotFound and leaves *pInfo untouched,
// since the caller's record is only written once the row has been read.
OSTREL_EXPORT int SelectUserBasicInfo(int nUserIdn, UserBasicInfo* pInfo)
{
    if (!pInfo)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, std::string("SELECT ") + kBasicColumns +
                                        " FROM user_info u LEFT JOIN department d"
                                        " ON d.department_id = u.department_id WHERE u.user_index = ?");
        query.bind(1, nUserIdn);
        if (!query.executeStep())
            return kNotFound;
        UserCacheEntry basic{};
        ReadBasic(query, basic);
        // The copy covers just the leading UserCacheEntry part of the record, so clearing first
        // makes whatever follows it zero. This depends on UserBasicInfo beginning with the same
        // layout as UserCacheEntry.
        std::memset(pInfo, 0, sizeof *pInfo);
        std::memcpy(pInfo, &basic, sizeof basic);
        return 0;
    });
}

// Adds a user and returns the new user index. The work is done on a copy, so an ID picked by the
// server is not written back to pInfo; SelectUserID can fetch it with the returned index.
OSTREL_EXPORT int InsertUserBasicInfo(UserBasicInfo* pInfo)
{
    if (!pInfo)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    // A record without a user ID asks the server for one: the new user's index
    // as decimal text, which may be another user's ID already.
    const bool serverPicksID = FieldText(pInfo->szUserID).empty();
    UserBasicInfo record = *pInfo;
    // A placeholder that lets the record pass CheckBasicRecord, which would otherwise judge an
    // empty ID. The real ID replaces it inside the transaction, once the index is known.
    if (serverPicksID)
        CopyRecordText(record.szUserID, "1");
    if (int refused = CheckBasicRecord(record))
        return refused;
    return WithWriteTx([&](SQLite::Database& db) {
        int64_t index = 0;
        if (serverPicksID) {
            // An empty table gives index 1; a highest index of 41 gives 42 and the ID text "42".
            // The upper limit keeps the index within the 32 bits used for it in the records.
            index = db.execAndGet("SELECT COALESCE(MAX(user_index), 0) + 1 FROM user_info").getInt64();
            if (index > 0xFFFFFFFFll)
                return kUserIDInvalid;
            CopyRecordText(record.szUserID, std::to_string(index));
        }
        // This covers picked IDs too. If another user already holds "42" as ID, the insert is
        // refused and no other number is tried.
        if (UserWithID(db, FieldText(record.szUserID)) != 0)
            return kUserIDTakenOnInsert;
        SQLite::Statement insert(db, "INSERT INTO user_info(name, department_id, telephone, email, user_id,"
                                     " start_time, expiry_time, level, auth_mode, carried1, carried2,"
                                     " password_digest, user_index)"
                                     " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
        BindBasic(insert, record);
        // With an ID from the caller, index is still 0 and NULL is bound, leaving the number to
        // the database. The last insert rowid then reports it in both cases.
        if (index > 0)
            insert.bind(13, index);
        else
            insert.bind(13);
        insert.exec();
        return static_cast<int>(db.getLastInsertRowid());
    });
}

// Replaces all stored basic fields of an existing user, so the caller must supply a complete
// record: empty texts and zeros are written as they are. The user index itself cannot change.
OSTREL_EXPORT int UpdateUserBasicInfo(int nUserIdn, UserBasicInfo* pInfo)
{
    if (!pInfo)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    if (int refused = CheckBasicRecord(*pInfo))
        return refused;
    return WithWriteTx([&](SQLite::Database& db) {
        // Checked before the ID lookup so that a missing user reports kNotFound even when the
        // wanted ID belongs to someone else.
        SQLite::Statement exists(db, "SELECT 1 FROM user_info WHERE user_index = ?");
        exists.bind(1, nUserIdn);
        if (!exists.executeStep())
            return kNotFound;
        const int64_t holder = UserWithID(db, FieldText(pInfo->szUserID));
        // Saving a record with its ID unchanged finds the user itself as holder and must pass. For
        // user 7, holder 7 is accepted and holder 9 is refused.
        if (holder != 0 && holder != nUserIdn)
            return kUserIDTakenOnUpdate;
        SQLite::Statement update(db, "UPDATE user_info SET name = ?1, department_id = ?2, telephone = ?3,"
                                     " email = ?4, user_id = ?5, start_time = ?6, expiry_time = ?7, level = ?8,"
                                     " auth_mode = ?9, carried1 = ?10, carried2 = ?11, password_digest = ?12"
                                     " WHERE user_index = ?13");
        BindBasic(update, *pInfo);
        update.bind(13, nUserIdn);
        update.exec();
        return 0;
    });
}

// Deletes by user index. The number of rows removed tells success from an unknown index, so no
// separate lookup is needed.
OSTREL_EXPORT int DeleteUserInfo(int nUserIdn)
{
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement remove(db, "DELETE FROM user_info WHERE user_index = ?");
        remove.bind(1, nUserIdn);
        return remove.exec() == 1 ? 0 : kNotFound;
    });
}

// Copies a user's ID text into szUserID, which must have room for 32 bytes because the pointer
// carries no size. The buffer is emptied first, so it holds an empty string if the user is not
// found.
OSTREL_EXPORT int SelectUserID(int nUserIdn, char* szUserID)
{
    if (!szUserID)
        return kInvalidParam;
    szUserID[0] = '\0';
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT user_id FROM user_info WHERE user_index = ?");
        query.bind(1, nUserIdn);
        if (!query.executeStep())
            return kNotFound;
        CopyRecordText(szUserID, 32, query.getColumn(0).getString());
        return 0;
    });
}

// Suggests an unused numeric ID: one above the highest, or the lowest gap once the 32-bit range is
// used up at the top. Nothing is reserved, so two callers can receive the same number, and
// InsertUserBasicInfo still checks it.
OSTREL_EXPORT int SelectUserIDCandidate(uint32_t* pUserID)
{
    if (!pUserID)
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return WithDb([&](SQLite::Database& db) {
        // IDs are canonical decimal texts, so length then text orders them as numbers.
        SQLite::Statement highest(db, "SELECT user_id FROM user_info ORDER BY length(user_id) DESC, user_id DESC"
                                      " LIMIT 1");
        // With no users, top stays 0 and the suggestion is 1.
        uint64_t top = 0;
        if (highest.executeStep())
            top = std::strtoull(highest.getColumn(0).getText(), nullptr, 10);
        if (top < 0xFFFFFFFFull) {
            *pUserID = static_cast<uint32_t>(top + 1);
            return 0;
        }
        // The highest ID is taken: the lowest free one.
        SQLite::Statement all(db, "SELECT user_id FROM user_info ORDER BY length(user_id), user_id");
        // Moves up through the sorted IDs until one is skipped: with 1, 2, 4, expected reaches 3
        // and the loop stops at 4. An ID below expected, such as 0, changes nothing.
        uint64_t expected = 1;
        while (all.executeStep()) {
            const uint64_t id = std::strtoull(all.getColumn(0).getText(), nullptr, 10);
            if (id > expected)
                break;
            if (id == expected)
                ++expected;
        }
        // Going past the 32-bit limit means every number from 1 up is taken, and *pUserID is left
        // unwritten.
        if (expected > 0xFFFFFFFFull)
            return kOutOfMemory;
        *pUserID = static_cast<uint32_t>(expected);
        return 0;
    });
}
