// The Wiegand format record without windows: what its bits are, the letters
// and frames the readers make of it, the Lunet-family section conversion, and
// the two grids of the wizard.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "devices/wiegand/WiegandGrid.h"
#include "devices/wiegand/WiegandLayout.h"

using namespace ostrel::wiegand;

namespace {

// Builds a 26-bit record with no field or parity entries: the layout has to come from the format
// type. The facility code is kept in the first alternative value.
WiegandFormat Standard26(uint32_t facility)
{
    WiegandFormat format{};
    format.nFormatType = WIEGAND_FORMAT_26BIT;
    format.nTotalBits = 26;
    format.aAltValue[0] = facility;
    return format;
}

// Starts with no fields and no parity entries, so every bit within the total is undefined until a
// test adds fields or clicks bits.
WiegandFormat Custom(uint32_t totalBits)
{
    WiegandFormat format{};
    format.nFormatType = WIEGAND_FORMAT_CUSTOM;
    format.nTotalBits = totalBits;
    return format;
}

// A format grid showing `format` with the given tool.
FormatGrid Shown(WiegandFormat& format, int tool = kBitUserId)
{
    FormatGrid grid;
    // The record is passed by reference and can be changed by being shown: a standard record with
    // a total of 0 comes back with 26.
    grid.ShowFormat(format);
    grid.nCurrentTool = tool;
    return grid;
}

// The tool stays selected after the last click, so plain Click calls that follow use it too. Order
// matters for parity bits, and clicking a parity bit again with its own kind removes it.
void ClickAll(FormatGrid& grid, int tool, std::initializer_list<int> bits)
{
    grid.nCurrentTool = tool;
    for (int bit : bits)
        grid.Click(bit);
}

// Reads the first eight mask bytes as one number, in which bit n stands for frame bit n on a
// little-endian machine. Copying with memcpy avoids any demand on the alignment of the byte array.
uint64_t Mask(const WiegandParity& entry)
{
    uint64_t mask = 0;
    std::memcpy(&mask, entry.bMask, sizeof mask);
    return mask;
}

// The counterpart of Mask. It writes the stored entry directly, without the grids, as if the bits
// had been chosen before.
void SetMask(WiegandParity& entry, uint64_t mask)
{
    std::memcpy(entry.bMask, &mask, sizeof mask);
}

// Joins the labels of the first `count` cells with blanks and writes "-" for a cell without one,
// so that a whole row can be compared as a single text.
std::string Labels(const FormatGrid& grid, int count)
{
    std::string text;
    for (int bit = 0; bit < count; ++bit)
        text += (bit ? " " : "") + (grid.Label(bit).empty() ? std::string("-") : grid.Label(bit));
    return text;
}

} // namespace

TEST(WiegandLayout, StandardFormatShowsParityFacilityAndIdLetters)
{
    // One even parity bit, eight facility bits, sixteen ID bits and one odd parity bit make up the
    // 26.
    EXPECT_EQ(FormatLetters(Standard26(1)), "EAAAAAAAAIIIIIIIIIIIIIIIIO");
}

// The well-known frames of the 26-bit standard: even parity over the first
// twelve data bits, odd parity over the last twelve.
TEST(WiegandLayout, StandardFormatEncodesTheWellKnownFrames)
{
    // Worked through for facility 1 and card 12345: the first twelve data bits, 00000001 0011,
    // hold three ones, so the even bit is 1. The last twelve, 0000 00111001, hold four ones, so
    // the odd bit is 1 as well.
    const struct {
        uint32_t facility;
        uint32_t card;
        const char* frame;
    } cases[] = {
        {1, 12345, "1" "00000001" "0011000000111001" "1"},
        {255, 65535, "0" "11111111" "1111111111111111" "1"},
        {0, 0, "0" "00000000" "0000000000000000" "1"},
        {128, 1, "1" "10000000" "0000000000000001" "0"},
    };
    for (const auto& c : cases) {
        const std::string frame = EncodeFrame(Standard26(c.facility), c.card);
        EXPECT_EQ(frame, c.frame) << c.facility << "/" << c.card;
        int even = 0, odd = 0;
        // Counting again from the frame checks the rule apart from the expected texts. Bits 0 to
        // 12 are the first parity bit and its twelve data bits, bits 13 to 25 the other twelve and
        // the last parity bit.
        for (int bit = 0; bit <= 12; ++bit)
            even += frame[bit] == '1';
        for (int bit = 13; bit <= 25; ++bit)
            odd += frame[bit] == '1';
        EXPECT_EQ(even % 2, 0) << c.frame;
        EXPECT_EQ(odd % 2, 1) << c.frame;
    }
}

