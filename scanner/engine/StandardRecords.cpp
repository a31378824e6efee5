/*
 * Converts fingerprint minutiae between big-endian byte records, in an ISO and an ANSI layout, and
 * the MinutiaeSet used by the engine. FingerMinutiaeRecord is the step in between: reading parses
 * the bytes into it and then converts it to a set, writing fills it from a set and then serialises
 * it. The shared work sits in templates over the header type, while a flag picks the angle unit
 * and the coordinate handling. Nothing is kept between calls, and the caller owns the buffers. A
 * failed read returns an error code; a write whose limit is below the fixed size gives length 0.
 */
#include "scanner/engine/StandardRecords.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kFormatIdentifier[4] = {'F', 'M', 'R', 0};
constexpr uint8_t kVersion[4] = {' ', '2', '0', 0};
// Also stands in for an image side that is zero or larger than this, so it bounds the coordinates
// a set can receive.
constexpr int kMaxImageSide = 1024;

uint16_t Be16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// The bytes are widened to unsigned before the shift, since a first byte of 128 or more shifted by
// 24 would overflow a signed int.
uint32_t Be32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// Keeps the low 16 bits of v; callers pass values that must already fit, such as the ANSI record
// length.
void PutBe16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

void PutBe32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Reads the minutiae and the extended data length that follow a header of
// headerSize bytes; `end` is the number of bytes the record may use.
int ParseMinutiae(const uint8_t* data, size_t end, size_t headerSize, FingerMinutiaeRecord* record)
{
    const int read = std::min<int>(record->minutiaeCount, kMaxRecordMinutiae);
    // Checked even when no minutiae are announced, so a length field smaller than the header
    // itself is rejected here too.
    const size_t minutiaeEnd = headerSize + static_cast<size_t>(read) * sizeof(RecordMinutiaBytes);
    if (minutiaeEnd > end)
        return kEngineInvalidParameters;
    // Set after the bounds check, so a rejected record keeps the zero from ParseRecord and never
    // claims entries that were not filled.
    record->minutiaeRead = read;
    const uint8_t* p = data + headerSize;
    for (int i = 0; i < read; ++i, p += sizeof(RecordMinutiaBytes)) {
        RecordMinutiaBytes bytes;
        // Copying into a local struct avoids any alignment demand on the input pointer.
        memcpy(&bytes, p, sizeof bytes);
        record->minutiae[i].xWord = Be16(bytes.xWord);
        record->minutiae[i].yWord = Be16(bytes.yWord);
        record->minutiae[i].angle = bytes.angle;
        record->minutiae[i].quality = bytes.quality;
    }
    // The extended data length after the announced minutiae, when present.
    const size_t extended = headerSize + static_cast<size_t>(record->minutiaeCount) * sizeof(RecordMinutiaBytes);
    // The offset uses the announced count, not the number read, because entries beyond the array's
    // capacity still occupy bytes. A record ending before these two bytes is accepted with length
    // 0.
    record->extendedDataLength = extended + 2 <= end ? Be16(data + extended) : 0;
    return kEngineOk;
}

// A minutia that passed the border check; index is its position in the record and decides ties in
// the sort.
struct Kept {
    int x, y, angle, type, index;
};

