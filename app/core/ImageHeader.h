#pragma once

// The size a picture file claims, read from its header alone (PNG, JPEG, BMP,
// GIF), so that a picture can be refused before anything decodes it: a few
// hundred bytes that claim 16000 x 16000 pixels would otherwise cost the
// memory of the whole picture.

#include <cstddef>
#include <cstdint>

namespace ostrel::image {

enum class ImageKind { None, Png, Jpeg, Bmp, Gif };

struct ImageHeader {
    ImageKind kind = ImageKind::None;
    int width = 0;
    int height = 0;
};

// The width and height the header states; false for bytes that are none of
// the four kinds or whose header is cut short or malformed.
bool ReadImageHeader(const uint8_t* data, size_t size, ImageHeader& header);

// What a reader's camera makes at most, and the largest photo file the store
// keeps (the user photo's limit).
inline constexpr int kMaxPhotoSide = 4096;
inline constexpr size_t kMaxPhotoBytes = 524288;

// Whether a photo may be decoded, as the kind its header names: at most
// kMaxPhotoBytes, and a header stating 1 to kMaxPhotoSide pixels each way.
// ImageKind::None for any other bytes.
ImageKind PhotoKindWithinLimits(const uint8_t* data, size_t size);

} // namespace ostrel::image
