// Report computation: the day results of a range of users and days, computed
// in parallel from the event log and kept in the store; and their reads.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "app/records/RecordText.h"
#include "app/records/ops/TimecardOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "platform/managers/timecard/Attendance.h"

using namespace ostrel;
using namespace ostrel::timecard;

// Computes attendance results per user and day, stores them, and reads them back along with the
// change history and latest events. A computation first loads the plan, users, events and edits in
// one store call, then lets worker threads compute from memory, and writes everything in one
// transaction after they have joined. Each worker takes whole users, so no two threads touch the
// same user's data. Single-result reads go through a shared copy of one day, which is refreshed
// when the store changes or the copy ages.
const char ostrel::timecard::kTASuccessCodes[] =
    "39, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 55, 58, 59, 61, 62, 98, 99, 151";

// Turns an ID text into the number used in the event log, or 0 if it has none. Leading zeros are
// accepted, so "007" gives 7; "12a" and "4294967296" give 0.
uint32_t ostrel::timecard::NumericUserID(const std::string& text)
{
    // Ten digits hold the largest 32-bit value, 4294967295, and always fit the 64-bit parse, so
    // stoull cannot throw here.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const unsigned long long value = std::stoull(text);
    return value <= 0xFFFFFFFFull ? static_cast<uint32_t>(value) : 0;
}