// Conversion shared by both readers; `ansi` selects the angle unit and the
// rebasing of the coordinates.
int RecordToMinutiae(const FingerMinutiaeRecord* record, MinutiaeSet* set, bool ansi)
{
    // A missing or oversized dimension does not reject the record; it widens the accepted area to
    // the maximum side.
    int width = record->imageWidth;
    int height = record->imageHeight;
    if (width == 0 || width > kMaxImageSide)
        width = kMaxImageSide;
    if (height == 0 || height > kMaxImageSide)
        height = kMaxImageSide;

    Kept kept[kMaxRecordMinutiae];
    int n = 0;
    // Clamped because a caller may pass a record it filled itself, and kept has room for no more
    // than this.
    const int read = std::clamp(record->minutiaeRead, 0, kMaxRecordMinutiae);
    for (int i = 0; i < read; ++i) {
        const RecordMinutia& m = record->minutiae[i];
        // The top two bits of the x word hold the type, the low 14 bits the coordinate.
        const int x = m.xWord & 0x3FFF;
        const int y = m.yWord;
        // Drops points within four pixels of the border: at width 1024, x from 4 to 1019 stays.
        // The y word is not masked, so one with either top bit set is at least 16384 and is
        // dropped here.
        if (x < 4 || x >= width - 4 || y < 4 || y >= height - 4)
            continue;
        // ANSI counts in steps of 2 degrees, ISO in 1/256 of a turn with rounding: ISO byte 64
        // gives (23040 + 128) / 256 = 90.
        int a = ansi ? m.angle * 2 : (m.angle * 360 + 128) / 256;
        // ANSI bytes from 180 up would give 360 degrees or more and are read as 0.
        if (a >= 360)
            a = 0;
        // The set's angles point the opposite way from the record's, so 90 becomes 270 and 180
        // becomes 0; BuildMinutiae turns them back.
        a = a < 180 ? a + 180 : a - 180;
        // Type bits of 2 become type 1; the other values, 0 and 3 included, become type 0.
        kept[n++] = {x, y, a, (m.xWord >> 14) == 2 ? 1 : 0, i};
    }
    // Tested after filtering, so dropped points do not count against the capacity. The set has not
    // been touched yet and keeps its old content on failure.
    if (n > set->capacity)
        return kEngineInvalidParameters;

    // The grid size counts 16-pixel cells up to the largest coordinate and stays 0 by 0 when no
    // minutia was kept.
    int gridWidth = 0, gridHeight = 0;
    if (n > 0) {
        int minX = kept[0].x, maxX = kept[0].x, minY = kept[0].y, maxY = kept[0].y;
        for (int i = 1; i < n; ++i) {
            minX = std::min(minX, kept[i].x);
            maxX = std::max(maxX, kept[i].x);
            minY = std::min(minY, kept[i].y);
            maxY = std::max(maxY, kept[i].y);
        }
        // ANSI points are shifted so that the smallest x and y become 8. With x from 100 to 200
        // the new maximum is 108, and (100 + 24) / 16 = 7 cells, the same as 108 / 16 + 1.
        if (ansi) {
            gridWidth = (maxX - minX + 24) / 16;
            gridHeight = (maxY - minY + 24) / 16;
            for (int i = 0; i < n; ++i) {
                kept[i].x = kept[i].x - minX + 8;
                kept[i].y = kept[i].y - minY + 8;
            }
        } else {
            // ISO coordinates stay as stored, so empty cells before the first point are counted.
            // The maximum is 1019, giving at most 64 cells, which fits the byte below.
            gridWidth = maxX / 16 + 1;
            gridHeight = maxY / 16 + 1;
        }
    }
    // By row, then column; of two at the same place the later one first.
    std::sort(kept, kept + n, [](const Kept& a, const Kept& b) {
        if (a.y != b.y)
            return a.y < b.y;
        if (a.x != b.x)
            return a.x < b.x;
        return a.index > b.index;
    });

    set->count = n;
    set->gridWidth = static_cast<uint8_t>(gridWidth);
    set->gridHeight = static_cast<uint8_t>(gridHeight);
    for (int i = 0; i < n; ++i) {
        set->x[i] = static_cast<int16_t>(kept[i].x);
        set->y[i] = static_cast<int16_t>(kept[i].y);
        set->angle[i] = static_cast<int16_t>(kept[i].angle);
        // The quality byte of the record is not carried over to the set.
        set->quality[i] = 0;
        set->type[i] = static_cast<uint8_t>(kept[i].type);
    }
    return kEngineOk;
}

