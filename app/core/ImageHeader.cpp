/*
 * Recognises a PNG, JPEG, BMP or GIF picture by its first bytes and reads the width and height its
 * header states, without touching the pixel data. ReadImageHeader clears the result and tries one
 * reader per format until one accepts. Each reader checks the buffer length before it reads a
 * field and writes the result only when it succeeds. PhotoKindWithinLimits adds the limits on file
 * size and picture sides.
 */
#include "app/core/ImageHeader.h"

#include <climits>
#include <cstring>

namespace ostrel::image {
namespace {

uint32_t Big16(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 8 | p[1];
}

uint32_t Big32(const uint8_t* p)
{
    // Big16 gives an unsigned value, so a first byte of 0x80 or more shifts into the top bit
    // without signed overflow.
    return Big16(p) << 16 | Big16(p + 2);
}

uint32_t Little16(const uint8_t* p)
{
    return static_cast<uint32_t>(p[1]) << 8 | p[0];
}

uint32_t Little32(const uint8_t* p)
{
    return Little16(p + 2) << 16 | Little16(p);
}

bool Png(const uint8_t* data, size_t size, ImageHeader& header)
{
    static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The signature, then the IHDR chunk: its length, its type, width, height.
    if (size < 24 || std::memcmp(data, kSignature, sizeof kSignature) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return false;
    // The signature takes 8 bytes, the chunk length 4 and the type 4, so the width is at 16 and
    // the height ends at 24, the least size accepted above.
    const uint32_t width = Big32(data + 16);
    const uint32_t height = Big32(data + 20);
    // Larger values would not fit the header's int fields.
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return false;
    header = {ImageKind::Png, static_cast<int>(width), static_cast<int>(height)};
    return true;
}

// Walks the markers to the first frame header (SOF0-SOF15 but DHT, JPG and DAC).
bool Jpeg(const uint8_t* data, size_t size, ImageHeader& header)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    size_t at = 2;
    while (at + 1 < size) {
        if (data[at] != 0xFF)
            return false;
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF) { // fill byte
            // Moves one byte only, as the second 0xFF may itself start the marker: FF FF C0 is
            // read as FF C0.
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) // no length of their own
            continue;
        if (marker == 0xD9 || marker == 0xDA) // the end, or the picture, before any frame header
            return false;
        if (at + 2 > size)
            return false;
        // The length counts its own two bytes but not the marker. With a marker at 2, `at` is 4
        // here, and a length of 16 puts the next marker at 20.
        const size_t length = Big16(data + at);
        if (length < 2 || at + length > size)
            return false;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Precision, then height and width.
            if (length < 7)
                return false;
            // Two length bytes, one of precision and two each for height and width make the 7
            // required above, and the segment is known to lie inside the buffer.
            header = {ImageKind::Jpeg, static_cast<int>(Big16(data + at + 5)), static_cast<int>(Big16(data + at + 3))};
            return true;
        }
        at += length;
    }
    return false;
}

bool Bmp(const uint8_t* data, size_t size, ImageHeader& header)
{
    if (size < 26 || data[0] != 'B' || data[1] != 'M')
        return false;
    // The info header follows a 14-byte file header and starts with its own size, which tells the
    // two layouts apart.
    const uint32_t infoSize = Little32(data + 14);
    if (infoSize == 12) { // the old core header: 16-bit sizes
        header = {ImageKind::Bmp, static_cast<int>(Little16(data + 18)), static_cast<int>(Little16(data + 20))};
        return true;
    }
    if (infoSize < 40)
        return false;
    const auto width = static_cast<int32_t>(Little32(data + 18));
    const auto height = static_cast<int32_t>(Little32(data + 22));
    // A negative height is a picture stored top-down.
    if (width < 0 || height == INT32_MIN)
        return false;
    // A stored height of -480 gives 480; INT32_MIN is refused above because its negation does not
    // fit an int.
    header = {ImageKind::Bmp, width, height < 0 ? -height : height};
    return true;
}

bool Gif(const uint8_t* data, size_t size, ImageHeader& header)
{
    if (size < 10 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
        return false;
    header = {ImageKind::Gif, static_cast<int>(Little16(data + 6)), static_cast<int>(Little16(data + 8))};
    return true;
}

} // namespace

bool ReadImageHeader(const uint8_t* data, size_t size, ImageHeader& header)
{
    header = ImageHeader{};
    if (!data)
        return false;
    return Png(data, size, header) || Jpeg(data, size, header) || Bmp(data, size, header) || Gif(data, size, header);
}

ImageKind PhotoKindWithinLimits(const uint8_t* data, size_t size)
{
    ImageHeader header;
    // The size test comes first, so an oversized file is not parsed. Sides of 0, which the format
    // readers let through, are refused here.
    const bool within = size <= kMaxPhotoBytes && ReadImageHeader(data, size, header) && header.width >= 1 &&
                        header.width <= kMaxPhotoSide && header.height >= 1 && header.height <= kMaxPhotoSide;
    return within ? header.kind : ImageKind::None;
}

} // namespace ostrel::image
