// Whether a simulated reader's clock holds a valid time.

#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace ostrel::sim {

// Keeps a flag in the reader's state row that tells whether its clock holds a valid time. Setting
// it needs an existing row, else the result is kReaderNotFound.
int SetReaderClockValid(uint32_t deviceId, bool valid)
{
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement update(db, "UPDATE sim_reader_state SET clock_valid = ? WHERE device_id = ?");
        update.bind(1, valid ? 1 : 0);
        update.bind(2, static_cast<int64_t>(deviceId));
        return update.exec() == 1 ? 0 : kReaderNotFound;
    });
}

bool IsReaderClockValid(uint32_t deviceId)
{
    // An unknown reader keeps this false, so it looks the same as one with an invalid clock.
    bool valid = false;
    store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT clock_valid FROM sim_reader_state WHERE device_id = ?");
        query.bind(1, static_cast<int64_t>(deviceId));
        if (query.executeStep())
            valid = query.getColumn(0).getInt() != 0;
        return 0;
    });
    return valid;
}

} // namespace ostrel::sim