TEST(WiegandLayout, OtherFieldsTakeLettersInFieldOrderWithoutI)
{
    // Nine one-bit other fields, then a user-ID field of two bits and a
    // custom-ID bit; bit 12 is in no field.
    WiegandFormat format = Custom(13);
    for (uint32_t i = 0; i < 9; ++i)
        format.aField[i] = {i, 1};
    format.aField[9] = {9, 2};
    format.aField[10] = {11, 1};
    format.nFieldCount = 11;
    // The low part of the mask marks user-ID fields by index, and the same index moved up by
    // kWiegandCustomIdShift marks custom-ID fields: here field 9 is a user ID and field 10 a
    // custom ID.
    format.nIdFieldMask = (1u << 9) | (1u << (10 + kWiegandCustomIdShift));
    EXPECT_EQ(FormatLetters(format), "ABCDEFGHJIICX");

    WiegandFormat passThrough{};
    passThrough.nFormatType = WIEGAND_FORMAT_PASS_THROUGH;
    passThrough.nTotalBits = 8;
    passThrough.nFieldCount = 2;
    // In this format fields are runs of a start bit and a count. Bits 1-2 and 5-6 become I, and
    // the remaining bits stay X.
    SetWiegandRun(passThrough, 0, {1, 2});
    SetWiegandRun(passThrough, 1, {5, 2});
    EXPECT_EQ(FormatLetters(passThrough), "XIIXXIIX");
    EXPECT_EQ(FormatLetters(WiegandFormat{}), "");
}

TEST(WiegandLayout, CustomFrameCarriesIdsFixedValuesAndParity)
{
    // E A A I I I I C C O: even over bits 1-4, odd over bits 5-8.
    WiegandFormat format = Custom(10);
    format.nFieldCount = 3;
    format.aField[0] = {1, 2};
    format.aField[1] = {3, 4};
    format.aField[2] = {7, 2};
    // Field 1 takes the user ID and field 2 the custom ID. Field 0 is in neither part of the mask,
    // so its bits come from its alternative value.
    format.nIdFieldMask = (1u << 1) | (1u << (2 + kWiegandCustomIdShift));
    format.aAltValue[0] = 2;
    format.nParityCount = 2;
    format.aParity[0] = {0, WIEGAND_PARITY_EVEN, {}};
    // 0x1E has bits 1 to 4 set and 0x1E0 bits 5 to 8. Neither mask includes the parity bit's own
    // position, 0 or 9.
    SetMask(format.aParity[0], 0x1Eu);
    format.aParity[1] = {9, WIEGAND_PARITY_ODD, {}};
    SetMask(format.aParity[1], 0x1E0u);
    EXPECT_EQ(FormatLetters(format), "EAAIIIICCO");
    // Field A = 2 (10), user ID 5 (0101), custom ID 3 (11).
    EXPECT_EQ(EncodeFrame(format, 5, 3), "0" "10" "0101" "11" "0");
}

