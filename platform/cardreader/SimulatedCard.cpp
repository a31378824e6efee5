/*
 * Keeps a card as one flat byte image and applies the access bits stored in its own sector
 * trailers to reads and writes with key A. Authenticate compares the key and notes one open
 * sector; Read and Write accept only blocks of that sector and then look up the condition for the
 * block. Accepted writes change the image and save it when the card has a file. The reader class
 * forwards to the card it holds and adds key slots, counters and failures on demand. Requesting or
 * polling closes the open sector, so authentication has to come after them and before block
 * transfers.
 */
#include "platform/cardreader/SimulatedCard.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

namespace ostrel::cardreader {
namespace {

constexpr int kFailure = -1;
constexpr uint8_t kFactoryGeneralPurposeByte = 0x69;

// Access conditions (C1 C2 C3) as key A sees them.
bool KeyAReadsData(int c)
{
    // The bits read C1 C2 C3 from the left. Conditions 011, 101 and 111 are refused, and so is the
    // -1 that AccessCondition gives for invalid bits.
    return c == 0b000 || c == 0b010 || c == 0b100 || c == 0b110 || c == 0b001;
}
bool KeyAWritesData(int c)
{
    return c == 0b000;
}
bool KeyAWritesKeyA(int t)
{
    // Under both 000 and 001 key A may replace itself, but only 001 also lets it change the access
    // bits.
    return t == 0b000 || t == 0b001;
}
bool KeyAWritesAccessBits(int t)
{
    return t == 0b001;
}
bool KeyAReadsKeyB(int t)
{
    return t == 0b000 || t == 0b010 || t == 0b001;
}
bool KeyAWritesKeyB(int t)
{
    return t == 0b000 || t == 0b001;
}

// The access group of a block within its sector: 0 to 2 for data, 3 for the trailer.
int AccessGroup(int block)
{
    // Sectors have 4 blocks below block 128 and 16 from there on, where each data group covers
    // five blocks. Block 135 has offset 7 and belongs to group 1; block 143 has offset 15 and is
    // the trailer.
    if (block < 128)
        return block % 4;
    int offset = (block - 128) % 16;
    return offset == 15 ? 3 : offset / 5;
}

bool AccessBitsValid(const uint8_t* bits)
{
    // Each of the three nibbles holds one condition bit for every access group, and the trailer
    // stores it a second time inverted. The bytes FF 07 80 give c1 = 0, c2 = 0 and c3 = 8, with F,
    // F and 7 as the matching inverted copies.
    const int c1 = bits[1] >> 4, c2 = bits[2] & 0x0F, c3 = bits[2] >> 4;
    return (bits[0] & 0x0F) == (~c1 & 0x0F) && (bits[0] >> 4) == (~c2 & 0x0F) && (bits[1] & 0x0F) == (~c3 & 0x0F);
}

} // namespace

std::shared_ptr<SimulatedMifareCard> SimulatedMifareCard::FactoryFresh(int blockCount, uint32_t serial)
{
    if (blockCount != kBlocks1K && blockCount != kBlocks4K)
        return nullptr;
    std::vector<uint8_t> image(static_cast<size_t>(blockCount) * kBlockSize, 0);
    // Block 0: serial number, its check byte, SAK and ATQA of the card type.
    for (int i = 0; i < 4; ++i)
        image[i] = static_cast<uint8_t>(serial >> (8 * i));
    // The XOR of the serial bytes: 0x12345678 is stored as 78 56 34 12 and gives the check byte
    // 08.
    image[4] = image[0] ^ image[1] ^ image[2] ^ image[3];
    image[5] = blockCount == kBlocks1K ? 0x08 : 0x18;
    image[6] = blockCount == kBlocks1K ? 0x04 : 0x02;
    for (int block = 0; block < blockCount; ++block) {
        if (!IsTrailerBlock(block))
            continue;
        // Trailer layout: key A at 0, access bits at 6, the general purpose byte at 9, key B at
        // 10.
        uint8_t* trailer = image.data() + block * kBlockSize;
        std::copy(kFactoryKey.begin(), kFactoryKey.end(), trailer);
        std::copy(kTransportAccessBits.begin(), kTransportAccessBits.end(), trailer + 6);
        trailer[9] = kFactoryGeneralPurposeByte;
        std::copy(kFactoryKey.begin(), kFactoryKey.end(), trailer + 10);
    }
    return std::shared_ptr<SimulatedMifareCard>(new SimulatedMifareCard(std::move(image)));
}

std::shared_ptr<SimulatedMifareCard> SimulatedMifareCard::FromImage(std::vector<uint8_t> image)
{
    if (image.size() != kBlocks1K * kBlockSize && image.size() != kBlocks4K * kBlockSize)
        return nullptr;
    return std::shared_ptr<SimulatedMifareCard>(new SimulatedMifareCard(std::move(image)));
}

std::shared_ptr<SimulatedMifareCard> SimulatedMifareCard::FromFile(const std::string& path)
{
    std::shared_ptr<SimulatedMifareCard> card;
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        card = FromImage(std::move(image));
        if (!card)
            return nullptr;
    } else {
        std::random_device random;
        card = FactoryFresh(kBlocks1K, random());
    }
    card->m_path = path;
    // The buffer iterators leave the stream's own state alone, so `!in` still means that the file
    // could not be opened. The new card is saved at once so that its random serial number is the
    // same next time.
    if (!in && !card->Save())
        return nullptr;
    return card;
}

