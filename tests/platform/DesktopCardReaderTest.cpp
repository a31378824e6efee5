// The desktop card reader over a simulated reader and card: the card image it
// writes byte for byte, what it reads back, its failures, and the same work
// through the PC/SC reader class over an emulated storage-card reader.

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cardreader/DesktopCardReader.h"
#include "platform/cardreader/MifareGeometry.h"
#include "platform/cardreader/PcscCardReader.h"
#include "platform/cardreader/ReaderPort.h"
#include "platform/cardreader/SimulatedCard.h"
#include "tests/support/TempDir.h"

using namespace ostrel::cardreader;
using ostrel::test::TempDir;

namespace {

constexpr uint32_t kSerial = 0xC0FFEE42;
// The two site keys stand for a current and an earlier issue. Authenticating with one or the other
// tells which key a sector holds at that moment.
constexpr SectorKey kSiteKey = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA};
constexpr SectorKey kOldKey = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};

// Everything but the layout stays zero. Open takes the result as raw bytes, hence the casts at its
// callers.
MifareConfig Config(MifareLayout layout)
{
    MifareConfig config{};
    config.layout = layout;
    return config;
}

// Header at block 4, two templates of 334 bytes. With two checksum bytes a template is 336 bytes
// or 21 blocks, which is 7 sectors of three data blocks. Block 8 plus 7 sectors of four gives 36,
// and the second template ends at block 62, just inside a 1K card.
const MifareLayout kDefaultLayout = {4, 2, 334, {8, 36, 0, 0}};
// 382 bytes plus the checksum fill 24 blocks or 8 sectors. Template 0 covers sectors 2 to 9;
// template 1 from block 44 would run past the 64 blocks of a 1K card, so tests on such a card use
// template 0.
const MifareLayout kLargeLayout = {4, 2, 382, {8, 44, 0, 0}};

// Serial number and version are left zero, since the reader supplies both when the header is read
// back. The second duress entry alone is set, so a shifted bit would show.
CardHeaderInfo SampleHeader()
{
    CardHeaderInfo header{};
    header.nUserID = 123456;
    header.byTemplateCount = 2;
    header.byAdmin = 1;
    header.bySecurityLevel = 3;
    header.byDuress[1] = 1;
    header.byBypass = 1;
    const uint8_t groups[4] = {5, 9, 0, 0};
    std::memcpy(header.byAccessGroup, groups, 4);
    std::memcpy(header.szName, "Zofia Wisniewska", 16); // all 16 bytes, no terminator
    header.nPassword = 4711;
    header.nStartTime = 1262304000;
    header.nExpireTime = 1924991999;
    return header;
}

// Every field of a header, in order, as one comparable text.
std::string Fields(const CardHeaderInfo& h)
{
    std::string text = std::to_string(h.nCardSerial) + " " + std::to_string(h.nUserID);
    // Going through int prints the byte fields as numbers and not as characters.
    for (int value : {h.byVersion, h.byTemplateCount, h.byAdmin, h.bySecurityLevel, h.byDuress[0], h.byDuress[1],
                      h.byDuress[2], h.byDuress[3], h.byBypass, h.byAccessGroup[0], h.byAccessGroup[1],
                      h.byAccessGroup[2], h.byAccessGroup[3]})
        text += " " + std::to_string(value);
    // The name is taken at its fixed length because it may fill all 16 bytes without a terminator.
    text += " [" + std::string(h.szName, 16) + "] " + std::to_string(h.nPassword) + " " +
            std::to_string(h.nStartTime) + " " + std::to_string(h.nExpireTime);
    return text;
}