namespace {

// Computes only the days that have no stored result yet. It is also the lowest mode accepted.
constexpr int kModeUpdate = 0;
// Computes every day from the event log alone and deletes the edits that touch those days.
constexpr int kModeRebuildAll = 2;
// Accepted only with a single user. It is also the highest mode accepted; like mode 1, it computes
// stored days again and keeps the edits.
constexpr int kModeOneDay = 3;

// One user's input and output for a computation. The loading step fills the identity, events and
// edits, one worker fills the results and undone edits, and the storing step reads them after all
// workers have ended.
struct UserWork {
    int index = 0;
    uint32_t numericId = 0; // 0 when the ID text is no number
    int shift = 0;
    // The order matters: the events of a day are found by binary search.
    std::vector<Event> events; // sorted by time
    // Mode 2: the edits of detailed editing, at their own time and at the time
    // of the event they changed; those of the days computed are undone.
    struct EditTouch {
        int64_t editId;
        int32_t time;
    };
    std::vector<EditTouch> edits;
    std::vector<DayResult> results;
    // Ids without repeats, ready to be deleted together with storing the results.
    std::vector<int64_t> undoneEdits;
};

// The users of the range: one user, or a department with its sub-departments
// (0: every user).
int LoadUsers(SQLite::Database& db, const Plan& plan, const ReportRangeInfo& range, std::vector<UserWork>& users)
{
    // Shifts are read in one go, which saves a query for each user. A user with no row here gets
    // the plan's first shift.
    std::unordered_map<int, int> shifts;
    {
        SQLite::Statement query(db, "SELECT user_index, shift_id FROM ta_user_shift");
        while (query.executeStep())
            shifts[query.getColumn(0).getInt()] = query.getColumn(1).getInt();
    }
    auto add = [&](SQLite::Statement& query) {
        while (query.executeStep()) {
            UserWork user;
            user.index = query.getColumn(0).getInt();
            user.numericId = NumericUserID(query.getColumn(1).getString());
            auto it = shifts.find(user.index);
            user.shift = it != shifts.end() ? it->second : plan.firstShift;
            users.push_back(std::move(user));
        }
    };
    // A user in the range takes precedence over its department. Only this case reports kNotFound;
    // a department without users gives an empty list and 0.
    if (range.nUserIdn > 0) {
        SQLite::Statement query(db, "SELECT user_index, user_id FROM user_info WHERE user_index = ?");
        query.bind(1, range.nUserIdn);
        add(query);
        return users.empty() ? store::kNotFound : 0;
    }
    // UNION drops departments already found, so the recursion ends even if parent links form a
    // loop. With department 0 the first condition holds for every row, which also takes in users
    // who belong to no department.
    SQLite::Statement query(db, "WITH RECURSIVE departments(id) AS (SELECT :department"
                                "   UNION SELECT d.department_id FROM department d JOIN departments"
                                "   ON d.parent_id = departments.id)"
                                " SELECT user_index, user_id FROM user_info"
                                " WHERE :department = 0 OR department_id IN departments ORDER BY user_index");
    // Both uses of :department in the statement share this one binding.
    query.bind(":department", range.nDepartmentIdn);
    add(query);
    return 0;
}

// The T&A events of the users from `from` to `to` (wall-clock seconds, end
// exclusive): the event log's, with the changes of detailed editing applied
// unless `applyEdits` is false (then the edits are only noted).
void LoadEvents(SQLite::Database& db, std::vector<UserWork>& users, int64_t from, int64_t to, bool applyEdits)
{
    // Two lookups are needed because the event log names a user by the numeric ID and an edit
    // names one by the index.
    std::unordered_map<uint32_t, size_t> byId;
    std::unordered_map<int, size_t> byIndex;
    for (size_t i = 0; i < users.size(); ++i) {
        // Users whose ID text is no number cannot match a log row; their events can come only from
        // edits.
        if (users[i].numericId)
            byId.emplace(users[i].numericId, i);
        byIndex.emplace(users[i].index, i);
    }
    // The code list is a constant joined into the text, because one bound parameter cannot stand
    // for a whole IN list. Ordering by log index after time gives events of the same second a
    // fixed order.
    const std::string sql = std::string("SELECT log_index, event_time, user_id, device_id, ta_key FROM event_log"
                                        " WHERE event_time >= ? AND event_time < ? AND ta_key <> 255"
                                        " AND event_code IN (") +
                            kTASuccessCodes + ") ORDER BY event_time, log_index";
    SQLite::Statement query(db, sql);
    query.bind(1, from);
    query.bind(2, to);
    struct Place {
        size_t user;
        size_t position;
    };
    // Leads from a log row to its event in the user's list. The positions stay valid because
    // events are only appended or overwritten until all edits have been handled.
    std::unordered_map<int64_t, Place> byLog;
    // Runs parallel to each user's events, so whatever appends an event must append a flag too.
    // The final pass reads both with the same index.
    std::vector<std::vector<bool>> removed(users.size());
    while (query.executeStep()) {
        auto it = byId.find(static_cast<uint32_t>(query.getColumn(2).getInt64()));
        if (it == byId.end())
            continue;
        Event event;
        event.time = query.getColumn(1).getInt();
        event.device = static_cast<uint32_t>(query.getColumn(3).getInt64());
        event.key = query.getColumn(4).getInt();
        byLog[query.getColumn(0).getInt64()] = {it->second, users[it->second].events.size()};
        users[it->second].events.push_back(event);
        removed[it->second].push_back(false);
    }

    // An edit matters if its own time or the time of the event it changes lies in the range. An
    // event moved from Monday to Wednesday must vanish when only Monday is computed, and appear
    // when only Wednesday is. Edits run in id order, so a later replacement of the same event
    // overwrites an earlier one.
    SQLite::Statement edits(db, "SELECT edit_id, log_index, user_index, event_time, ta_key, device_id, deleted"
                                " FROM ta_log_edit WHERE (event_time >= ? AND event_time < ?) OR log_index IN"
                                " (SELECT log_index FROM event_log WHERE event_time >= ? AND event_time < ?)"
                                " ORDER BY edit_id");
    edits.bind(1, from);
    edits.bind(2, to);
    edits.bind(3, from);
    edits.bind(4, to);
    while (edits.executeStep()) {
        auto user = byIndex.find(edits.getColumn(2).getInt());
        if (user == byIndex.end())
            continue;
        UserWork& work = users[user->second];
        const int64_t editId = edits.getColumn(0).getInt64();
        Event event;
        event.time = edits.getColumn(3).getInt();
        event.key = edits.getColumn(4).getInt();
        event.device = static_cast<uint32_t>(edits.getColumn(5).getInt64());
        const bool deleted = edits.getColumn(6).getInt() != 0;
        auto base = byLog.find(edits.getColumn(1).getInt64());
        // An edit changes a logged event only if that event was loaded above and belongs to the
        // same user. Any other edit that is not a deletion counts as an event of its own.
        const bool hasBase =
            edits.getColumn(1).getInt64() > 0 && base != byLog.end() && base->second.user == user->second;
        // With the edits left out, both times are noted, so that computing either the day an event
        // came from or the day it was moved to undoes the edit.
        if (!applyEdits) {
            work.edits.push_back({editId, event.time});
            if (hasBase)
                work.edits.push_back({editId, work.events[base->second.position].time});
            continue;
        }
        // A deletion only sets a flag. Erasing the event here would shift the ones behind it and
        // spoil the positions kept for later edits.
        if (hasBase) {
            if (deleted)
                removed[user->second][base->second.position] = true;
            else
                work.events[base->second.position] = event;
        } else if (!deleted) {
            work.events.push_back(event);
            removed[user->second].push_back(false);
        }
    }
    // Kept events move forward over the removed ones in a single pass that preserves their order.
    for (size_t u = 0; u < users.size(); ++u) {
        std::vector<Event>& events = users[u].events;
        size_t kept = 0;
        for (size_t i = 0; i < events.size(); ++i)
            if (!removed[u][i])
                events[kept++] = events[i];
        events.resize(kept);
        // Edits can change times or append events out of order, so the list is sorted again for
        // the later binary searches. The stable sort leaves events with equal times in the order
        // they had.
        std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.time < b.time; });
    }
}

