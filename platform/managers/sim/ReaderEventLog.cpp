// The events a simulated reader logs itself, kept in the store until a test
// empties them; the monitoring library hands them over on request.

#include <ctime>
#include <vector>

#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace ostrel::sim {
namespace {

// Keeps each reader's own event log in the store and fills it with made-up history on first use.
// Adding and reading both call StartLog inside their write transaction, and a row in
// sim_reader_log makes that happen once per reader. Times are seconds of the host's local time, so
// dividing by 86400 gives local days. ReaderEvents lists events without their photos;
// ReaderEventPhoto fetches one photo at a time.
int64_t HostLocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<int64_t>(now) + local.tm_gmtoff;
}

void InsertEvent(SQLite::Database& db, uint32_t deviceId, const ReaderEvent& event)
{
    SQLite::Statement insert(db, "INSERT INTO sim_reader_event(device_id, event_time, event_code, user_id, image_flag,"
                                 " photo, ta_key) VALUES (?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, static_cast<int64_t>(deviceId));
    insert.bind(2, event.time);
    insert.bind(3, static_cast<int>(event.code));
    insert.bind(4, static_cast<int64_t>(event.userId));
    insert.bind(5, event.imageFlag);
    // An empty photo is stored as NULL, which the query in ReaderEventPhoto leaves out.
    if (event.photo.empty())
        insert.bind(6);
    else
        insert.bind(6, event.photo.data(), static_cast<int>(event.photo.size()));
    insert.bind(7, static_cast<int>(event.taKey));
    insert.exec();
}

// A number from 0 to range - 1 drawn from the reader, the user and the day:
// the same whenever the log is made again.
int Drawn(uint32_t deviceId, uint32_t userId, int64_t day, int salt, int range)
{
    // `day` is the second at which the day starts, and `salt` separates the check-in draw from the
    // check-out draw of the same user and day. Unsigned arithmetic wraps by definition, so the
    // result repeats exactly; `range` must be above zero.
    uint64_t x = (static_cast<uint64_t>(deviceId) * 0x9E3779B97F4A7C15ull) ^ (static_cast<uint64_t>(userId) << 17) ^
                 static_cast<uint64_t>(day) ^ (static_cast<uint64_t>(salt) << 40);
    // The shifts bring high bits down into the low ones, which the remainder below would otherwise
    // hardly take from them.
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    return static_cast<int>(x % static_cast<uint64_t>(range));
}

// The check-in and check-out of each user the reader holds on the working
// days of the last seven days.
void LogAttendance(SQLite::Database& db, uint32_t deviceId, int64_t now)
{
    std::vector<uint32_t> users;
    SQLite::Statement query(db, "SELECT user_id FROM sim_reader_user WHERE device_id = ? ORDER BY user_id");
    query.bind(1, static_cast<int64_t>(deviceId));
    while (query.executeStep())
        users.push_back(static_cast<uint32_t>(query.getColumn(0).getInt64()));
    // Local midnight, since `now` is already in local seconds.
    const int64_t today = now - now % 86400;
    // Today is left out. Seven days in a row always hold five working days, so each user gets ten
    // events.
    for (int back = 7; back >= 1; --back) {
        const int64_t day = today - back * 86400;
        // 1970-01-01 was a Thursday: 0 Sunday ... 6 Saturday.
        const int weekday = static_cast<int>((day / 86400 + 4) % 7);
        if (weekday == 0 || weekday == 6)
            continue;
        for (uint32_t user : users) {
            // 510 minutes after midnight plus a draw of 0 to 40 puts the check-in between 8:30 and
            // 9:10.
            const int64_t in = day + (8 * 60 + 30 + Drawn(deviceId, user, day, 1, 41)) * 60;
            // 1070 minutes plus 0 to 50 puts the check-out between 17:50 and 18:40.
            const int64_t out = day + (17 * 60 + 50 + Drawn(deviceId, user, day, 2, 51)) * 60;
            InsertEvent(db, deviceId, {static_cast<int32_t>(in), 55, user, 0, {}, 0});
            InsertEvent(db, deviceId, {static_cast<int32_t>(out), 55, user, 0, {}, 1});
        }
    }
}

// A reader read for the first time has logged a few events already: a tamper
// alarm two days ago, a user identified yesterday, a failed identification
// an hour ago.
void StartLog(SQLite::Database& db, uint32_t deviceId)
{
    SQLite::Statement mark(db, "INSERT OR IGNORE INTO sim_reader_log(device_id) VALUES (?)");
    mark.bind(1, static_cast<int64_t>(deviceId));
    // The insert changes no row when the mark is already there, so the history is not made twice.
    if (mark.exec() == 0)
        return;
    const int64_t now = HostLocalNow();
    const ReaderEvent first[] = {
        {static_cast<int32_t>(now - 2 * 86400), 100, 0, 0, {}},
        {static_cast<int32_t>(now - 86400), 55, 1, 0, {}},
        {static_cast<int32_t>(now - 3600), 56, 0, 0, {}},
    };
    for (const ReaderEvent& event : first)
        InsertEvent(db, deviceId, event);
    LogAttendance(db, deviceId, now);
}

} // namespace

