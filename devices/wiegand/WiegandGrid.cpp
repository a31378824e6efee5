/*
 * Keeps the marks of the 64 bits of a Wiegand format in step with the record being edited, on one
 * grid for bit types and one for parity coverage. FormatGrid reads the record with ShowFormat,
 * changes cells through Click, and writes fields and parity entries back with SaveFormat. For
 * custom and pass-through formats ParityGrid::Show runs that save first, because its masks live in
 * the entries the save arranges. Counters, parity numbers and parityList describe the cells a
 * second time, so each change of type goes through Count, and losing a parity bit calls for
 * RenumberParity or an emptied list.
 */
#include "devices/wiegand/WiegandGrid.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "devices/wiegand/WiegandLayout.h"
#include "resources/Resources.h"

namespace ostrel::wiegand {
namespace {

constexpr int IDS_NO_PARITY_BIT = 10581;

// Limits the total to the size of cells, so a stored total of 200 is walked as 64 bits. The record
// keeps its own value.
int ClampedTotal(const WiegandFormat& format)
{
    return static_cast<int>(std::min<uint32_t>(format.nTotalBits, kWiegandMaxBits));
}

// The end is summed in 64 bits: with start 10 and count 4294967295 a 32-bit sum would wrap to 9
// and the run would look empty.
bool InRun(const WiegandField& run, int bit)
{
    return static_cast<uint64_t>(bit) >= run.nStartBit &&
           static_cast<uint64_t>(bit) < static_cast<uint64_t>(run.nStartBit) + run.nBitCount;
}

std::string Counted(const char* pattern, int k, int count)
{
    char text[96];
    std::snprintf(text, sizeof text, pattern, k, count);
    return text;
}

} // namespace

std::string CellLabel(int type, int parityNumber)
{
    switch (type) {
    case kBitUserId: return "I";
    case kBitCustomId: return "C";
    case kBitEvenParity: return parityNumber > 0 ? "E" + std::to_string(parityNumber) : "E";
    case kBitOddParity: return parityNumber > 0 ? "O" + std::to_string(parityNumber) : "O";
    default: return "";
    }
}

// ---- Format grid ----

void FormatGrid::Clear()
{
    for (FormatCell& cell : cells) {
        cell.nType = kBitUndefined;
        cell.nParityNumber = 0;
        cell.nMaskEntry = -1;
    }
    nUserIdCount = nCustomIdCount = nEvenCount = nOddCount = 0;
    nTotalBits = 0;
    parityList.clear();
}

void FormatGrid::Count(int type, int delta)
{
    switch (type) {
    case kBitUserId: nUserIdCount += delta; break;
    case kBitCustomId: nCustomIdCount += delta; break;
    case kBitEvenParity: nEvenCount += delta; break;
    case kBitOddParity: nOddCount += delta; break;
    default: break;
    }
}

// The mask entry goes too, so a parity bit set here again starts with nothing covered. parityList
// and the other numbers are not touched: on true the caller has to renumber or empty the list.
bool FormatGrid::Undefine(int bit)
{
    FormatCell& cell = cells[bit];
    const bool wasParity = IsParityType(cell.nType);
    Count(cell.nType, -1);
    cell.nType = kBitUndefined;
    cell.nParityNumber = 0;
    cell.nMaskEntry = -1;
    return wasParity;
}

void FormatGrid::ShowFormat(WiegandFormat& format)
{
    Clear();
    nFormatType = format.nFormatType;
    switch (format.nFormatType) {
    case WIEGAND_FORMAT_26BIT: {
        const WiegandLayout layout = ExpandFormat(format);
        for (int bit = 0; bit < layout.nTotalBits; ++bit) {
            int type = kBitUndefined;
            // Facility bits come back as BitKind::Field and stay undefined, because the grid has
            // no type for them.
            if (layout.kind[bit] == BitKind::UserId)
                type = kBitUserId;
            else if (layout.kind[bit] == BitKind::EvenParity)
                type = kBitEvenParity;
            else if (layout.kind[bit] == BitKind::OddParity)
                type = kBitOddParity;
            cells[bit].nType = type;
            Count(type, 1);
        }
        nTotalBits = k26BitTotal;
        ApplyTotalBits(k26BitTotal);
        format.nTotalBits = k26BitTotal;
        return;
    }
    case WIEGAND_FORMAT_PASS_THROUGH: {
        const int total = ClampedTotal(format);
        const int runs = static_cast<int>(std::min<uint32_t>(format.nFieldCount, kWiegandMaxRuns));
        // The first run that holds the bit settles it, so overlapping runs count it once. User ID
        // bits beyond the limit of 32 stay undefined.
        for (int bit = 0; bit < total; ++bit)
            for (int i = 0; i < runs; ++i)
                if (InRun(GetWiegandRun(format, i), bit)) {
                    if (nUserIdCount < kWiegandMaxIdBits) {
                        cells[bit].nType = kBitUserId;
                        Count(kBitUserId, 1);
                    }
                    break;
                }
        break;
    }
    case WIEGAND_FORMAT_CUSTOM: {
        const int total = ClampedTotal(format);
        const int fields = static_cast<int>(std::min<uint32_t>(format.nFieldCount, kWiegandMaxFields));
        const int parities = static_cast<int>(std::min<uint32_t>(format.nParityCount, kWiegandMaxParity));
        for (int bit = 0; bit < total; ++bit) {
            FormatCell& cell = cells[bit];
            int field = -1;
            for (int i = 0; i < fields && field < 0; ++i)
                if (InRun(format.aField[i], bit))
                    field = i;
            if (field >= 0) {
                // The user ID flag wins over the custom ID flag. Once 32 user ID bits are placed,
                // further bits of such a field stay undefined and do not fall through to custom
                // ID.
                if ((format.nIdFieldMask & (1u << field)) && nUserIdCount < kWiegandMaxIdBits)
                    cell.nType = kBitUserId;
                else if ((format.nIdFieldMask & (1u << (field + kWiegandCustomIdShift))) &&
                         !(format.nIdFieldMask & (1u << field)) && nCustomIdCount < kWiegandMaxIdBits)
                    cell.nType = kBitCustomId;
                Count(cell.nType, 1);
                // A bit inside a field never becomes parity, even when the field is neither kind
                // of ID.
                continue;
            }
            for (int k = 0; k < parities; ++k) {
                const WiegandParity& entry = format.aParity[k];
                if (entry.nPosition != static_cast<uint32_t>(bit) || entry.nParityType > WIEGAND_PARITY_ODD)
                    continue;
                if (ParityCount() < kWiegandMaxParity) {
                    cell.nType = entry.nParityType == WIEGAND_PARITY_EVEN ? kBitEvenParity : kBitOddParity;
                    // The number follows the entry's index for now. If only entries 0 and 2 are
                    // placed, they get 1 and 3 here and 1 and 2 from RenumberParity, while
                    // nMaskEntry stays 0 and 2 so that SaveFormat finds their masks.
                    cell.nParityNumber = k + 1;
                    cell.nMaskEntry = k;
                    Count(cell.nType, 1);
                }
                break;
            }
        }
        // Entries the grid could not place leave gaps: the parity bits are
        // numbered 1..n again, each keeping the entry it came from.
        RenumberParity();
        break;
    }
    default:
        ApplyTotalBits(0);
        return;
    }
    nCurrentTool = kBitUserId;
    // The stored total is tested unclamped: a total of 70 filled up to 64 cells above, and
    // ApplyTotalBits(0) now empties and disables them all.
    if (format.nTotalBits >= 1 && format.nTotalBits <= kWiegandMaxBits) {
        nTotalBits = static_cast<int>(format.nTotalBits);
        ApplyTotalBits(nTotalBits);
    } else {
        ApplyTotalBits(0);
    }
}

void FormatGrid::ApplyTotalBits(int n)
{
    n = std::clamp(n, 0, kWiegandMaxBits);
    bool lostParity = false;
    for (int bit = 0; bit < kWiegandMaxBits; ++bit) {
        FormatCell& cell = cells[bit];
        cell.bEnabled = bit < n;
        if (bit < n || cell.nType == kBitUndefined)
            continue;
        // Going through Undefine also takes the cell off its counter, which frees its share of the
        // ID and parity limits.
        lostParity |= Undefine(bit);
    }
    if (lostParity)
        RenumberParity();
}

void FormatGrid::Apply(long totalBits, WiegandFormat& format)
{
    if (nFormatType == WIEGAND_FORMAT_26BIT)
        return;
    // Clearing comes before the range test, so a typed 0 or 65 still empties the grid, while the
    // record keeps its old total.
    Clear();
    if (totalBits < 1 || totalBits > kWiegandMaxBits)
        return;
    nTotalBits = static_cast<int>(totalBits);
    ApplyTotalBits(nTotalBits);
    format.nTotalBits = static_cast<uint32_t>(totalBits);
}

void FormatGrid::ResetParity()
{
    for (int bit = 0; bit < kWiegandMaxBits; ++bit)
        if (IsParityType(cells[bit].nType))
            Undefine(bit);
    parityList.clear();
}

// Using the tool whose type the cell already has, or the undefined tool on a parity bit, removes
// the mark. The 26-bit format, disabled cells and kNoTool change nothing.
bool FormatGrid::Click(int bit)
{
    if (nFormatType != WIEGAND_FORMAT_PASS_THROUGH && nFormatType != WIEGAND_FORMAT_CUSTOM)
        return false;
    if (bit < 0 || bit >= kWiegandMaxBits || !cells[bit].bEnabled)
        return false;
    const int tool = nCurrentTool;
    if (tool < kBitUserId || tool > kBitUndefined)
        return false;
    FormatCell& cell = cells[bit];
    if ((cell.nType == tool && tool != kBitUndefined) || (IsParityType(cell.nType) && tool == kBitUndefined)) {
        if (Undefine(bit))
            RenumberParity();
        return true;
    }
    // Done in place and not through SetBitType, which would refuse the switch with 8 parity bits
    // set and would drop the number and nMaskEntry.
    if (IsParityType(cell.nType) && IsParityType(tool)) {
        // The other kind: same number, same covered bits.
        Count(cell.nType, -1);
        cell.nType = tool;
        Count(tool, 1);
        return true;
    }
    return SetBitType(bit, tool);
}

bool FormatGrid::SetBitType(int bit, int type)
{
    FormatCell& cell = cells[bit];
    if (cell.nType == type)
        return false;
    // The limits are tested before Undefine, so a refusal leaves the cell and the counters as they
    // were.
    if (type == kBitUserId && nUserIdCount >= kWiegandMaxIdBits)
        return false;
    if (type == kBitCustomId && nCustomIdCount >= kWiegandMaxIdBits)
        return false;
    if (IsParityType(type) && ParityCount() >= kWiegandMaxParity)
        return false;
    const bool wasParity = Undefine(bit);
    cell.nType = type;
    Count(type, 1);
    if (IsParityType(type)) {
        // Count has already included this bit, so ParityCount is the next free number: with 1 and
        // 2 in use it gives 3. This relies on the numbers having no gaps.
        cell.nParityNumber = ParityCount();
        parityList.push_back(bit);
    }
    if (wasParity)
        RenumberParity();
    return true;
}

void FormatGrid::RenumberParity()
{
    std::vector<std::pair<int, int>> byNumber; // old number, bit
    for (int bit = 0; bit < kWiegandMaxBits; ++bit)
        if (IsParityType(cells[bit].nType))
            byNumber.emplace_back(cells[bit].nParityNumber, bit);
    // Sorting by old number and not by position keeps the order in which the parity bits were set,
    // and so the order of the record's entries. Numbers 1 and 3 become 1 and 2.
    std::stable_sort(byNumber.begin(), byNumber.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    parityList.clear();
    for (size_t i = 0; i < byNumber.size(); ++i) {
        cells[byNumber[i].second].nParityNumber = static_cast<int>(i) + 1;
        parityList.push_back(byNumber[i].second);
    }
}

// Splits the bits below the total into runs of one type and counts them, storing them only when
// out is given. Parity bits end a run and belong to no field; undefined bits do form fields,
// without an ID flag. With parity at 0 and 9, user ID on 1 to 4 and undefined on 5 to 8, the
// fields are {1, 4} and {5, 4} and only mask bit 0 is set.
int FormatGrid::Walk(const WiegandFormat& format, WiegandFormat* out) const
{
    const int total = ClampedTotal(format);
    int fields = 0;
    uint32_t mask = 0;
    bool open = false;
    int runType = kBitUndefined;
    WiegandField run{};
    auto close = [&] {
        if (!open)
            return;
        // Fields past kWiegandMaxFields are counted but not stored, so the return value can exceed
        // nFieldCount.
        if (out && fields < kWiegandMaxFields) {
            out->aField[fields] = run;
            if (runType == kBitUserId)
                mask |= 1u << fields;
            else if (runType == kBitCustomId)
                mask |= 1u << (fields + kWiegandCustomIdShift);
        }
        ++fields;
        open = false;
    };
    for (int bit = 0; bit < total; ++bit) {
        const int type = cells[bit].nType;
        if (IsParityType(type)) {
            close();
            continue;
        }
        if (!open || type != runType) {
            close();
            open = true;
            runType = type;
            run = {static_cast<uint32_t>(bit), 0};
        }
        ++run.nBitCount;
    }
    close();
    if (out) {
        out->nFieldCount = static_cast<uint32_t>(std::min(fields, kWiegandMaxFields));
        out->nIdFieldMask = mask;
    }
    return fields;
}

int FormatGrid::CountFields(const WiegandFormat& format) const
{
    return Walk(format, nullptr);
}

void FormatGrid::SaveFormat(WiegandFormat& format)
{
    const int total = ClampedTotal(format);
    if (format.nFormatType == WIEGAND_FORMAT_PASS_THROUGH) {
        int runs = 0;
        WiegandField run{};
        bool open = false;
        auto close = [&] {
            if (open)
                SetWiegandRun(format, runs++, run);
            open = false;
        };
        for (int bit = 0; bit < total; ++bit) {
            if (cells[bit].nType != kBitUserId) {
                close();
                continue;
            }
            if (!open)
                run = {static_cast<uint32_t>(bit), 0};
            open = true;
            ++run.nBitCount;
        }
        close();
        format.nFieldCount = static_cast<uint32_t>(runs);
        return;
    }
    if (format.nFormatType != WIEGAND_FORMAT_CUSTOM)
        return;

    Walk(format, &format);
    int met = 0;
    for (int bit = 0; bit < total; ++bit)
        met += IsParityType(cells[bit].nType);
    met = std::min({met, static_cast<int>(parityList.size()), kWiegandMaxParity});

    // Each parity bit takes its own covered bits to its new entry.
    WiegandParity before[kWiegandMaxParity];
    // The entries are rewritten in place, so the masks are taken from a copy. If parity bits came
    // from entries 0 and 1 and the first was removed, the remaining one has nMaskEntry 1 and its
    // mask moves to entry 0.
    std::memcpy(before, format.aParity, sizeof before);
    for (int k = 0; k < met; ++k) {
        const int position = parityList[k];
        FormatCell& cell = cells[position];
        WiegandParity& entry = format.aParity[k];
        entry.nPosition = static_cast<uint32_t>(position);
        entry.nParityType = cell.nType == kBitEvenParity ? WIEGAND_PARITY_EVEN : WIEGAND_PARITY_ODD;
        if (cell.nMaskEntry >= 0 && cell.nMaskEntry < kWiegandMaxParity)
            std::memcpy(entry.bMask, before[cell.nMaskEntry].bMask, sizeof entry.bMask);
        else
            std::memset(entry.bMask, 0, sizeof entry.bMask);
        // The mask now lives in entry k; without this a second save would copy from the old index.
        cell.nMaskEntry = k;
    }
    format.nParityCount = static_cast<uint32_t>(met);
}

// ---- Parity grid ----

void ParityGrid::Blank(int from)
{
    for (int bit = std::max(from, 0); bit < kWiegandMaxBits; ++bit)
        cells[bit] = ParityCell{kBitUndefined, 0, false, false};
}

void ParityGrid::Show(WiegandFormat& format, FormatGrid& formatGrid)
{
    nFormatType = format.nFormatType;
    nIndex = 0;
    strTitle.clear();
    switch (format.nFormatType) {
    case WIEGAND_FORMAT_26BIT: {
        nParityCount = 2;
        nTotalBits = k26BitTotal;
        for (int bit = 0; bit < k26BitTotal; ++bit) {
            int type = kBitUndefined;
            if (bit == 0)
                type = kBitEvenParity;
            else if (bit == k26BitOddPosition)
                type = kBitOddParity;
            else if (bit >= k26BitIdFirst && bit <= k26BitIdLast)
                type = kBitUserId;
            cells[bit] = ParityCell{type, 0, false, true};
        }
        Blank(k26BitTotal);
        ShowParity(format, 0);
        bNavigationEnabled = true;
        bInitializeEnabled = false;
        return;
    }
    case WIEGAND_FORMAT_PASS_THROUGH:
        // Written as for a custom format, so that Back shows the runs laid out.
        formatGrid.SaveFormat(format);
        nParityCount = 0;
        nTotalBits = 0;
        Blank(0);
        bNavigationEnabled = bInitializeEnabled = false;
        strTitle = "No parity bits in Pass Through format";
        return;
    case WIEGAND_FORMAT_CUSTOM: {
        // Saving first gives the parity entries their positions and order; the count below and
        // ShowParity read them from the record.
        formatGrid.SaveFormat(format);
        nParityCount = static_cast<int>(std::min<uint32_t>(format.nParityCount, kWiegandMaxParity));
        nTotalBits = ClampedTotal(format);
        for (int bit = 0; bit < nTotalBits; ++bit)
            cells[bit] = ParityCell{formatGrid.cells[bit].nType, formatGrid.cells[bit].nParityNumber, false, true};
        Blank(nTotalBits);
        ShowParity(format, 0);
        bNavigationEnabled = bInitializeEnabled = true;
        return;
    }
    default:
        nParityCount = 0;
        nTotalBits = 0;
        Blank(0);
        bNavigationEnabled = bInitializeEnabled = false;
        return;
    }
}

void ParityGrid::ShowParity(const WiegandFormat& format, int k)
{
    // Has to come before the range test, which rejects k = 0 when there are no parity bits and
    // would leave the title empty.
    if (nFormatType == WIEGAND_FORMAT_CUSTOM && nParityCount == 0) {
        strTitle = ostrel::res::LoadStringId(IDS_NO_PARITY_BIT);
        return;
    }
    if (k < 0 || k >= nParityCount)
        return;
    if (nFormatType == WIEGAND_FORMAT_26BIT) {
        nIndex = k;
        strTitle = Counted("Parity: %d/%d", k + 1, nParityCount);
        const uint64_t covered = (k == 0 ? k26BitEvenMask | 1ull : k26BitOddMask | (1ull << k26BitOddPosition));
        for (int bit = 0; bit < k26BitTotal; ++bit)
            cells[bit].bCovered = (covered >> bit) & 1;
        return;
    }
    if (nFormatType != WIEGAND_FORMAT_CUSTOM)
        return;
    nIndex = k;
    strTitle = Counted("Choose bits for calculating parity %d/%d", k + 1, nParityCount);
    const WiegandParity& entry = format.aParity[k];
    for (int bit = 0; bit < nTotalBits; ++bit) {
        ParityCell& cell = cells[bit];
        // Undoes the lock on the parity bit of the entry shown before.
        cell.bEnabled = true;
        // Masks start with the lowest bit of byte 0: bit 10 is bit 2 of byte 1.
        cell.bCovered = (entry.bMask[bit / 8] >> (bit % 8)) & 1;
        // The parity bit is shown covered but locked; SaveParityMask keeps it out of the stored
        // mask.
        if (static_cast<uint32_t>(bit) == entry.nPosition) {
            cell.bCovered = true;
            cell.bEnabled = false;
        }
    }
}

void ParityGrid::Click(int bit)
{
    if (nFormatType != WIEGAND_FORMAT_CUSTOM || bit < 0 || bit >= kWiegandMaxBits || !cells[bit].bEnabled)
        return;
    cells[bit].bCovered = !cells[bit].bCovered;
}

void ParityGrid::Next(WiegandFormat& format)
{
    if (nIndex + 1 >= nParityCount)
        return;
    // One set of covered flags serves all entries, so it must reach the record before ShowParity
    // overwrites it. On the last entry nothing is saved here; that takes a call to SaveParityMask.
    SaveParityMask(format);
    ShowParity(format, nIndex + 1);
}

void ParityGrid::Previous(WiegandFormat& format)
{
    if (nIndex <= 0)
        return;
    SaveParityMask(format);
    ShowParity(format, nIndex - 1);
}

void ParityGrid::Initialize()
{
    // Parity bits keep their flags, among them the locked one of the entry shown. The record
    // changes only with the next SaveParityMask.
    for (ParityCell& cell : cells)
        if (!IsParityType(cell.nType))
            cell.bCovered = false;
}

void ParityGrid::SaveParityMask(WiegandFormat& format)
{
    if (nFormatType != WIEGAND_FORMAT_CUSTOM || nIndex < 0 || nIndex >= nParityCount)
        return;
    WiegandParity& entry = format.aParity[nIndex];
    // Stops at the total, so mask bits from there on keep their stored value. Uncovered bits are
    // cleared explicitly because the mask still holds the earlier choice.
    for (int bit = 0; bit < nTotalBits; ++bit) {
        const uint8_t flag = static_cast<uint8_t>(1u << (bit % 8));
        if (cells[bit].bCovered && static_cast<uint32_t>(bit) != entry.nPosition)
            entry.bMask[bit / 8] |= flag;
        else
            entry.bMask[bit / 8] &= static_cast<uint8_t>(~flag);
    }
}

} // namespace ostrel::wiegand
