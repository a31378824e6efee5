// The size a picture file claims, read from its header alone, and the
// bounds a photo must keep before anything decodes it.

#include <gtest/gtest.h>

#include <string>

#include "app/core/ImageHeader.h"
#include "tests/app/fuzz/ImageHeaderSeeds.h"

using namespace ostrel::image;
using namespace ostrel::test;

namespace {

// Passes the string's own size, because headers contain zero bytes that would end a C string
// early.
bool Read(const std::string& bytes, ImageHeader& header)
{
    return ReadImageHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), header);
}

// Gives the kind only when the header can be read and the picture keeps the limits. Both failures
// come back as None, so tests use Read to tell them apart.
ImageKind Within(const std::string& bytes)
{
    return PhotoKindWithinLimits(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(ImageHeader, ReadsTheSizeEachKindOfPictureClaims)
{
    // The new segment goes in after the two-byte start marker. Its length 0x0b counts itself but
    // not the marker, 13 bytes in all. The frame header inside claims 4096 x 4096, so a reader
    // that searched for the frame marker instead of stepping over segments would not find 320 x
    // 200.
    std::string afterThumbnail = JpegHeader(320, 200);
    // An APP1 segment (a thumbnail's frame header inside it) comes first.
    afterThumbnail.insert(2, std::string("\xff\xe1\0\x0b\xff\xc0\0\x11\x08\x10\0\x10\0", 13));
    struct Case {
        const char* what;
        std::string bytes;
        ImageKind kind;
        int width, height;
        bool withinLimits;
    };
    // The limit applies to each side: 4096 x 4096 passes, 4097 x 1 does not. A width of zero is
    // read but refused. A negative BMP height only means top-down rows, so its absolute value is
    // reported.
    const Case cases[] = {
        {"PNG", PngHeader(640, 480), ImageKind::Png, 640, 480, true},
        {"PNG claiming 16000 x 16000", PngHeader(16000, 16000), ImageKind::Png, 16000, 16000, false},
        {"PNG of 4096 x 4096", PngHeader(4096, 4096), ImageKind::Png, 4096, 4096, true},
        {"PNG of 4097 x 1", PngHeader(4097, 1), ImageKind::Png, 4097, 1, false},
        {"PNG of no pixels", PngHeader(0, 480), ImageKind::Png, 0, 480, false},
        {"JPEG", JpegHeader(640, 480), ImageKind::Jpeg, 640, 480, true},
        {"JPEG claiming 60000 x 60000", JpegHeader(60000, 60000), ImageKind::Jpeg, 60000, 60000, false},
        {"JPEG with a segment before its frame", afterThumbnail, ImageKind::Jpeg, 320, 200, true},
        {"BMP stored top-down", BmpHeader(640, -480), ImageKind::Bmp, 640, 480, true},
        {"BMP claiming 100000 wide", BmpHeader(100000, 10), ImageKind::Bmp, 100000, 10, false},
        {"GIF", GifHeader(320, 240), ImageKind::Gif, 320, 240, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageHeader header;
        ASSERT_TRUE(Read(c.bytes, header));
        EXPECT_EQ(header.kind, c.kind);
        EXPECT_EQ(header.width, c.width);
        EXPECT_EQ(header.height, c.height);
        EXPECT_EQ(Within(c.bytes), c.withinLimits ? c.kind : ImageKind::None);
    }
}

TEST(ImageHeader, BytesThatStateNoSizeAreNoPicture)
{
    std::string scanFirst = JpegHeader(640, 480);
    // Offset 20 is where the frame marker stands, after the start marker and the APP0 segment.
    scanFirst.replace(20, 2, "\xff\xda"); // the picture's data before any frame header
    std::string badLength = JpegHeader(640, 480);
    badLength[5] = 0x01; // an APP0 length below its own two bytes
    std::string oversized = PngHeader(64, 48);
    // One byte over the limit with an intact header, so only the file size can cause the refusal.
    oversized.resize(kMaxPhotoBytes + 1, '\0');
    struct Case {
        const char* what;
        std::string bytes;
        bool header; // the header reads, though the photo is refused
    };
    // A PNG states its height in bytes 20-23, so a cut at 20 leaves only the width. A negative
    // width, unlike a negative height, has no meaning in a BMP and is rejected.
    const Case cases[] = {
        {"empty", "", false},
        {"text", "not a picture at all", false},
        {"PNG cut in its header", PngHeader(640, 480).substr(0, 20), false},
        {"PNG without IHDR first", std::string("\x89PNG\r\n\x1a\n\0\0\0\0IEND\0\0\0\0\0\0\0\0", 24), false},
        {"JPEG scan before its frame", scanFirst, false},
        {"JPEG segment shorter than its length", badLength, false},
        {"JPEG cut before its frame", JpegHeader(640, 480).substr(0, 22), false},
        {"BMP cut", BmpHeader(640, 480).substr(0, 20), false},
        {"BMP of negative width", BmpHeader(-640, 480), false},
        {"a photo file beyond the store's limit", oversized, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageHeader header;
        EXPECT_EQ(Read(c.bytes, header), c.header);
        EXPECT_EQ(Within(c.bytes), ImageKind::None);
    }
}

} // namespace