TEST(WiegandLayout, LunetSectionCarriesTheMappedValuesAndOnlyThreeAlternativeValues)
{
    WiegandConfig config;
    // A pattern other than zero fills the whole section first, so that bytes the conversion should
    // leave alone can be recognised afterwards.
    std::memset(&config, 0xA5, sizeof config);
    config.nPulseWidth = 40;
    config.nPulseInterval = 10000;
    config.bUseFailCode = 1;
    config.nFailCode = 1;
    config.nFormatType = WIEGAND_FORMAT_CUSTOM;
    config.nTotalBits = 34;
    // Every slot gets its own number, so a shifted or extra copy would show up as a wrong value.
    for (int i = 0; i < kWiegandMaxFields; ++i)
        config.aAltValue[i] = 100 + i;

    WiegandFormat format{};
    FormatFromConfig(config, format);
    EXPECT_EQ(format.nPulseWidth, 40);
    EXPECT_EQ(format.nPulseInterval, 10000);
    EXPECT_EQ(format.bUseFailCode, 1);
    EXPECT_EQ(format.nFailCode, 1);
    EXPECT_EQ(format.nFormatType, WIEGAND_FORMAT_CUSTOM);
    EXPECT_EQ(format.nTotalBits, 34u);
    // The block is compared with the record from nFieldCount onwards, so the order and packing of
    // the members from there must match formatBlock. Moving or resizing one of them breaks the
    // conversion.
    EXPECT_EQ(std::memcmp(&format.nFieldCount, config.formatBlock, sizeof config.formatBlock), 0);
    EXPECT_EQ(format.aAltValue[2], 102u);
    EXPECT_EQ(format.aAltValue[3], 0u) << "the fourth value does not come across";
    EXPECT_EQ(format.reserved2[0], 0) << "what the section does not map stays zero";

    // Back: every mapped value goes to its place, nothing else is touched.
    WiegandConfig before = config;
    format.nPulseWidth = 60;
    format.nTotalBits = 26;
    format.nFieldCount = 7;
    // Slots 3 and above get new values as well; finding 103 in the section afterwards shows that
    // they were held back on the way.
    for (int i = 0; i < kWiegandMaxFields; ++i)
        format.aAltValue[i] = 200 + i;
    FormatToConfig(format, config);
    EXPECT_EQ(config.nPulseWidth, 60);
    EXPECT_EQ(config.nTotalBits, 26u);
    EXPECT_EQ(config.aAltValue[0], 200u);
    EXPECT_EQ(config.aAltValue[2], 202u);
    EXPECT_EQ(config.aAltValue[3], 103u) << "values 3 to 11 are not written back";
    // The two mode values have no counterpart in what is converted, so they must keep what the
    // section held before, as must the reserved bytes.
    EXPECT_EQ(config.nInOutMode, before.nInOutMode);
    EXPECT_EQ(config.nWiegandMode, before.nWiegandMode);
    EXPECT_EQ(std::memcmp(config.reserved8, before.reserved8, sizeof config.reserved8), 0);
    EXPECT_EQ(std::memcmp(config.reserved46, before.reserved46, sizeof config.reserved46), 0);
}

TEST(WiegandLayout, RecordsWithImpossibleCountsStayInsideTheFrame)
{
    WiegandFormat format{};
    // Every count, start bit and position becomes 4294967295, and every mask bit is set.
    std::memset(&format, 0xFF, sizeof format);
    for (uint32_t type : {1u, 2u, 3u, 7u}) {
        // Only the type is set anew. The other members stay as the previous round's SaveFormat
        // left them, so the 0xFF fill is complete only in the first round.
        format.nFormatType = type;
        const std::string letters = FormatLetters(format);
        EXPECT_LE(letters.size(), 64u);
        // Letters and frame must agree on the length whatever the record says; both IDs have all
        // bits set here.
        EXPECT_EQ(EncodeFrame(format, ~0ull, ~0ull).size(), letters.size());
        FormatGrid grid;
        grid.ShowFormat(format);
        grid.SaveFormat(format);
        // This limit means something for type 2 only. For the other types the bound is the largest
        // 32-bit number, which any count meets.
        EXPECT_LE(format.nFieldCount, type == 2 ? 35u : 0xFFFFFFFFu);
    }
}

// ---- Format grid ----

TEST(WiegandFormatGrid, StandardRecordShowsFixedLayoutAndIgnoresClicks)
{
    WiegandFormat format = Standard26(7);
    // The total is spoiled on purpose: showing a standard record has to put 26 back.
    format.nTotalBits = 0;
    FormatGrid grid = Shown(format);
    EXPECT_EQ(format.nTotalBits, 26u);
    // The facility bits appear without a label here, whereas FormatLetters gives them the letter
    // A.
    EXPECT_EQ(Labels(grid, 26), "E - - - - - - - - I I I I I I I I I I I I I I I I O");
    EXPECT_EQ(grid.nUserIdCount, 16);
    EXPECT_EQ(grid.nEvenCount, 1);
    EXPECT_EQ(grid.nOddCount, 1);
    EXPECT_FALSE(grid.cells[26].bEnabled);
    for (int tool : {kBitUserId, kBitEvenParity, kBitUndefined}) {
        grid.nCurrentTool = tool;
        // Click reports whether it changed anything. Neither a facility bit nor the parity bit at
        // 0 reacts, whichever of the three tools is chosen.
        EXPECT_FALSE(grid.Click(3));
        EXPECT_FALSE(grid.Click(0));
    }
    const WiegandFormat before = format;
    grid.SaveFormat(format);
    // Saving must leave a standard record the same byte for byte, so no field or parity entries
    // are added for its built-in layout.
    EXPECT_EQ(std::memcmp(&before, &format, sizeof format), 0);
}

