// Fuzz target: the picture header of any bytes is read within them, and a
// photo passes the bounds only with a size both ways from 1 to the limit.
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/core/ImageHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly `size` bytes, so that any read past them is caught.
    std::vector<uint8_t> bytes(data, data + size);
    ostrel::image::ImageHeader header;
    const bool read = ostrel::image::ReadImageHeader(bytes.data(), bytes.size(), header);
    if (read && (header.kind == ostrel::image::ImageKind::None || header.width < 0 || header.height < 0))
        __builtin_trap();
    if (!read && header.kind != ostrel::image::ImageKind::None)
        __builtin_trap();
    const ostrel::image::ImageKind kind = ostrel::image::PhotoKindWithinLimits(bytes.data(), bytes.size());
    if (kind != ostrel::image::ImageKind::None &&
        (!read || kind != header.kind || header.width < 1 || header.height < 1 ||
         header.width > ostrel::image::kMaxPhotoSide || header.height > ostrel::image::kMaxPhotoSide))
        __builtin_trap();
    return 0;
}
