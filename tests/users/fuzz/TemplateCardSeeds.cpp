// Writes the seed corpus of the template-card fuzz target: cards of one, two
// and four real templates under the default and larger layouts.

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "scanner/engine/MinutiaeSet.h"
#include "tests/scanner/EngineFixtures.h"
#include "users/cards/CardImage.h"

using namespace ostrel::cards;

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const MifareLayout layouts[] = {kMifareDefaultLayout, kIClassDefaultLayout, {4, 4, 254, {8, 28, 48, 68}}};
    int n = 0;
    for (const MifareLayout& layout : layouts) {
        CardTemplateSlots slots{};
        for (int i = 0; i < layout.nTemplateCount; ++i) {
            enginetest::OwnedSet set;
            enginetest::FillFinger(set, 30 + 10 * i, 16, 20, static_cast<uint32_t>(n * 4 + i + 1));
            ExtractionParams params{};
            SetExtractionDefaults(&params);
            EncodeTemplate(&params, set.get(), 60, slots.source[i], kTemplateBytes);
            slots.duress[i] = static_cast<uint8_t>(i & 1);
        }
        SmartCardHeader header{};
        header.nUserID = 4001 + static_cast<uint32_t>(n);
        header.bySecurityLevel = 6;
        std::memcpy(header.szName, "Seed", 4);
        uint8_t buffer[kCardTemplateBufferBytes];
        const int count = PrepareCardTemplates(layout, 0, slots, header, buffer);
        if (count < 0)
            return 1;
        std::vector<uint8_t> input(sizeof layout + 1 + sizeof header);
        std::memcpy(input.data(), &layout, sizeof layout);
        std::memcpy(input.data() + sizeof layout + 1, &header, sizeof header);
        input.insert(input.end(), buffer, buffer + count * layout.nTemplateSize);
        std::ofstream(std::string(argv[1]) + "/card" + std::to_string(n++), std::ios::binary)
            .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    }
    return 0;
}
