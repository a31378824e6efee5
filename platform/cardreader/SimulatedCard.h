#pragma once

// A simulated Mifare Classic card and a simulated desktop reader to hold it.
// The card keeps its whole image (trailers with their keys and access bits
// included, as a raw 1K or 4K dump), answers key A authentication sector by
// sector and obeys the access conditions of each sector: key A never reads
// back, data blocks and trailer parts are read and written only where the
// access bits allow it, block 0 is read-only, and a sector given invalid
// access bits is blocked for good, as on a real card.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/cardreader/MifareGeometry.h"
#include "platform/cardreader/ReaderPort.h"

namespace ostrel::cardreader {

class SimulatedMifareCard {
public:
    // A card as it leaves the factory: block 0 with the serial number, every
    // trailer with the factory key as key A and key B and the transport access bits.
    static std::shared_ptr<SimulatedMifareCard> FactoryFresh(int blockCount, uint32_t serial);
    // A card with the given image (1024 or 4096 bytes); null for another size.
    static std::shared_ptr<SimulatedMifareCard> FromImage(std::vector<uint8_t> image);
    // A card kept in a file (a raw image); a missing file becomes a
    // factory-fresh 1K card with a random serial number. Every write is saved.
    // Null when the file cannot be read or holds no card image.
    static std::shared_ptr<SimulatedMifareCard> FromFile(const std::string& path);

    int BlockCount() const { return static_cast<int>(m_image.size()) / kBlockSize; }
    // The serial number: the first four bytes of block 0, least significant first.
    uint32_t Serial() const;
    const std::vector<uint8_t>& Image() const { return m_image; }
    const uint8_t* Block(int block) const { return m_image.data() + block * kBlockSize; }
    bool IsSectorBlocked(int sector) const;

    // Drops the authentication (the card is selected anew).
    void Halt() { m_authSector = -1; }
    // Opens the sector of `block` with key A; false (and no sector open) when
    // the key does not match or the sector is blocked.
    bool Authenticate(int block, const SectorKey& keyA);
    // One block of the open sector, as the access bits allow.
    bool Read(int block, uint8_t data[16]) const;
    bool Write(int block, const uint8_t data[16]);

private:
    explicit SimulatedMifareCard(std::vector<uint8_t> image) : m_image(std::move(image)) {}
    // C1 C2 C3 of an access group of the sector (C1 the high bit), or -1
    // when the trailer's access bits are not valid.
    int AccessCondition(int sector, int group) const;
    bool Save() const;

    std::vector<uint8_t> m_image;
    std::vector<int> m_blockedSectors;
    int m_authSector = -1;
    std::string m_path; // file the image is saved to, empty for none
};

// A desktop reader whose field holds a simulated card (or none). Tests make it
// absent, take the card away and make single block transfers fail.
class SimulatedCardReader : public CardReaderDevice {
public:
    SimulatedCardReader();

    void PlaceCard(std::shared_ptr<SimulatedMifareCard> card) { m_card = std::move(card); }
    void RemoveCard() { m_card.reset(); }
    SimulatedMifareCard* Card() const { return m_card.get(); }

    // A reader that is not attached opens no port and loads no key.
    bool attached = true;
    std::string version = "DE-620 V1.0 (simulated)";
    uint32_t customId = 0; // the card's 24-bit custom ID that polling reports
    // The next read (or write) of this block fails; -1 for none.
    int failReadBlock = -1;
    int failWriteBlock = -1;
    // Transfers since the reader was made.
    int authentications = 0;
    int blockReads = 0;
    int blockWrites = 0;

    int Open() override;
    int LoadKey(int slot, const uint8_t key[6]) override;
    std::string Version() override { return version; }
    int RequestCard() override;
    int SelectCard(uint8_t serial[4]) override;
    int Poll(uint8_t* ident, int capacity) override;
    int Authenticate(int slot, int block, uint8_t serial[4]) override;
    int ReadBlock(int block, uint8_t data[16]) override;
    int WriteBlock(int block, const uint8_t data[16]) override;

private:
    KeySlots m_slots;
    std::shared_ptr<SimulatedMifareCard> m_card;
};

} // namespace ostrel::cardreader
