/*
 * Keeps a user's header and fingerprint templates on a Mifare Classic card, through the block
 * calls of the reader port. Open comes first: it stores the layout that decides which blocks hold
 * what, and loads keys into the reader's slots. Each card operation checks the layout, forgets the
 * sector opened before, and then goes block by block through ReadBlock or WriteBlock, which open a
 * sector with the primary key or, failing that, the secondary one. Writing also moves sectors
 * opened with the secondary key over to the primary key. Checksums are made before writing and
 * compared after reading.
 */
#include "platform/cardreader/DesktopCardReader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/cardreader/MifareGeometry.h"
#include "platform/cardreader/ReaderPort.h"

using namespace ostrel::cardreader;

namespace {

constexpr int kPort = kDesktopReaderPort;
constexpr int kMadKeySlot = 0;
constexpr int kPrimarySlot = 1;
constexpr int kSecondarySlot = 2;
constexpr int kHeaderBytes = 48;
constexpr uint8_t kHeaderVersion = 0x10;
constexpr uint8_t kAccessGroupMarker = 0x1F;
constexpr uint16_t kHeaderCrcInit = 0xFFFF; // MCRF4XX
constexpr uint16_t kTemplateCrcInit = 0x0000; // KERMIT
constexpr int kMaxTemplates = 4;
// 384 bytes in 16-byte blocks, rounded up: 24 blocks, the size of the block arrays below.
constexpr int kMaxTemplateBlocks = (kCardTemplateBufferSize + kBlockSize - 1) / kBlockSize;
constexpr int kLastBlock = kBlocks4K - 1;

// Each entry is what eight shift steps make of one byte value, so the checksum can take a whole
// byte per lookup. The table is built at compile time.
constexpr std::array<uint16_t, 256> MakeCrcTable()
{
    std::array<uint16_t, 256> table{};
    for (unsigned n = 0; n < 256; ++n) {
        unsigned value = n;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ 0x8408 : value >> 1;
        table[n] = static_cast<uint16_t>(value);
    }
    return table;
}
constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

void PutU32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint32_t GetU32(const uint8_t* p)
{
    // The top byte is widened to unsigned first, since shifting a value of 0x80 or more by 24
    // would reach the sign bit of an int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

int UsableCount(const MifareLayout& layout)
{
    // The layout may hold any numbers. A count outside 0 to 4 or a size not offered makes the
    // count 0, so loops over templates do nothing and the four-entry arrays are not overrun.
    if (layout.nTemplateCount < 0 || layout.nTemplateCount > kMaxTemplates ||
        !IsOfferedTemplateSize(layout.nTemplateSize))
        return 0;
    return layout.nTemplateCount;
}

int BlockCount(const MifareLayout& layout)
{
    // The 2 is the checksum. Size 254 gives 256 bytes, 16 blocks; size 382 gives 384 bytes, 24
    // blocks.
    return (layout.nTemplateSize + 2 + kBlockSize - 1) / kBlockSize;
}

// The blocks of template nIndex in order, trailers skipped; false when one
// would be block 0 or lie past block 255.
bool BlocksOf(const MifareLayout& layout, int nIndex, int* pBlocks)
{
    int block = layout.nStartBlock[nIndex];
    if (block <= 0 || block > kLastBlock)
        return false;
    // Start 4 with 16 blocks gives 4, 5, 6, 8, 9, 10 and so on up to 24. Two trailers are never
    // neighbours, so one step past a trailer is enough. The limit is tested after that step
    // because block 255 is itself a trailer and leads to 256.
    for (int n = 0; n < BlockCount(layout); ++n) {
        if (IsTrailerBlock(block))
            ++block;
        if (block > kLastBlock)
            return false;
        pBlocks[n] = block++;
    }
    return true;
}

// The 16 bytes of a trailer: key A, the transport access bits, 0x00 and key B's six bytes.
void BuildTrailer(uint8_t* trailer, const uint8_t* keyA, const uint8_t* keyB)
{
    std::memcpy(trailer, keyA, 6);
    std::copy(kTransportAccessBits.begin(), kTransportAccessBits.end(), trailer + 6);
    trailer[9] = 0x00;
    std::memcpy(trailer + 10, keyB, 6);
}

} // namespace

bool IsOfferedTemplateSize(int size)
{
    return size >= 254 && size <= 382 && (size - 254) % 16 == 0;
}

bool IsUsableHeaderBlock(int cisBlock)
{
    // Three blocks must fit before the end of the card. In a sector of four only its first block
    // passes, such as 4 for blocks 4 to 6; in a sector of sixteen starting at 128, blocks 128 to
    // 140 pass.
    if (cisBlock <= 0 || cisBlock > kLastBlock - 2)
        return false;
    for (int block = cisBlock; block < cisBlock + 3; ++block) {
        if (IsTrailerBlock(block))
            return false;
    }
    return true;
}

// Goes through the templates in order and reports the first one that cannot be placed. A layout
// whose usable count is 0 has nothing to place and so fits.
TemplatePlacementCheck CheckTemplatePlacement(const MifareLayout& layout)
{
    const int count = UsableCount(layout);
    const int length = BlockCount(layout);
    int blocks[kMaxTemplates][kMaxTemplateBlocks];
    for (int i = 0; i < count; ++i) {
        const int start = layout.nStartBlock[i];
        // Tested before the blocks are listed, because BlocksOf would quietly step over a trailer
        // at the start.
        if (start > 0 && start <= kLastBlock && IsTrailerBlock(start))
            return {TemplatePlacement::OnTrailer, i};
        if (!BlocksOf(layout, i, blocks[i]))
            return {TemplatePlacement::OffTheCard, i};
        const int* first = blocks[i];
        const int* last = blocks[i] + length;
        // In 64 bits, so that adding 3 to a very large header block cannot overflow.
        const int64_t cis = layout.nCisBlock; // any number a stored layout holds
        if (std::any_of(first, last, [cis](int block) { return block >= cis && block < cis + 3; }))
            return {TemplatePlacement::OnHeader, i};
        // A template's blocks rise, so an earlier one's are searched in order.
        for (int j = 0; j < i; ++j) {
            const int* other = blocks[j];
            // With size 254, template 0 starting at block 4 ends on block 24; template 1 starting
            // at 24 is then reported as meeting template 0, while 25 would be free.
            if (std::any_of(first, last, [&](int block) { return std::binary_search(other, other + length, block); }))
                return {TemplatePlacement::OnTemplate, i, j};
        }
    }
    return {};
}

CDesktopCardReader::CDesktopCardReader()
{
    std::copy(kFactoryKey.begin(), kFactoryKey.end(), m_PrimaryKey);
    std::copy(kFactoryKey.begin(), kFactoryKey.end(), m_SecondaryKey);
}

CDesktopCardReader* CDesktopCardReader::GetInstance()
{
    static CDesktopCardReader* instance = new CDesktopCardReader;
    return instance;
}

uint16_t CDesktopCardReader::Crc16Update(uint16_t crc, const uint8_t* bytes, size_t length)
{
    // The running value goes in and comes out, so a checksum can be built over several pieces by
    // passing the last result on.
    for (size_t i = 0; i < length; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ bytes[i]) & 0xFF]);
    return crc;
}