// Fills the first `size` bytes with steps of 7 modulo 256 and leaves the rest zero; seed 11 gives
// 11, 18, 25. The pattern repeats after 256 bytes, so neighbouring blocks differ and a misplaced
// block is noticed. The buffer has full size because WriteTemplate and ReadTemplate also use the
// bytes behind the template.
std::vector<uint8_t> TemplateBytes(int size, uint8_t seed)
{
    std::vector<uint8_t> bytes(kCardTemplateBufferSize, 0);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

// The card's block as bytes.
std::vector<uint8_t> BlockOf(const SimulatedMifareCard& card, int block)
{
    // Returns a copy, so a block taken before an operation can be compared with the card
    // afterwards.
    return std::vector<uint8_t>(card.Block(block), card.Block(block) + kBlockSize);
}

// Gives sectors first to last key A `to` in place of `from` (a card issued under another site key).
void RekeySectors(SimulatedMifareCard& card, int first, int last, const SectorKey& from, const SectorKey& to)
{
    for (int sector = first; sector <= last; ++sector) {
        // The key sits in the sector's last block, so changing it means rewriting that whole
        // block. For sector 1 this is block 7.
        const int block = TrailerOfBlock(FirstBlockOfSector(sector));
        ASSERT_TRUE(card.Authenticate(block, from)) << sector;
        // Bytes after the access bits stay zero, so rekeying the header sector also wipes its
        // access-group marker and groups.
        uint8_t trailer[16] = {};
        std::copy(to.begin(), to.end(), trailer);
        std::copy(kTransportAccessBits.begin(), kTransportAccessBits.end(), trailer + 6);
        // Goes straight to the card and not through the reader device, so the device's counters do
        // not include it.
        ASSERT_TRUE(card.Write(block, trailer));
    }
    // Ends the session opened here, so that the reader under test has to authenticate for itself.
    card.Halt();
}

// A reader opened on a simulated reader with a factory-fresh 1K card.
class DesktopReader : public ::testing::Test {
protected:
    // A view only: SetCardReaderDevice takes ownership, so the pointer is valid until the next
    // call of Attach or TearDown replaces the device.
    SimulatedCardReader* device = nullptr;
    // Shared with the device, which lets a test inspect or alter the card without passing through
    // the reader.
    std::shared_ptr<SimulatedMifareCard> card;
    CDesktopCardReader reader;

    void SetUp() override { Attach(kDefaultLayout, kBlocks1K); }
    void TearDown() override { SetCardReaderDevice(nullptr); }

    // May be called again within a test. It brings a new device with counters at zero and a new
    // factory-fresh card, so any rekeying has to come after it.
    void Attach(const MifareLayout& layout, int blocks)
    {
        auto sim = std::make_unique<SimulatedCardReader>();
        device = sim.get();
        card = SimulatedMifareCard::FactoryFresh(blocks, kSerial);
        device->PlaceCard(card);
        SetCardReaderDevice(std::move(sim));
        MifareConfig config = Config(layout);
        // A new reader drops whatever the previous one remembered about keys, layout and the
        // opened sector.
        reader = CDesktopCardReader();
        ASSERT_EQ(reader.Open(reinterpret_cast<const unsigned char*>(&config)), 0);
        // The site key, and the factory key for cards still fresh (they take
        // the site key where they are written).
        ASSERT_EQ(reader.LoadSiteKeys(kSiteKey.data(), kFactoryKey.data()), 0);
    }
};

// One function serves both checksums, and the starting value makes the difference: 0xFFFF for the
// header, 0 for templates. The expected numbers are the well-known check values of the two CRCs
// for the text "123456789".
TEST(CardChecksums, HeaderAndTemplateCrcsAreMcrf4xxAndKermit)
{
    const auto* text = reinterpret_cast<const uint8_t*>("123456789");
    EXPECT_EQ(CDesktopCardReader::Crc16Update(0xFFFF, text, 9), 0x6F91);
    EXPECT_EQ(CDesktopCardReader::Crc16Update(0x0000, text, 9), 0x2189);
    // The update runs on: two halves give the whole.
    EXPECT_EQ(CDesktopCardReader::Crc16Update(CDesktopCardReader::Crc16Update(0xFFFF, text, 4), text + 4, 5), 0x6F91);
}

// Sectors 0 to 31 have four blocks and the later ones sixteen, with the change at block 32 * 4 =
// 128. Block 142 is 14 blocks into the first large sector, so it belongs to sector 32 with trailer
// 143.
TEST(CardGeometry, SectorsOfFourThenSixteenBlocks)
{
    struct Case {
        int block, sector, trailer;
        bool isTrailer;
    } cases[] = {{0, 0, 3, false}, {3, 0, 3, true}, {8, 2, 11, false}, {127, 31, 127, true},
                 {128, 32, 143, false}, {142, 32, 143, false}, {143, 32, 143, true}, {255, 39, 255, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(SectorOfBlock(c.block), c.sector) << c.block;
        EXPECT_EQ(TrailerOfBlock(c.block), c.trailer) << c.block;
        EXPECT_EQ(IsTrailerBlock(c.block), c.isTrailer) << c.block;
    }
}

TEST(CardLayoutChecks, OnlyOfferedSizesAndHeadersInsideOneSector)
{
    // With the two checksum bytes these sizes fill whole blocks: 254 + 2 = 256 is 16 blocks, 382 +
    // 2 = 384 is 24.
    for (int size = 254; size <= 382; size += 16)
        EXPECT_TRUE(IsOfferedTemplateSize(size)) << size;
    // 320 + 2 does not fill whole blocks, while 398 + 2 does but exceeds the 384-byte buffer.
    for (int size : {0, 253, 255, 320, 398, 400, 1000, -16})
        EXPECT_FALSE(IsOfferedTemplateSize(size)) << size;
    // A header takes three blocks in a row. From 140 these are 140 to 142, just before trailer
    // 143.
    for (int cis : {4, 8, 12, 16, 20, 60, 128, 140})
        EXPECT_TRUE(IsUsableHeaderBlock(cis)) << cis;
    // From 141 the third block would be trailer 143, from 1 it would be trailer 3, and block 0
    // belongs to the manufacturer. INT_MAX checks that adding to the block number is not what
    // decides.
    for (int cis : {0, -4, 1, 2, 3, 5, 7, 126, 141, 254, 256, INT_MAX})
        EXPECT_FALSE(IsUsableHeaderBlock(cis)) << cis;
}

// The match is on the first characters, with case: "DE-6201" passes, while a leading blank, lower
// case or the shorter "DE-62" gives 600. An empty version gives 600 too and does not fail Open.
TEST(CardReaderModel, OnlyAVersionTextStartingWithDe620IsModel620)
{
    struct Case {
        const char* version;
        int model;
    } cases[] = {{"DE-620 V1.0", 620}, {"DE-6201", 620}, {"DE-600 V2", 600}, {"", 600},
                 {"de-620", 600},      {"DE-62", 600},   {" DE-620", 600},  {"ACS ACR122U PICC Interface 00 00", 600}};
    for (const Case& c : cases) {
        auto sim = std::make_unique<SimulatedCardReader>();
        sim->version = c.version;
        SetCardReaderDevice(std::move(sim));
        CDesktopCardReader reader;
        MifareConfig config = Config(kDefaultLayout);
        EXPECT_EQ(reader.Open(reinterpret_cast<const unsigned char*>(&config)), 0) << c.version;
        EXPECT_EQ(reader.m_nModel, c.model) << c.version;
    }
    SetCardReaderDevice(nullptr);
}

// A missing reader shows up as a key-loading failure in Open already, and a later LoadSiteKeys
// gives the same code.
TEST(CardReaderOpen, AnAbsentReaderFailsToTakeItsKeys)
{
    auto sim = std::make_unique<SimulatedCardReader>();
    sim->attached = false;
    SetCardReaderDevice(std::move(sim));
    CDesktopCardReader reader;
    MifareConfig config = Config(kDefaultLayout);
    EXPECT_EQ(reader.Open(reinterpret_cast<const unsigned char*>(&config)), kCardKeyLoadFailed);
    EXPECT_EQ(reader.LoadSiteKeys(kSiteKey.data(), nullptr), kCardKeyLoadFailed);
    SetCardReaderDevice(nullptr);
}

// Compares the raw card bytes first and the fields read back second, because a mistake made alike
// in writing and reading would pass a round trip.
TEST_F(DesktopReader, HeaderIsWrittenExactlyAndReadsBackWithTheSerialNumber)
{
    const CardHeaderInfo written = SampleHeader();
    ASSERT_EQ(reader.WriteCardHeader(&written), 0);

    // The 48 bytes in blocks 4-6.
    std::vector<uint8_t> area;
    for (int block = 4; block < 7; ++block) {
        auto bytes = BlockOf(*card, block);
        area.insert(area.end(), bytes.begin(), bytes.end());
    }
    // The checksum covers bytes 2 to 47, that is 46 bytes, and is stored in the first two bytes
    // with the low byte first.
    const uint16_t crc = CDesktopCardReader::Crc16Update(0xFFFF, area.data() + 2, 46);
    EXPECT_EQ(area[0], crc & 0xFF);
    EXPECT_EQ(area[1], crc >> 8);
    // Begins with version 0x10 and security level 3, then the user ID with the low byte first:
    // 123456 is 0x0001E240, stored as 40 E2 01 00. The duress entries are packed into bits, so
    // entry 1 becomes 0b10. The last four bytes are the templates' start blocks from the layout.
    const std::vector<uint8_t> fixedPart = {0x10, 3, 0x40, 0xE2, 0x01, 0x00, 2, 0b10, 1, 1, 8, 36, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(area.begin() + 2, area.begin() + 16), fixedPart);
    EXPECT_EQ(std::string(area.begin() + 16, area.begin() + 32), "Zofia Wisniewska");
    // The password comes low byte first as well: 4711 is 0x1267, stored as 67 12.
    EXPECT_EQ(std::vector<uint8_t>(area.begin() + 32, area.begin() + 40),
              (std::vector<uint8_t>{0x67, 0x12, 0, 0, 0, 0, 0, 0}));
    // The header sector's trailer: site key, transport access bits, the access-group marker and groups.
    const std::vector<uint8_t> trailer = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xFF, 0x07,
                                          0x80, 0x00, 0x1F, 0x1F, 5,    9,    0,    0};
    EXPECT_EQ(BlockOf(*card, 7), trailer);

    CardHeaderInfo read{};
    ASSERT_EQ(reader.ReadCardHeader(&read), 0);
    // Serial number and version were zero in the written header; the reader fills them in.
    CardHeaderInfo expected = written;
    expected.nCardSerial = kSerial;
    expected.byVersion = 0x10;
    expected.byDuress[1] = 1 << 1; // the duress bit as the card holds it: nonzero means set
    EXPECT_EQ(Fields(read), Fields(expected));
}

TEST_F(DesktopReader, HeaderWithABadChecksumGivesNoFields)
{
    const CardHeaderInfo written = SampleHeader();
    ASSERT_EQ(reader.WriteCardHeader(&written), 0);
    // The card is opened directly with the site key, which works because writing the header moved
    // this sector from the factory key to the site key.
    ASSERT_TRUE(card->Authenticate(5, kSiteKey));
    uint8_t block[16];
    ASSERT_TRUE(card->Read(5, block));
    block[3] ^= 0x01; // one bit of the name
    ASSERT_TRUE(card->Write(5, block));

    CardHeaderInfo read{};
    EXPECT_EQ(reader.ReadCardHeader(&read), kCardCrcMismatch);
    // The output must be untouched on a mismatch, so a caller does not see a half-filled header.
    EXPECT_EQ(Fields(read), Fields(CardHeaderInfo{}));
}

// Groups count only when both marker bytes, 10 and 11 of the trailer, are 0x1F. The header itself
// still reads, as its checksum covers blocks 4 to 6 and not the trailer.
TEST_F(DesktopReader, TrailerWithoutTheMarkerReadsAsNoAccessGroups)
{
    const CardHeaderInfo written = SampleHeader();
    ASSERT_EQ(reader.WriteCardHeader(&written), 0);
    ASSERT_TRUE(card->Authenticate(7, kSiteKey));
    uint8_t trailer[16] = {};
    std::copy(kSiteKey.begin(), kSiteKey.end(), trailer);
    std::copy(kTransportAccessBits.begin(), kTransportAccessBits.end(), trailer + 6);
    trailer[10] = 0x1F; // only half the marker
    trailer[12] = 5;
    ASSERT_TRUE(card->Write(7, trailer));

    CardHeaderInfo read{};
    ASSERT_EQ(reader.ReadCardHeader(&read), 0);
    // Four bytes of 0xFF mean no groups, although the trailer holds a 5 where the first group
    // would be.
    EXPECT_EQ(std::vector<uint8_t>(read.byAccessGroup, read.byAccessGroup + 4),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(DesktopReader, TemplateSkipsTrailersAndCarriesItsKermitChecksum)
{
    Attach(kLargeLayout, kBlocks1K);
    // The sectors get the site key beforehand. On a factory-fresh card the writer would also fall
    // back to the second key and rewrite trailers, and the counts below would not hold.
    RekeySectors(*card, 0, 15, kFactoryKey, kSiteKey);
    auto bytes = TemplateBytes(382, 11);
    const int writesBefore = device->blockWrites;
    const int authsBefore = device->authentications;
    ASSERT_EQ(reader.WriteTemplate(0, bytes.data()), 0);
    // 382 bytes and the two checksum bytes make 384, or 24 blocks of 16.
    EXPECT_EQ(device->blockWrites - writesBefore, 24);
    EXPECT_EQ(device->authentications - authsBefore, 8); // sectors 2 to 9, once each

    // Blocks 8-10, 12-14 ... 36-38 hold the template; no trailer was touched.
    std::vector<uint8_t> onCard;
    for (int block = 8; block <= 38; ++block) {
        if (IsTrailerBlock(block)) {
            EXPECT_TRUE(std::equal(kSiteKey.begin(), kSiteKey.end(), card->Block(block))) << block;
            continue;
        }
        auto data = BlockOf(*card, block);
        onCard.insert(onCard.end(), data.begin(), data.end());
    }
    // Blocks 8 to 38 are 31 blocks; without the 7 trailers among them, 24 data blocks remain.
    ASSERT_EQ(onCard.size(), 384u);
    // Starts from 0, unlike the header's checksum, and follows the template directly with the low
    // byte first.
    const uint16_t crc = CDesktopCardReader::Crc16Update(0, bytes.data(), 382);
    EXPECT_EQ(onCard[382], crc & 0xFF);
    EXPECT_EQ(onCard[383], crc >> 8);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 382, onCard.begin()));
    EXPECT_EQ(BlockOf(*card, 40), std::vector<uint8_t>(16, 0)); // nothing past the template

    std::vector<uint8_t> read(kCardTemplateBufferSize, 0);
    ASSERT_EQ(reader.ReadTemplate(0, read.data()), 0);
    // Reading returns the checksum bytes too, so all 384 bytes match the card.
    EXPECT_EQ(read, std::vector<uint8_t>(onCard.begin(), onCard.end()));
}

TEST_F(DesktopReader, UserCardRoundTripsHeaderAndTemplates)
{
    const CardHeaderInfo written = SampleHeader();
    ASSERT_EQ(reader.WriteCardHeader(&written), 0);
    auto first = TemplateBytes(334, 1), second = TemplateBytes(334, 99);
    ASSERT_EQ(reader.WriteTemplate(0, first.data()), 0);
    ASSERT_EQ(reader.WriteTemplate(1, second.data()), 0);

    CardHeaderInfo header{};
    ASSERT_EQ(reader.ReadCardHeader(&header), 0);
    EXPECT_EQ(header.nUserID, written.nUserID);
    EXPECT_EQ(header.byTemplateCount, 2);
    EXPECT_EQ(std::memcmp(header.szName, written.szName, 16), 0);
    for (int i = 0; i < 2; ++i) {
        std::vector<uint8_t> read(kCardTemplateBufferSize, 0);
        ASSERT_EQ(reader.ReadTemplate(i, read.data()), 0);
        const auto& expected = i == 0 ? first : second;
        // 336 bytes are compared, 334 of template and 2 of checksum. This holds because
        // WriteTemplate puts the checksum into the caller's buffer behind the template, so that
        // buffer must be writable and have room for it.
        EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 336, read.begin())) << i;
    }
}

