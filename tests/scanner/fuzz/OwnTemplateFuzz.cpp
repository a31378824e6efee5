// Fuzz target: own-format templates from outside (readers, cards, files).

#include "tests/scanner/fuzz/FuzzCommon.h"

#include "scanner/engine/TemplateFitting.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::Engine& e = enginefuzz::TheEngine();
    IsValidTemplate(data, static_cast<int>(size));
    uint8_t quality = 0;
    if (DecodeTemplate(&e.set, &quality, data, size) != kEngineOk)
        return 0;
    enginefuzz::MatchDecoded(e, MatchMinutiae);

    // Written again within the stored size and within a card's.
    uint8_t out[kTemplateSizeLimit];
    int length = 0;
    FitTemplateToSize(out, data, size, kTemplateSizeLimit, &length, 0);
    FitTemplateToSize(out, data, size, 160, &length, 0);
    return 0;
}