// The stored days of the users in [first, last] (mode 0 leaves them).
std::set<std::pair<int, int32_t>> LoadStoredDays(SQLite::Database& db, int32_t first, int32_t last)
{
    // Holds pairs of user and day for every user in the store, not just those of the range.
    std::set<std::pair<int, int32_t>> stored;
    SQLite::Statement query(db, "SELECT user_index, day FROM ta_report_result WHERE day BETWEEN ? AND ?");
    query.bind(1, first);
    query.bind(2, last);
    while (query.executeStep())
        stored.emplace(query.getColumn(0).getInt(), query.getColumn(1).getInt());
    return stored;
}

// Computes the wanted days of one user. It writes to that user alone; the plan, days and stored
// pairs are shared between workers and only read, so no lock is needed.
void ComputeUser(const Plan& plan, UserWork& user, const std::vector<int32_t>& days,
                 const std::set<std::pair<int, int32_t>>& stored, bool onlyMissing)
{
    std::vector<Event> dayEvents;
    std::set<int64_t> undone;
    for (int32_t day : days) {
        // A skipped day adds no result, so its stored row is left untouched.
        if (onlyMissing && stored.count({user.index, day}))
            continue;
        // The day's time span comes from the schedule that applies to it, so it need not run from
        // midnight to midnight. It is half open: an event exactly at `start` counts, one exactly
        // at `end` does not.
        const auto [start, end] = plan.SpanOf(plan.ScheduleOf(user.shift, day), day);
        auto first = std::lower_bound(user.events.begin(), user.events.end(), start,
                                      [](const Event& e, int32_t t) { return e.time < t; });
        // The search for the end starts at the first event of the day, since nothing before it can
        // qualify.
        auto last = std::lower_bound(first, user.events.end(), end,
                                     [](const Event& e, int32_t t) { return e.time < t; });
        dayEvents.assign(first, last);
        user.results.push_back(ComputeDay(plan, user.index, user.shift, day, dayEvents));
        // An edit noted at two times may match twice or on two days; the set keeps its id once.
        for (const UserWork::EditTouch& touch : user.edits)
            if (touch.time >= start && touch.time < end)
                undone.insert(touch.editId);
    }
    user.undoneEdits.assign(undone.begin(), undone.end());
}

