// The own template format (code 2001): size rule, encoder, cropping to a byte
// limit, decoder and the structure test of stored templates.

#include "scanner/engine/MinutiaeSet.h"

#include <algorithm>
#include <cstring>

namespace {

// Converts a minutiae set and its block map into a compact byte record made to suit a byte limit,
// and reads such records back. EncodeTemplate trims the count and grid to what the header fields
// hold, lets the size rule pick version and packing, crops where that is not enough, then writes
// header, minutiae and map in that order. The pick travels in params->templateVersion and
// params->packedBlockMap, so the size rule has to run before either is read. Encoding and cropping
// alter the caller's set and params in place. DecodeTemplate and IsValidTemplate take the layout
// from the header bytes alone.
constexpr int kMaxTemplateMinutiae = 255;
// At 16 pixels a block, 63 blocks end at pixel 1007, which also fits the 10-bit coordinates of
// version 5.
constexpr int kMaxGridBlocks = 63;
// The largest coordinate a version-4 minutia can hold (x / 2 in a byte).
constexpr int kVersionFourReach = 511;

int MapBytes(int width, int height, bool packed)
{
    // A packed cell takes half a byte and an odd cell count is rounded up: 5 x 5 cells need 13
    // bytes instead of 25.
    return packed ? (width * height + 1) / 2 : width * height;
}

int LengthFor(int count, int width, int height, int version, bool packed)
{
    // The version number is also the number of bytes per minutia, so 40 minutiae take 200 bytes in
    // version 5 and 160 in version 4.
    return kTemplateHeaderSize + count * version + MapBytes(width, height, packed);
}

// Chooses version and packing for count minutiae on a width x height grid;
// returns the length of that choice.
int ApplySizeRule(ExtractionParams* params, int count, int width, int height, int limit)
{
    // Detail is given up in steps: first the full map, then the fifth byte of each minutia. For 40
    // minutiae on 20 x 24 blocks the sizes after the header are 680, 440 and 400 bytes.
    int version = 5;
    bool packed = false;
    int length = LengthFor(count, width, height, 5, false);
    if (length > limit) {
        packed = true;
        length = LengthFor(count, width, height, 5, true);
        if (length > limit) {
            version = 4;
            length = LengthFor(count, width, height, 4, true);
        }
    }
    // The choice is stored even when the last length is still above the limit; callers learn that
    // only by comparing the returned length with the limit.
    params->templateVersion = static_cast<uint8_t>(version);
    params->packedBlockMap = packed ? 1 : 0;
    return length;
}

bool IsDirectionBlock(uint8_t v)
{
    return v != kBlockBackground && v != kBlockNoDirection;
}

uint8_t PackCell(uint8_t v)
{
    if (v == kBlockNoDirection || v == kBlockBackground)
        return 15;
    // Rounds to the nearest multiple of 8. Values from 116 to 123 give 15, which is reserved for
    // cells without a direction, so they go round to 0; 115 still gives 14.
    int cell = (v + 4) / 8;
    if (cell == 15)
        cell = 0;
    return static_cast<uint8_t>(cell & 0x0F);
}

// Drops the minutiae whose flag is set, keeping the order of the others.
void DropMarked(MinutiaeSet* set, const bool* removed)
{
    // The flags are indexed by position in the set, so callers first lower set->count to the size
    // of their flag array.
    KeepMinutiae(set, [removed](int i) { return !removed[i]; });
}

// A grid wider or higher than the header's 6-bit fields can hold loses its
// last block columns or rows (and the minutiae in them).
void LimitGridToHeader(MinutiaeSet* set)
{
    if (set->gridWidth <= kMaxGridBlocks && set->gridHeight <= kMaxGridBlocks)
        return;
    const int width = std::min<int>(set->gridWidth, kMaxGridBlocks);
    const int height = std::min<int>(set->gridHeight, kMaxGridBlocks);
    bool removed[kMinutiaeSetCapacity] = {};
    const int n = std::min(set->count, kMinutiaeSetCapacity);
    set->count = n;
    // The test uses the reduced grid: with 63 columns, a minutia at x = 1008 or beyond goes. This
    // can empty the set, which EncodeTemplate checks for afterwards.
    for (int i = 0; i < n; ++i)
        removed[i] = set->x[i] >= width * 16 || set->y[i] >= height * 16;
    DropMarked(set, removed);
    for (int r = 0; r < kBlockMapSize; ++r)
        for (int c = 0; c < kBlockMapSize; ++c)
            if (r >= height || c >= width)
                set->blockMap[r][c] = kBlockBackground;
    set->gridWidth = static_cast<uint8_t>(width);
    set->gridHeight = static_cast<uint8_t>(height);
}

} // namespace

