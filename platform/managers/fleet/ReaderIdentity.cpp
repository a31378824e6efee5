// The server's copy of a reader's identity record.

#include <algorithm>
#include <cstring>
#include <string>

#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

using namespace ostrel;

OSTREL_EXPORT int SelectReaderBasicInfo(uint32_t nDeviceID, ReaderBasicInfo* pInfo)
{
    if (!pInfo)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, nDeviceID))
        return injected;
    ReaderBasicInfo info{};
    const int result = store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT d.name, d.model, d.model_text, b.data FROM device d"
                                    " LEFT JOIN reader_basic_info b ON b.device_id = d.device_id"
                                    " WHERE d.device_id = ? AND d.registered <> 0");
        query.bind(1, static_cast<int64_t>(nDeviceID));
        if (!query.executeStep())
            return store::kNotFound;
        const SQLite::Column stored = query.getColumn(3);
        if (!stored.isNull())
            std::memcpy(&info, stored.getBlob(), std::min(sizeof info, static_cast<size_t>(stored.getBytes())));
        info.nDeviceID = nDeviceID;
        std::memset(info.szName, 0, sizeof info.szName);
        CopyRecordText(info.szName, query.getColumn(0).getString());
        info.nModel = static_cast<uint32_t>(query.getColumn(1).getInt64());
        std::memset(info.szModel, 0, sizeof info.szModel);
        CopyRecordText(info.szModel, query.getColumn(2).getString());
        return 0;
    });
    if (result < 0)
        return result;
    *pInfo = info;
    return 0;
}
