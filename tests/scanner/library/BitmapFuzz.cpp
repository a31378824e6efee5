// Fuzz entry point of the BMP reader: any bytes, read into a buffer of the
// largest accepted image.
#include "scanner/BitmapFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::vector<uint8_t> pixels(kBitmapMaxWidth * kBitmapMaxHeight);
    int width = 0;
    int height = 0;
    ReadBitmapBytes(data, size, &width, &height, pixels.data(), pixels.size());
    return 0;
}
