/*
 * Reads and writes the smart-card settings and site keys stored for a simulated reader. Every
 * operation looks up the reader's model text before it touches a section; the card kind found
 * there decides whether the reader answers and which defaults stand in when the section read
 * returns 1. Changing keys compares and writes within one write transaction.
 */
#include "platform/managers/sim/SmartCardReader.h"

#include <cstring>
#include <string>

#include "app/core/ModelStrings.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace ostrel::sim {
namespace {

constexpr int kUnsupported = -303;
constexpr int kWrongPassword = -314;

enum class CardKind { None, Mifare, IClass };

// The card kind the reader's model text names; 0, -303 when the reader serves
// no (such) cards, or -401.
int ReaderCardKind(uint32_t deviceId, bool iclassOnly, CardKind& kind)
{
    std::string model;
    const int found = store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT model_text FROM device WHERE device_id = ?");
        query.bind(1, static_cast<int64_t>(deviceId));
        if (!query.executeStep())
            return kReaderNotFound;
        model = query.getColumn(0).getString();
        return 0;
    });
    if (found < 0)
        return found;
    // Mifare is tested first, so a text matching both checks counts as Mifare.
    kind = IsMifareModel(model) ? CardKind::Mifare : IsIClassModel(model) ? CardKind::IClass : CardKind::None;
    // A Mifare reader asked with iclassOnly set gets -303, although kind is already filled in.
    return kind == CardKind::None || (iclassOnly && kind != CardKind::IClass) ? kUnsupported : 0;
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
// The struct is stored as raw bytes, so its size is part of the stored form: two keys of 6 bytes,
// no padding.
static_assert(sizeof(KeyPair) == 12);

// The card reader's keys: what was last written, or its card kind's default.
int ReadKeys(uint32_t deviceId, KeyPair& keys)
{
    CardKind kind;
    if (int rc = ReaderCardKind(deviceId, false, kind))
        return rc;
    const int result = ReadSection(deviceId, kSectionSiteKeys, &keys, sizeof(keys));
    if (result == 1) {
        // Lowest byte first: 0x010203040506 would become 06 05 04 03 02 01. The secondary key has
        // no default here, so callers pass a zeroed pair.
        const uint64_t value = kind == CardKind::IClass ? kIClassDefaultSiteKey : 0xFFFFFFFFFFFFull;
        for (size_t i = 0; i < kSiteKeyLength; ++i)
            keys.primary[i] = static_cast<uint8_t>(value >> (8 * i));
    }
    // Callers take any nonzero value as failure, so the 1 must become 0.
    return result < 0 ? result : 0;
}

} // namespace

int ReadCardConfig(uint32_t deviceId, bool iclassOnly, MifareConfig* config)
{
    CardKind kind;
    if (int rc = ReaderCardKind(deviceId, iclassOnly, kind))
        return rc;
    const int result = ReadSection(deviceId, kSectionSmartCard, config, sizeof(*config));
    if (result == 1)
        *config = DefaultConfig(kind);
    return result < 0 ? result : 0;
}

int WriteCardConfig(uint32_t deviceId, bool iclassOnly, const MifareConfig& config)
{
    CardKind kind;
    if (int rc = ReaderCardKind(deviceId, iclassOnly, kind))
        return rc;
    return WriteSection(deviceId, kSectionSmartCard, &config, sizeof(config));
}

int ChangeSiteKeys(uint32_t deviceId, const SiteKeyBlock& block)
{
    // The write lock is held from the read on, so no other process can change the keys between
    // comparison and write. A negative result rolls back.
    return store::WithWriteTx([&](SQLite::Database&) {
        KeyPair keys{};
        if (int rc = ReadKeys(deviceId, keys))
            return rc;
        // On a reader never written to, this compares against the card kind's default.
        if (std::memcmp(keys.primary, block.byCurrentPrimary, kSiteKeyLength) != 0)
            return kWrongPassword;
        std::memcpy(keys.primary, block.byNewPrimary, kSiteKeyLength);
        std::memcpy(keys.secondary, block.byNewSecondary, kSiteKeyLength);
        return WriteSection(deviceId, kSectionSiteKeys, &keys, sizeof(keys));
    });
}

int GetSiteKeys(uint32_t deviceId, uint8_t* primary, uint8_t* secondary)
{
    KeyPair keys{};
    // On failure the caller's buffers stay untouched.
    if (int rc = ReadKeys(deviceId, keys))
        return rc;
    std::memcpy(primary, keys.primary, kSiteKeyLength);
    std::memcpy(secondary, keys.secondary, kSiteKeyLength);
    return 0;
}

} // namespace ostrel::sim