// The layout has two templates. Indexes 2 and 3 are slots of the start block array beyond that
// count, and -1 and 4 lie outside the array.
TEST_F(DesktopReader, TemplateIndexOutsideTheLayoutTouchesNoCard)
{
    std::vector<uint8_t> buffer(kCardTemplateBufferSize, 0);
    for (int index : {2, 3, -1, 4}) {
        EXPECT_EQ(reader.ReadTemplate(index, buffer.data()), kCardBadTemplateIndex) << index;
        EXPECT_EQ(reader.WriteTemplate(index, buffer.data()), kCardBadTemplateIndex) << index;
    }
    // Even the authentications are zero, so the index is checked before the card is addressed.
    EXPECT_EQ(device->authentications + device->blockReads + device->blockWrites, 0);
}

TEST_F(DesktopReader, LayoutsTheCardCannotTakeAreRefusedBeforeTheCardIsTouched)
{
    // Sizes other than the offered ones would overrun the 384-byte buffer or
    // lose the checksum; a header at block 5 would overwrite the trailer of
    // sector 1; templates may not start on block 0 or run past block 255.
    const MifareLayout layouts[] = {
        {4, 2, 400, {8, 36, 0, 0}}, {4, 2, 320, {8, 36, 0, 0}}, {4, 7, 334, {8, 36, 0, 0}},
        {4, 2, 334, {0, 36, 0, 0}}, {4, 2, 334, {8, 250, 0, 0}}, {4, 2, 334, {8, -20, 0, 0}},
        {4, 2, 334, {8, INT_MAX, 0, 0}},
    };
    // The spare 64 bytes give room for the 400-byte layout: with its checksum it would take 26
    // blocks or 416 bytes.
    std::vector<uint8_t> buffer(kCardTemplateBufferSize + 64, 0);
    for (const MifareLayout& layout : layouts) {
        // A 4K card has all 256 blocks, so the refusals come from the layout and not from a card
        // that is too small.
        Attach(layout, kBlocks4K);
        // Picks the template at fault: index 0 for the layout starting on block 0, index 1 for
        // those with a bad second start. For a wrong size or count either index would do.
        const int index = layout.nStartBlock[0] == 8 ? 1 : 0;
        EXPECT_EQ(reader.WriteTemplate(index, buffer.data()), kCardBadTemplateIndex) << layout.nTemplateSize;
        EXPECT_EQ(reader.ReadTemplate(index, buffer.data()), kCardBadTemplateIndex) << layout.nTemplateSize;
        EXPECT_EQ(device->blockWrites + device->blockReads, 0);
    }
    // A header from block 5 would take blocks 5, 6 and 7, the last being the trailer of sector 1.
    Attach({5, 2, 334, {8, 36, 0, 0}}, kBlocks1K);
    const CardHeaderInfo header = SampleHeader();
    const auto trailerBefore = BlockOf(*card, 7);
    EXPECT_EQ(reader.WriteCardHeader(&header), kCardBadTemplateIndex);
    CardHeaderInfo read{};
    EXPECT_EQ(reader.ReadCardHeader(&read), kCardBadTemplateIndex);
    EXPECT_EQ(reader.EraseCard(), kCardBadTemplateIndex);
    EXPECT_EQ(BlockOf(*card, 7), trailerBefore);
    EXPECT_EQ(device->blockWrites, 0);
}

