#pragma once

// The two standard finger minutiae records the readers take: ISO/IEC 19794-2
// (format 2002) and ANSI INCITS 378 (format 2003), 2004 editions, first
// finger view only, without extended data. Both are big-endian.

#include "scanner/engine/MinutiaeSet.h"

#include <cstddef>
#include <cstdint>

constexpr int kMaxRecordMinutiae = 200;

// The bytes as they stand in a record.
struct IsoRecordHeader {
    uint8_t formatIdentifier[4]; // "FMR\0"
    uint8_t version[4];          // " 20\0"
    uint8_t recordLength[4];
    uint8_t captureEquipment[2];
    uint8_t imageWidth[2];
    uint8_t imageHeight[2];
    uint8_t xResolution[2];      // pixels per cm
    uint8_t yResolution[2];
    uint8_t viewCount;
    uint8_t reserved;
    uint8_t fingerPosition;
    uint8_t viewImpression;
    uint8_t fingerQuality;
    uint8_t minutiaeCount;
};
static_assert(sizeof(IsoRecordHeader) == 28);
static_assert(offsetof(IsoRecordHeader, reserved) == 23);
static_assert(offsetof(IsoRecordHeader, minutiaeCount) == 27);

struct AnsiRecordHeader {
    uint8_t formatIdentifier[4];
    uint8_t version[4];
    uint8_t recordLength[2];
    uint8_t productIdentifier[4];
    uint8_t captureEquipment[2];
    uint8_t imageWidth[2];
    uint8_t imageHeight[2];
    uint8_t xResolution[2];
    uint8_t yResolution[2];
    uint8_t viewCount;
    uint8_t reserved;
    uint8_t fingerPosition;
    uint8_t viewImpression;
    uint8_t fingerQuality;
    uint8_t minutiaeCount;
};
static_assert(sizeof(AnsiRecordHeader) == 30);
static_assert(offsetof(AnsiRecordHeader, reserved) == 25);
static_assert(offsetof(AnsiRecordHeader, minutiaeCount) == 29);

struct RecordMinutiaBytes {
    uint8_t xWord[2];            // bits 15..14 type, 13..0 x
    uint8_t yWord[2];
    uint8_t angle;
    uint8_t quality;
};
static_assert(sizeof(RecordMinutiaBytes) == 6);

// Fixed part of a record: the header and the extended data length.
constexpr int kIsoRecordFixedSize = sizeof(IsoRecordHeader) + 2;
constexpr int kAnsiRecordFixedSize = sizeof(AnsiRecordHeader) + 2;

// A record's fields as numbers (either kind; the product identifier is ANSI's).
struct RecordMinutia {
    uint16_t xWord;
    uint16_t yWord;
    uint8_t angle;
    uint8_t quality;
};

struct FingerMinutiaeRecord {
    uint8_t formatIdentifier[4];
    uint8_t version[4];
    uint32_t recordLength;
    uint32_t productIdentifier;
    uint16_t captureEquipment;
    uint16_t imageWidth;
    uint16_t imageHeight;
    uint16_t xResolution;
    uint16_t yResolution;
    uint8_t viewCount;
    uint8_t reserved;
    uint8_t fingerPosition;
    uint8_t viewImpression;
    uint8_t fingerQuality;
    uint8_t minutiaeCount;       // as announced
    int32_t minutiaeRead;        // entries of minutiae[] filled, at most 200
    RecordMinutia minutiae[kMaxRecordMinutiae];
    uint16_t extendedDataLength;
};

// --- ISO/IEC 19794-2 --------------------------------------------------------

// Reads a record of `length` bytes. Refuses with kEngineInvalidParameters a
// record whose length field or minutiae count claims more than `length` (or
// minutiae past its own length field). kEngineOk otherwise.
int ParseIsoRecord(const uint8_t* data, size_t length, FingerMinutiaeRecord* record);
// Fills the set from a parsed record (kEngineInvalidParameters when the set
// cannot hold the minutiae kept).
int IsoRecordToMinutiae(const FingerMinutiaeRecord* record, MinutiaeSet* set);
// Parse and convert; `templateQuality` receives byte 23.
int ReadIsoRecord(const uint8_t* data, size_t length, MinutiaeSet* set, uint8_t* templateQuality);

// Builds the record of the set's first minutiae that fit `limit` bytes and
// lowers the set's count to them. False when limit cannot hold the fixed part.
bool BuildIsoRecord(int dpi, int limit, MinutiaeSet* set, const ExtractionParams* params, int imageWidth,
                    int imageHeight, FingerMinutiaeRecord* record);
// Writes the record's bytes; returns their number (30 + 6n).
int SerializeIsoRecord(const FingerMinutiaeRecord* record, uint8_t* out);
// Build and serialise; returns the length (0 when limit is below 30).
int WriteIsoRecord(int dpi, int limit, MinutiaeSet* set, const ExtractionParams* params, uint8_t* out,
                   int* outLength, int imageWidth, int imageHeight);

// --- ANSI INCITS 378 --------------------------------------------------------

int ParseAnsiHeader(const uint8_t* data, size_t length, FingerMinutiaeRecord* record);
int AnsiRecordToMinutiae(const FingerMinutiaeRecord* record, MinutiaeSet* set);
// Parse and convert; `templateQuality` receives byte 25.
int ReadAnsiRecord(const uint8_t* data, size_t length, MinutiaeSet* set, uint8_t* templateQuality);

int SerializeAnsiRecord(const FingerMinutiaeRecord* record, uint8_t* out);
// Writes the set's first minutiae that fit `limit` bytes (the set is left as
// it is); returns the length 32 + 6n (0 when limit is below 32).
int WriteAnsiRecord(int limit, const MinutiaeSet* set, int originX, int originY, uint8_t* out, int* outLength,
                    int imageWidth, int imageHeight);
