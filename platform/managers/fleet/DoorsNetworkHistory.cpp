// Doors with their readers, and the history of the server's copy of each
// reader's network settings.

#include <algorithm>
#include <cstring>

#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

using namespace ostrel;

namespace {

template <size_t N, size_t M>
void CopyText(char (&to)[N], const char (&from)[M])
{
    CopyRecordText(to, std::string_view(from, strnlen(from, M)));
}

} // namespace

OSTREL_EXPORT int SelectDoorSubInfo(int nDoorID, DoorSubInfo* pInfo)
{
    if (!pInfo)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, 0))
        return injected;
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT name, reader1, reader2 FROM door WHERE door_id = ?");
        query.bind(1, nDoorID);
        if (!query.executeStep())
            return store::kNotFound;
        DoorSubInfo info{};
        info.nDoorID = nDoorID;
        CopyRecordText(info.szName, query.getColumn(0).getString());
        info.reader1.nDeviceID = static_cast<uint32_t>(query.getColumn(1).getInt64());
        info.reader2.nDeviceID = static_cast<uint32_t>(query.getColumn(2).getInt64());
        *pInfo = info;
        return 0;
    });
}

OSTREL_EXPORT int SelectReaderNetworkInfoHistory(uint32_t nDeviceID, CObLinkedList* pList)
{
    if (!pList)
        return store::kInvalidParam;
    if (int injected = sim::Intercept(__func__, nDeviceID))
        return injected;
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT change_time, data, changed_by, changed_from FROM reader_network_history"
                                    " WHERE device_id = ? ORDER BY history_id");
        query.bind(1, static_cast<int64_t>(nDeviceID));
        int appended = 0;
        while (query.executeStep()) {
            ReaderNetworkInfo copy{};
            const SQLite::Column data = query.getColumn(1);
            std::memcpy(&copy, data.getBlob(), std::min(sizeof copy, static_cast<size_t>(data.getBytes())));
            auto* entry = NewRecord<ReaderNetworkHistoryInfo>();
            if (!entry)
                return store::kDbError;
            entry->nConnType = copy.nConnType;
            entry->nPort = static_cast<int32_t>(copy.nPort);
            entry->nDHCP = static_cast<int32_t>(copy.nDHCP);
            CopyText(entry->szIPAddress, copy.szIPAddress);
            CopyText(entry->szSubnet, copy.szSubnet);
            CopyText(entry->szGateway, copy.szGateway);
            CopyText(entry->szServerIP, copy.szServerIP);
            entry->nRS485Mode = copy.nRS485Mode;
            entry->nTime = query.getColumn(0).getInt();
            CopyRecordText(entry->szAdminID, query.getColumn(2).getString());
            CopyRecordText(entry->szAdminAddress, query.getColumn(3).getString());
            if (!pList->AddTail(entry)) {
                FreeRecord(entry);
                return store::kDbError;
            }
            ++appended;
        }
        return appended;
    });
}