// CheckTemplatePlacement works on the layout alone and names the clash. The reader must then
// refuse any write under that layout, before the first block is written.
TEST_F(DesktopReader, AWriteRefusesTemplatesOnTheHeaderOnEachOtherOrOnATrailerAndTouchesNoCard)
{
    struct Case {
        const char* what;
        MifareLayout layout;
        TemplatePlacement placement;
        // Indexes from 0, while the texts count from 1. The second is -1 when the clash is not
        // with another template.
        int faulty, other;
    };
    // 334 bytes take 21 blocks (7 sectors), 382 bytes 24 (8 sectors), 254 bytes 16.
    const Case cases[] = {
        {"template 1 on the header", {4, 2, 334, {5, 36, 0, 0}}, TemplatePlacement::OnHeader, 0, -1},
        {"template 2 running into the header", {60, 2, 334, {8, 36, 0, 0}}, TemplatePlacement::OnHeader, 1, -1},
        {"template 2 on template 1's last block", {4, 2, 382, {8, 36, 0, 0}}, TemplatePlacement::OnTemplate, 1, 0},
        {"template 3 inside template 1", {4, 3, 254, {8, 36, 12, 0}}, TemplatePlacement::OnTemplate, 2, 0},
        {"a start on a sector trailer", {4, 2, 334, {8, 39, 0, 0}}, TemplatePlacement::OnTrailer, 1, -1},
        {"a start on block 0", {4, 2, 334, {0, 36, 0, 0}}, TemplatePlacement::OffTheCard, 0, -1},
    };
    std::vector<uint8_t> buffer(kCardTemplateBufferSize, 0x33);
    const CardHeaderInfo header = SampleHeader();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TemplatePlacementCheck check = CheckTemplatePlacement(c.layout);
        EXPECT_EQ(check.placement, c.placement);
        EXPECT_EQ(check.nTemplate, c.faulty);
        EXPECT_EQ(check.nOther, c.other);
        Attach(c.layout, kBlocks4K);
        EXPECT_EQ(reader.WriteCardHeader(&header), kCardBadTemplateIndex);
        // Template 0 is refused even where another template is at fault, because a write checks
        // the layout as a whole.
        EXPECT_EQ(reader.WriteTemplate(0, buffer.data()), kCardBadTemplateIndex);
        EXPECT_EQ(reader.EraseCard(), kCardBadTemplateIndex);
        EXPECT_EQ(device->blockWrites, 0);
    }
    // Templates beyond the count are no one's business; a layout without an offered size places none;
    // a header block no card has meets no template.
    for (const MifareLayout& layout : {MifareLayout{4, 1, 334, {8, 4, 8, 0}}, MifareLayout{4, 2, 320, {4, 4, 0, 0}},
                                       MifareLayout{INT_MAX, 2, 334, {8, 36, 0, 0}}})
        EXPECT_EQ(CheckTemplatePlacement(layout).placement, TemplatePlacement::Fits) << layout.nCisBlock;
}

