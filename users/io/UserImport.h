#pragma once

// Importing users from a CSV file into the server's database through the user
// library: one user per record, the file's columns mapped to user fields.
// Windows take part only through the hooks (the duplicate question, new
// departments in the user tree, progress, the audit trail, failure notices).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/UserWriteBatch.h"
#include "app/records/UserRecords.h"
#include "users/io/CsvRead.h"

namespace ostrel::userio {

// The answers of the duplicate question, as its buttons end it.
enum DuplicateAnswer : int {
    kAnswerNone = 0,
    kAnswerYesToAll = 99,
    kAnswerYes = 1,
    kAnswerNoToAll = -1,
    kAnswerNo = 7,
    kAnswerCancel = 2,
};

// A record that was reported and skipped.
struct ImportProblem {
    int line = 0;
    ostrel::csv::CsvStatus status = ostrel::csv::CsvStatus::Malformed;
};

struct ImportHooks {
    // The question before overwriting a user the server already has; the
    // user ID text. Without it every such user is skipped.
    std::function<int(const std::string& userID)> askOverwrite;
    // Creates a department under `parentID` (0: the top): its id or a
    // negative code. Without it the user library's InsertDepartment.
    std::function<int(int parentID, const std::string& name)> createDepartment;
    // Percent of the file read, before each record.
    std::function<void(int percent)> progress;
    // After a user was stored: `inserted` false for an overwritten one.
    std::function<void(const UserBasicInfo& user, bool inserted)> audit;
    // A store step failed (the record stops there).
    std::function<void()> storeFailed;
};

struct ImportSettings {
    // The field kind of every file column (kFieldNone: not imported).
    std::vector<int> columnKinds;
    // The defined custom fields in definition order.
    std::vector<UserCustomFieldInfo> customFields;
    // The access group new users get.
    int defaultAccessGroup = kAccessGroupFullAccess;
};

struct ImportOutcome {
    bool cancelled = false;
    int stored = 0;                      // users inserted or overwritten
    int failed = 0;                      // records a store step refused
    std::vector<ImportProblem> problems; // records skipped as unreadable
};

// A department path creates at most this many levels.
inline constexpr size_t kMaxImportDepartmentDepth = 4;
// Users stored in one batch (one transaction of the server's database).
inline constexpr size_t kImportBatchUsers = 100;

class UserImporter {
public:
    UserImporter(ImportSettings settings, ImportHooks hooks);

    // Reads every record of the text and stores its user. The kept answer of
    // the duplicate question starts empty on every run. Users are stored in
    // batches of kImportBatchUsers: a user that fails takes its batch back
    // with it, is reported, and the batch's other users are stored again, so
    // a failed user leaves nothing half written and no other user is lost.
    ImportOutcome Run(std::string_view text);

    // The record a file record gives (cells cut to their fields' widths).
    UserExchangeRecord MakeRecord(const std::vector<std::string>& cells) const;
    // The department a path names, made where missing (below the deepest
    // existing part); 0 for an empty path; -1 for a path deeper than the
    // limit (nothing is created) or when a creation failed.
    int ResolveDepartmentPath(std::string_view path);
    // Stores one record: a new user when `userIndex` is 0, else the user of
    // that index, changing only the fields of mapped columns. The user index,
    // or 0 after a failure (reported to the failure hook). A `departmentID`
    // of -1 leaves the department.
    int WriteImportRecord(const UserExchangeRecord& record, int userIndex, int departmentID);

private:
    // A record to store, as Run resolved it.
    struct PendingUser {
        UserExchangeRecord record;
        int userIndex;
        int departmentID;
    };

    bool Mapped(int kind) const;
    bool LoadDepartments();
    // WriteImportRecord without the report of a failure.
    int WriteRecord(const UserExchangeRecord& record, int userIndex, int departmentID);
    // Stores a user in the open batch (opening one), committing the batch
    // once it is full.
    void StoreInBatch(const PendingUser& user);
    // Keeps the open batch; when that fails, its users are stored again one
    // by one. Run calls it before any hook that may show a window.
    void CommitBatch();
    // Counts a user that could not be stored and tells the failure hook.
    void ReportFailure();

    ImportSettings m_settings;
    ImportHooks m_hooks;
    std::vector<bool> m_mapped;
    struct Department {
        int id;
        int parentID;
        std::string name;
    };
    std::vector<Department> m_departments;
    bool m_bDepartmentsLoaded = false;

    // While Run runs: its outcome, the batch and the users written in it
    // (kept until it is committed, to be written again if it goes back).
    ImportOutcome m_outcome;
    CUserWriteBatch m_batch;
    std::vector<PendingUser> m_batchUsers;
};

} // namespace ostrel::userio