// The first event added to a fresh log brings the made-up history in ahead of it.
int AddReaderEvent(uint32_t deviceId, const ReaderEvent& event)
{
    if (ReaderModel(deviceId) < 0)
        return kReaderNotFound;
    return store::WithWriteTx([&](SQLite::Database& db) {
        StartLog(db, deviceId);
        InsertEvent(db, deviceId, event);
        return 0;
    });
}

int ClearReaderEvents(uint32_t deviceId)
{
    if (ReaderModel(deviceId) < 0)
        return kReaderNotFound;
    return store::WithWriteTx([&](SQLite::Database& db) {
        // The mark is set even if the log was never read; without it the next read would fill the
        // emptied log with history again.
        SQLite::Statement mark(db, "INSERT OR IGNORE INTO sim_reader_log(device_id) VALUES (?)");
        mark.bind(1, static_cast<int64_t>(deviceId));
        mark.exec();
        SQLite::Statement clear(db, "DELETE FROM sim_reader_event WHERE device_id = ?");
        clear.bind(1, static_cast<int64_t>(deviceId));
        clear.exec();
        return 0;
    });
}

// Both ends of the time range are included, and a `to` of 0 means no upper end. Events of the same
// second come in the order they were stored; an unknown reader gives an empty list.
std::vector<ReaderEvent> ReaderEvents(uint32_t deviceId, int32_t from, int32_t to)
{
    std::vector<ReaderEvent> events;
    if (ReaderModel(deviceId) < 0)
        return events;
    // A write transaction although this is a read, because StartLog may insert rows.
    store::WithWriteTx([&](SQLite::Database& db) {
        StartLog(db, deviceId);
        SQLite::Statement query(db, "SELECT event_time, event_code, user_id, image_flag, ta_key FROM sim_reader_event"
                                    " WHERE device_id = ? AND event_time >= ? AND (? = 0 OR event_time <= ?)"
                                    " ORDER BY event_time, event_id");
        query.bind(1, static_cast<int64_t>(deviceId));
        query.bind(2, from);
        query.bind(3, to);
        query.bind(4, to);
        while (query.executeStep()) {
            ReaderEvent event;
            event.time = query.getColumn(0).getInt();
            event.code = static_cast<uint16_t>(query.getColumn(1).getInt());
            event.userId = static_cast<uint32_t>(query.getColumn(2).getInt64());
            event.imageFlag = query.getColumn(3).getInt();
            event.taKey = static_cast<uint16_t>(query.getColumn(4).getInt());
            events.push_back(event);
        }
        return 0;
    });
    return events;
}

// When several events share the time, code and user, the one stored last is used. The result is
// empty if none of them has a photo.
std::string ReaderEventPhoto(uint32_t deviceId, int32_t time, uint16_t code, uint32_t userId)
{
    std::string photo;
    store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT photo FROM sim_reader_event WHERE device_id = ? AND event_time = ?"
                                    " AND event_code = ? AND user_id = ? AND image_flag > 0 AND photo IS NOT NULL"
                                    " ORDER BY event_id DESC LIMIT 1");
        query.bind(1, static_cast<int64_t>(deviceId));
        query.bind(2, time);
        query.bind(3, static_cast<int>(code));
        query.bind(4, static_cast<int64_t>(userId));
        if (query.executeStep()) {
            const SQLite::Column column = query.getColumn(0);
            // Copied by length, since image bytes may contain zeros, and copied here because the
            // column's memory belongs to the query.
            photo.assign(static_cast<const char*>(column.getBlob()), static_cast<size_t>(column.getBytes()));
        }
        return 0;
    });
    return photo;
}

} // namespace ostrel::sim