TEST_F(DesktopReader, FourTemplatesPackedBlockAfterBlockReadBackBesideAnIntactHeader)
{
    // Neighbours share sectors: 8-28, 29-49, 50-70 and 72-92.
    const MifareLayout packed = {4, 4, 254, {8, 29, 50, 72}};
    ASSERT_EQ(CheckTemplatePlacement(packed).placement, TemplatePlacement::Fits);
    Attach(packed, kBlocks4K);
    CardHeaderInfo written = SampleHeader();
    written.byTemplateCount = 4;
    ASSERT_EQ(reader.WriteCardHeader(&written), 0);
    std::vector<std::vector<uint8_t>> templates;
    for (int i = 0; i < 4; ++i) {
        // Seeds 1, 41, 81 and 121 give each template its own content.
        templates.push_back(TemplateBytes(254, static_cast<uint8_t>(40 * i + 1)));
        ASSERT_EQ(reader.WriteTemplate(i, templates.back().data()), 0) << i;
    }
    CardHeaderInfo header{};
    ASSERT_EQ(reader.ReadCardHeader(&header), 0) << "the header's checksum holds";
    EXPECT_EQ(header.nUserID, written.nUserID);
    EXPECT_EQ(header.byTemplateCount, 4);
    EXPECT_EQ(std::vector<uint8_t>(header.byAccessGroup, header.byAccessGroup + 4), (std::vector<uint8_t>{5, 9, 0, 0}));
    // Read only after all four are written, so a later write that damaged its neighbour in a
    // shared sector would be found here.
    for (int i = 0; i < 4; ++i) {
        std::vector<uint8_t> read(kCardTemplateBufferSize, 0);
        ASSERT_EQ(reader.ReadTemplate(i, read.data()), 0) << i;
        EXPECT_TRUE(std::equal(read.begin(), read.begin() + 254, templates[i].begin())) << i;
    }
}