bool SimulatedMifareCard::Save() const
{
    if (m_path.empty())
        return true;
    // A whole image or none: written beside the file, then put in its place.
    const std::string temporary = m_path + ".new";
    {
        // The inner scope closes the file before the rename. An error in write stays set in the
        // stream and shows at the flush, and the former image then remains in place.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(m_image.data()), static_cast<std::streamsize>(m_image.size()));
        if (!out.flush())
            return false;
    }
    return std::rename(temporary.c_str(), m_path.c_str()) == 0;
}

uint32_t SimulatedMifareCard::Serial() const
{
    // The last byte is widened before the shift because a value from 0x80 up would not fit a
    // signed int.
    return m_image[0] | m_image[1] << 8 | m_image[2] << 16 | static_cast<uint32_t>(m_image[3]) << 24;
}

bool SimulatedMifareCard::IsSectorBlocked(int sector) const
{
    return std::find(m_blockedSectors.begin(), m_blockedSectors.end(), sector) != m_blockedSectors.end();
}

int SimulatedMifareCard::AccessCondition(int sector, int group) const
{
    const uint8_t* bits = Block(TrailerOfBlock(FirstBlockOfSector(sector))) + 6;
    if (!AccessBitsValid(bits))
        return -1;
    const int c1 = bits[1] >> 4, c2 = bits[2] & 0x0F, c3 = bits[2] >> 4;
    // Takes the group's bit out of each nibble. With FF 07 80, group 3 gives 001 and groups 0 to 2
    // give 000.
    return ((c1 >> group) & 1) << 2 | ((c2 >> group) & 1) << 1 | ((c3 >> group) & 1);
}

bool SimulatedMifareCard::Authenticate(int block, const SectorKey& keyA)
{
    // Closed before any check, so a failed attempt also ends the access to a sector opened
    // earlier.
    m_authSector = -1;
    if (block < 0 || block >= BlockCount())
        return false;
    const int sector = SectorOfBlock(block);
    // The trailer's condition is asked for only to learn whether the bits are valid: a loaded
    // image may carry bad ones without its sector being in m_blockedSectors.
    if (IsSectorBlocked(sector) || AccessCondition(sector, 3) < 0)
        return false;
    if (!std::equal(keyA.begin(), keyA.end(), Block(TrailerOfBlock(block))))
        return false;
    m_authSector = sector;
    return true;
}

bool SimulatedMifareCard::Read(int block, uint8_t data[16]) const
{
    if (block < 0 || block >= BlockCount() || SectorOfBlock(block) != m_authSector)
        return false;
    const int sector = SectorOfBlock(block);
    const uint8_t* stored = Block(block);
    if (IsTrailerBlock(block)) {
        // Key A never reads back; key B only where the access bits let key A read it.
        const int t = AccessCondition(sector, 3);
        std::memset(data, 0, kBlockSize);
        std::memcpy(data + 6, stored + 6, 4);
        if (KeyAReadsKeyB(t))
            std::memcpy(data + 10, stored + 10, 6);
        return true;
    }
    if (!KeyAReadsData(AccessCondition(sector, AccessGroup(block))))
        return false;
    std::memcpy(data, stored, kBlockSize);
    return true;
}

