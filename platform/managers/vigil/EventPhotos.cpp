// Photos the readers took of events, kept by the server beside the event log.

#include <vector>

#include "app/records/ops/VigilOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

OSTREL_EXPORT int SelectEventFaceInfo(int nIndex, const uint8_t** ppData, int* pLength)
{
    if (!ppData || !pLength)
        return ostrel::store::kInvalidParam;
    *ppData = nullptr;
    *pLength = 0;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    ostrel::sim::DeliverDuePhotos();
    // The caller reads the bytes after the call: they live until this thread's next call.
    thread_local std::vector<uint8_t> photo;
    return ostrel::store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement event(db, "SELECT 1 FROM event_log WHERE log_index = ?");
        event.bind(1, nIndex);
        if (!event.executeStep())
            return ostrel::store::kNotFound;
        SQLite::Statement query(db, "SELECT image FROM event_log_image WHERE log_index = ?");
        query.bind(1, nIndex);
        photo.clear();
        if (query.executeStep()) {
            const SQLite::Column image = query.getColumn(0);
            const auto* bytes = static_cast<const uint8_t*>(image.getBlob());
            photo.assign(bytes, bytes + image.getBytes());
        }
        if (!photo.empty()) {
            *ppData = photo.data();
            *pLength = static_cast<int>(photo.size());
        }
        return 0;
    });
}
