#include "platform/managers/sim/SmartCardReader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/core/ModelStrings.h"
#include "platform/managers/sim/ReaderState.h"
#include "platform/managers/store/Store.h"

namespace ostrel::sim {
namespace {

constexpr int kUnsupported = -303;
constexpr int kWrongPassword = -314;

constexpr const char* kConfigSection = "smartcard";
constexpr const char* kKeySection = "site_keys";

enum class CardKind { None, Mifare, IClass };

// The card kind of a reader and whether it answers: 0, -401 or -201.
int ReaderCardKind(SQLite::Database& db, uint32_t deviceId, CardKind& kind)
{
    if (int unreachable = ReaderReachable(db, deviceId))
        return unreachable;
    SQLite::Statement query(db, "SELECT model_text FROM device WHERE device_id = ?");
    query.bind(1, static_cast<int64_t>(deviceId));
    const std::string model = query.executeStep() ? query.getColumn(0).getString() : std::string();
    kind = IsMifareModel(model) ? CardKind::Mifare : IsIClassModel(model) ? CardKind::IClass : CardKind::None;
    return 0;
}

bool ReadSection(SQLite::Database& db, uint32_t deviceId, const char* section, void* data, size_t size)
{
    SQLite::Statement query(db, "SELECT data FROM sim_reader_section WHERE device_id = ? AND section = ?");
    query.bind(1, static_cast<int64_t>(deviceId));
    query.bind(2, section);
    if (!query.executeStep())
        return false;
    SQLite::Column blob = query.getColumn(0);
    std::memset(data, 0, size);
    std::memcpy(data, blob.getBlob(), std::min<size_t>(size, static_cast<size_t>(blob.getBytes())));
    return true;
}

void WriteSection(SQLite::Database& db, uint32_t deviceId, const char* section, const void* data, size_t size)
{
    SQLite::Statement update(db, "INSERT OR REPLACE INTO sim_reader_section(device_id, section, data) VALUES (?, ?, ?)");
    update.bind(1, static_cast<int64_t>(deviceId));
    update.bind(2, section);
    update.bind(3, data, static_cast<int>(size));
    update.exec();
}

MifareConfig DefaultConfig(CardKind kind)
{
    MifareConfig config{};
    config.layout = kind == CardKind::IClass ? MifareLayout{13, 2, 382, {19, 67, 0, 0}}
                                             : MifareLayout{4, 2, 334, {8, 36, 0, 0}};
    return config;
}

struct KeyPair {
    uint8_t primary[kSiteKeyLength];
    uint8_t secondary[kSiteKeyLength];
};

KeyPair StoredKeys(SQLite::Database& db, uint32_t deviceId, CardKind kind)
{
    KeyPair keys{};
    if (ReadSection(db, deviceId, kKeySection, &keys, sizeof(keys)))
        return keys;
    const uint64_t value = kind == CardKind::IClass ? kIClassDefaultSiteKey : 0xFFFFFFFFFFFFull;
    for (size_t i = 0; i < kSiteKeyLength; ++i)
        keys.primary[i] = static_cast<uint8_t>(value >> (8 * i));
    return keys;
}

// Runs `work` on a reader that holds smart-card data of an accepted kind.
template <class Work>
int WithCardReader(uint32_t deviceId, bool iclassOnly, Work&& work)
{
    return store::WithWriteTx([&](SQLite::Database& db) {
        CardKind kind = CardKind::None;
        if (int rc = ReaderCardKind(db, deviceId, kind))
            return rc;
        if (kind == CardKind::None || (iclassOnly && kind != CardKind::IClass))
            return kUnsupported;
        return work(db, kind);
    });
}

} // namespace

int ReadCardConfig(uint32_t deviceId, bool iclassOnly, MifareConfig* config)
{
    return WithCardReader(deviceId, iclassOnly, [&](SQLite::Database& db, CardKind kind) {
        if (!ReadSection(db, deviceId, kConfigSection, config, sizeof(*config)))
            *config = DefaultConfig(kind);
        return 0;
    });
}

int WriteCardConfig(uint32_t deviceId, bool iclassOnly, const MifareConfig& config)
{
    return WithCardReader(deviceId, iclassOnly, [&](SQLite::Database& db, CardKind) {
        WriteSection(db, deviceId, kConfigSection, &config, sizeof(config));
        return 0;
    });
}

int ChangeSiteKeys(uint32_t deviceId, const SiteKeyBlock& block)
{
    return WithCardReader(deviceId, false, [&](SQLite::Database& db, CardKind kind) {
        KeyPair keys = StoredKeys(db, deviceId, kind);
        if (std::memcmp(keys.primary, block.byCurrentPrimary, kSiteKeyLength) != 0)
            return kWrongPassword;
        std::memcpy(keys.primary, block.byNewPrimary, kSiteKeyLength);
        std::memcpy(keys.secondary, block.byNewSecondary, kSiteKeyLength);
        WriteSection(db, deviceId, kKeySection, &keys, sizeof(keys));
        return 0;
    });
}

int GetSiteKeys(uint32_t deviceId, uint8_t* primary, uint8_t* secondary)
{
    return WithCardReader(deviceId, false, [&](SQLite::Database& db, CardKind kind) {
        const KeyPair keys = StoredKeys(db, deviceId, kind);
        std::memcpy(primary, keys.primary, kSiteKeyLength);
        std::memcpy(secondary, keys.secondary, kSiteKeyLength);
        return 0;
    });
}

} // namespace ostrel::sim