uint16_t CalcTemplateSize(ExtractionParams* params, const MinutiaeSet* set, int limit)
{
    // Without a set the result is 0 and params keeps its previous version and packing.
    if (!set)
        return 0;
    // The result may exceed the limit, which is how EncodeTemplate sees that cropping is needed.
    // With its bounds of 255 minutiae and 63 x 63 blocks, minutiae and full map come to 5244
    // bytes, well within 16 bits.
    return static_cast<uint16_t>(ApplySizeRule(params, set->count, set->gridWidth, set->gridHeight, limit));
}

namespace {

// CropMinutiaeSet; with fitVersionFour, a version-4 set is also cut until
// every coordinate fits its byte.
void CropSet(ExtractionParams* params, MinutiaeSet* set, SingularPointBlock* block, int limit, bool fitVersionFour)
{
    const int n = std::min(set->count, kMinutiaeSetCapacity);
    // An empty set is left untouched, params included; this also keeps n above 0 for the mean
    // position further down.
    if (n <= 0)
        return;
    set->count = n;
    const int gridW = std::min<int>(set->gridWidth, kBlockMapSize);
    const int gridH = std::min<int>(set->gridHeight, kBlockMapSize);

    // Bounding box of the blocks that carry a direction.
    int c0 = gridW, c1 = -1, r0 = gridH, r1 = -1;
    for (int r = 0; r < gridH; ++r) {
        for (int c = 0; c < gridW; ++c) {
            if (!IsDirectionBlock(set->blockMap[r][c]))
                continue;
            c0 = std::min(c0, c);
            c1 = std::max(c1, c);
            r0 = std::min(r0, r);
            r1 = std::max(r1, r);
        }
    }
    // No block has a direction, so the box falls back to the whole grid instead of staying
    // inverted.
    if (c1 < 0) {
        c0 = 0;
        c1 = gridW - 1;
        r0 = 0;
        r1 = gridH - 1;
    }
    // Right and bottom are exclusive pixel bounds: columns 2 to 5 give left = 32 and right = 96.
    int left = c0 * 16, right = (c1 + 1) * 16, top = r0 * 16, bottom = (r1 + 1) * 16;

    // Minutiae outside the box would get coordinates the grid cannot hold.
    bool removed[kMinutiaeSetCapacity] = {};
    int remaining = 0;
    // Flags are only ever set, never cleared, which is correct because the box only shrinks. The
    // count of remaining minutiae is redone on each call, and the length is worked out from it.
    auto markOutside = [&] {
        remaining = 0;
        for (int i = 0; i < n; ++i) {
            if (!removed[i] && (set->x[i] < left || set->x[i] >= right || set->y[i] < top || set->y[i] >= bottom))
                removed[i] = true;
            if (!removed[i])
                ++remaining;
        }
    };
    markOutside();

    int boxW = c1 - c0 + 1, boxH = r1 - r0 + 1;
    // Version and packing are chosen anew for the smaller box, so removing empty margins alone can
    // bring back version 5 or the full map.
    int length = ApplySizeRule(params, remaining, boxW, boxH, limit);
    // Version 4 keeps a coordinate halved in a byte: only 0..511 pixels from
    // the box's corner. A set reaching farther is cut further, as for the
    // byte limit, so that no coordinate wraps.
    auto wraps = [&] {
        // Only version 4 has the short reach. A distance of 511 is stored as 255, while 512 would
        // need 256 and wrap to 0.
        if (!fitVersionFour || params->templateVersion != 4)
            return false;
        for (int i = 0; i < n; ++i)
            if (!removed[i] && (set->x[i] - left > kVersionFourReach || set->y[i] - top > kVersionFourReach))
                return true;
        return false;
    };
    if (length > limit || wraps()) {
        // Centre: the cores' mean position, else the minutiae's mean position,
        // both rounded towards zero to a multiple of 16.
        int cx = 0, cy = 0;
        if (block) {
            int cores = 0, sx = 0, sy = 0;
            const int points = std::clamp(block->pointCount, 0, kMaxSingularPoints);
            for (int i = 0; i < points; ++i) {
                // Only points of kind 1 count as cores; the others have no influence on the
                // centre.
                if (block->pointKind[i] == 1) {
                    sx += block->pointX[i];
                    sy += block->pointY[i];
                    ++cores;
                }
            }
            if (cores > 0) {
                cx = sx / cores;
                cy = sy / cores;
            }
        }
        // A centre of 0,0 stands for "no cores found". The fallback averages all n minutiae,
        // including those already flagged as outside the box.
        if (cx == 0 && cy == 0) {
            int sx = 0, sy = 0;
            for (int i = 0; i < n; ++i) {
                sx += set->x[i];
                sy += set->y[i];
            }
            cx = sx / n;
            cy = sy / n;
        }
        // Rounding puts the centre on a block border, like the box edges: 205 becomes 192.
        cx = cx / 16 * 16;
        cy = cy / 16 * 16;

        // Getting here means version 4 with a packed map, since the size rule exceeds the limit
        // only with that choice and the reach test applies only to version 4. The choice stays
        // fixed while the box shrinks, even if a larger layout would fit again.
        const int version = params->templateVersion;
        const bool packed = params->packedBlockMap != 0;
        // The box tests end the loop once no block is left, even if the limit has still not been
        // met.
        while ((length > limit || wraps()) && right > left && bottom > top) {
            // The side farthest from the centre loses one block per round, and ties go to the
            // earlier entry. With the centre at 96,96 in a box of 256 x 192 the distances are 96,
            // 160, 96, 96, so right drops to 240.
            const int distances[4] = {cx - left, right - cx, cy - top, bottom - cy};
            int side = 0;
            for (int s = 1; s < 4; ++s)
                if (distances[s] > distances[side])
                    side = s;
            switch (side) {
            case 0: left += 16; break;
            case 1: right -= 16; break;
            case 2: top += 16; break;
            default: bottom -= 16; break;
            }
            // The flags must be updated before the length, which depends on how many minutiae
            // remain.
            markOutside();
            boxW = (right - left) / 16;
            boxH = (bottom - top) / 16;
            length = LengthFor(remaining, boxW, boxH, version, packed);
        }
        // The map is moved by these block offsets below, so they have to follow the shrunken box.
        c0 = left / 16;
        r0 = top / 16;
    }

    // Move everything so that the box starts at 0,0.
    params->originX += left;
    // The origin is added to, not replaced, so a position plus the origin stays the same through
    // repeated crops.
    params->originY += top;
    // Dropping comes before shifting: the flags refer to the old positions, and only minutiae
    // inside the box are sure to get coordinates of 0 or more.
    DropMarked(set, removed);
    for (int i = 0; i < set->count; ++i) {
        set->x[i] = static_cast<int16_t>(set->x[i] - left);
        set->y[i] = static_cast<int16_t>(set->y[i] - top);
    }
    if (block) {
        const int points = std::clamp(block->pointCount, 0, kMaxSingularPoints);
        // Singular points are shifted but none is dropped, so one to the left of or above the box
        // ends up with a negative coordinate.
        for (int i = 0; i < points; ++i) {
            block->pointX[i] = static_cast<int16_t>(block->pointX[i] - left);
            block->pointY[i] = static_cast<int16_t>(block->pointY[i] - top);
        }
    }
    for (int r = 0; r < kBlockMapSize; ++r) {
        for (int c = 0; c < kBlockMapSize; ++c) {
            const bool inside = r < boxH && c < boxW;
            // The map is moved in place. Going upwards through rows and columns works because each
            // source cell lies at or after its target and so has not been overwritten yet.
            set->blockMap[r][c] = inside ? set->blockMap[r + r0][c + c0] : kBlockBackground;
        }
    }
    set->gridWidth = static_cast<uint8_t>(boxW);
    set->gridHeight = static_cast<uint8_t>(boxH);
}

} // namespace

