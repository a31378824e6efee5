#pragma once

// The maker's KMT730WQ capture module of the WJ sensor: raw lines of 784
// bytes, a long start sequence with the image sensor's register table, an
// 8 KB configuration memory (I2C device 0xAE), a status byte on the
// interrupt pipe, six measurement values and debug traces.

#include "scanner/modules/KMTFrameModule.h"

constexpr uint16_t kProductKMT730WQ = 1026;
constexpr int kConfigMemoryBytes = 8192;
constexpr int kConfigStepBytes = 32;
constexpr uint8_t kConfigDeviceAddress = 0xAE;

// One write of the start sequence's register table: a register write, or an
// indirect write (register 0xC8 := value, then 0x79 := the target index).
struct SensorRegisterWrite {
    bool indirect;
    uint8_t reg; // the target index of an indirect write
    uint8_t value;
};
// The table as the start sequence sends it (126 direct and 11 indirect writes).
const std::vector<SensorRegisterWrite>& KMT730WQRegisterTable();

class CKMT730WQ : public CKMTFrameModule {
public:
    CKMT730WQ();

    // Request 196 {0x77} then 197: 1 with the state byte (2 = started).
    int ReadModuleState(uint8_t* state);
    // Registers 0x04, 0x10, 0x07 by the pipe mode.
    void ApplyPipeModeTiming();
    // One byte of the interrupt pipe: 1 when it differs from the last one
    // seen; the byte is handed back whenever one arrived.
    int ReadInterruptStatus(uint8_t* status);

    // Configuration memory: refused (0) when address + n reaches 8192; read
    // in steps of at most 32 bytes; the result of the last step.
    int ReadConfigMemory(int address, uint8_t* buffer, int n);
    // Writes two bytes at `address`: byte by byte up to a 32-byte boundary,
    // then whole pieces, then the rest. 1 when every request succeeded.
    int WriteConfigMemory(int address, const uint8_t* bytes);
    // The optical area's corners (x1, y1 ... x4, y4) stored at address 40:
    // 1 when plausible, 0 otherwise (x1 = -1 when the read failed).
    int ReadCalibrationCorners(int* corners);
    // Byte 2 of the four bytes at address 72; the word is byte 2 x 4 OR byte 3.
    int ReadConfigByte(int* value);
    int ReadConfigWord(int* value);
    // Request 219: six 16-bit values, most significant byte first.
    int ReadMeasurements(int* values);
    // The same with the third value scaled by 65 536 / divisor3 and the
    // sixth by 65 536 / divisor6; 0 without reading when a divisor is 0.
    int ReadMeasurements(int* values, int divisor3, int divisor6);

    int m_nLastInterruptStatus = -1;

protected:
    int StartSequence() override;
};