// The minutiae part of a record built from a set: the first n minutiae,
// coordinates moved back by the origin, angles turned by 180 degrees.
void BuildMinutiae(const MinutiaeSet* set, int n, int originX, int originY, bool ansi, FingerMinutiaeRecord* record)
{
    record->minutiaeCount = static_cast<uint8_t>(n);
    record->minutiaeRead = n;
    for (int i = 0; i < n; ++i) {
        // Undoes the reader's mapping: type 0 is stored as 1, type 1 as 2, anything else as 0.
        const int type = set->type[i] == 0 ? 1 : set->type[i] == 1 ? 2 : 0;
        const int x = set->x[i] + originX;
        const int y = set->y[i] + originY;
        // Expects angles from 0 to 359 and keeps them in that range.
        const int a = set->angle[i] >= 180 ? set->angle[i] - 180 : set->angle[i] + 180;
        int byte;
        if (ansi) {
            // Rounds to the nearest 2-degree step, odd angles upwards: 357 gives 179, while 359
            // gives 180, a full turn, which wraps to 0.
            byte = (a + 1) / 2;
            if (byte == 180)
                byte = 0;
        } else {
            // Rounded scaling to 256 steps: 90 degrees gives (23040 + 180) / 360 = 64, which the
            // reader turns back into 90.
            byte = (a * 256 + 180) / 360;
            if (byte == 256)
                byte = 0;
        }
        // The mask keeps a negative or too large x from spilling into the type bits.
        record->minutiae[i].xWord = static_cast<uint16_t>((type << 14) | (x & 0x3FFF));
        record->minutiae[i].yWord = static_cast<uint16_t>(y & 0x3FFF);
        record->minutiae[i].angle = static_cast<uint8_t>(byte);
        record->minutiae[i].quality = 0;
    }
    record->extendedDataLength = 0;
}

// Writes the entries and then the two-byte extended data length, and returns the bytes written.
// The caller must provide the room, as out is not checked.
int SerializeMinutiae(const FingerMinutiaeRecord* record, uint8_t* out)
{
    const int n = std::clamp(record->minutiaeRead, 0, kMaxRecordMinutiae);
    for (int i = 0; i < n; ++i, out += sizeof(RecordMinutiaBytes)) {
        RecordMinutiaBytes bytes;
        PutBe16(bytes.xWord, record->minutiae[i].xWord);
        PutBe16(bytes.yWord, record->minutiae[i].yWord);
        bytes.angle = record->minutiae[i].angle;
        bytes.quality = record->minutiae[i].quality;
        memcpy(out, &bytes, sizeof bytes);
    }
    PutBe16(out, record->extendedDataLength);
    return n * static_cast<int>(sizeof(RecordMinutiaBytes)) + 2;
}

// A record of the set's first minutiae that fit `limit` bytes after a fixed
// part of fixedSize bytes; returns their number.
int StartRecord(const MinutiaeSet* set, int limit, int fixedSize, int originX, int originY, bool ansi,
                int imageWidth, int imageHeight, FingerMinutiaeRecord* record)
{
    // Callers make sure limit is at least fixedSize, so the quotient is not negative. With 100
    // bytes left after the fixed part, 16 minutiae of 6 bytes fit. The set is cut from its end,
    // not by quality.
    const int n = std::min({std::max(set->count, 0), (limit - fixedSize) / 6, kMaxRecordMinutiae});
    // Fields not set here or by the caller, such as the capture equipment and finger position, go
    // out as zero.
    memset(record, 0, sizeof *record);
    memcpy(record->formatIdentifier, kFormatIdentifier, 4);
    memcpy(record->version, kVersion, 4);
    record->recordLength = static_cast<uint32_t>(fixedSize + 6 * n);
    record->imageWidth = static_cast<uint16_t>(imageWidth);
    record->imageHeight = static_cast<uint16_t>(imageHeight);
    record->viewCount = 1;
    BuildMinutiae(set, n, originX, originY, ansi, record);
    return n;
}


// The header fields both records carry; the length field and the product
// identifier are where the two differ.
void ReadHeader(const IsoRecordHeader& h, FingerMinutiaeRecord* record)
{
    // ISO has a four-byte length and no product identifier, which therefore stays at the zero set
    // by ParseRecord. The header type selects the overload, so a further record layout needs its
    // own ReadHeader and WriteHeader.
    record->recordLength = Be32(h.recordLength);
}