// The configuration is copied before the port is touched, and pConfig must hold at least
// sizeof(m_Config) bytes. The secondary key is not loaded here; it reaches the reader through
// LoadSiteKeys.
int CDesktopCardReader::Open(const unsigned char* pConfig)
{
    std::memcpy(&m_Config, pConfig, sizeof(m_Config));
    DUAL_InitPort(kPort, 0);
    // A key record is a zero byte, the slot number and the six key bytes.
    uint8_t record[8] = {0, kMadKeySlot};
    std::copy(kMadKeyA.begin(), kMadKeyA.end(), record + 2);
    if (DUAL_AM_Loadkey(kPort, record) != 0)
        return kCardKeyLoadFailed;
    record[1] = kPrimarySlot;
    std::memcpy(record + 2, m_PrimaryKey, 6);
    if (DUAL_AM_Loadkey(kPort, record) != 0)
        return kCardKeyLoadFailed;
    char version[20] = {};
    DUAL_ABM_RF_Version(kPort, version);
    // Any other version text, an empty one included, counts as model 600.
    m_nModel = std::memcmp(version, "DE-620", 6) == 0 ? 620 : 600;
    return 0;
}

// A null primary key leaves the present one in use, whereas a null secondary key switches the
// secondary one off. The keys are also kept in members because sector trailers are built from the
// primary key.
int CDesktopCardReader::LoadSiteKeys(const uint8_t* pPrimary, const uint8_t* pSecondary)
{
    uint8_t record[8] = {0, kPrimarySlot};
    if (pPrimary) {
        std::memcpy(m_PrimaryKey, pPrimary, 6);
        std::memcpy(record + 2, m_PrimaryKey, 6);
        if (DUAL_AM_Loadkey(kPort, record) != 0)
            return kCardKeyLoadFailed;
    }
    if (!pSecondary) {
        // Clearing the flag is enough: AuthenticateBlock then no longer tries the secondary slot,
        // whatever key the reader still holds there.
        m_bSecondaryKey = 0;
        return 0;
    }
    std::memcpy(m_SecondaryKey, pSecondary, 6);
    m_bSecondaryKey = 1;
    record[1] = kSecondarySlot;
    std::memcpy(record + 2, m_SecondaryKey, 6);
    return DUAL_AM_Loadkey(kPort, record) == 0 ? 0 : kCardKeyLoadFailed;
}

