// What a simulated reader holds: its configuration sections, and the deletion of all its users.

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/managers/sim/ReaderModels.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace ostrel::sim {

// Gives 0 only for a reader that is known, connected and unlocked. A disconnected reader reports
// kReaderUnreachable even if it is also locked.
int CheckReader(uint32_t deviceId)
{
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT connected, locked FROM sim_reader_state WHERE device_id = ?");
        query.bind(1, static_cast<int64_t>(deviceId));
        if (!query.executeStep())
            return kReaderNotFound;
        if (query.getColumn(0).getInt() == 0)
            return kReaderUnreachable;
        return query.getColumn(1).getInt() != 0 ? kReaderLocked : 0;
    });
}

// The order decides which error wins: an injected result comes before any lookup, even for an
// unknown reader, then the reader's state, then its model.
int BeginReaderCall(const char* operation, uint32_t deviceId, std::initializer_list<uint32_t> models)
{
    if (int injected = Intercept(operation, deviceId))
        return injected;
    if (int state = CheckReader(deviceId); state < 0)
        return state;
    // An empty list means that the operation is open to every model, and the model lookup is
    // skipped.
    if (models.size() == 0)
        return 0;
    const int model = ReaderModel(deviceId);
    if (model < 0)
        return model;
    return std::find(models.begin(), models.end(), static_cast<uint32_t>(model)) != models.end() ? 0 : kNoSuchSection;
}

// Model and error share the return value, so test for a negative result before casting to
// unsigned. The model comes from the device table, not from sim_reader_state.
int ReaderModel(uint32_t deviceId)
{
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT model FROM device WHERE device_id = ?");
        query.bind(1, static_cast<int64_t>(deviceId));
        return query.executeStep() ? query.getColumn(0).getInt() : kReaderNotFound;
    });
}

// A size of 0 means that the model has no such section.
size_t SectionSize(uint32_t model, const std::string& section)
{
    const SectionRule* rule = FindSectionRule(model, section);
    return rule ? rule->size : 0;
}

namespace {

// The rule of the reader's section of exactly `size` bytes; null with the code in `code`.
const SectionRule* RuleOf(uint32_t deviceId, const std::string& section, size_t size, int& code)
{
    const int model = ReaderModel(deviceId);
    // Set before the rule is looked up, so `code` holds kNoSuchSection even on success and counts
    // only when the result is null. A wrong size gives the same code: asking for 155 bytes of a
    // 156-byte section fails like an unknown name.
    code = model < 0 ? model : kNoSuchSection;
    if (model < 0)
        return nullptr;
    const SectionRule* rule = FindSectionRule(static_cast<uint32_t>(model), section);
    return rule && rule->size == size ? rule : nullptr;
}

} // namespace

// Returns 0 for stored data and 1 for factory defaults; both fill the buffer, so 1 is not a
// failure. On an error from RuleOf the buffer is left alone.
int ReadSection(uint32_t deviceId, const std::string& section, void* data, size_t size)
{
    int code;
    const SectionRule* rule = RuleOf(deviceId, section, size, code);
    if (!rule)
        return code;
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT data FROM sim_reader_section WHERE device_id = ? AND section = ?");
        query.bind(1, static_cast<int64_t>(deviceId));
        query.bind(2, section);
        auto* bytes = static_cast<uint8_t*>(data);
        // Needed in both cases below: fillDefault sets only some fields and expects the rest
        // zeroed, and a stored blob may be shorter than the section. With 100 bytes stored for a
        // size of 156, the last 56 stay zero.
        std::memset(bytes, 0, size);
        if (query.executeStep()) {
            const SQLite::Column column = query.getColumn(0);
            std::memcpy(bytes, column.getBlob(), std::min(size, static_cast<size_t>(column.getBytes())));
            return 0;
        }
        // A rule without a fill function has all zeros as its default.
        if (rule->fillDefault)
            rule->fillDefault(bytes);
        return 1;
    });
}

int WriteSection(uint32_t deviceId, const std::string& section, const void* data, size_t size)
{
    int code;
    // Only an exact size gets through, so a row written here fills the whole section when
    // ReadSection returns it.
    if (!RuleOf(deviceId, section, size, code))
        return code;
    return store::WithWriteTx([&](SQLite::Database& db) {
        // One row per reader and section: a second write replaces the data. From the first write
        // on ReadSection stops using the defaults, until ResetReaderToFactory deletes the row.
        SQLite::Statement write(db, "INSERT INTO sim_reader_section(device_id, section, data) VALUES (?, ?, ?)"
                                    " ON CONFLICT(device_id, section) DO UPDATE SET data = excluded.data");
        write.bind(1, static_cast<int64_t>(deviceId));
        write.bind(2, section);
        write.bind(3, data, static_cast<int>(size));
        write.exec();
        return 0;
    });
}

// Sets the state without a key and without asking for a connection, unlike LockReader and
// UnlockReader.
int SetLocked(uint32_t deviceId, bool locked)
{
    return store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement update(db, "UPDATE sim_reader_state SET locked = ? WHERE device_id = ?");
        update.bind(1, locked ? 1 : 0);
        update.bind(2, static_cast<int64_t>(deviceId));
        // SQLite counts matched rows even when the value stays the same, so setting the present
        // state again still returns 0.
        return update.exec() == 1 ? 0 : kReaderNotFound;
    });
}

// Changes the number alone; InstallFirmware also stores the firmware text, in the same
// transaction.
int SetFirmwareVersion(uint32_t deviceId, double version)
{
    return store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement update(db, "UPDATE sim_reader_state SET firmware_version = ? WHERE device_id = ?");
        update.bind(1, version);
        update.bind(2, static_cast<int64_t>(deviceId));
        return update.exec() == 1 ? 0 : kReaderNotFound;
    });
}

int GetFirmwareVersion(uint32_t deviceId, double& version)
{
    return store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT firmware_version FROM sim_reader_state WHERE device_id = ?");
        query.bind(1, static_cast<int64_t>(deviceId));
        // An unknown reader leaves `version` as the caller had it.
        if (!query.executeStep())
            return kReaderNotFound;
        version = query.getColumn(0).getDouble();
        return 0;
    });
}

int DeleteAllReaderUsers(uint32_t deviceId)
{
    return store::WithWriteTx([&](SQLite::Database& db) {
        SQLite::Statement remove(db, "DELETE FROM sim_reader_user WHERE device_id = ?");
        remove.bind(1, static_cast<int64_t>(deviceId));
        // The row count is ignored, so a reader without users, or an unknown one, also gives 0.
        remove.exec();
        return 0;
    });
}

} // namespace ostrel::sim