TEST_F(DesktopReader, CardUnderTheOldKeyIsReadAndRekeyedWhereItIsWritten)
{
    // The card was issued under the old site key; the reader has the new key
    // as primary and the old one as secondary.
    RekeySectors(*card, 0, 15, kFactoryKey, kOldKey);
    {
        // A copy of the reader plays the earlier issuer, with the old key as its primary and no
        // second key.
        CDesktopCardReader issuer = reader;
        ASSERT_EQ(issuer.LoadSiteKeys(kOldKey.data(), nullptr), 0);
        const CardHeaderInfo header = SampleHeader();
        ASSERT_EQ(issuer.WriteCardHeader(&header), 0);
        auto bytes = TemplateBytes(334, 5);
        ASSERT_EQ(issuer.WriteTemplate(0, bytes.data()), 0);
    }
    ASSERT_EQ(reader.LoadSiteKeys(kSiteKey.data(), kOldKey.data()), 0);
    CardHeaderInfo header{};
    ASSERT_EQ(reader.ReadCardHeader(&header), 0);
    EXPECT_EQ(header.nUserID, 123456u);
    std::vector<uint8_t> buffer(kCardTemplateBufferSize, 0);
    ASSERT_EQ(reader.ReadTemplate(0, buffer.data()), 0);
    // Slot 2 is the secondary key: reading falls back to it and leaves the card's keys as they
    // were.
    EXPECT_EQ(reader.m_nAuthSlot, 2);

    auto bytes = TemplateBytes(334, 77);
    ASSERT_EQ(reader.WriteTemplate(0, bytes.data()), 0);
    // Template 0 spans sectors 2 to 8: each now opens with the new key, and
    // the sector after it still has the old one.
    for (int sector = 2; sector <= 8; ++sector)
        EXPECT_TRUE(card->Authenticate(FirstBlockOfSector(sector), kSiteKey)) << sector;
    // Sector 9 lies just behind the template, so rekeying goes no further than the sectors that
    // are written.
    EXPECT_TRUE(card->Authenticate(FirstBlockOfSector(9), kOldKey));
    // The header write gives the header sector the primary key.
    const CardHeaderInfo again = SampleHeader();
    ASSERT_EQ(reader.WriteCardHeader(&again), 0);
    EXPECT_TRUE(card->Authenticate(4, kSiteKey));
    // The sectors now hold the new key, and the template is still readable and complete after the
    // header was rewritten.
    ASSERT_EQ(reader.ReadTemplate(0, buffer.data()), 0);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 334, buffer.begin()));
}

TEST_F(DesktopReader, EraseWritesAnEmptyHeaderAndZeroTemplates)
{
    const CardHeaderInfo written = SampleHeader();
    ASSERT_EQ(reader.WriteCardHeader(&written), 0);
    auto bytes = TemplateBytes(334, 3);
    // Only template 1 is given content, so the zeros found there later must come from the erase.
    ASSERT_EQ(reader.WriteTemplate(1, bytes.data()), 0);

    ASSERT_EQ(reader.EraseCard(), 0);
    CardHeaderInfo header{};
    ASSERT_EQ(reader.ReadCardHeader(&header), 0);
    EXPECT_EQ(header.nUserID, 0u);
    EXPECT_EQ(header.byTemplateCount, 0);
    // An erased header reads as having no access groups, not as groups of zero.
    EXPECT_EQ(std::vector<uint8_t>(header.byAccessGroup, header.byAccessGroup + 4),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    // Filled with 0xAA so that the zeros below must have been read from the card.
    std::vector<uint8_t> buffer(kCardTemplateBufferSize, 0xAA);
    ASSERT_EQ(reader.ReadTemplate(1, buffer.data()), 0);
    // The template checksum starts from 0 and stays 0 over zero bytes, so an erased template
    // passes its check and reads without error.
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 336), std::vector<uint8_t>(336, 0));
}

TEST_F(DesktopReader, EraseWithNoTemplatesWritesOnlyTheHeaderAndItsTrailer)
{
    Attach({4, 0, 334, {8, 36, 0, 0}}, kBlocks1K);
    // Needed for the exact counts below: under the factory key the first attempt with the site key
    // would fail and add an authentication.
    RekeySectors(*card, 0, 15, kFactoryKey, kSiteKey);
    ASSERT_EQ(reader.EraseCard(), 0);
    // Three header blocks and the trailer, all in sector 1, which is why one authentication is
    // enough.
    EXPECT_EQ(device->blockWrites, 4);
    EXPECT_EQ(device->authentications, 1);
}

TEST_F(DesktopReader, FailuresGiveTheirCodesAndStopAtTheFirst)
{
    const CardHeaderInfo header = SampleHeader();
    std::vector<uint8_t> buffer(kCardTemplateBufferSize, 0);

    // The fault acts once: the same write succeeds a few lines down without anything being reset.
    device->failWriteBlock = 5;
    EXPECT_EQ(reader.WriteCardHeader(&header), kCardWriteFailed);
    EXPECT_EQ(BlockOf(*card, 6), std::vector<uint8_t>(16, 0)); // stopped before block 6
    ASSERT_EQ(reader.WriteCardHeader(&header), 0);

    device->failReadBlock = 6;
    CardHeaderInfo read{};
    EXPECT_EQ(reader.ReadCardHeader(&read), kCardReadFailed);

    // A sector whose key matches neither site key.
    RekeySectors(*card, 1, 1, kSiteKey, kOldKey);
    EXPECT_EQ(reader.ReadCardHeader(&read), kCardAuthFailed);
    // After a failure no sector is remembered as open, so later work cannot rely on an
    // authentication that did not happen.
    EXPECT_EQ(reader.m_nAuthSector, -1);

    device->RemoveCard();
    uint8_t serial[8] = {};
    EXPECT_EQ(reader.DetectCard(serial), kCardNotDetected);
    EXPECT_EQ(reader.SelectCard(serial), kCardNotDetected);
    // Detect and select report a missing card as such, whereas a template write meets it at its
    // first authentication and gives that code.
    EXPECT_EQ(reader.WriteTemplate(0, buffer.data()), kCardAuthFailed);
}

// A primary key equal to the factory key would leave written cards open to anyone, so the three
// writing calls refuse it before touching the card. Reading stays allowed.
TEST_F(DesktopReader, FactoryKeyAsPrimaryReadsCardsButWritesNone)
{
    ASSERT_EQ(reader.LoadSiteKeys(kFactoryKey.data(), nullptr), 0);
    const CardHeaderInfo header = SampleHeader();
    auto bytes = TemplateBytes(334, 1);
    EXPECT_EQ(reader.WriteCardHeader(&header), kCardFactoryKeyRefused);
    EXPECT_EQ(reader.WriteTemplate(0, bytes.data()), kCardFactoryKeyRefused);
    EXPECT_EQ(reader.EraseCard(), kCardFactoryKeyRefused);
    EXPECT_EQ(device->blockWrites + device->authentications, 0);

    // A factory-fresh card reads: its zero template carries the zero checksum.
    std::vector<uint8_t> buffer(kCardTemplateBufferSize, 0xAA);
    // The 0xAA filling is replaced by zeros, and a checksum of 0 over zero bytes counts as valid.
    EXPECT_EQ(reader.ReadTemplate(0, buffer.data()), 0);
    EXPECT_EQ(buffer[0], 0);
}