int CDesktopCardReader::ReadCardSerial(uint8_t* pSerial)
{
    const uint8_t command[1] = {kPollCardCommand};
    uint8_t response[128] = {};
    const int length = DUAL_Polling(kPort, 0, command, 1, response);
    if (length < 1)
        return -1;
    // The first byte of the response is a status, and the identification follows it. At most 8
    // bytes are copied; a shorter answer leaves the rest of pSerial as it was.
    if (response[0] != 0)
        return response[0];
    std::memcpy(pSerial, response + 1, static_cast<size_t>(std::min(length - 1, 8)));
    return 0;
}

int CDesktopCardReader::DetectCard(uint8_t* pSerial)
{
    uint8_t scratch[16] = {};
    if (DUAL_AM_Idle_Req(kPort, scratch) != 0)
        return kCardNotDetected;
    return ReadCardSerial(pSerial) == 0 ? 0 : kCardNotDetected;
}

int CDesktopCardReader::SelectCard(uint8_t* pSerial)
{
    uint8_t scratch[16] = {};
    if (DUAL_AM_Idle_Req(kPort, scratch) != 0)
        return kCardNotDetected;
    scratch[0] = 0;
    return DUAL_AM_Anticoll(kPort, scratch, pSerial) == 0 ? 0 : kCardNotDetected;
}

// Opens the sector of nBlock unless it was the last one opened, so consecutive blocks of a sector
// cost one authentication. pSerial is filled only when an authentication really takes place. The
// slot that worked is remembered, because WriteTemplate uses it to find sectors still on the
// secondary key.
int CDesktopCardReader::AuthenticateBlock(int nBlock, uint8_t* pSerial)
{
    const int sector = SectorOfBlock(nBlock);
    if (sector == m_nAuthSector)
        return 0;
    uint8_t record[4] = {0, 0, kPrimarySlot, static_cast<uint8_t>(nBlock)};
    if (DUAL_AM_Req_Auth(kPort, record, pSerial) == 0) {
        m_nAuthSlot = kPrimarySlot;
        m_nAuthSector = sector;
        return 0;
    }
    if (m_bSecondaryKey) {
        record[2] = kSecondarySlot;
        if (DUAL_AM_Req_Auth(kPort, record, pSerial) == 0) {
            m_nAuthSlot = kSecondarySlot;
            m_nAuthSector = sector;
            return 0;
        }
    }
    // With no sector counted as open, the next access has to authenticate again.
    m_nAuthSector = -1;
    return kCardAuthFailed;
}