TEST(WiegandFormatGrid, LimitsRefuseThe33rdIdBitAndThe9thParityBit)
{
    WiegandFormat format = Custom(64);
    FormatGrid grid = Shown(format);
    for (int bit = 0; bit < 33; ++bit)
        grid.Click(bit);
    // Thirty-three clicks leave 32 user-ID bits; the last one, on bit 32, is refused and the cell
    // stays undefined.
    EXPECT_EQ(grid.nUserIdCount, 32);
    EXPECT_EQ(grid.cells[32].nType, kBitUndefined);

    // The empty list clicks nothing; the call only changes the tool for the loop below.
    ClickAll(grid, kBitCustomId, {});
    for (int bit = 33; bit < 64; ++bit)
        grid.Click(bit);
    // Custom-ID bits are counted on their own: with the 32 user-ID bits used up, bits 33 to 63 are
    // still all accepted.
    EXPECT_EQ(grid.nCustomIdCount, 31);

    WiegandFormat parity = Custom(20);
    FormatGrid parities = Shown(parity);
    ClickAll(parities, kBitEvenParity, {0, 1, 2, 3});
    ClickAll(parities, kBitOddParity, {4, 5, 6, 7, 8});
    // Even and odd bits share one limit: four of each make eight, so the fifth odd bit is refused.
    EXPECT_EQ(parities.ParityCount(), 8);
    EXPECT_EQ(parities.cells[8].nType, kBitUndefined);
    EXPECT_EQ(Labels(parities, 9), "E1 E2 E3 E4 O5 O6 O7 O8 -");
}

TEST(WiegandFormatGrid, ParityCellsChangeKindOrGoAndTheOthersAreRenumbered)
{
    // Each case starts from E1 E2 O3 E4 and clicks bit 1 with another tool. When that bit stops
    // being a parity bit, O3 becomes O2 and E4 becomes E3.
    const struct {
        int tool;
        const char* labels;
    } cases[] = {
        {kBitEvenParity, "E1 - O2 E3"}, // the same kind: undefined
        {kBitOddParity, "E1 O2 O3 E4"}, // the other kind: same number
        {kBitUndefined, "E1 - O2 E3"},
        {kBitUserId, "E1 I O2 E3"},
    };
    for (const auto& c : cases) {
        WiegandFormat format = Custom(4);
        FormatGrid grid = Shown(format);
        ClickAll(grid, kBitEvenParity, {0, 1});
        ClickAll(grid, kBitOddParity, {2});
        ClickAll(grid, kBitEvenParity, {3});
        grid.nCurrentTool = c.tool;
        EXPECT_TRUE(grid.Click(1));
        EXPECT_EQ(Labels(grid, 4), c.labels) << c.tool;
        // The count is held in two places, the counters and parityList; a click that updated just
        // one would leave later numbers wrong.
        EXPECT_EQ(grid.ParityCount(), static_cast<int>(grid.parityList.size()));
    }
}

