/*
 * Reads and edits two raw byte records in memory: face settings by byte offset, camera events by
 * entry number. Values are copied with memcpy, which allows any alignment and uses the machine's
 * byte order. The zone functions refuse zone 0, since it would match the free entries.
 */
#include "readers/pages/camera/CameraEvents.h"

#include <cstring>

#include "app/core/EventNames.h"
#include "platform/ui/MessageBox.h"

namespace ostrel::readers::camera {
namespace {

// The zones follow 256 codes of 4 bytes each, 1024 bytes in all: entry 3 has its code at 12 and
// its zone at 1036.
constexpr size_t kZoneOffset = 1024;

uint32_t Load(const uint8_t* at)
{
    uint32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

void Store(uint8_t* at, uint32_t v)
{
    std::memcpy(at, &v, sizeof v);
}

bool InRange(int entry)
{
    return entry >= 0 && entry < kCameraEntries;
}

} // namespace

int32_t FaceField(const FaceConfig& config, int offset)
{
    // The offset is not checked; four bytes from it must lie within the record.
    return static_cast<int32_t>(Load(config.data + offset));
}

void SetFaceField(FaceConfig& config, int offset, int32_t value)
{
    Store(config.data + offset, static_cast<uint32_t>(value));
}

uint32_t EntryCode(const CameraEventTable& table, int entry)
{
    return InRange(entry) ? Load(table.data + 4 * static_cast<size_t>(entry)) : 0;
}

uint32_t EntryZone(const CameraEventTable& table, int entry)
{
    return InRange(entry) ? Load(table.data + kZoneOffset + 4 * static_cast<size_t>(entry)) : 0;
}

void SetEntry(CameraEventTable& table, int entry, uint32_t code, uint32_t zone)
{
    if (!InRange(entry))
        return;
    Store(table.data + 4 * static_cast<size_t>(entry), code);
    Store(table.data + kZoneOffset + 4 * static_cast<size_t>(entry), zone);
}

std::vector<uint32_t> ZoneCodes(const CameraEventTable& table, uint32_t zone)
{
    std::vector<uint32_t> codes;
    if (zone == 0)
        return codes;
    for (int k = 0; k < kCameraEntries; ++k)
        if (EntryZone(table, k) == zone)
            codes.push_back(EntryCode(table, k));
    return codes;
}

std::optional<wxString> CameraEventName(int code)
{
    for (const EventNameEntry& entry : EventNameTable()) {
        // A row with code 255 ends the search, so 255 itself is never given a name.
        if (entry.code == 255)
            break;
        if (entry.code == code)
            return entry.stringId ? ostrel::ui::LoadString(entry.stringId) : wxString();
    }
    return std::nullopt;
}

std::vector<int32_t> ReplaceZoneEvents(CameraEventTable& table, uint32_t zone, std::span<const int32_t> codes)
{
    std::vector<int32_t> unplaced;
    if (zone == 0)
        return unplaced;
    // Freeing the zone first lets its new codes reuse its own entries.
    for (int k = 0; k < kCameraEntries; ++k)
        if (EntryZone(table, k) == zone)
            SetEntry(table, k, 0, 0);
    int next = 0;
    for (const int32_t code : codes) {
        if (!CameraEventName(code))
            continue;
        // If zone 2 held entries 0 and 2 and zone 5 holds entry 1, two new codes for zone 2 go
        // into 0 and 2.
        while (next < kCameraEntries && EntryZone(table, next) != 0)
            ++next;
        if (next >= kCameraEntries) {
            unplaced.push_back(code);
            continue;
        }
        SetEntry(table, next, static_cast<uint32_t>(code), zone);
    }
    return unplaced;
}

bool DeleteZoneEvent(CameraEventTable& table, uint32_t zone, uint32_t code)
{
    if (zone == 0)
        return false;
    for (int k = 0; k < kCameraEntries; ++k)
        if (EntryZone(table, k) == zone && EntryCode(table, k) == code) {
            // Only one entry is freed; a duplicate of the same zone and code stays.
            SetEntry(table, k, 0, 0);
            return true;
        }
    return false;
}

} // namespace ostrel::readers::camera
