#pragma once

// Mifare Classic 1K and 4K: 16-byte blocks in sectors of 4 blocks (below block
// 128) and of 16 blocks (from block 128 on); the last block of each sector is
// its trailer (key A, access bits, a general-purpose byte, key B).

#include <array>
#include <cstdint>

namespace ostrel::cardreader {

constexpr int kBlockSize = 16;
constexpr int kBlocks1K = 64;
constexpr int kBlocks4K = 256;

using SectorKey = std::array<uint8_t, 6>;

// The published factory default key of Mifare Classic cards (all 48 bits set).
constexpr SectorKey kFactoryKey = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// Public key A of the Mifare Application Directory.
constexpr SectorKey kMadKeyA = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
// The transport access conditions: key A reads and writes the data blocks,
// writes key A and the access bits, and reads and writes key B.
constexpr std::array<uint8_t, 3> kTransportAccessBits = {0xFF, 0x07, 0x80};

constexpr int SectorOfBlock(int block)
{
    return block < 128 ? block / 4 : 32 + (block - 128) / 16;
}

constexpr bool IsTrailerBlock(int block)
{
    return block < 128 ? block % 4 == 3 : block % 16 == 15;
}

// The trailer of the sector that holds `block`.
constexpr int TrailerOfBlock(int block)
{
    return block < 128 ? (block / 4) * 4 + 3 : (block / 16) * 16 + 15;
}

// The first block of `sector`.
constexpr int FirstBlockOfSector(int sector)
{
    return sector < 32 ? sector * 4 : 128 + (sector - 32) * 16;
}

} // namespace ostrel::cardreader
