#pragma once

// The camera section of the Lunet and its family: the face-camera settings
// (FaceConfig) and the camera-event table (CameraEventTable). The table holds
// 256 entries for all time zones together: entry k is event code k (offset
// 4k) with time zone k (offset 1024 + 4k); time zone 0 marks a free entry.
// Entries are never moved: a change frees entries or fills the lowest free ones.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <wx/string.h>

#include "app/records/SectionRecords.h"

namespace ostrel::readers::camera {

inline constexpr int kCameraEntries = 256;

// FaceConfig fields (i32 each).
inline constexpr int kFaceAutoEnroll = 0;
inline constexpr int kFaceDefaultEnroll = 4;
inline constexpr int kFaceCriticalValue = 8;
inline constexpr int kFaceCameraType = 12;

int32_t FaceField(const FaceConfig& config, int offset);
void SetFaceField(FaceConfig& config, int offset, int32_t value);

uint32_t EntryCode(const CameraEventTable& table, int entry);
uint32_t EntryZone(const CameraEventTable& table, int entry);
void SetEntry(CameraEventTable& table, int entry, uint32_t code, uint32_t zone);

// The codes held for a time zone, in entry order (codes without a name included).
std::vector<uint32_t> ZoneCodes(const CameraEventTable& table, uint32_t zone);

// The name of a device event code, nothing when the device event table lacks
// the code (a code listed with no name gives an empty text).
std::optional<wxString> CameraEventName(int code);

// Replaces the events of a time zone: frees every entry of the zone, then puts
// each named code, in order, into the lowest free entry. Codes without a name
// are dropped. Returns the named codes that found no free entry.
std::vector<int32_t> ReplaceZoneEvents(CameraEventTable& table, uint32_t zone, std::span<const int32_t> codes);

// Frees the first entry holding this zone and code; false when none does.
bool DeleteZoneEvent(CameraEventTable& table, uint32_t zone, uint32_t code);

} // namespace ostrel::readers::camera