int StoreResults(const std::vector<UserWork>& users, const Plan& plan)
{
    // Results, category minutes and the removal of undone edits share one write transaction. The
    // statements are prepared once and reset for each row. Returns the number of user-days
    // written.
    return store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement result(db, "INSERT OR REPLACE INTO ta_report_result(user_index, day, shift_id, schedule_id,"
                                     " first_in, last_out, first_in_key, last_out_key, result, work_time, late_in,"
                                     " early_out, edit_flags) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)");
        // Old category rows are removed first, so that minutes of a category no longer in the plan
        // do not outlive the new computation.
        SQLite::Statement clear(db, "DELETE FROM ta_report_category WHERE user_index = ? AND day = ?");
        SQLite::Statement category(db, "INSERT INTO ta_report_category(user_index, day, category_id, minutes, edited)"
                                       " VALUES (?, ?, ?, ?, 0)");
        SQLite::Statement undo(db, "DELETE FROM ta_log_edit WHERE edit_id = ?");
        int stored = 0;
        for (const UserWork& user : users) {
            for (const DayResult& day : user.results) {
                const ReportResult& r = day.result;
                result.reset();
                result.bind(1, user.index);
                result.bind(2, r.nDay);
                result.bind(3, r.nShiftIdn);
                result.bind(4, r.nDailyScheduleIdn);
                result.bind(5, r.nFirstIn);
                result.bind(6, r.nLastOut);
                // The event texts are fixed fields, so their length is bounded by the field size
                // in case there is no NUL.
                result.bind(7, std::string(r.szFirstInEvent, strnlen(r.szFirstInEvent, sizeof r.szFirstInEvent)));
                result.bind(8, std::string(r.szLastOutEvent, strnlen(r.szLastOutEvent, sizeof r.szLastOutEvent)));
                result.bind(9, r.nResult);
                result.bind(10, r.nWorkTime);
                result.bind(11, static_cast<int>(r.nLateIn));
                result.bind(12, static_cast<int>(r.nEarlyOut));
                result.exec();
                clear.reset();
                clear.bind(1, user.index);
                clear.bind(2, r.nDay);
                clear.exec();
                // The minutes run parallel to the plan's categories, so index i must mean the same
                // category in both. A row is written for each category, also when its minutes are
                // 0.
                for (size_t i = 0; i < plan.categories.size(); ++i) {
                    category.reset();
                    category.bind(1, user.index);
                    category.bind(2, r.nDay);
                    category.bind(3, plan.categories[i]);
                    category.bind(4, day.categoryMinutes[i]);
                    category.exec();
                }
                ++stored;
            }
            // Only edits that touched a computed day are listed here; in the modes that apply
            // edits the list is empty.
            for (int64_t edit : user.undoneEdits) {
                undo.reset();
                undo.bind(1, edit);
                undo.exec();
            }
        }
        return stored;
    });
}

// Calls the progress callback, one call at a time, whenever the percentage
// moved on (and always at the end).
class Progress {
public:
    // A total of at least 1 keeps the percentage from dividing by zero.
    Progress(ReportProgressProc callback, int total) : m_callback(callback), m_total(std::max(1, total)) {}
    int Total() const { return m_total; }
    void Report(int done)
    {
        if (!m_callback)
            return;
        // The lock is held through the callback as well, and that is what keeps two calls from
        // overlapping.
        std::lock_guard lock(m_mutex);
        // Workers finish out of order: a count behind the last one reported is not reported.
        const int percent = static_cast<int>(static_cast<int64_t>(done) * 100 / m_total);
        if (done <= m_lastDone || (done < m_total && percent == m_lastPercent))
            return;
        m_lastDone = done;
        m_lastPercent = percent;
        ReportProgressInfo info{0, m_total, done};
        m_callback(&info);
    }

private:
    ReportProgressProc m_callback;
    int m_total;
    std::mutex m_mutex;
    // Both start at -1 so that a first report of 0 done still gets through.
    int m_lastPercent = -1;
    int m_lastDone = -1;
};

} // namespace

