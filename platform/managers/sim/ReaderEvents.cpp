// Events the simulated readers report: logged by the server at once, then
// passed to whoever listens for realtime events.

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "app/core/TimeConv.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace ostrel::sim {
namespace {

std::mutex& ListenerMutex()
{
    static std::mutex mutex;
    return mutex;
}
EventListener g_listener = nullptr;
void* g_context = nullptr;

// Events a reader reports on its own: verifications (user events) and door
// events (no user).
// Verifications and identifications, succeeded and failed, and card events.
constexpr uint16_t kUserEvents[] = {39, 40, 47, 55, 56, 58};
constexpr uint16_t kDoorEvents[] = {160, 161};
// Now and then an alarm: the tamper switch.
constexpr uint16_t kAlarmEvents[] = {100};

} // namespace

void SetEventListener(EventListener listener, void* context)
{
    std::lock_guard lock(ListenerMutex());
    g_listener = listener;
    g_context = context;
}

int ReportEventAt(uint32_t deviceId, uint16_t code, uint32_t userId, int32_t time, int32_t imageFlag, uint16_t taKey)
{
    if (int state = CheckReader(deviceId); state != 0)
        return state;
    ReportedEvent event;
    event.time = time;
    event.code = code;
    event.userId = userId;
    event.deviceId = deviceId;
    event.imageFlag = imageFlag;
    // The reader's camera photo: its shape follows the reader's model.
    std::string photo;
    if (imageFlag == 1) {
        const int model = GetModel(deviceId);
        photo = MakeEventPhoto(deviceId, static_cast<uint32_t>(model < 0 ? 0 : model), time);
    }
    const int index = store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement insert(db, "INSERT INTO event_log(event_time, event_code, user_id, device_id, image_flag,"
                                     " ta_key) VALUES (?, ?, ?, ?, ?, ?)");
        insert.bind(1, event.time);
        insert.bind(2, static_cast<int>(event.code));
        insert.bind(3, static_cast<int64_t>(event.userId));
        insert.bind(4, static_cast<int64_t>(event.deviceId));
        insert.bind(5, event.imageFlag);
        insert.bind(6, static_cast<int>(taKey));
        insert.exec();
        const int64_t logIndex = db.getLastInsertRowid();
        // The photo is kept with the entry it belongs to once it arrives.
        if (!photo.empty() && EventPhotoArrivesNow(logIndex, photo)) {
            SQLite::Statement put(db, "INSERT INTO event_log_image(log_index, image) VALUES (?, ?)");
            put.bind(1, logIndex);
            put.bind(2, photo.data(), static_cast<int>(photo.size()));
            put.exec();
        }
        return static_cast<int>(logIndex);
    });
    if (index <= 0)
        return index;
    event.index = static_cast<uint32_t>(index);
    std::lock_guard lock(ListenerMutex());
    if (g_listener)
        g_listener(event, g_context);
    return index;
}

int ReportEvent(uint32_t deviceId, uint16_t code, uint32_t userId, int32_t imageFlag, uint16_t taKey)
{
    const int32_t now = UtcToLocalTime(static_cast<int32_t>(std::time(nullptr)));
    return ReportEventAt(deviceId, code, userId, static_cast<int32_t>(now + ReaderClockOffset(deviceId)), imageFlag,
                         taKey);
}

std::chrono::nanoseconds ReportingInterval(const char* rate)
{
    if (!rate)
        return {};
    char* end = nullptr;
    const double perSecond = std::strtod(rate, &end);
    if (end == rate || !(perSecond > 0 && perSecond <= 1000))
        return {};
    return std::chrono::nanoseconds(static_cast<int64_t>(1e9 / perSecond));
}

int ReportRandomEvent()
{
    std::vector<uint32_t> readers;
    const int listed = store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT d.device_id FROM device d JOIN sim_reader_state s USING (device_id)"
                                    " WHERE d.registered = 1 AND s.connected = 1 AND s.locked = 0"
                                    " ORDER BY d.device_id");
        while (query.executeStep())
            readers.push_back(static_cast<uint32_t>(query.getColumn(0).getInt64()));
        return 0;
    });
    if (listed < 0)
        return listed;
    if (readers.empty())
        return 0;
    static std::mt19937 random{std::random_device{}()};
    const uint32_t reader = readers[random() % readers.size()];
    const std::vector<uint32_t> users = ReaderUsers(reader);
    if (!users.empty() && random() % 4 != 0) {
        const uint16_t code = kUserEvents[random() % std::size(kUserEvents)];
        // Check-In before noon of the reader's clock, Check-Out after.
        const int64_t clock = UtcToLocalTime(static_cast<int32_t>(std::time(nullptr))) + ReaderClockOffset(reader);
        const uint16_t key = clock % 86400 < 12 * 3600 ? 0 : 1;
        // About one verification in three comes with the camera's photo.
        return ReportEvent(reader, code, users[random() % users.size()], random() % 3 == 0 ? 1 : 0, key);
    }
    if (random() % 12 == 0)
        return ReportEvent(reader, kAlarmEvents[random() % std::size(kAlarmEvents)], 0);
    return ReportEvent(reader, kDoorEvents[random() % std::size(kDoorEvents)], 0);
}

} // namespace ostrel::sim
