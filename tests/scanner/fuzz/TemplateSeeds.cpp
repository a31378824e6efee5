// Writes seed corpora for the template fuzz targets: records made by the
// encoders from a few generated fingers. Usage: seeds_<target> <folder>;
// the target's kind comes from SEED_KIND (0 own, 1 ISO, 2 ANSI).

#include "scanner/engine/StandardRecords.h"
#include "tests/scanner/EngineFixtures.h"

#include <cstdio>
#include <string>

namespace {

void Write(const std::string& folder, int index, const uint8_t* data, int length)
{
    const std::string path = folder + "/seed" + std::to_string(index);
    if (FILE* f = fopen(path.c_str(), "wb")) {
        fwrite(data, 1, static_cast<size_t>(length), f);
        fclose(f);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string folder = argv[1];
    const int counts[] = {4, 12, 40, 60, 120};
    const int limits[] = {600, 384, 300, 200};
    int index = 0;
    for (int count : counts) {
        for (int limit : limits) {
            enginetest::OwnedSet s;
            enginetest::FillFinger(s, count, 18, 21, static_cast<uint32_t>(count * 7 + limit));
            ExtractionParams p{};
            SetExtractionDefaults(&p);
            uint8_t out[1024] = {};
            int length = 0;
            if (SEED_KIND == 0) {
                EncodeTemplate(&p, s.get(), 50, out, limit);
                length = GetTemplateLength(out);
            } else if (SEED_KIND == 1) {
                length = WriteIsoRecord(500, limit, s.get(), &p, out, nullptr, 288, 336);
            } else {
                length = WriteAnsiRecord(limit, s.get(), 10, 20, out, nullptr, 288, 336);
            }
            Write(folder, index++, out, length);
        }
    }
    return 0;
}