TEST_F(DesktopReader, DetectAndSelectGiveTheSerialAsEachModelReadsIt)
{
    device->customId = 0x0A0B0C;
    uint8_t serial[8] = {};
    ASSERT_EQ(reader.DetectCard(serial), 0);
    uint32_t value = 0;
    // memcpy avoids reading a 32-bit number from an odd address. The value comes out in the host's
    // byte order, here low byte first.
    std::memcpy(&value, serial + 1, 4); // model 620: bytes 1-4, then the custom ID
    EXPECT_EQ(value, kSerial);
    // The custom ID follows in bytes 5 to 7, low byte first: 0C, 0B, 0A.
    EXPECT_EQ(serial[5] | serial[6] << 8 | serial[7] << 16, 0x0A0B0C);

    uint8_t selected[8] = {};
    ASSERT_EQ(reader.SelectCard(selected), 0);
    std::memcpy(&value, selected, 4); // model 600: one 32-bit number
    EXPECT_EQ(value, kSerial);
}

// The other tests lean on this simulation, so its refusals are checked directly on the card,
// without a reader.
TEST(SimulatedCard, KeepsTheAccessRulesOfARealCard)
{
    auto card = SimulatedMifareCard::FactoryFresh(kBlocks1K, kSerial);
    uint8_t data[16] = {1};
    EXPECT_FALSE(card->Read(4, data)); // nothing opened yet
    // Opens sector 0 alone: blocks 0 to 3 are reachable from here, and block 4 further down is
    // still refused.
    ASSERT_TRUE(card->Authenticate(0, kFactoryKey));
    EXPECT_FALSE(card->Write(0, data)); // the manufacturer block
    ASSERT_TRUE(card->Read(3, data));
    EXPECT_EQ(std::vector<uint8_t>(data, data + 6), std::vector<uint8_t>(6, 0)); // key A never reads back
    EXPECT_FALSE(card->Read(4, data)); // another sector

    // Access bits whose copies disagree block the sector for good.
    ASSERT_TRUE(card->Authenticate(7, kFactoryKey));
    // The three access bytes store each bit twice, once inverted. Here the low half of 0x12 should
    // be the inverse of the high half of 0x34, but the inverse of 3 is 0xC and not 2.
    uint8_t broken[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x34, 0x56};
    ASSERT_TRUE(card->Write(7, broken));
    EXPECT_TRUE(card->IsSectorBlocked(1));
    // Block 4 shares sector 1 with the broken trailer in block 7, so it is lost as well.
    EXPECT_FALSE(card->Authenticate(4, kFactoryKey));
}

TEST(SimulatedCard, CardInAFileKeepsWhatWasWritten)
{
    TempDir folder;
    const std::string path = folder.File("card.mfd");
    CardHeaderInfo header = SampleHeader();
    MifareConfig config = Config(kDefaultLayout);
    uint32_t serial = 0;
    {
        auto sim = std::make_unique<SimulatedCardReader>();
        // The file does not exist yet, and a card is returned all the same; its serial number is
        // noted for the second session.
        auto card = SimulatedMifareCard::FromFile(path);
        ASSERT_TRUE(card);
        serial = card->Serial();
        sim->PlaceCard(card);
        SetCardReaderDevice(std::move(sim));
        CDesktopCardReader reader;
        ASSERT_EQ(reader.Open(reinterpret_cast<const unsigned char*>(&config)), 0);
        ASSERT_EQ(reader.LoadSiteKeys(kSiteKey.data(), kFactoryKey.data()), 0);
        ASSERT_EQ(reader.WriteCardHeader(&header), 0);
    }
    // 64 blocks of 16 bytes, the size of a 1K card.
    EXPECT_EQ(std::filesystem::file_size(path), 1024u);
    {
        auto sim = std::make_unique<SimulatedCardReader>();
        sim->PlaceCard(SimulatedMifareCard::FromFile(path));
        SetCardReaderDevice(std::move(sim));
        CDesktopCardReader reader;
        ASSERT_EQ(reader.Open(reinterpret_cast<const unsigned char*>(&config)), 0);
        // No second key this time: the header can be read only if the trailer with the site key
        // reached the file as well.
        ASSERT_EQ(reader.LoadSiteKeys(kSiteKey.data(), nullptr), 0);
        CardHeaderInfo read{};
        ASSERT_EQ(reader.ReadCardHeader(&read), 0);
        EXPECT_EQ(read.nCardSerial, serial);
        EXPECT_EQ(read.nUserID, header.nUserID);
    }
    SetCardReaderDevice(nullptr);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next line reads it. A file that is not of card size gives no card.
    std::ofstream(folder.File("short.mfd")) << "not a card";
    EXPECT_FALSE(SimulatedMifareCard::FromFile(folder.File("short.mfd")));
}

// A PC/SC storage-card reader emulated over a simulated card: load key into
// the reader's volatile key memory, general authenticate, read and update
// binary, get data (serial number).
class EmulatedStorageCardReader : public ApduChannel {
public:
    std::shared_ptr<SimulatedMifareCard> card;
    // Whether a reader is there at all, which decides Open; a missing card is a separate matter
    // that fails Connect and Transmit.
    bool present = true;
    // Log of the commands in the order received, including those that are refused.
    std::vector<std::vector<uint8_t>> sent;