TEST(WiegandFormatGrid, IdAndCustomRunsBecomeFieldsAndParityBitsEndThem)
{
    // I I C C E
    WiegandFormat format = Custom(5);
    FormatGrid grid = Shown(format);
    ClickAll(grid, kBitUserId, {0, 1});
    ClickAll(grid, kBitCustomId, {2, 3});
    ClickAll(grid, kBitEvenParity, {4});
    grid.SaveFormat(format);
    EXPECT_EQ(format.nFieldCount, 2u);
    EXPECT_EQ(format.aField[0].nStartBit, 0u);
    EXPECT_EQ(format.aField[0].nBitCount, 2u);
    EXPECT_EQ(format.aField[1].nStartBit, 2u);
    EXPECT_EQ(format.aField[1].nBitCount, 2u);
    // Field 0 holds the user-ID bits and sets bit 0. Field 1 holds the custom-ID bits and sets its
    // bit in the upper part of the mask.
    EXPECT_EQ(format.nIdFieldMask, 1u | (1u << (1 + kWiegandCustomIdShift)));
    EXPECT_EQ(format.nParityCount, 1u);
    EXPECT_EQ(format.aParity[0].nPosition, 4u);
    EXPECT_EQ(format.aParity[0].nParityType, WIEGAND_PARITY_EVEN);

    // A run still open at the last bit is a field too; undefined bits make their own.
    WiegandFormat open = Custom(6);
    FormatGrid tail = Shown(open);
    ClickAll(tail, kBitEvenParity, {0});
    ClickAll(tail, kBitUserId, {3, 4, 5});
    tail.SaveFormat(open);
    // Bit 0 is parity and belongs to no field, bits 1-2 form an undefined field and bits 3-5 the
    // user-ID field. The mask is therefore 2, for field 1 alone.
    EXPECT_EQ(open.nFieldCount, 2u);
    EXPECT_EQ(open.aField[0].nStartBit, 1u);
    EXPECT_EQ(open.aField[0].nBitCount, 2u);
    EXPECT_EQ(open.aField[1].nStartBit, 3u);
    EXPECT_EQ(open.aField[1].nBitCount, 3u);
    EXPECT_EQ(open.nIdFieldMask, 2u);
}

TEST(WiegandFormatGrid, PassThroughRunsBecomeStartCountPairs)
{
    WiegandFormat format{};
    format.nFormatType = WIEGAND_FORMAT_PASS_THROUGH;
    format.nTotalBits = 16;
    FormatGrid grid = Shown(format);
    ClickAll(grid, kBitUserId, {0, 1, 2, 3, 8, 9, 10, 11});
    grid.SaveFormat(format);
    // The undefined gaps at bits 4-7 and 12-15 are not stored, unlike in a custom record, where
    // undefined runs count as fields.
    EXPECT_EQ(format.nFieldCount, 2u);
    EXPECT_EQ(GetWiegandRun(format, 0).nStartBit, 0u);
    EXPECT_EQ(GetWiegandRun(format, 0).nBitCount, 4u);
    EXPECT_EQ(GetWiegandRun(format, 1).nStartBit, 8u);
    EXPECT_EQ(GetWiegandRun(format, 1).nBitCount, 4u);

    // Showing the saved record again must bring back the same bits, so the pairs lose nothing.
    FormatGrid again = Shown(format);
    EXPECT_EQ(again.nUserIdCount, 8);
    EXPECT_EQ(again.cells[8].nType, kBitUserId);
    EXPECT_EQ(again.cells[4].nType, kBitUndefined);
}

// A parity bit keeps the bits it covers when others around it go: removing
// parity 2 of three makes parity 3 the new number 2, with its own mask.
TEST(WiegandFormatGrid, EachParityEntryKeepsItsOwnMaskWhenAnotherIsRemoved)
{
    WiegandFormat format = Custom(12);
    FormatGrid grid = Shown(format);
    ClickAll(grid, kBitUserId, {1, 2, 3, 5, 6, 7, 9, 10});
    ClickAll(grid, kBitEvenParity, {0, 4});
    ClickAll(grid, kBitOddParity, {8});
    // This save creates the three parity entries. The masks are then put straight into the record
    // without showing it again, so the next save has to find them there and carry them over by
    // position.
    grid.SaveFormat(format);
    ASSERT_EQ(format.nParityCount, 3u);
    SetMask(format.aParity[0], 0x00E); // bits 1-3
    SetMask(format.aParity[1], 0x0E0); // bits 5-7
    SetMask(format.aParity[2], 0x600); // bits 9-10

    grid.nCurrentTool = kBitUndefined;
    // Bit 4 is the second parity bit, so its entry goes and the one at bit 8 moves from index 2 to
    // index 1.
    grid.Click(4);
    EXPECT_EQ(Labels(grid, 9), "E1 I I I - I I I O2");
    grid.SaveFormat(format);
    ASSERT_EQ(format.nParityCount, 2u);
    EXPECT_EQ(format.aParity[0].nPosition, 0u);
    EXPECT_EQ(Mask(format.aParity[0]), 0x00Eu);
    EXPECT_EQ(format.aParity[1].nPosition, 8u);
    EXPECT_EQ(format.aParity[1].nParityType, WIEGAND_PARITY_ODD);
    EXPECT_EQ(Mask(format.aParity[1]), 0x600u) << "the old parity 3 keeps its bits";

    // A parity bit set anew covers nothing until its bits are chosen; the
    // record shown again keeps every mask with its bit.
    grid.nCurrentTool = kBitEvenParity;
    grid.Click(11);
    grid.SaveFormat(format);
    ASSERT_EQ(format.nParityCount, 3u);
    EXPECT_EQ(format.aParity[2].nPosition, 11u);
    EXPECT_EQ(Mask(format.aParity[2]), 0u);
    // A second grid has seen nothing but the record, so this round trip shows that the record
    // alone is enough to keep masks and positions together.
    FormatGrid shownAgain = Shown(format);
    shownAgain.SaveFormat(format);
    EXPECT_EQ(Mask(format.aParity[0]), 0x00Eu);
    EXPECT_EQ(Mask(format.aParity[1]), 0x600u);
}

