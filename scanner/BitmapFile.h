#pragma once

// The BMP reader that feeds the extractor from files: uncompressed 1-, 4-,
// 8-bit palette or 24-, 32-bit true-colour images of at most 1024 x 768
// pixels, turned into 8-bit grey, rows top to bottom.

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kBitmapMaxWidth = 1024;
constexpr int kBitmapMaxHeight = 768;

// 1 and width x height grey bytes in `pixels` (which holds `capacity`
// bytes); 0 on any failure. The header is checked whole before any pixel is
// read: an image larger than the limits or than `capacity` is refused.
int ReadBitmapFile(const char* path, int* width, int* height, uint8_t* pixels, size_t capacity);

// The same from bytes in memory.
int ReadBitmapBytes(const uint8_t* data, size_t size, int* width, int* height, uint8_t* pixels, size_t capacity);

// An 8-bit grey image (width x height bytes, rows top to bottom) as the bytes
// of a BMP file: grey palette, rows bottom-up, 500 dpi. Empty for an image
// outside the reader's limits.
std::vector<uint8_t> EncodeGreyBitmap(const uint8_t* pixels, int width, int height);
