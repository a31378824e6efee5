// Fuzz target: the desktop card reader over a card image from outside. The
// input is a card layout (28 bytes), a primary site key (6 bytes), a flag
// byte (bit 0: a 4K card; bit 1: the factory key as secondary key; bit 2: a
// model 620 reader) and the card image (cut or zero-filled to its size).
// Every header and template operation runs over it; template buffers are
// exactly 384 bytes, so a layout that made the reader overrun one stops here.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/cardreader/DesktopCardReader.h"
#include "platform/cardreader/SimulatedCard.h"

using namespace ostrel::cardreader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kPrefix = sizeof(MifareLayout) + 6 + 1;
    if (size < kPrefix)
        return 0;
    MifareConfig config{};
    std::memcpy(&config.layout, data, sizeof(MifareLayout));
    const uint8_t* key = data + sizeof(MifareLayout);
    const uint8_t flags = data[kPrefix - 1];
    const size_t blocks = (flags & 1) ? kBlocks4K : kBlocks1K;
    std::vector<uint8_t> image(blocks * kBlockSize, 0);
    std::memcpy(image.data(), data + kPrefix, std::min(image.size(), size - kPrefix));

    auto device = std::make_unique<SimulatedCardReader>();
    device->version = (flags & 4) ? "DE-620" : "DE-600";
    device->PlaceCard(SimulatedMifareCard::FromImage(std::move(image)));
    SetCardReaderDevice(std::move(device));

    CDesktopCardReader reader;
    if (reader.Open(reinterpret_cast<const unsigned char*>(&config)) == 0) {
        reader.LoadSiteKeys(key, (flags & 2) ? kFactoryKey.data() : nullptr);
        uint8_t serial[8] = {};
        reader.DetectCard(serial);
        reader.SelectCard(serial);
        CardHeaderInfo header{};
        reader.ReadCardHeader(&header);
        for (int index = -1; index <= 4; ++index) {
            std::vector<uint8_t> buffer(kCardTemplateBufferSize);
            reader.ReadTemplate(index, buffer.data());
            reader.WriteTemplate(index, buffer.data());
        }
        reader.WriteCardHeader(&header);
        reader.EraseCard();
    }
    SetCardReaderDevice(nullptr);
    return 0;
}