void CropMinutiaeSet(ExtractionParams* params, MinutiaeSet* set, SingularPointBlock* block, int limit)
{
    // Here only the byte limit counts; version-4 coordinates are not tested for their reach.
    CropSet(params, set, block, limit, false);
}

void EncodeTemplate(ExtractionParams* params, MinutiaeSet* set, uint8_t templateQuality, uint8_t* out, int limit)
{
    // The buffer must hold limit bytes. Clearing it first means that an early return leaves a zero
    // minutia count, which IsValidTemplate rejects.
    if (limit > 0)
        memset(out, 0, limit);
    if (!set || set->count <= 0 || limit < kTemplateHeaderSize)
        return;
    // The count has one header byte. The first 255 minutiae in the set's order are kept, and the
    // caller's set is shortened.
    if (set->count > kMaxTemplateMinutiae)
        set->count = kMaxTemplateMinutiae;
    LimitGridToHeader(set);
    if (set->count == 0)
        return;

    bool beyondReach = false;
    // This call also stores the version that the loop below tests, so it has to come first. With
    // version 5 the loop ends at once.
    const bool tooLong = CalcTemplateSize(params, set, limit) > limit;
    for (int i = 0; i < set->count && params->templateVersion == 4; ++i)
        beyondReach = beyondReach || set->x[i] > kVersionFourReach || set->y[i] > kVersionFourReach;
    // No singular points are passed, so any further shrinking is centred on the mean of the
    // minutiae.
    if (tooLong || beyondReach)
        CropSet(params, set, nullptr, limit, true);

    // Read only now, because cropping may have changed the version, the packing and the grid size.
    const int version = params->templateVersion;
    const bool packed = params->packedBlockMap != 0;
    const int width = set->gridWidth;
    const int height = set->gridHeight;

    // The low three bits hold the version and the upper five the header length: 0x45 gives version
    // 5 and 0x45 / 8 = 8 bytes, which is how the decoder splits it.
    out[0] = static_cast<uint8_t>(0x40 + version);
    out[1] = static_cast<uint8_t>(set->count);
    // The top bit marks a full map and is left clear for a packed one.
    out[2] = static_cast<uint8_t>((width & 0x3F) | (packed ? 0 : 0x80));
    out[3] = static_cast<uint8_t>(height & 0x3F);
    out[4] = templateQuality;
    out[5] = static_cast<uint8_t>(params->headerNibbleHigh * 8 + params->headerNibbleLow);
    out[6] = params->headerByte6;
    out[7] = params->headerByte7;

    uint8_t* p = out + kTemplateHeaderSize;
    for (int i = 0; i < set->count; ++i) {
        const int x = set->x[i];
        const int y = set->y[i];
        const int a = set->angle[i];
        // Quality has seven bits in both versions; the eighth carries the angle's lowest bit or
        // the type.
        const int q = std::min<int>(set->quality[i], 127);
        // Five bytes hold 10 bits of x, 10 of y, 4 of type, 9 of angle and 7 of quality. For x =
        // 301 and y = 200 the bytes begin 75, 76, and the third has 8 in its upper half.
        if (version == 5) {
            p[0] = static_cast<uint8_t>(x >> 2);
            p[1] = static_cast<uint8_t>(((x & 3) << 6) | ((y >> 4) & 0x3F));
            p[2] = static_cast<uint8_t>(((y & 0x0F) << 4) | (set->type[i] & 0x0F));
            p[3] = static_cast<uint8_t>(a >> 1);
            p[4] = static_cast<uint8_t>(((a & 1) << 7) | q);
            p += 5;
        } else {
            // Halving loses the lowest bit, so 301 is stored as 150 and decoded as 300.
            p[0] = static_cast<uint8_t>(x / 2);
            p[1] = static_cast<uint8_t>(y / 2);
            // Scales the angle by about 0.708 with rounding so that 359 still fits a byte, as 254.
            // An angle of 90 is stored as 64, and the decoder turns 64 back into 90.
            p[2] = static_cast<uint8_t>((a * 70833 + 50000) / 100000);
            // Only the lowest bit of the type survives in version 4.
            p[3] = static_cast<uint8_t>(((set->type[i] & 1) << 7) | q);
            p += 4;
        }
    }

    if (!packed) {
        for (int r = 0; r < height; ++r) {
            memcpy(p, set->blockMap[r], width);
            p += width;
        }
    } else {
        // Cells are counted across row ends without padding, so with an odd width one byte can
        // hold the end of one row and the start of the next.
        int cell = 0;
        for (int r = 0; r < height; ++r) {
            for (int c = 0; c < width; ++c, ++cell) {
                const uint8_t v = PackCell(set->blockMap[r][c]);
                // The even cell writes the whole byte and the odd one adds its lower half, so this
                // order matters. An odd total leaves the last lower half 0.
                if (cell % 2 == 0)
                    p[cell / 2] = static_cast<uint8_t>(v << 4);
                else
                    p[cell / 2] |= v;
            }
        }
    }
}

