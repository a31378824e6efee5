#pragma once

// The two bit grids of the Wiegand format wizard, without their windows: the
// format grid, where each of the 64 bits is marked user ID, custom ID, even or
// odd parity or undefined and which turns into the record's fields and parity
// entries; and the parity grid, where the bits each parity entry covers are
// chosen. Both edit the wizard's one record in place.

#include <cstdint>
#include <string>
#include <vector>

#include "app/records/WiegandFormat.h"

namespace ostrel::wiegand {

// Bit types of both grids; the format grid's tools use the same codes.
enum BitType : int {
    kBitUserId = 0,
    kBitCustomId = 1,
    kBitEvenParity = 2,
    kBitOddParity = 3,
    kBitUndefined = 4,
};
constexpr int kNoTool = -1;

constexpr bool IsParityType(int type) { return type == kBitEvenParity || type == kBitOddParity; }

// The label a cell shows: "I", "C", "E%d"/"O%d" with its parity number ("E"
// and "O" without one), nothing when undefined.
std::string CellLabel(int type, int parityNumber);

struct FormatCell {
    int nType = kBitUndefined;
    int nParityNumber = 0; // 1 to 8 while a parity bit
    bool bEnabled = true;
    // The parity entry whose covered bits this parity bit keeps: the entry it
    // was read from, -1 for a parity bit set on the grid (it covers nothing yet).
    int nMaskEntry = -1;
};

class FormatGrid {
public:
    FormatCell cells[kWiegandMaxBits];
    int nUserIdCount = 0;
    int nCustomIdCount = 0;
    int nEvenCount = 0;
    int nOddCount = 0;
    int nTotalBits = 0;
    int nCurrentTool = kNoTool;
    std::vector<int> parityList; // positions of the parity bits by their numbers (number 1 first)
    uint32_t nFormatType = WIEGAND_FORMAT_NONE; // type of the record last shown

    // Record to grid: every cell undefined, then the record's layout by its type.
    void ShowFormat(WiegandFormat& format); // the 26-bit standard also sets nTotalBits to 26
    // Cells 0 to n-1 enabled, the others undefined and disabled (n from 0 to 64).
    void ApplyTotalBits(int n);
    // The "Apply" button with the typed total: clears the grid; a total of 1
    // to 64 is applied and stored in the record.
    void Apply(long totalBits, WiegandFormat& format);
    // Every parity bit becomes undefined.
    void ResetParity();
    // A click on a cell with the current tool; false when nothing changed.
    bool Click(int bit);
    // Gives a cell a new type within the limits (32 user-ID, 32 custom-ID and
    // 8 parity bits); false when the cell already has it or a limit is reached.
    bool SetBitType(int bit, int type);
    // Numbers the parity bits 1, 2, ... in the order of their old numbers.
    void RenumberParity();
    // Grid to record: the fields (or user-ID runs) and the parity entries.
    // Each parity entry keeps the covered bits of its own parity bit.
    void SaveFormat(WiegandFormat& format);
    // The fields the grid-to-record step would write for a custom format.
    int CountFields(const WiegandFormat& format) const;

    std::string Label(int bit) const { return CellLabel(cells[bit].nType, cells[bit].nParityNumber); }
    int ParityCount() const { return nEvenCount + nOddCount; }

private:
    void Clear();
    // Makes a cell undefined, off its old type's counter; true when it was a parity bit.
    bool Undefine(int bit);
    void Count(int type, int delta);
    int Walk(const WiegandFormat& format, WiegandFormat* out) const;
};

struct ParityCell {
    int nType = kBitUndefined;
    int nParityNumber = 0;
    bool bCovered = false;
    bool bEnabled = true;
};

class ParityGrid {
public:
    ParityCell cells[kWiegandMaxBits];
    int nParityCount = 0;
    int nIndex = 0;
    int nTotalBits = 0;
    uint32_t nFormatType = WIEGAND_FORMAT_NONE;
    bool bNavigationEnabled = false; // ">>" and "<<"
    bool bInitializeEnabled = false;
    std::string strTitle;

    // The page shown: a custom or pass-through format is first written from the format grid.
    void Show(WiegandFormat& format, FormatGrid& formatGrid);
    // Shows parity k (0 <= k < the parity count).
    void ShowParity(const WiegandFormat& format, int k);
    // A click flips a cell's covered flag (nothing for the 26-bit standard).
    void Click(int bit);
    void Next(WiegandFormat& format);
    void Previous(WiegandFormat& format);
    // Uncovers every bit but the parity bits.
    void Initialize();
    // The shown parity entry's mask from the covered cells below the total.
    void SaveParityMask(WiegandFormat& format);

private:
    void Blank(int from);
};

} // namespace ostrel::wiegand