int CDesktopCardReader::ReadBlock(int nBlock, uint8_t* pData, uint8_t* pSerial)
{
    uint8_t scratch[4];
    if (int rc = AuthenticateBlock(nBlock, pSerial ? pSerial : scratch))
        return rc;
    const uint8_t record[1] = {static_cast<uint8_t>(nBlock)};
    return DUAL_AM_Read(kPort, record, pData) == 0 ? 0 : kCardReadFailed;
}

int CDesktopCardReader::WriteBlock(int nBlock, const uint8_t* pData)
{
    uint8_t serial[4];
    if (int rc = AuthenticateBlock(nBlock, serial))
        return rc;
    uint8_t record[1 + kBlockSize];
    record[0] = static_cast<uint8_t>(nBlock);
    std::memcpy(record + 1, pData, kBlockSize);
    return DUAL_AM_Write(kPort, record) == 0 ? 0 : kCardWriteFailed;
}

// Accepts any block of the sector. Afterwards the sector opens with the primary key, and the place
// of key B holds zeros.
int CDesktopCardReader::WriteSectorTrailer(int nBlock)
{
    static constexpr uint8_t kNoKeyB[6] = {};
    uint8_t trailer[kBlockSize];
    BuildTrailer(trailer, m_PrimaryKey, kNoKeyB);
    return WriteBlock(TrailerOfBlock(nBlock), trailer);
}

int CDesktopCardReader::UsableTemplateCount() const
{
    return UsableCount(m_Config.layout);
}

int CDesktopCardReader::TemplateBlockCount() const
{
    return BlockCount(m_Config.layout);
}

bool CDesktopCardReader::TemplateBlocks(int nIndex, int* pBlocks) const
{
    return BlocksOf(m_Config.layout, nIndex, pBlocks);
}

int CDesktopCardReader::ReadCardHeader(CardHeaderInfo* pHeader)
{
    // A different card may lie on the reader by now, so the sector must be opened afresh. This
    // also makes the first block read fill in the serial number.
    m_nAuthSector = -1;
    const int cis = m_Config.layout.nCisBlock;
    if (!IsUsableHeaderBlock(cis))
        return kCardBadTemplateIndex;
    uint8_t area[kHeaderBytes] = {};
    uint8_t serial[4] = {};
    for (int i = 0; i < 3; ++i) {
        if (int rc = ReadBlock(cis + i, area + i * kBlockSize, serial))
            return rc;
    }
    // The checksum covers bytes 2 to 47, leaving out its own two bytes, which are stored low byte
    // first.
    const uint16_t crc = Crc16Update(kHeaderCrcInit, area + 2, kHeaderBytes - 2);
    if ((crc & 0xFF) != area[0] || (crc >> 8) != area[1])
        return kCardCrcMismatch;
    uint8_t trailer[kBlockSize] = {};
    // The sector is still open from the header blocks. The caller's structure is filled only after
    // this read, so a failure up to here leaves it unchanged.
    if (int rc = ReadBlock(TrailerOfBlock(cis), trailer))
        return rc;

    pHeader->nCardSerial = GetU32(serial);
    pHeader->nUserID = GetU32(area + 4);
    pHeader->byVersion = area[2];
    pHeader->byTemplateCount = area[8];
    pHeader->byAdmin = area[10];
    pHeader->bySecurityLevel = area[3];
    pHeader->byBypass = area[11];
    // The count is the card's; there are four duress places.
    const int duressPlaces = std::min<int>(area[8], kMaxTemplates);
    for (int i = 0; i < duressPlaces; ++i)
        pHeader->byDuress[i] = area[9] & (1 << i);
    // Without both marker bytes the key B place holds no access groups, and all four are reported
    // as 0xFF.
    if (trailer[10] == kAccessGroupMarker && trailer[11] == kAccessGroupMarker)
        std::memcpy(pHeader->byAccessGroup, trailer + 12, 4);
    else
        std::memset(pHeader->byAccessGroup, 0xFF, 4);
    std::memcpy(pHeader->szName, area + 16, 16);
    uint64_t password = 0;
    for (int i = 7; i >= 0; --i)
        password = password << 8 | area[32 + i];
    pHeader->nPassword = static_cast<int64_t>(password);
    pHeader->nStartTime = GetU32(area + 40);
    pHeader->nExpireTime = GetU32(area + 44);
    return 0;
}