uint16_t GetTemplateLength(const uint8_t* tpl)
{
    // Reads the first four bytes unchecked, so the caller must supply at least those.
    const int count = tpl[1];
    const int perMinutia = tpl[0] & 7;
    int map;
    if (tpl[2] & 0x80)
        map = (tpl[2] & 0x3F) * (tpl[3] & 0x3F);
    else
        map = (tpl[2] * tpl[3] + 1) / 2;
    return static_cast<uint16_t>(kTemplateHeaderSize + count * perMinutia + map);
}

int DecodeTemplate(MinutiaeSet* set, uint8_t* templateQuality, const uint8_t* tpl, size_t length)
{
    if (!set || !tpl || length < kTemplateHeaderSize)
        return kEngineInvalidParameters;
    const int count = tpl[1];
    const int width = tpl[2] & 0x3F;
    const int height = tpl[3] & 0x3F;
    const bool full = (tpl[2] & 0x80) != 0;
    const int start = tpl[0] / 8;
    const int perMinutia = tpl[0] & 7;
    const int version = perMinutia;
    const size_t mapStart = static_cast<size_t>(start) + static_cast<size_t>(count) * perMinutia;
    // Both tests come before the first write, so a rejected template leaves the set as it was. The
    // minutiae lie before the map, so this bound covers them too.
    if (count > set->capacity || mapStart + MapBytes(width, height, !full) > length)
        return kEngineInvalidParameters;

    set->count = count;
    set->gridWidth = static_cast<uint8_t>(width);
    set->gridHeight = static_cast<uint8_t>(height);
    if (templateQuality)
        *templateQuality = tpl[4];

    // Coordinates are held to the last pixel of the grid: with 20 columns, a stored x of 330
    // becomes 319.
    const int maxX = width * 16 - 1;
    const int maxY = height * 16 - 1;
    if (version == 5 || version == 4) {
        const uint8_t* p = tpl + start;
        for (int i = 0; i < count; ++i, p += version) {
            int x, y;
            if (version == 5) {
                x = (p[0] << 2) | (p[1] >> 6);
                y = ((p[1] & 0x3F) << 4) | (p[2] >> 4);
                set->type[i] = p[2] & 0x0F;
                set->angle[i] = static_cast<int16_t>((p[3] << 1) | (p[4] >> 7));
                set->quality[i] = p[4] & 0x7F;
            } else {
                x = p[0] * 2;
                y = p[1] * 2;
                set->angle[i] = static_cast<int16_t>((p[2] * 100000 + 35416) / 70833);
                set->type[i] = p[3] >> 7;
                set->quality[i] = p[3] & 0x7F;
            }
            set->x[i] = static_cast<int16_t>(std::min(x, maxX));
            set->y[i] = static_cast<int16_t>(std::min(y, maxY));
        }
    }

    const uint8_t* map = tpl + mapStart;
    if (full) {
        for (int r = 0; r < height; ++r)
            memcpy(set->blockMap[r], map + r * width, width);
    } else {
        int cell = 0;
        for (int r = 0; r < height; ++r) {
            for (int c = 0; c < width; ++c, ++cell) {
                const uint8_t byte = map[cell / 2];
                const int v = (cell % 2 == 0) ? byte >> 4 : byte & 0x0F;
                // Undoes PackCell up to its rounding: 100 was packed as 13 and returns as 104.
                // Cells that had no direction come back as background, since both share the value
                // 15.
                set->blockMap[r][c] = v == 15 ? kBlockBackground : static_cast<uint8_t>(v * 8);
            }
        }
    }
    return kEngineOk;
}

