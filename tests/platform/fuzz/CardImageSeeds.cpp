// Writes the seed corpus of the card-image fuzz target: user cards written by
// the reader itself under the offered layouts, on 1K and 4K cards.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cardreader/DesktopCardReader.h"
#include "platform/cardreader/SimulatedCard.h"

using namespace ostrel::cardreader;

// Builds one fuzz input per card layout by letting the real reader write a card and then saving
// what that card holds. For each layout a factory-fresh card goes into a simulated device, and the
// reader is opened with the layout, given the keys, and writes a header and its templates. The
// layout, site key, a flag byte and the card image are then joined in that order, which is the
// order the fuzz target takes them apart. Files are named card0 to card2.
int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const SectorKey siteKey = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    const MifareLayout layouts[] = {{4, 2, 334, {8, 36, 0, 0}}, {4, 4, 382, {8, 44, 80, 126}}, {12, 1, 254, {16, 0, 0, 0}}};
    int n = 0;
    for (const MifareLayout& layout : layouts) {
        // Only the second layout has a fourth start block (126), so it alone gets a 4K card.
        const int blocks = layout.nStartBlock[3] > 0 ? kBlocks4K : kBlocks1K;
        auto card = SimulatedMifareCard::FactoryFresh(blocks, 0x01020304u + n);
        auto device = std::make_unique<SimulatedCardReader>();
        device->PlaceCard(card);
        SetCardReaderDevice(std::move(device));
        MifareConfig config{};
        config.layout = layout;
        CDesktopCardReader reader;
        reader.Open(reinterpret_cast<const unsigned char*>(&config));
        reader.LoadSiteKeys(siteKey.data(), kFactoryKey.data());
        CardHeaderInfo header{};
        header.nUserID = 1000 + n;
        header.byTemplateCount = static_cast<uint8_t>(layout.nTemplateCount);
        std::memcpy(header.szName, "Seed", 4);
        reader.WriteCardHeader(&header);
        for (int i = 0; i < layout.nTemplateCount; ++i) {
            std::vector<uint8_t> bytes(kCardTemplateBufferSize, static_cast<uint8_t>(i * 31 + 7));
            reader.WriteTemplate(i, bytes.data());
        }
        std::vector<uint8_t> input(sizeof(MifareLayout) + 7);
        std::memcpy(input.data(), &layout, sizeof(MifareLayout));
        std::memcpy(input.data() + sizeof(MifareLayout), siteKey.data(), 6);
        // The last prefix byte holds the flags: 3 for the 4K card, 2 for a 1K card. Bit 1 is set
        // on each because the factory key was loaded as secondary key above.
        input.back() = static_cast<uint8_t>((blocks == kBlocks4K ? 1 : 0) | 2);
        // The fuzzer's inputs stop at 4096 bytes: a 4K image is cut, the rest reads as zero.
        const auto& image = card->Image();
        input.insert(input.end(), image.begin(), image.begin() + std::min<size_t>(image.size(), 4096 - input.size()));
        std::ofstream(std::string(argv[1]) + "/card" + std::to_string(n++), std::ios::binary)
            .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    }
    SetCardReaderDevice(nullptr);
    return 0;
}
