// Writes the seed corpus of the Wiegand format fuzz target: one record of
// each type with a short script of clicks.
#include <cstring>
#include <fstream>
#include <string>

#include "app/records/WiegandFormat.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    WiegandFormat records[4]{};
    records[0].nFormatType = WIEGAND_FORMAT_26BIT;
    records[0].nTotalBits = 26;
    records[0].aAltValue[0] = 1;
    records[1].nFormatType = WIEGAND_FORMAT_PASS_THROUGH;
    records[1].nTotalBits = 34;
    records[1].nFieldCount = 1;
    SetWiegandRun(records[1], 0, {1, 32});
    records[2].nFormatType = WIEGAND_FORMAT_CUSTOM;
    records[2].nTotalBits = 26;
    records[2].nFieldCount = 2;
    records[2].aField[0] = {1, 8};
    records[2].aField[1] = {9, 16};
    // Bit 1 of the mask marks the second field, bits 9-24, as user ID.
    records[2].nIdFieldMask = 2;
    records[2].nParityCount = 2;
    // Masks count from the lowest bit of the first byte: 0xFE is bits 1-7 and 0x1F bits 8-12, so
    // the parity at bit 0 covers 1-12 and the one at bit 25 covers 13-24.
    records[2].aParity[0] = {0, 0, {0xFE, 0x1F}};
    records[2].aParity[1] = {25, 1, {0, 0xE0, 0xFF, 0x01}};
    records[3] = records[2];
    records[3].nParityCount = 9;
    // The length is given because the script contains a zero byte; without it the string would end
    // after 7 bytes.
    const std::string script = std::string("\x01\x05\x03\x07\x04\x05\xE0\x00\xF0\x10\x02\x03", 12);
    for (int i = 0; i < 4; ++i) {
        std::string bytes(reinterpret_cast<const char*>(&records[i]), sizeof records[i]);
        std::ofstream(std::string(argv[1]) + "/seed" + std::to_string(i), std::ios::binary) << bytes + script;
    }
    return 0;
}