void ReadHeader(const AnsiRecordHeader& h, FingerMinutiaeRecord* record)
{
    record->recordLength = Be16(h.recordLength);
    record->productIdentifier = Be32(h.productIdentifier);
}

void WriteHeader(const FingerMinutiaeRecord* record, IsoRecordHeader* h)
{
    PutBe32(h->recordLength, record->recordLength);
}

void WriteHeader(const FingerMinutiaeRecord* record, AnsiRecordHeader* h)
{
    // The ANSI length field has two bytes, against four in the ISO header.
    PutBe16(h->recordLength, record->recordLength);
    PutBe32(h->productIdentifier, record->productIdentifier);
}

// Reads the header of a record of `length` bytes and the minutiae within its
// own length field.
template <typename Header>
int ParseRecord(const uint8_t* data, size_t length, FingerMinutiaeRecord* record)
{
    Header h;
    if (!data || !record || length < sizeof h)
        return kEngineInvalidParameters;
    memcpy(&h, data, sizeof h);
    // Cleared before the fields are filled, so an error found later leaves the header values with
    // no minutiae read.
    memset(record, 0, sizeof *record);
    memcpy(record->formatIdentifier, h.formatIdentifier, 4);
    memcpy(record->version, h.version, 4);
    ReadHeader(h, record);
    record->captureEquipment = Be16(h.captureEquipment);
    record->imageWidth = Be16(h.imageWidth);
    record->imageHeight = Be16(h.imageHeight);
    record->xResolution = Be16(h.xResolution);
    record->yResolution = Be16(h.yResolution);
    record->viewCount = h.viewCount;
    record->reserved = h.reserved;
    record->fingerPosition = h.fingerPosition;
    record->viewImpression = h.viewImpression;
    record->fingerQuality = h.fingerQuality;
    record->minutiaeCount = h.minutiaeCount;
    // The length field may be smaller than the buffer, and bytes beyond it are ignored; a larger
    // one means a truncated record. This must precede ParseMinutiae, which trusts the field as its
    // bound.
    if (record->recordLength > length)
        return kEngineInvalidParameters;
    return ParseMinutiae(data, record->recordLength, sizeof h, record);
}

template <typename Header>
int SerializeRecord(const FingerMinutiaeRecord* record, uint8_t* out)
{
    Header h;
    memcpy(h.formatIdentifier, record->formatIdentifier, 4);
    memcpy(h.version, record->version, 4);
    WriteHeader(record, &h);
    PutBe16(h.captureEquipment, record->captureEquipment);
    PutBe16(h.imageWidth, record->imageWidth);
    PutBe16(h.imageHeight, record->imageHeight);
    PutBe16(h.xResolution, record->xResolution);
    PutBe16(h.yResolution, record->yResolution);
    h.viewCount = record->viewCount;
    h.reserved = record->reserved;
    h.fingerPosition = record->fingerPosition;
    h.viewImpression = record->viewImpression;
    h.fingerQuality = record->fingerQuality;
    h.minutiaeCount = record->minutiaeCount;
    memcpy(out, &h, sizeof h);
    return static_cast<int>(sizeof h) + SerializeMinutiae(record, out + sizeof h);
}

// Parse and convert; the byte after the view count goes to templateQuality.
template <typename Header>
int ReadRecord(const uint8_t* data, size_t length, MinutiaeSet* set, uint8_t* templateQuality, bool ansi)
{
    // The intermediate record lives on the stack, and the first failing step decides the returned
    // code.
    FingerMinutiaeRecord record;
    int rc = ParseRecord<Header>(data, length, &record);
    if (rc == kEngineOk)
        rc = RecordToMinutiae(&record, set, ansi);
    // On failure the caller's quality value is left unchanged.
    if (rc == kEngineOk && templateQuality)
        *templateQuality = record.reserved;
    return rc;
}

} // namespace