int IsValidTemplate(const uint8_t* tpl, int limit)
{
    if (!tpl || limit < kTemplateHeaderSize)
        return 0;
    const int count = tpl[1];
    const int width = tpl[2] & 0x3F;
    const int height = tpl[3] & 0x3F;
    // The upper bound is tighter than the encoder's 255, so a template with 201 or more minutiae
    // does not pass.
    if (count < 1 || count > 200 || width < 1 || height < 1)
        return 0;
    const int map = (tpl[2] & 0x80) ? width * height : width * height / 2;
    const int version = tpl[0] & 7;
    // Later steps use the version as the stride through the minutiae, so anything but 4 or 5 ends
    // here.
    if (version != 5 && version != 4)
        return 0;
    if (limit < kTemplateHeaderSize + count * version + map)
        return 0;
    // The header's length bits place the minutiae; they must lie inside too.
    const int start = tpl[0] / 8;
    if (start + count * version > limit)
        return 0;
    const uint8_t* p = tpl + start;
    for (int i = 0; i < count; ++i, p += version) {
        int x, y;
        if (version == 5) {
            x = p[0] * 4 + p[1] / 64;
            y = (p[1] % 64) * 16 + p[2] / 16;
        } else {
            x = 2 * p[0];
            y = 2 * p[1];
        }
        // One block beyond the grid is tolerated: with 20 columns, x may reach 335. DecodeTemplate
        // pulls such values back inside.
        if (x > 16 * width + 15 || y > 16 * height + 15)
            return 0;
    }
    return 1;
}
