#pragma once

// A reader's identity record as the reader pages use it: the server's copy
// (ReaderBasicInfo, Fleet SelectReaderBasicInfo) and the reader's own report
// (ReaderInfo, Fleet GetReaderInfoFromDevice) share one 300-byte layout.

#include <cstddef>
#include <cstring>
#include <string_view>

#include "app/records/DeviceSearch.h"

using ReaderBasicInfo = ReaderInfo;

// The firmware text starts at offset 204 and may run up to the record's end.
inline constexpr size_t kReaderFirmwareOffset = offsetof(ReaderInfo, szFirmware);
inline constexpr size_t kReaderFirmwareWidth = sizeof(ReaderInfo) - kReaderFirmwareOffset;

inline std::string_view ReaderFirmwareText(const ReaderInfo& info)
{
    const char* text = reinterpret_cast<const char*>(&info) + kReaderFirmwareOffset;
    return std::string_view(text, strnlen(text, kReaderFirmwareWidth));
}

// Ends the name, the model text and the firmware text inside their fields, so
// that a record a reader filled to the brim reads as bounded texts.
inline void TerminateReaderTexts(ReaderInfo& info)
{
    info.szName[sizeof info.szName - 1] = '\0';
    info.szModel[sizeof info.szModel - 1] = '\0';
    reinterpret_cast<char*>(&info)[sizeof info - 1] = '\0';
}
