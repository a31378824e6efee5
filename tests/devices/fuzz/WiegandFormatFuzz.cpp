// Fuzz target: a Wiegand format record as a reader may send it (any 300
// bytes), shown as letters and a frame, loaded into the wizard's grids, edited
// by a script of clicks and written back.
#include <cstdint>
#include <cstring>

#include "devices/wiegand/WiegandGrid.h"
#include "devices/wiegand/WiegandLayout.h"

using namespace ostrel::wiegand;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WiegandFormat format{};
    const size_t recordBytes = size < sizeof format ? size : sizeof format;
    std::memcpy(&format, data, recordBytes);
    const uint8_t* script = data + recordBytes;
    const size_t steps = size - recordBytes;

    const std::string letters = FormatLetters(format);
    if (letters.size() > kWiegandMaxBits || EncodeFrame(format, ~0ull, 12345).size() != letters.size())
        __builtin_trap();

    FormatGrid grid;
    grid.ShowFormat(format);
    for (size_t i = 0; i + 1 < steps; i += 2) {
        grid.nCurrentTool = script[i] % 6 - 1; // -1 to 4
        if (script[i] >= 0xF0)
            grid.Apply(script[i + 1] % 70, format);
        else if (script[i] >= 0xE0)
            grid.ResetParity();
        else
            grid.Click(script[i + 1] % 70);
        // The 26-bit standard's two parity bits are fixed and kept in no list.
        const bool listed = grid.nFormatType != WIEGAND_FORMAT_26BIT;
        if (grid.nUserIdCount > kWiegandMaxIdBits || grid.nCustomIdCount > kWiegandMaxIdBits ||
            grid.ParityCount() > kWiegandMaxParity ||
            (listed && grid.ParityCount() != static_cast<int>(grid.parityList.size())))
            __builtin_trap();
    }
    grid.SaveFormat(format);
    if (format.nFormatType == WIEGAND_FORMAT_CUSTOM &&
        (format.nFieldCount > kWiegandMaxFields || format.nParityCount > kWiegandMaxParity))
        __builtin_trap();

    ParityGrid parity;
    parity.Show(format, grid);
    for (size_t i = 0; i < steps; ++i) {
        if (script[i] < 0x10)
            parity.Next(format);
        else if (script[i] < 0x20)
            parity.Previous(format);
        else
            parity.Click(script[i] % 70);
    }
    parity.SaveParityMask(format);
    return 0;
}