OSTREL_EXPORT int UpdateReportInfo(int /*nKind*/, ReportRangeInfo* pRange, int nMode, ReportProgressProc pProgress)
{
    // Mode 3 needs a user; the other modes also take a department or everyone.
    if (!pRange || nMode < kModeUpdate || nMode > kModeOneDay || (nMode == kModeOneDay && pRange->nUserIdn <= 0))
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    const ReportRangeInfo range = *pRange;
    const int32_t firstDay = DayOf(range.nFrom);
    // An end before the start is raised to the first day, so such a range computes one day instead
    // of none.
    const int32_t lastDay = std::max(firstDay, DayOf(range.nTo));
    std::vector<int32_t> days;
    // The counter is 64 bits wide so that stepping past the last day cannot overflow near the end
    // of the 32-bit range.
    for (int64_t day = firstDay; day <= lastDay; day += kDay)
        days.push_back(static_cast<int32_t>(day));
    const bool undoEdits = nMode == kModeRebuildAll;

    Plan plan;
    std::vector<UserWork> users;
    std::set<std::pair<int, int32_t>> stored;
    // All reading happens in this one call. The workers afterwards use only what was loaded and do
    // not go to the database.
    const int loaded = store::WithDb([&](SQLite::Database& db) {
        plan = LoadPlan(db);
        if (int rc = LoadUsers(db, plan, range, users); rc < 0)
            return rc;
        // The T&A days of the range reach into the morning after its last day.
        LoadEvents(db, users, firstDay, static_cast<int64_t>(lastDay) + 2 * kDay, !undoEdits);
        // The other modes leave the set empty, as they compute stored days again.
        if (nMode == kModeUpdate)
            stored = LoadStoredDays(db, firstDay, lastDay);
        return 0;
    });
    if (loaded < 0)
        return loaded;

    // Each worker takes the next user; the progress counts user-days, and one
    // more for storing the results.
    Progress progress(pProgress, static_cast<int>(users.size() * days.size()) + 1);
    // Decides which threads call the callback: the workers, or the thread that called this
    // function.
    const bool fromWorker = sim::ReportProgressFromWorker();
    // Taking an index and moving on is one atomic step, so each user goes to exactly one worker.
    std::atomic<size_t> nextUser{0};
    std::atomic<int> done{0};
    std::atomic<size_t> running{0};
    std::mutex mutex;
    std::condition_variable finished;
    // hardware_concurrency may return 0, which is raised to 1, and 8 is the upper limit. With 16
    // hardware threads, 3 users get 3 workers and 200 users get 8; no users means no workers.
    const size_t workerCount =
        std::min<size_t>(users.size(), std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8));
    std::vector<std::thread> workers;
    // Set before any thread starts, because a quick worker could otherwise count down from 0 and
    // wrap the unsigned counter.
    running = workerCount;
    for (size_t w = 0; w < workerCount; ++w)
        workers.emplace_back([&] {
            for (size_t i = nextUser++; i < users.size(); i = nextUser++) {
                ComputeUser(plan, users[i], days, stored, nMode == kModeUpdate);
                // The sum comes back from the same atomic step, so each worker reports its own
                // count. Days skipped as already stored count as done too.
                const int now = done += static_cast<int>(days.size());
                if (fromWorker)
                    progress.Report(now);
            }
            // The count drops under the lock so that the wake-up cannot slip in between the
            // caller's test of `running` and its wait.
            std::lock_guard lock(mutex);
            if (--running == 0)
                finished.notify_all();
        });
    if (!fromWorker) {
        // The caller's thread reports while the workers compute.
        std::unique_lock lock(mutex);
        // Wakes at least about every 40 ms to report, or earlier when the last worker ends. An
        // early wake-up does no harm, since unchanged progress is filtered out. The lock is
        // released during the callback so that a slow one does not hold up workers that are
        // finishing.
        while (running > 0) {
            finished.wait_for(lock, std::chrono::milliseconds(40));
            lock.unlock();
            progress.Report(done);
            lock.lock();
        }
    }
    // The joins must come before storing: the results are complete only then, and the threads
    // refer to local variables of this function.
    for (std::thread& worker : workers)
        worker.join();

    // If storing fails, the code is returned and the final step of the progress is not reported.
    const int count = StoreResults(users, plan);
    if (count < 0)
        return count;
    // In worker mode the last report also comes from another thread, so the caller's own thread
    // makes no callback. The join keeps the local objects alive until it is done.
    if (fromWorker)
        std::thread([&] { progress.Report(progress.Total()); }).join();
    else
        progress.Report(progress.Total());
    return count;
}

