// Fuzz target: extraction of any grey image a sensor or a file may hand over.
// Input: width and height (two bytes each, sides 1..400), the template format
// (one byte: own, ISO, ANSI), then the pixels, repeated to fill the image
// when fewer are given.

#include "scanner/Extractor.h"
#include "scanner/ScannerLibrary.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FingerprintExtractor* extractor = [] {
        FingerprintExtractor* e = nullptr;
        CreateExtractor(&e);
        return e;
    }();
    if (size < 5 || !extractor)
        return 0;
    const int width = 1 + (data[0] | data[1] << 8) % 400;
    const int height = 1 + (data[2] | data[3] << 8) % 400;
    const int formats[] = {kTemplateFormatOwn, kTemplateFormatIso, kTemplateFormatAnsi};
    extractor->templateFormat = formats[data[4] % 3];
    const uint8_t* pixels = data + 5;
    const size_t given = size - 5;
    std::vector<uint8_t> image(static_cast<size_t>(width) * height, 0x80);
    for (size_t i = 0; given && i < image.size(); ++i)
        image[i] = pixels[i % given];

    uint8_t tpl[1024] = {};
    int length = 0;
    int quality = 0;
    const int result = ExtractFromImage(extractor, image.data(), width, height, tpl, &length, &quality);
    if (result != kMatcherOk && result != kExtractionFailed)
        __builtin_trap();
    if (result == kMatcherOk && (length < 0 || length > kTemplateSizeLimit))
        __builtin_trap();
    return 0;
}
