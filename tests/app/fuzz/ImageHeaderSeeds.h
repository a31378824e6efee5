#pragma once

// Picture headers of each kind the photo bounds read: the seeds of the fuzz
// target, and the fixtures of its test.

#include <string>
#include <vector>

namespace ostrel::test {

// A PNG of its signature, IHDR (w x h) and IEND, checksums as they are.
inline std::string PngHeader(uint32_t width, uint32_t height)
{
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>((value >> shift) & 0xFF);
    bytes += std::string("\x08\x02\0\0\0\0\0\0\0\0\0\0\0IEND\xae\x42\x60\x82", 21);
    return bytes;
}

// A JPEG start: SOI, an APP0 segment, then a baseline frame header.
inline std::string JpegHeader(uint16_t width, uint16_t height)
{
    std::string bytes("\xff\xd8\xff\xe0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 20);
    bytes += std::string("\xff\xc0\0\x11\x08", 5);
    bytes += static_cast<char>(height >> 8);
    bytes += static_cast<char>(height & 0xFF);
    bytes += static_cast<char>(width >> 8);
    bytes += static_cast<char>(width & 0xFF);
    bytes += std::string("\x03\x01\x22\0\x02\x11\x01\x03\x11\x01\xff\xd9", 12);
    return bytes;
}

// A BMP file header and BITMAPINFOHEADER (negative height: top-down).
inline std::string BmpHeader(int32_t width, int32_t height)
{
    std::string bytes("BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18);
    for (uint32_t value : {static_cast<uint32_t>(width), static_cast<uint32_t>(height)})
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>((value >> shift) & 0xFF);
    bytes += std::string("\x01\0\x18\0", 4) + std::string(24, '\0');
    return bytes;
}

inline std::string GifHeader(uint16_t width, uint16_t height)
{
    std::string bytes = "GIF89a";
    for (uint16_t value : {width, height}) {
        bytes += static_cast<char>(value & 0xFF);
        bytes += static_cast<char>(value >> 8);
    }
    return bytes + std::string("\0\0\0;", 4);
}

inline std::vector<std::string> ImageHeaderSeeds()
{
    return {PngHeader(640, 480), PngHeader(16000, 16000), JpegHeader(640, 480), JpegHeader(60000, 60000),
            BmpHeader(640, -480), GifHeader(320, 240)};
}

} // namespace ostrel::test