namespace {

// The report window reads a period's results day by day, user after user.
// The first read of a day takes that day of every user from the store; the
// reads after it are answered from that copy while nothing was written through
// the store's connection, and for at most a second (a report is a picture of
// one moment: another console's changes show from the next read of the day on).
class DayCopy {
public:
    // Under the store's lock.
    const ReportResult* Result(SQLite::Database& db, int user, int32_t day)
    {
        // The pointer returned leads into the copy and lasts only until the next refresh, so
        // callers copy the record before they leave the store callback.
        Refresh(db, day);
        auto it = m_results.find(user);
        return it == m_results.end() ? nullptr : &it->second;
    }
    const ReportTimeCategoryResult* Minutes(SQLite::Database& db, int user, int32_t day, int category)
    {
        Refresh(db, day);
        // User and category share one 64-bit key, with the user in the upper half: user 3 and
        // category 5 give 12884901893. The unsigned cast keeps a negative category from spreading
        // its sign bits over the user.
        auto it = m_minutes.find((static_cast<int64_t>(user) << 32) | static_cast<uint32_t>(category));
        return it == m_minutes.end() ? nullptr : &it->second;
    }

private:
    void Refresh(SQLite::Database& db, int32_t day)
    {
        const auto now = std::chrono::steady_clock::now();
        const std::string path = store::Store::Path();
        // The copy is used again only if the day, connection, change count and path all match and
        // it is under a second old. The change count covers writes through this connection only;
        // those made elsewhere are picked up through the age limit.
        if (m_loaded && m_day == day && m_handle == db.getHandle() && m_changes == db.getTotalChanges() &&
            m_path == path && now - m_readAt < std::chrono::seconds(1))
            return;
        // Cleared before reading, so that an exception halfway through does not leave a partly
        // filled copy marked as usable.
        m_loaded = false;
        m_results.clear();
        m_minutes.clear();
        SQLite::Statement results(db, "SELECT user_index, shift_id, schedule_id, first_in, last_out, first_in_key,"
                                      " last_out_key, result, work_time, late_in, early_out, edit_flags"
                                      " FROM ta_report_result WHERE day = ?");
        results.bind(1, day);
        while (results.executeStep()) {
            ReportResult r{};
            r.nDay = day;
            r.nUserIdn = results.getColumn(0).getInt();
            r.nShiftIdn = results.getColumn(1).getInt();
            r.nDailyScheduleIdn = results.getColumn(2).getInt();
            r.nFirstIn = results.getColumn(3).getInt();
            r.nLastOut = results.getColumn(4).getInt();
            CopyRecordText(r.szFirstInEvent, results.getColumn(5).getString());
            CopyRecordText(r.szLastOutEvent, results.getColumn(6).getString());
            r.nResult = results.getColumn(7).getInt();
            r.nWorkTime = results.getColumn(8).getInt();
            r.nLateIn = static_cast<uint16_t>(results.getColumn(9).getInt());
            r.nEarlyOut = static_cast<uint16_t>(results.getColumn(10).getInt());
            r.nEditFlags = static_cast<uint32_t>(results.getColumn(11).getInt64());
            m_results[r.nUserIdn] = r;
        }
        SQLite::Statement minutes(db, "SELECT user_index, category_id, minutes, edited FROM ta_report_category"
                                      " WHERE day = ?");
        minutes.bind(1, day);
        while (minutes.executeStep()) {
            ReportTimeCategoryResult r{};
            r.nDay = day;
            r.nUserIdn = minutes.getColumn(0).getInt();
            r.nCategoryIdn = minutes.getColumn(1).getInt();
            r.nMinutes = minutes.getColumn(2).getInt();
            r.nEditFlag = minutes.getColumn(3).getInt() != 0 ? 1 : 0;
            // The key must be built just as in the lookup above, or stored minutes would not be
            // found.
            m_minutes[(static_cast<int64_t>(r.nUserIdn) << 32) | static_cast<uint32_t>(r.nCategoryIdn)] = r;
        }
        m_loaded = true;
        m_day = day;
        m_handle = db.getHandle();
        m_changes = db.getTotalChanges();
        m_path = path;
        // The age counts from before the queries ran, so the time spent reading is part of the one
        // second.
        m_readAt = now;
    }

    bool m_loaded = false;
    // Only one day is held at a time; reads that switch between two days load from the store at
    // each switch.
    int32_t m_day = 0;
    const void* m_handle = nullptr;
    int m_changes = 0;
    std::string m_path;
    std::chrono::steady_clock::time_point m_readAt;
    std::unordered_map<int, ReportResult> m_results;
    std::unordered_map<int64_t, ReportTimeCategoryResult> m_minutes;
};

DayCopy g_dayCopy; // used under the store's lock only

} // namespace

OSTREL_EXPORT int SelectReportResult(int /*nKind*/, int nUserIdn, int32_t nDay, ReportResult* pResult)
{
    if (!pResult)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    return store::WithDb([&](SQLite::Database& db) {
        // The day is compared with the stored value as it is, without rounding to the start of a
        // day. A day with no stored result gives kNotFound; nothing is computed here.
        const ReportResult* stored = g_dayCopy.Result(db, nUserIdn, nDay);
        if (!stored)
            return store::kNotFound;
        *pResult = *stored;
        return 0;
    });
}

OSTREL_EXPORT int SelectReportTimeCategoryResult(int /*nKind*/, int nUserIdn, int32_t nDay, int nCategoryIdn,
                                                 ReportTimeCategoryResult* pResult)
{
    if (!pResult)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    return store::WithDb([&](SQLite::Database& db) {
        // Uses the same day copy as the result read, so asking for a day's result and then its
        // categories costs a single load while the copy holds.
        const ReportTimeCategoryResult* stored = g_dayCopy.Minutes(db, nUserIdn, nDay, nCategoryIdn);
        if (!stored)
            return store::kNotFound;
        *pResult = *stored;
        return 0;
    });
}