TEST(WiegandFormatGrid, ReadersEntriesThatCannotBePlacedLeaveNoGapInTheNumbers)
{
    // Entry 0 sits inside a field, so only entry 1 becomes a parity bit.
    WiegandFormat format = Custom(4);
    format.nFieldCount = 1;
    // The field covers bits 0 to 2. Entry 0 claims bit 1, which is already taken, while entry 1 at
    // bit 3 is free.
    format.aField[0] = {0, 3};
    format.nIdFieldMask = 1;
    format.nParityCount = 2;
    format.aParity[0] = {1, WIEGAND_PARITY_EVEN, {}};
    format.aParity[1] = {3, WIEGAND_PARITY_ODD, {}};
    SetMask(format.aParity[1], 0x7);
    FormatGrid grid = Shown(format);
    EXPECT_EQ(Labels(grid, 4), "I I I O1");
    grid.SaveFormat(format);
    EXPECT_EQ(format.nParityCount, 1u);
    EXPECT_EQ(format.aParity[0].nPosition, 3u);
    // The mask moves with its bit from entry 1 to entry 0. Copying by index would have left the
    // empty mask of the dropped entry here.
    EXPECT_EQ(Mask(format.aParity[0]), 0x7u);
}

TEST(WiegandFormatGrid, MoreThanTwelveFieldsAreCountedButNotWrittenPastTheTable)
{
    WiegandFormat format = Custom(26);
    FormatGrid grid = Shown(format);
    grid.nCurrentTool = kBitUserId;
    for (int bit = 0; bit < 26; bit += 2)
        grid.Click(bit); // I - I - ... : 26 runs
    // Thirteen single ID bits and the thirteen gaps after them each count, since undefined runs
    // are fields in a custom record. The full number is returned even though the table is smaller.
    EXPECT_EQ(grid.CountFields(format), 26);
    const WiegandFormat before = format;
    grid.SaveFormat(format);
    // The stored count stops at the table's twelve entries. Writing on would damage other members,
    // so the parity count and the alternative values are checked as well.
    EXPECT_EQ(format.nFieldCount, 12u);
    EXPECT_EQ(format.nParityCount, 0u);
    EXPECT_EQ(std::memcmp(format.aAltValue, before.aAltValue, sizeof format.aAltValue), 0);
}

TEST(WiegandFormatGrid, ApplyClearsTheGridAndStoresOnlyATotalOfOneToSixtyFour)
{
    WiegandFormat format = Custom(10);
    FormatGrid grid = Shown(format);
    ClickAll(grid, kBitUserId, {0, 1});
    // The values just outside the range on both sides. The record keeps its total of 10, yet the
    // clicked bits are gone, so clearing does not depend on the total being accepted.
    for (long total : {0L, 65L}) {
        grid.Apply(total, format);
        EXPECT_EQ(format.nTotalBits, 10u) << total;
        EXPECT_EQ(grid.nUserIdCount, 0);
    }
    grid.Apply(20, format);
    EXPECT_EQ(format.nTotalBits, 20u);
    // With 20 bits, cell 19 is the last one in use and cell 20 the first one out of reach.
    EXPECT_TRUE(grid.cells[19].bEnabled);
    EXPECT_FALSE(grid.cells[20].bEnabled);
}

