/*
 * Imports users from CSV text into the roster. Each record takes one path: its cells fill an
 * exchange record by column kind, the user ID is looked up, an overwrite is confirmed if the user
 * exists, the department path is resolved, and the record joins a batch. Batched users count as
 * stored once their batch commits; when a write or commit fails, the batch is undone and its other
 * users are written again, so one bad record does not cost the rest. The batch is committed before
 * a question is asked or a department is created.
 */
#include "users/io/UserImport.h"

#include <cstring>
#include <ctime>
#include <deque>
#include <utility>

#include "app/core/ManagerHub.h"
#include "app/core/TimeConv.h"
#include "app/records/ObLinkedList.h"
#include "app/records/RecordText.h"
#include "app/records/TreeItemData.h"
#include "app/records/ops/RosterOps.h"
#include "users/io/TextSplit.h"
#include "users/io/UserImportCells.h"

namespace ostrel::userio {
namespace {

int32_t NowLocal()
{
    return UtcToLocalTime(static_cast<int32_t>(std::time(nullptr)));
}

} // namespace

UserImporter::UserImporter(ImportSettings settings, ImportHooks hooks)
    : m_settings(std::move(settings)), m_hooks(std::move(hooks)), m_mapped(kImportFieldCount, false)
{
    // The settings were moved into the member, so the loop must read m_settings. Kinds outside the
    // range are ignored.
    for (int kind : m_settings.columnKinds)
        if (kind >= 0 && kind < kImportFieldCount)
            m_mapped[static_cast<size_t>(kind)] = true;
}

bool UserImporter::Mapped(int kind) const
{
    // There is no range check here: kind must lie in 0 to kImportFieldCount - 1.
    return m_mapped[static_cast<size_t>(kind)];
}

UserExchangeRecord UserImporter::MakeRecord(const std::vector<std::string>& cells) const
{
    // Starts zeroed, so a field without a column looks like an empty one; WriteRecord uses Mapped
    // to tell the two apart.
    UserExchangeRecord record{};
    for (size_t column = 0; column < cells.size() && column < m_settings.columnKinds.size(); ++column) {
        const int kind = m_settings.columnKinds[column];
        if (kind >= 0 && kind < kImportFieldCount)
            FillImportCell(record, kind, cells[column], m_settings.customFields);
    }
    return record;
}

bool UserImporter::LoadDepartments()
{
    if (m_bDepartmentsLoaded)
        return true;
    CObLinkedList list;
    if (OSTREL_CALL(Roster, SelectUserTreeList, 0, 0, &list) < 0)
        return false;
    m_departments.clear();
    for (const TreeItemData* item : list.Items<TreeItemData>())
        if (item->nType == TREE_DEPARTMENT)
            m_departments.push_back({static_cast<int>(item->nItemID), static_cast<int>(item->nParentID),
                                     std::string(RecordTextOf(item->szName))});
    // Set only after a successful load, so a failed one is tried again for the next path.
    m_bDepartmentsLoaded = true;
    return true;
}

int UserImporter::ResolveDepartmentPath(std::string_view path)
{
    std::vector<std::string> parts;
    SplitString(parts, path, "/");
    // An empty path means no department, 0. The -1 below means the path could not be resolved, and
    // WriteRecord then leaves the department alone.
    if (parts.empty())
        return 0;
    if (parts.size() > kMaxImportDepartmentDepth || !LoadDepartments())
        return -1;
    int parent = 0;
    size_t level = 0;
    // Follows the known part of the path from the top. For "A/B/C" with only "A" known it stops at
    // level 1, and the second loop creates "B" under "A" and "C" under "B".
    for (; level < parts.size(); ++level) {
        int found = -1;
        for (const Department& department : m_departments)
            if (department.parentID == parent && department.name == parts[level]) {
                found = department.id;
                break;
            }
        if (found < 0)
            break;
        parent = found;
    }
    // A new department shows in the user tree at once: it is made outside any
    // batch, which could still go back.
    if (level < parts.size())
        CommitBatch();
    for (; level < parts.size(); ++level) {
        const int id = m_hooks.createDepartment
                           ? m_hooks.createDepartment(parent, parts[level])
                           : OSTREL_CALL(Roster, InsertDepartment, parent, parts[level].c_str());
        if (id <= 0)
            return -1;
        char stored[64] = {};
        CopyRecordText(stored, parts[level]);
        m_departments.push_back({id, parent, stored});
        parent = id;
    }
    return parent;
}

// Writes one record without the batch handling: a failure calls the hook but does not change the
// outcome counts.
int UserImporter::WriteImportRecord(const UserExchangeRecord& record, int userIndex, int departmentID)
{
    const int index = WriteRecord(record, userIndex, departmentID);
    if (index <= 0 && m_hooks.storeFailed)
        m_hooks.storeFailed();
    return index;
}

// Writes one user in steps: basic record, custom fields, access group, card. It returns the user's
// index, or 0 at the first step that fails. Earlier steps are not undone here, which is why
// StoreInBatch and CommitBatch roll back on 0.
int UserImporter::WriteRecord(const UserExchangeRecord& record, int userIndex, int departmentID)
{
    auto fail = [] { return 0; };
    const bool isNew = userIndex == 0;
    const UserHeaderInfo& header = record.header;

    // An overwritten user keeps whatever the file has no column for.
    UserBasicInfo user{};
    if (isNew) {
        user.nLevel = USER_LEVEL_NORMAL;
        user.nAuthMode = AUTH_DEVICE_DEFAULT;
        user.nStartTime = kDefaultUserStartTime;
        user.nExpiryTime = kDefaultUserExpiryTime;
    } else {
        if (OSTREL_CALL(Roster, SelectUserBasicInfo, userIndex, &user) < 0)
            return fail();
        user.nUserIdn = static_cast<uint32_t>(userIndex);
        std::memset(user.szPassword, 0, sizeof user.szPassword); // the stored digest stays
    }
    std::memcpy(user.szUserID, header.szUserID, sizeof user.szUserID);
    if (Mapped(kFieldName))
        std::memcpy(user.szName, header.szName, sizeof user.szName);
    if (Mapped(kFieldEmail))
        std::memcpy(user.szEmail, record.szEmail, sizeof user.szEmail);
    if (Mapped(kFieldTelephone))
        std::memcpy(user.szTelephone, record.szTelephone, sizeof user.szTelephone);
    // An ID of -1 keeps the department as it was. An ID with no entry in the list, such as 0 from
    // an empty path, leaves the text empty.
    if (Mapped(kFieldDepartment) && departmentID >= 0) {
        user.nDepartmentIdn = departmentID;
        std::memset(user.szDepartment, 0, sizeof user.szDepartment);
        for (const Department& department : m_departments)
            if (department.id == departmentID) {
                CopyRecordText(user.szDepartment, department.name);
                break;
            }
    }
    // A cell that holds no date leaves the validity as it was.
    if (Mapped(kFieldStart) && header.nStartTime > 0)
        user.nStartTime = UtcToLocalTime(header.nStartTime);
    if (Mapped(kFieldExpiry) && header.nExpiryTime > 0)
        user.nExpiryTime = UtcToLocalTime(header.nExpiryTime);
    if (Mapped(kFieldLevel))
        user.nLevel = header.nLevel;
    if (Mapped(kFieldAuthMode))
        user.nAuthMode = header.nAuthMode;

    if (isNew) {
        // The custom fields, group and card below are stored under this new index.
        const int index = OSTREL_CALL(Roster, InsertUserBasicInfo, &user);
        if (index <= 0)
            return fail();
        userIndex = index;
        user.nUserIdn = static_cast<uint32_t>(index);
    } else if (OSTREL_CALL(Roster, UpdateUserBasicInfo, userIndex, &user) < 0) {
        return fail();
    }
    if (m_hooks.audit)
        m_hooks.audit(user, isNew);

    // Custom fields: only the slots of mapped columns change.
    bool customMapped = false;
    for (int kind = kFieldCustomFirst; kind < kImportFieldCount; ++kind)
        customMapped = customMapped || Mapped(kind);
    if (customMapped) {
        UserSubInfo fields{};
        // The slots are written back as one block, so an existing user's are read first; without
        // that, unmapped slots would go back as zeros.
        if (!isNew && OSTREL_CALL(Roster, SelectUserSubInfo, userIndex, &fields) < 0)
            return fail();
        for (size_t k = 0; k < m_settings.customFields.size() && kFieldCustomFirst + k < kImportFieldCount; ++k) {
            const int slot = m_settings.customFields[k].nSlot;
            if (Mapped(kFieldCustomFirst + static_cast<int>(k)) && slot >= 0 && slot < kUserSubInfoSlots)
                std::memcpy(fields.szField[slot], record.subInfo.szField[slot], sizeof fields.szField[slot]);
        }
        if (OSTREL_CALL(Roster, UpdateUserSubInfo, userIndex, &fields) < 0)
            return fail();
    }

    // New users get the console's default access group; others keep theirs.
    if (isNew) {
        CObLinkedList groups;
        UserACInfo group{};
        group.nKind = kUserAccessKindGroup;
        group.nGroupIdn = m_settings.defaultAccessGroup;
        AddRecordCopy(groups, group);
        if (OSTREL_CALL(Roster, UpdateUserACInfo, userIndex, &groups) < 0)
            return fail();
    }

    CardCell card;
    card.cardID = std::string(RecordTextOf(header.szCardID));
    card.customID = std::string(RecordTextOf(header.szCustomID));
    // An empty card cell adds no card; for an existing user the bypass flag is then handled below
    // if that column is mapped.
    if (Mapped(kFieldCard) && CardCellHasCard(card)) {
        UserCardInfo item{};
        item.nCardType = header.nCardType;
        std::memcpy(item.szCardID, header.szCardID, sizeof item.szCardID);
        std::memcpy(item.szCustomID, header.szCustomID, sizeof item.szCustomID);
        item.nIssueTime = NowLocal();
        item.bBypass = Mapped(kFieldBypass) ? header.bBypass : 0;
        item.nCardStatus = CARD_STATUS_ISSUED;
        if (OSTREL_CALL(Roster, InsertUserCardInfo, userIndex, &item) < 0)
            return fail();
    } else if (Mapped(kFieldBypass) && !isNew) {
        // The flag of the card the user already has.
        CObLinkedList cards;
        // Without a card there is no flag to change, and the record still succeeds.
        if (OSTREL_CALL(Roster, SelectUserCardInfo, userIndex, &cards) > 0 &&
            OSTREL_CALL(Roster, UpdateUserBypassCardInfo, userIndex, header.bBypass) < 0)
            return fail();
    }
    return userIndex;
}

void UserImporter::ReportFailure()
{
    ++m_outcome.failed;
    if (m_hooks.storeFailed)
        m_hooks.storeFailed();
}

void UserImporter::StoreInBatch(const PendingUser& user)
{
    // Suppose A and B are in the batch and C fails: the rollback takes back all three, C is
    // reported, and A and B go to the front of the queue for a new batch. Each failure drops one
    // user for good, so the loop ends.
    std::deque<PendingUser> queue{user};
    while (!queue.empty()) {
        const PendingUser next = queue.front();
        queue.pop_front();
        const bool batched = m_batch.Begin();
        if (WriteRecord(next.record, next.userIndex, next.departmentID) > 0) {
            // Without a batch the write stands by itself and counts at once; batched users wait
            // for the commit.
            if (batched)
                m_batchUsers.push_back(next);
            else
                ++m_outcome.stored;
            continue;
        }
        // The batch goes back, with whatever this user had written; the
        // batch's other users are written again, first.
        m_batch.Rollback();
        ReportFailure();
        queue.insert(queue.begin(), m_batchUsers.begin(), m_batchUsers.end());
        m_batchUsers.clear();
    }
    if (m_batchUsers.size() >= kImportBatchUsers)
        CommitBatch();
}

void UserImporter::CommitBatch()
{
    if (m_batch.Commit()) {
        m_outcome.stored += static_cast<int>(m_batchUsers.size());
        m_batchUsers.clear();
        return;
    }
    // Nothing of the batch was kept: each of its users again, on its own.
    const std::vector<PendingUser> again = std::move(m_batchUsers);
    m_batchUsers.clear();
    for (const PendingUser& user : again) {
        m_batch.Begin();
        // The commit runs only after a successful write. If either fails, just this user is rolled
        // back and the loop goes on with the next.
        if (WriteRecord(user.record, user.userIndex, user.departmentID) > 0 && m_batch.Commit()) {
            ++m_outcome.stored;
            continue;
        }
        m_batch.Rollback();
        ReportFailure();
    }
}

ImportOutcome UserImporter::Run(std::string_view text)
{
    // Fresh counts let the same importer run again, since a finished run moves its outcome out.
    m_outcome = ImportOutcome{};
    m_batchUsers.clear();
    ImportOutcome& outcome = m_outcome;
    ostrel::csv::CsvRecordReader reader(text);
    std::vector<std::string> cells;
    // Holds the last answer. Only the two to-all answers are reused; after a plain Yes or No the
    // next existing user is asked about again.
    int kept = kAnswerNone;
    const size_t columns = m_settings.columnKinds.size();
    m_bDepartmentsLoaded = false;
    for (;;) {
        const ostrel::csv::CsvStatus status = reader.Next(cells, columns);
        if (status == ostrel::csv::CsvStatus::End)
            break;
        if (m_hooks.progress && reader.Size() > 0)
            m_hooks.progress(static_cast<int>(reader.Position() * 100 / reader.Size()));
        if (status != ostrel::csv::CsvStatus::Record) {
            // Records the reader rejects are listed with their line and do not count as failed.
            outcome.problems.push_back({reader.RecordLine(), status});
            continue;
        }
        UserExchangeRecord record = MakeRecord(cells);
        // Lines without a user ID (a caption line among them) are no users.
        const uint32_t id = ImportUserIDNumber(RecordTextOf(record.header.szUserID));
        if (id == 0)
            continue;
        // The ID is written back as the decimal text of its number, so the lookup and the stored
        // record use the same spelling.
        CopyRecordText(record.header.szUserID, std::to_string(id));

        int index = 0;
        if (OSTREL_CALL(Roster, SelectUserIndex, record.header.szUserID, &index) < 0) {
            CommitBatch();
            ReportFailure();
            continue;
        }
        if (index > 0) {
            int answer = kept;
            if (answer != kAnswerYesToAll && answer != kAnswerNoToAll) {
                // No question while a batch holds the database.
                CommitBatch();
                answer = m_hooks.askOverwrite ? m_hooks.askOverwrite(record.header.szUserID) : kAnswerNo;
            }
            kept = answer;
            if (answer == kAnswerCancel) {
                // Cancelling keeps the users accepted so far.
                CommitBatch();
                outcome.cancelled = true;
                return std::move(m_outcome);
            }
            if (answer != kAnswerYes && answer != kAnswerYesToAll)
                continue;
        } else {
            // WriteRecord takes 0 as a new user.
            index = 0;
        }
        // Resolved before the record joins a batch, because creating a department commits the open
        // one.
        const int department =
            Mapped(kFieldDepartment) ? ResolveDepartmentPath(RecordTextOf(record.header.szDepartment)) : 0;
        StoreInBatch({record, index, department});
    }
    // The last batch may not be full, so it is committed and counted here.
    CommitBatch();
    if (m_hooks.progress)
        m_hooks.progress(100);
    return std::move(m_outcome);
}

} // namespace ostrel::userio