// Lists the changes whose `day` lies from nFrom to nTo, both included, in the order of their
// history ids. The range applies to the day that was changed, not to the time of the change.
OSTREL_EXPORT int SelectTALogHistoryInfo(int32_t nFrom, int32_t nTo, CObLinkedList* pList)
{
    if (!pList)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT change_time, admin_id, ip, day, ta_key, user_index, device_id, first_in,"
                                    " last_out, first_in_key, last_out_key, result, minutes, category_id, change_kind"
                                    " FROM ta_log_history WHERE day BETWEEN ? AND ? ORDER BY history_id");
        query.bind(1, nFrom);
        query.bind(2, nTo);
        int count = 0;
        while (query.executeStep()) {
            TALogHistoryInfo* entry = NewRecord<TALogHistoryInfo>();
            if (!entry)
                return store::kDbError;
            entry->nTime = query.getColumn(0).getInt();
            CopyRecordText(entry->szAdminID, query.getColumn(1).getString());
            CopyRecordText(entry->szIP, query.getColumn(2).getString());
            entry->nDay = query.getColumn(3).getInt();
            entry->nTAKey = static_cast<uint16_t>(query.getColumn(4).getInt());
            entry->nUserIdn = query.getColumn(5).getInt();
            entry->nDeviceID = query.getColumn(6).getInt();
            entry->nFirstIn = query.getColumn(7).getInt();
            entry->nLastOut = query.getColumn(8).getInt();
            CopyRecordText(entry->szFirstInEvent, query.getColumn(9).getString());
            CopyRecordText(entry->szLastOutEvent, query.getColumn(10).getString());
            entry->nResult = query.getColumn(11).getInt();
            entry->nMinutes = query.getColumn(12).getInt();
            entry->nCategoryIdn = query.getColumn(13).getInt();
            entry->nChangeKind = query.getColumn(14).getInt();
            // The list takes over the record only when AddTail succeeds; a refused one must be
            // freed here or it would leak.
            if (!pList->AddTail(entry)) {
                FreeRecord(entry);
                return store::kDbError;
            }
            ++count;
        }
        return count;
    });
}

OSTREL_EXPORT int SelectTALatestLogList(ReportRangeInfo* pFilter, CObLinkedList* pList)
{
    // A reversed period is refused here, whereas the computation shortens one to a single day.
    if (!pFilter || !pList || pFilter->nTo < pFilter->nFrom)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    const ReportRangeInfo filter = *pFilter;
    return store::WithDb([&](SQLite::Database& db) {
        const Plan plan; // the shifts play no part here
        std::vector<UserWork> users;
        if (int rc = LoadUsers(db, plan, filter, users); rc < 0)
            return rc;
        // The end passed on is exclusive, so 1 is added to include events at nTo itself; widening
        // first keeps the largest 32-bit time from overflowing. Edits are applied, so the list
        // shows corrected events.
        LoadEvents(db, users, filter.nFrom, static_cast<int64_t>(filter.nTo) + 1, true);
        int count = 0;
        for (const UserWork& user : users) {
            // An edit may have moved an event out of the period.
            auto it = std::find_if(user.events.rbegin(), user.events.rend(), [&](const Event& event) {
                // The events are sorted by time, so the first match from the back is the latest
                // one. If a user's last event was moved beyond nTo, the search goes on to the one
                // before it.
                return event.time >= filter.nFrom && event.time <= filter.nTo;
            });
            // Users with no event in the period get no entry, so the count can be smaller than the
            // number of users.
            if (it == user.events.rend())
                continue;
            const Event& latest = *it;
            TALatestLogInfo* entry = NewRecord<TALatestLogInfo>();
            if (!entry)
                return store::kDbError;
            entry->nUserIdn = user.index;
            entry->nTime = latest.time;
            entry->nTAKey = static_cast<uint16_t>(latest.key);
            // This is 0 for a user whose ID text is no number; nUserIdn identifies the user in
            // that case as well.
            entry->nUserID = user.numericId;
            entry->nDeviceID = latest.device;
            if (!pList->AddTail(entry)) {
                FreeRecord(entry);
                return store::kDbError;
            }
            ++count;
        }
        return count;
    });
}