bool SimulatedMifareCard::Write(int block, const uint8_t data[16])
{
    // Block 0 is refused together with negative numbers, which keeps the serial number fixed.
    if (block <= 0 || block >= BlockCount() || SectorOfBlock(block) != m_authSector)
        return false;
    const int sector = SectorOfBlock(block);
    uint8_t* stored = m_image.data() + block * kBlockSize;
    if (IsTrailerBlock(block)) {
        // All three permissions come from the old access bits, before any part changes. New bits
        // in `data` therefore do not affect whether key B is written in the same call.
        const int t = AccessCondition(sector, 3);
        const bool keyA = KeyAWritesKeyA(t), bits = KeyAWritesAccessBits(t), keyB = KeyAWritesKeyB(t);
        if (!keyA && !bits && !keyB)
            return false;
        if (keyA)
            std::memcpy(stored, data, 6);
        if (bits) {
            std::memcpy(stored + 6, data + 6, 4);
            // Access bits whose inverted copies disagree block the sector for good.
            if (!AccessBitsValid(stored + 6)) {
                // This write still reports success once the image is saved; the next
                // authentication of the sector is what fails.
                m_blockedSectors.push_back(sector);
                m_authSector = -1;
            }
        }
        if (keyB)
            std::memcpy(stored + 10, data + 10, 6);
        return Save();
    }
    if (!KeyAWritesData(AccessCondition(sector, AccessGroup(block))))
        return false;
    std::memcpy(stored, data, kBlockSize);
    return Save();
}

SimulatedCardReader::SimulatedCardReader() = default;

int SimulatedCardReader::Open()
{
    return attached ? 0 : kFailure;
}

int SimulatedCardReader::LoadKey(int slot, const uint8_t key[6])
{
    return attached && m_slots.Load(slot, key) ? 0 : kFailure;
}

int SimulatedCardReader::RequestCard()
{
    if (!attached || !m_card)
        return kFailure;
    m_card->Halt();
    return 0;
}

int SimulatedCardReader::SelectCard(uint8_t serial[4])
{
    if (!attached || !m_card)
        return kFailure;
    // Unlike a request or a poll, selecting leaves an open sector open.
    std::memcpy(serial, m_card->Block(0), 4);
    return 0;
}

int SimulatedCardReader::Poll(uint8_t* ident, int capacity)
{
    if (!attached || !m_card || capacity < 8)
        return kFailure;
    m_card->Halt();
    ident[0] = 4;
    std::memcpy(ident + 1, m_card->Block(0), 4);
    // Least significant byte first: 0x010203 is reported as 03 02 01.
    for (int i = 0; i < 3; ++i)
        ident[5 + i] = static_cast<uint8_t>(customId >> (8 * i));
    return 8;
}

int SimulatedCardReader::Authenticate(int slot, int block, uint8_t serial[4])
{
    // Counted before the checks, so refused attempts count too, as they do for reads and writes.
    ++authentications;
    const SectorKey* key = m_slots.Get(slot);
    if (!attached || !m_card || !key)
        return kFailure;
    if (!m_card->Authenticate(block, *key))
        return kFailure;
    std::memcpy(serial, m_card->Block(0), 4);
    return 0;
}

int SimulatedCardReader::ReadBlock(int block, uint8_t data[16])
{
    ++blockReads;
    // The mark is cleared as it takes effect, so a second try at the same block reaches the card.
    if (block == failReadBlock) {
        failReadBlock = -1;
        return kFailure;
    }
    return attached && m_card && m_card->Read(block, data) ? 0 : kFailure;
}

int SimulatedCardReader::WriteBlock(int block, const uint8_t data[16])
{
    ++blockWrites;
    if (block == failWriteBlock) {
        failWriteBlock = -1;
        return kFailure;
    }
    return attached && m_card && m_card->Write(block, data) ? 0 : kFailure;
}

} // namespace ostrel::cardreader
