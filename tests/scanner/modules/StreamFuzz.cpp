// Fuzz entry point of the first-generation sensor's stream decoding: any
// bytes, repeated to the length of a frame's stream, searched for lines,
// their headers decoded and the picture rebuilt (the geometry after it reads
// fixed places only).
#include "scanner/VeltaraSensor.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static std::vector<uint8_t> stream(kStreamBufferBytes);
    static std::vector<uint8_t> picture(kStreamPictureWidth * kStreamPictureHeight);
    for (size_t at = 0; at < stream.size(); at += size)
        memcpy(stream.data() + at, data, std::min(size, stream.size() - at));
    if (size >= 6)
        DecodeLineHeader(data);
    FindFrameLine(stream.data());
    DecodeStreamPicture(stream.data(), picture.data());
    return 0;
}