    int Open(std::string& name) override
    {
        if (!present)
            return -1;
        name = "Emulated Storage Card Reader 00 00";
        return 0;
    }
    int Connect() override { return card ? 0 : -1; }
    void Disconnect() override {}
    // Returns -1 only when no card is there. Any other outcome is 0 with a status at the end of
    // the response, as with a real reader: 90 00 for success, 63 00 for failure.
    int Transmit(const std::vector<uint8_t>& apdu, std::vector<uint8_t>& response) override
    {
        sent.push_back(apdu);
        if (!card)
            return -1;
        // Failure is preset, so a branch that does not match or whose card access fails needs no
        // code of its own.
        response = {0x63, 0x00};
        // A command has at least five bytes, which makes the reads of apdu[1] to apdu[4] below
        // valid. 0xFF is the class of the PC/SC storage-card commands.
        if (apdu.size() < 5 || apdu[0] != 0xFF)
            return 0;
        switch (apdu[1]) {
        case 0x82: // load key
            // Five header bytes and the six bytes of the key make 11.
            if (apdu.size() == 11 && apdu[4] == 6) {
                std::copy(apdu.begin() + 5, apdu.end(), m_key.begin());
                response = {0x90, 0x00};
            }
            break;
        case 0x86: // general authenticate with key A from key number 0
            // Five header bytes and five data bytes make 10. Byte 7 is the block, byte 8 the key
            // type with 0x60 for key A, and byte 9 the key number. The key used is the one loaded
            // last.
            if (apdu.size() == 10 && apdu[8] == 0x60 && apdu[9] == 0 && card->Authenticate(apdu[7], m_key))
                response = {0x90, 0x00};
            break;
        case 0xB0: { // read binary
            uint8_t data[16];
            if (card->Read(apdu[3], data)) {
                // The status follows the 16 data bytes, so a good answer has 18 bytes and a
                // refused one just two.
                response.assign(data, data + 16);
                response.insert(response.end(), {0x90, 0x00});
            }
            break;
        }
        case 0xD6: // update binary
            // Five header bytes and one full block of 16 make 21; a write of part of a block is
            // refused.
            if (apdu.size() == 21 && card->Write(apdu[3], apdu.data() + 5))
                response = {0x90, 0x00};
            break;
        case 0xCA: // get data: the serial number
            // The serial number is the start of block 0 and is given without authentication.
            response.assign(card->Block(0), card->Block(0) + 4);
            response.insert(response.end(), {0x90, 0x00});
            break;
        }
        return 0;
    }

private:
    // One key slot, number 0. Loading another key replaces it, so a load must precede an
    // authentication with a different key.
    SectorKey m_key{};
};

TEST(PcscReader, StorageCardCommandsCarryTheWholeUserCard)
{
    auto channel = std::make_unique<EmulatedStorageCardReader>();
    // Kept because ownership of the channel moves on; valid until the device is replaced at the
    // end of the test.
    EmulatedStorageCardReader* emulated = channel.get();
    emulated->card = SimulatedMifareCard::FactoryFresh(kBlocks1K, kSerial);
    SetCardReaderDevice(std::make_unique<PcscCardReader>(std::move(channel)));

    CDesktopCardReader reader;
    MifareConfig config = Config(kDefaultLayout);
    ASSERT_EQ(reader.Open(reinterpret_cast<const unsigned char*>(&config)), 0);
    // The emulated name does not start with "DE-620", so the reader is taken as model 600, whose
    // serial number starts at byte 0.
    EXPECT_EQ(reader.m_nModel, 600);
    ASSERT_EQ(reader.LoadSiteKeys(kSiteKey.data(), kFactoryKey.data()), 0);
    uint8_t serial[8] = {};
    ASSERT_EQ(reader.SelectCard(serial), 0);
    // The cast is needed for the top byte: 0xC0 shifted by 24 does not fit a signed int.
    EXPECT_EQ(serial[0] | serial[1] << 8 | serial[2] << 16 | static_cast<uint32_t>(serial[3]) << 24, kSerial);

    const CardHeaderInfo written = SampleHeader();
    ASSERT_EQ(reader.WriteCardHeader(&written), 0);
    auto bytes = TemplateBytes(334, 21);
    ASSERT_EQ(reader.WriteTemplate(1, bytes.data()), 0);
    CardHeaderInfo header{};
    ASSERT_EQ(reader.ReadCardHeader(&header), 0);
    EXPECT_EQ(header.nCardSerial, kSerial);
    EXPECT_EQ(header.nUserID, written.nUserID);
    std::vector<uint8_t> buffer(kCardTemplateBufferSize, 0);
    ASSERT_EQ(reader.ReadTemplate(1, buffer.data()), 0);
    // 334 template bytes and the two checksum bytes that WriteTemplate left in the caller's
    // buffer.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 336, buffer.begin()));
    // The first authentication loaded the site key, then opened block 4 with key A.
    const std::vector<uint8_t> loadKey = {0xFF, 0x82, 0x00, 0x00, 0x06, 0x10, 0x32, 0x54, 0x76, 0x98, 0xBA};
    // Header FF 82 00 00, length 6 and the key bytes in order; the exact command may stand
    // anywhere in the log.
    EXPECT_NE(std::find(emulated->sent.begin(), emulated->sent.end(), loadKey), emulated->sent.end());

    // The card taken away: the next card work finds none.
    emulated->card.reset();
    EXPECT_EQ(reader.ReadCardHeader(&header), kCardAuthFailed);
    EXPECT_EQ(reader.SelectCard(serial), kCardNotDetected);
    SetCardReaderDevice(nullptr);
}

TEST(PcscReader, NoReaderLeavesTheReaderUnopened)
{
    auto channel = std::make_unique<EmulatedStorageCardReader>();
    // Has to be set before the channel is moved into the reader class.
    channel->present = false;
    SetCardReaderDevice(std::make_unique<PcscCardReader>(std::move(channel)));
    CDesktopCardReader reader;
    MifareConfig config = Config(kDefaultLayout);
    // The same code as for the absent simulated reader, so callers need not know which kind of
    // device is behind it.
    EXPECT_EQ(reader.Open(reinterpret_cast<const unsigned char*>(&config)), kCardKeyLoadFailed);
    SetCardReaderDevice(nullptr);
}

} // namespace