int ParseIsoRecord(const uint8_t* data, size_t length, FingerMinutiaeRecord* record)
{
    return ParseRecord<IsoRecordHeader>(data, length, record);
}

int IsoRecordToMinutiae(const FingerMinutiaeRecord* record, MinutiaeSet* set)
{
    return RecordToMinutiae(record, set, false);
}

int ReadIsoRecord(const uint8_t* data, size_t length, MinutiaeSet* set, uint8_t* templateQuality)
{
    return ReadRecord<IsoRecordHeader>(data, length, set, templateQuality, false);
}

// Returns false, with set and record untouched, when the limit cannot hold even the fixed part.
bool BuildIsoRecord(int dpi, int limit, MinutiaeSet* set, const ExtractionParams* params, int imageWidth,
                    int imageHeight, FingerMinutiaeRecord* record)
{
    if (limit < kIsoRecordFixedSize)
        return false;
    // The set's own count is lowered to the number stored, so afterwards it describes the same
    // minutiae as the record.
    set->count = StartRecord(set, limit, kIsoRecordFixedSize, params->originX, params->originY, false, imageWidth,
                             imageHeight, record);
    // Converts dots per inch to pixels per centimetre, a rounded division by 2.54: 500 dpi gives
    // 50127 / 254 = 197.
    record->xResolution = record->yResolution = static_cast<uint16_t>((dpi * 100 + 127) / 254);
    record->fingerQuality = 100;
    return true;
}

int SerializeIsoRecord(const FingerMinutiaeRecord* record, uint8_t* out)
{
    return SerializeRecord<IsoRecordHeader>(record, out);
}

// Returns the byte count and also stores it through outLength unless that is null; 0 means nothing
// was written to out.
int WriteIsoRecord(int dpi, int limit, MinutiaeSet* set, const ExtractionParams* params, uint8_t* out,
                   int* outLength, int imageWidth, int imageHeight)
{
    FingerMinutiaeRecord record;
    int length = 0;
    if (BuildIsoRecord(dpi, limit, set, params, imageWidth, imageHeight, &record))
        length = SerializeIsoRecord(&record, out);
    if (outLength)
        *outLength = length;
    return length;
}

// Parses the minutiae as well as the header, just like ParseIsoRecord.
int ParseAnsiHeader(const uint8_t* data, size_t length, FingerMinutiaeRecord* record)
{
    return ParseRecord<AnsiRecordHeader>(data, length, record);
}

// The set receives rebased coordinates, and the shift is not reported, so positions in the
// original image cannot be recovered from the set alone.
int AnsiRecordToMinutiae(const FingerMinutiaeRecord* record, MinutiaeSet* set)
{
    return RecordToMinutiae(record, set, true);
}

int ReadAnsiRecord(const uint8_t* data, size_t length, MinutiaeSet* set, uint8_t* templateQuality)
{
    return ReadRecord<AnsiRecordHeader>(data, length, set, templateQuality, true);
}

int SerializeAnsiRecord(const FingerMinutiaeRecord* record, uint8_t* out)
{
    return SerializeRecord<AnsiRecordHeader>(record, out);
}

// Unlike WriteIsoRecord it leaves the set's count alone, even when the limit cuts minutiae off.
int WriteAnsiRecord(int limit, const MinutiaeSet* set, int originX, int originY, uint8_t* out, int* outLength,
                    int imageWidth, int imageHeight)
{
    int length = 0;
    if (limit >= kAnsiRecordFixedSize) {
        FingerMinutiaeRecord record;
        StartRecord(set, limit, kAnsiRecordFixedSize, originX, originY, true, imageWidth, imageHeight, &record);
        // A fixed resolution, equal to what the ISO formula gives for 500 dpi; this function takes
        // no dpi argument.
        record.xResolution = record.yResolution = 197;
        record.fingerQuality = 60;
        length = SerializeAnsiRecord(&record, out);
    }
    if (outLength)
        *outLength = length;
    return length;
}