int CDesktopCardReader::ReadTemplate(int nIndex, uint8_t* pBuffer)
{
    int blocks[kMaxTemplateBlocks];
    if (nIndex < 0 || nIndex >= UsableTemplateCount() || !TemplateBlocks(nIndex, blocks))
        return kCardBadTemplateIndex;
    // Index and layout are checked before the card is touched; from here on each sector is opened
    // anew.
    m_nAuthSector = -1;
    const int size = m_Config.layout.nTemplateSize;
    const int total = size + 2;
    for (int n = 0; n < TemplateBlockCount(); ++n) {
        uint8_t data[kBlockSize];
        if (int rc = ReadBlock(blocks[n], data))
            return rc;
        std::memcpy(pBuffer + n * kBlockSize, data, std::min(kBlockSize, total - n * kBlockSize));
    }
    const uint16_t crc = Crc16Update(kTemplateCrcInit, pBuffer, size);
    // The data is already in the buffer when the checksum is compared, so after a mismatch its
    // contents must not be used.
    if ((crc & 0xFF) != pBuffer[size] || (crc >> 8) != pBuffer[size + 1])
        return kCardCrcMismatch;
    return 0;
}

bool CDesktopCardReader::HasFactoryPrimaryKey() const
{
    return std::equal(kFactoryKey.begin(), kFactoryKey.end(), m_PrimaryKey);
}

int CDesktopCardReader::WriteCardHeader(const CardHeaderInfo* pHeader)
{
    const int cis = m_Config.layout.nCisBlock;
    // A template that would write over the header, or over another, would
    // spoil the card the moment it is written: nothing of it is written.
    if (!IsUsableHeaderBlock(cis) || CheckTemplatePlacement(m_Config.layout).placement != TemplatePlacement::Fits)
        return kCardBadTemplateIndex;
    if (HasFactoryPrimaryKey())
        return kCardFactoryKeyRefused;
    uint8_t area[kHeaderBytes] = {};
    area[2] = kHeaderVersion;
    area[3] = pHeader->bySecurityLevel;
    PutU32(area + 4, pHeader->nUserID);
    area[8] = pHeader->byTemplateCount;
    // Byte 8 keeps the full count, but only the first four templates have a duress bit and a start
    // block in the header.
    const int places = std::min<int>(pHeader->byTemplateCount, kMaxTemplates);
    for (int i = 0; i < places; ++i) {
        if (pHeader->byDuress[i])
            area[9] |= static_cast<uint8_t>(1 << i);
        area[12 + i] = static_cast<uint8_t>(m_Config.layout.nStartBlock[i]);
    }
    area[10] = pHeader->byAdmin;
    area[11] = pHeader->byBypass;
    std::memcpy(area + 16, pHeader->szName, 16);
    const uint64_t password = static_cast<uint64_t>(pHeader->nPassword);
    for (int i = 0; i < 8; ++i)
        area[32 + i] = static_cast<uint8_t>(password >> (8 * i));
    PutU32(area + 40, pHeader->nStartTime);
    PutU32(area + 44, pHeader->nExpireTime);
    const uint16_t crc = Crc16Update(kHeaderCrcInit, area + 2, kHeaderBytes - 2);
    area[0] = static_cast<uint8_t>(crc);
    area[1] = static_cast<uint8_t>(crc >> 8);

    m_nAuthSector = -1;
    // The data blocks go first, under the key the sector has now. The trailer comes last and sets
    // key A to the primary key, so a sector opened with the secondary key is moved over too.
    for (int i = 0; i < 3; ++i) {
        if (int rc = WriteBlock(cis + i, area + i * kBlockSize))
            return rc;
    }
    const uint8_t groupsKeyB[6] = {kAccessGroupMarker,         kAccessGroupMarker,         pHeader->byAccessGroup[0],
                                   pHeader->byAccessGroup[1], pHeader->byAccessGroup[2], pHeader->byAccessGroup[3]};
    uint8_t trailer[kBlockSize];
    BuildTrailer(trailer, m_PrimaryKey, groupsKeyB);
    return WriteBlock(TrailerOfBlock(cis), trailer);
}