// ---- Parity grid ----

TEST(WiegandParityGrid, OwnBitIsCoveredButNeverInItsMaskAndBitsPastTheFrameStay)
{
    WiegandFormat format = Custom(5);
    FormatGrid formatGrid = Shown(format);
    ClickAll(formatGrid, kBitUserId, {0, 1, 2, 3});
    ClickAll(formatGrid, kBitEvenParity, {4});
    formatGrid.SaveFormat(format);
    // Bit 40 has no usable cell in a five-bit frame, so a save that rebuilt the mask from the
    // visible cells alone would lose it.
    SetMask(format.aParity[0], 1ull << 40); // beyond the frame

    ParityGrid parity;
    parity.Show(format, formatGrid);
    EXPECT_EQ(parity.strTitle, "Choose bits for calculating parity 1/1");
    // The parity bit's own cell is drawn as covered but cannot be clicked, so the last click in
    // the loop below changes nothing.
    EXPECT_TRUE(parity.cells[4].bCovered);
    EXPECT_FALSE(parity.cells[4].bEnabled);
    for (int bit : {0, 1, 2, 3, 4})
        parity.Click(bit);
    EXPECT_TRUE(parity.cells[4].bCovered);
    parity.SaveParityMask(format);
    // 0xF stands for the four clicked bits 0 to 3. Bit 4 is left out although its cell is shown as
    // covered, and bit 40 is still there.
    EXPECT_EQ(Mask(format.aParity[0]), 0xFull | (1ull << 40));

    parity.Click(2);
    // Initialize takes away all chosen bits in the frame, while the own bit stays covered; the
    // save that follows leaves bit 40 alone again.
    parity.Initialize();
    EXPECT_FALSE(parity.cells[0].bCovered);
    EXPECT_TRUE(parity.cells[4].bCovered);
    parity.SaveParityMask(format);
    EXPECT_EQ(Mask(format.aParity[0]), 1ull << 40);
}

TEST(WiegandParityGrid, TitlesAndCoverageByFormat)
{
    WiegandFormat standard = Standard26(0);
    FormatGrid formatGrid = Shown(standard);
    ParityGrid parity;
    parity.Show(standard, formatGrid);
    EXPECT_EQ(parity.strTitle, "Parity: 1/2");
    // Coverage here includes the parity bit itself: bits 0 to 12 for the first and 13 to 25 for
    // the second, the same halves the encoder uses.
    EXPECT_TRUE(parity.cells[12].bCovered);
    EXPECT_FALSE(parity.cells[13].bCovered);
    parity.Click(13);
    EXPECT_FALSE(parity.cells[13].bCovered) << "the standard's coverage is fixed";
    parity.Next(standard);
    EXPECT_EQ(parity.strTitle, "Parity: 2/2");
    EXPECT_FALSE(parity.cells[12].bCovered);
    EXPECT_TRUE(parity.cells[25].bCovered);
    EXPECT_FALSE(parity.bInitializeEnabled);

    WiegandFormat passThrough{};
    passThrough.nFormatType = WIEGAND_FORMAT_PASS_THROUGH;
    passThrough.nTotalBits = 8;
    // The grid handed over still belongs to the standard record with its two parity bits, so the
    // title and the disabled cells must follow from the format type.
    parity.Show(passThrough, formatGrid);
    EXPECT_EQ(parity.strTitle, "No parity bits in Pass Through format");
    EXPECT_FALSE(parity.cells[0].bEnabled);
    EXPECT_FALSE(parity.bNavigationEnabled);

    WiegandFormat noParity = Custom(4);
    FormatGrid custom = Shown(noParity);
    ClickAll(custom, kBitUserId, {0, 1, 2, 3});
    // A custom record may have parity bits but has none here, so it gets a different title from
    // the pass-through format.
    parity.Show(noParity, custom);
    EXPECT_EQ(parity.strTitle, "There are no defined parity bit.");
}
