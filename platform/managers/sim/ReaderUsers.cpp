// What a simulated reader keeps of its users, and the face limits of a Vimra.

#include <cstring>

#include "app/records/DeviceListItem.h"
#include "app/records/UserRecords.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace ostrel::sim {
namespace {

// Turns a NULL column back into the empty string that BindBlob stored as NULL, so the two
// round-trip.
std::string BlobText(const SQLite::Column& column)
{
    if (column.isNull())
        return {};
    return std::string(static_cast<const char*>(column.getBlob()), static_cast<size_t>(column.getBytes()));
}

// Stores an empty string as NULL rather than a zero-length blob; bind with an index alone binds
// NULL.
void BindBlob(SQLite::Statement& statement, int index, const std::string& bytes)
{
    if (bytes.empty())
        statement.bind(index);
    else
        statement.bind(index, bytes.data(), static_cast<int>(bytes.size()));
}

// The Vimra face count a header gives (0 for a header that is not one).
int HeaderFaces(const std::string& header)
{
    // The exact size is required before the copy below, which reads at a fixed offset; a user
    // known only by ID has an empty header and so counts no faces.
    if (header.size() != sizeof(UserHeaderInfo))
        return 0;
    int32_t faces = 0;
    std::memcpy(&faces, header.data() + offsetof(UserHeaderInfo, nVimraFaceCount), sizeof faces);
    // A negative count becomes 0, so that one header cannot lower the sum the face limit is
    // checked against.
    return faces > 0 ? faces : 0;
}

} // namespace

// A section that cannot be read counts as 1:N, which leaves the reader the lower face limit.
// Stored bytes and model defaults are both accepted, since only a negative result is refused.
bool IsVimraOneToOne(uint32_t deviceId)
{
    uint32_t record[25] = {};
    if (ReadSection(deviceId, kSectionOPModeInfo, record, sizeof record) < 0)
        return false;
    for (int i = 9; i < 15; ++i)
        if (record[i] != 253)
            return false;
    return true;
}

// The reader check, the writes and the face limit share one write transaction, so a negative code
// returned at the end takes back the users already put.
int PutReaderUserRecords(uint32_t deviceId, const std::vector<ReaderUserRecord>& users)
{
    return store::WithWriteTx([&](SQLite::Database& db) {
        if (int state = CheckReader(deviceId); state < 0)
            return state;
        // When the list names one ID twice, the later record wins, since the conflict clause
        // overwrites each kept column.
        SQLite::Statement put(db, "INSERT INTO sim_reader_user(device_id, user_id, header, templates, faces, face_data,"
                                  " vimra_faces, floor_mask) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(device_id, user_id) DO"
                                  " UPDATE SET header = excluded.header, templates = excluded.templates,"
                                  " faces = excluded.faces, face_data = excluded.face_data,"
                                  " vimra_faces = excluded.vimra_faces, floor_mask = excluded.floor_mask");
        for (const ReaderUserRecord& user : users) {
            // SQLite refuses new bindings on a statement that has been stepped and not reset.
            put.reset();
            put.bind(1, static_cast<int64_t>(deviceId));
            put.bind(2, static_cast<int64_t>(user.userId));
            BindBlob(put, 3, user.header);
            BindBlob(put, 4, user.templates);
            BindBlob(put, 5, user.faces);
            BindBlob(put, 6, user.faceData);
            put.bind(7, HeaderFaces(user.header));
            BindBlob(put, 8, user.floorMask);
            put.exec();
        }
        if (ReaderModel(deviceId) == static_cast<int>(MODEL_VIMRA)) {
            // Checked on what the reader would hold: the write is undone beyond the limit.
            const bool oneToOne = IsVimraOneToOne(deviceId);
            // The sum includes the rows just written. In 1:N mode, a reader with 998 faces that is
            // sent new users with 1 and 2 faces reaches 1001 and answers -791; exactly 1000
            // passes.
            if (ReaderVimraFaces(deviceId) > (oneToOne ? kFaceLimitOneToOne : kFaceLimitOneToN))
                return oneToOne ? kFaceLimitOneToOneExceeded : kFaceLimitOneToNExceeded;
        }
        return 0;
    });
}

std::vector<ReaderUserRecord> ReaderUserRecords(uint32_t deviceId)
{
    std::vector<ReaderUserRecord> users;
    store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT user_id, header, templates, faces, face_data, floor_mask FROM sim_reader_user"
                                    " WHERE device_id = ? ORDER BY user_id");
        query.bind(1, static_cast<int64_t>(deviceId));
        while (query.executeStep()) {
            ReaderUserRecord user;
            // IDs are bound and read as 64-bit integers, so those above 2147483647 stay positive
            // and sort in unsigned order.
            user.userId = static_cast<uint32_t>(query.getColumn(0).getInt64());
            user.header = BlobText(query.getColumn(1));
            user.templates = BlobText(query.getColumn(2));
            user.faces = BlobText(query.getColumn(3));
            user.faceData = BlobText(query.getColumn(4));
            user.floorMask = BlobText(query.getColumn(5));
            users.push_back(std::move(user));
        }
        return 0;
    });
    return users;
}

// Adds up the counts PutReaderUserRecords took from the headers, so no blob is parsed here. Sum
// over no rows is NULL in SQL, which coalesce turns into 0.
int ReaderVimraFaces(uint32_t deviceId)
{
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT coalesce(sum(vimra_faces), 0) FROM sim_reader_user WHERE device_id = ?");
        query.bind(1, static_cast<int64_t>(deviceId));
        return query.executeStep() ? query.getColumn(0).getInt() : 0;
    });
}

} // namespace ostrel::sim