int CDesktopCardReader::WriteTemplate(int nIndex, uint8_t* pBuffer)
{
    int blocks[kMaxTemplateBlocks];
    // The placement of all templates is checked, not just this one, so a clash elsewhere in the
    // layout also stops the write.
    if (nIndex < 0 || nIndex >= UsableTemplateCount() || !TemplateBlocks(nIndex, blocks) ||
        CheckTemplatePlacement(m_Config.layout).placement != TemplatePlacement::Fits)
        return kCardBadTemplateIndex;
    if (HasFactoryPrimaryKey())
        return kCardFactoryKeyRefused;
    const int size = m_Config.layout.nTemplateSize;
    const int total = size + 2;
    const uint16_t crc = Crc16Update(kTemplateCrcInit, pBuffer, size);
    // The checksum goes into the caller's buffer, which therefore needs two bytes beyond the
    // template size.
    pBuffer[size] = static_cast<uint8_t>(crc);
    pBuffer[size + 1] = static_cast<uint8_t>(crc >> 8);

    m_nAuthSector = -1;
    int block = m_Config.layout.nStartBlock[nIndex];
    int lastWritten = block;
    for (int n = 0; n < TemplateBlockCount(); ++n) {
        // A start on a trailer was refused above, so on reaching one the remembered slot belongs
        // to the sector just written. From start 4, blocks 4 to 6 are written, trailer 7 is
        // renewed if needed, and block 8 opens the next sector.
        if (IsTrailerBlock(block)) {
            // A sector opened with the secondary key takes the primary key.
            if (m_nAuthSlot == kSecondarySlot) {
                if (int rc = WriteSectorTrailer(block))
                    return rc;
            }
            ++block;
        }
        uint8_t data[kBlockSize] = {};
        std::memcpy(data, pBuffer + n * kBlockSize, std::min(kBlockSize, total - n * kBlockSize));
        if (int rc = WriteBlock(block, data))
            return rc;
        lastWritten = block++;
    }
    // The loop renews a trailer only when more blocks follow it. The last sector is handled here:
    // a template on blocks 4 to 24 still needs trailer 27.
    if (m_nAuthSlot == kSecondarySlot)
        return WriteSectorTrailer(lastWritten);
    return 0;
}

// The header goes first, so its checks of layout and key refuse the job before anything is
// written. A failure later on leaves the remaining templates as they were.
int CDesktopCardReader::EraseCard()
{
    m_nAuthSector = -1;
    CardHeaderInfo empty{};
    empty.byVersion = kHeaderVersion;
    std::memset(empty.byAccessGroup, 0xFF, sizeof(empty.byAccessGroup));
    if (int rc = WriteCardHeader(&empty))
        return rc;
    for (int i = 0; i < UsableTemplateCount(); ++i) {
        // With a starting value of 0 the checksum of zeros is also 0, so an erased template is
        // zero throughout and still reads back with a matching checksum.
        uint8_t zeros[kCardTemplateBufferSize] = {};
        if (int rc = WriteTemplate(i, zeros))
            return rc;
    }
    return 0;
}
