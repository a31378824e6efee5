// Fuzz targets: ISO/IEC 19794-2 records (ISO_RECORD) or ANSI INCITS 378
// records from outside.

#include "tests/scanner/fuzz/FuzzCommon.h"

#include "scanner/engine/StandardRecords.h"
#include "scanner/engine/TemplateFitting.h"

#include <cstddef>
#include <cstdint>

// ISO_RECORD chooses the decoder at compile time, so one source builds two targets. A refused
// record ends the run; an accepted one stays in the shared engine's set, which the matching at the
// end reads, so decoding has to come first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::Engine& e = enginefuzz::TheEngine();
    uint8_t quality = 0;
#ifdef ISO_RECORD
    if (ReadIsoRecord(data, size, &e.set, &quality) != kEngineOk)
        return 0;
    uint8_t out[kTemplateSizeLimit];
    int length = 0;
    FitTemplateToSize(out, data, size, kTemplateSizeLimit, &length, 1);
#else
    if (ReadAnsiRecord(data, size, &e.set, &quality) != kEngineOk)
        return 0;
    uint8_t out[kTemplateSizeLimit];
    int length = 0;
    WriteAnsiRecord(kTemplateSizeLimit, &e.set, 0, 0, out, &length, 1024, 1024);
#endif
    enginefuzz::MatchDecoded(e, MatchStandardMinutiae);
    return 0;
}
