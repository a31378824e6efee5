/*
 * Drives the KMT730WQ on top of CKMTFrameModule, which does the opening, frame reading and
 * retries. OpenModule calls StartSequence, which first asks for the state: a started module needs
 * only its pipe mode and the capture switch, any other gets the power-on requests, the register
 * table in order and a set of closing writes. The other calls work on an open module: the
 * interrupt byte, compared with the last one seen, the configuration memory in addressed steps of
 * up to 32 bytes, with the corner, byte and word readers built on it, and the measurement values.
 */
#include "scanner/modules/KMT730WQ.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

constexpr int kInterruptPipe = 1;
constexpr unsigned kInterruptTimeoutMs = 500;

void Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

SensorRegisterWrite Direct(uint8_t reg, uint8_t value)
{
    return {false, reg, value};
}

} // namespace

const std::vector<SensorRegisterWrite>& KMT730WQRegisterTable()
{
    // Built on the first call and kept, so the returned reference stays valid. The order of the
    // writes matters, as some registers come up more than once: 0x15 gets 0x40 and later 0x52, and
    // the last write wins.
    static const std::vector<SensorRegisterWrite> table = [] {
        static const uint8_t kHead[][2] = {
            {0x09, 0x00}, {0xC1, 0x7F}, {0x11, 0xC0}, {0x3A, 0x0C}, {0x3D, 0x00}, {0x12, 0x01}, {0x15, 0x40},
            {0x27, 0x3E}, {0x50, 0x93}, {0x21, 0xF9}, {0x15, 0x52}, {0x25, 0x93}, {0x56, 0x7D}, {0x5B, 0xEF},
            {0x21, 0x05}, {0x0B, 0xBD}, {0x0F, 0xBF}, {0x40, 0x6A}, {0x36, 0xEA}, {0x75, 0x8A}, {0x1F, 0x27},
            {0x6E, 0xF2}, {0x58, 0x0E}, {0x33, 0x5E}, {0x47, 0x87}, {0x59, 0xF8}, {0x19, 0x99}, {0x1E, 0x08},
            {0x46, 0xE1}, {0x20, 0x30}, {0x74, 0x98}, {0x26, 0x7F}, {0x4B, 0x64}, {0x3E, 0x3B}, {0x18, 0x79},
            {0x42, 0x1C}, {0x25, 0x41}, {0x65, 0xDF}, {0x64, 0xE3}, {0x4A, 0x2D}, {0x36, 0x37}, {0x3C, 0x11},
            {0x48, 0x7B}, {0x40, 0xB5}, {0x3D, 0x39}, {0x62, 0x98}, {0x4E, 0x82}, {0x04, 0x59}, {0x00, 0x19},
            {0x0F, 0x1A}, {0x65, 0x46}, {0x3B, 0x30}, {0x69, 0xC6}, {0x0D, 0x8F}, {0x64, 0xD9}, {0x37, 0xA5},
            {0x24, 0x3D}, {0x58, 0xF6}, {0x49, 0x8A}, {0x4A, 0x29}, {0x31, 0xB3}, {0x76, 0x9A}, {0x35, 0x63},
            {0x6B, 0x3C}, {0x20, 0xD3}, {0x45, 0x8E}, {0x33, 0x15}, {0x62, 0x53}, {0x21, 0xBF}, {0x20, 0xE4},
            {0x4A, 0xDC}, {0x07, 0xC2}, {0x27, 0xFC}, {0x12, 0xB8}, {0x6A, 0x3C}, {0x20, 0x4E}, {0x63, 0x7A},
            {0x78, 0x04}, {0x79, 0x01},
        };
        // Here each pair is value first, index second, the reverse of kHead. {0xF0, 15} becomes
        // {true, 15, 0xF0}, which StartSequence sends as 0xC8 := 0xF0, then 0x79 := 15.
        static const uint8_t kIndirect[][2] = {
            {0xF0, 15}, {0x00, 16}, {0x7E, 10}, {0x80, 11}, {0x01, 12}, {0x0F, 13},
            {0x20, 9},  {0x80, 2},  {0xC0, 3},  {0x40, 5},  {0x30, 38},
        };
        static const uint8_t kTail[][2] = {
            {0xB2, 0x95}, {0xAA, 0x84}, {0xA0, 0xC3}, {0xC0, 0x43}, {0xBD, 0xAF}, {0x3A, 0xC9}, {0xA5, 0xB2},
            {0xA2, 0x0E}, {0x90, 0x74}, {0x95, 0xD0}, {0xA3, 0x75}, {0xB7, 0xD1}, {0x95, 0xF3}, {0xA8, 0xFC},
            {0xAB, 0xA2}, {0xC5, 0x0D}, {0x9B, 0x4E}, {0xAF, 0x9C}, {0x9D, 0x0C}, {0xB2, 0x6E}, {0xB1, 0xAD},
            {0xA2, 0x2D}, {0xB6, 0xFC}, {0xB6, 0xE1}, {0x91, 0xFA}, {0xB8, 0x25}, {0xB4, 0x48}, {0x9E, 0x8B},
            {0xC6, 0x80}, {0xBF, 0x79}, {0xA9, 0xC4},
        };
        // The sensor's tone curve, 16 points.
        static const uint8_t kCurve[16] = {0x09, 0x0C, 0x16, 0x28, 0x48, 0x57, 0x64, 0x71,
                                           0x7E, 0x89, 0x94, 0xA8, 0xBA, 0xD7, 0xEC, 0xF9};
        std::vector<SensorRegisterWrite> writes;
        for (const auto& w : kHead)
            writes.push_back(Direct(w[0], w[1]));
        for (const auto& w : kIndirect)
            writes.push_back({true, w[1], w[0]});
        for (const auto& w : kTail)
            writes.push_back(Direct(w[0], w[1]));
        // The points fill consecutive registers from 0x7A to 0x89 (0x7A + 15).
        for (int i = 0; i < 16; ++i)
            writes.push_back(Direct(static_cast<uint8_t>(0x7A + i), kCurve[i]));
        return writes;
    }();
    return table;
}

// The image starts 72 bytes into a line and ends at 72 + 640 = 712, within the 784. Requests go
// out at full length, which the configuration commands of four bytes and more need.
CKMT730WQ::CKMT730WQ() : CKMTFrameModule({kProductKMT730WQ, 784, 72, true, false}) {}

int CKMT730WQ::ReadModuleState(uint8_t* state)
{
    const uint8_t query = 0x77;
    SendVendorRequest(kRequestStateQuery, 1, &query);
    return ReadVendorRequest(kRequestState, 1, state);
}

void CKMT730WQ::ApplyPipeModeTiming()
{
    if (m_nPipeMode == 1) {
        WriteSensorRegister(0x04, 0);
        WriteSensorRegister(0x10, 50);
    } else {
        WriteSensorRegister(0x04, 2);
        WriteSensorRegister(0x10, 2);
    }
    WriteSensorRegister(0x07, 0);
}

int CKMT730WQ::StartSequence()
{
    const uint8_t one = 1;
    // Stays 0 if the query delivers nothing, which leads to the full start below.
    uint8_t state = 0;
    ReadModuleState(&state);
    // A started module skips the register table, but the mode byte is still read, because
    // ReadFrame picks its timeout by it.
    if (state == 2) {
        ReadPipeMode(&m_modeByte);
        SendVendorRequest(kRequestCaptureSwitch, 1, &one);
        return 1;
    }
    uint8_t status[2] = {};
    SendVendorRequest(kRequestStartup, 1, &one);
    ReadStatus(status);
    SendVendorRequest(kRequestPowerOn, 1, &one);
    SendVendorRequest(kRequestCaptureSwitch, 1, &one);
    for (const SensorRegisterWrite& w : KMT730WQRegisterTable()) {
        if (w.indirect) {
            WriteSensorRegister(0xC8, w.value);
            WriteSensorRegister(0x79, w.reg);
        } else {
            WriteSensorRegister(w.reg, w.value);
        }
    }
    WriteSensorRegister(0x15, 0x20);
    Sleep(10);
    uint8_t again = 0;
    ReadPipeMode(&m_modeByte);
    ReadPipeMode(&again);
    WriteSensorRegister(0x11, again == 1 ? 0x80 : 0x8B);
    WriteSensorRegister(0x17, 0);
    WriteSensorRegister(0x18, 0x62);
    WriteSensorRegister(0x32, 0x80);
    WriteSensorRegister(0x03, 0x0A);
    Sleep(10);
    static const uint8_t kFinal[][2] = {{0x13, 0},    {0x00, 0},    {0x01, 0x40}, {0x02, 0x40},
                                        {0x6A, 0x40}, {0x04, 0},    {0x10, 0x0A}, {0x07, 0}};
    for (const auto& w : kFinal)
        WriteSensorRegister(w[0], w[1]);
    // Must follow kFinal, which also writes 0x04, 0x10 and 0x07: register 0x10 goes from 0x0A to
    // 50 or 2 here.
    ApplyPipeModeTiming();
    return 1;
}

int CKMT730WQ::ReadInterruptStatus(uint8_t* status)
{
    if (!CanSend())
        return 0;
    uint8_t byte = 0;
    int length = 1;
    if (!m_device.BulkIn(kInterruptPipe, &byte, length, kInterruptTimeoutMs) || length != 1)
        return 0;
    if (status)
        *status = byte;
    // A result of 0 thus means no byte or an unchanged one. The stored value starts at -1, which
    // no byte equals, so the first byte counts as new.
    if (byte == m_nLastInterruptStatus)
        return 0;
    m_nLastInterruptStatus = byte;
    return 1;
}

int CKMT730WQ::ReadConfigMemory(int address, uint8_t* buffer, int n)
{
    if (address < 0 || n < 0 || address + n >= kConfigMemoryBytes)
        return 0;
    if (n == 0)
        return 1;
    int result = 0;
    // Each step sends the address, high byte first, with the length, then reads that many bytes.
    // 70 bytes from address 100 go as 32 at 100, 32 at 132 and 6 at 164.
    for (int done = 0; done < n;) {
        const int step = std::min(kConfigStepBytes, n - done);
        const int at = address + done;
        const uint8_t command[4] = {kConfigDeviceAddress, static_cast<uint8_t>(at >> 8), static_cast<uint8_t>(at),
                                    static_cast<uint8_t>(step)};
        SendVendorRequest(kRequestConfigAddress, 4, command);
        result = ReadVendorRequest(kRequestConfigRead, step, buffer + done);
        done += step;
    }
    return result;
}

int CKMT730WQ::WriteConfigMemory(int address, const uint8_t* bytes)
{
    constexpr int n = 2;
    if (address < 0 || address + n >= kConfigMemoryBytes)
        return 0;
    int ok = 1;
    int done = 0;
    // Sends the next count bytes behind a four-byte head and moves done on. A failed request
    // leaves ok at 0 for good, yet the remaining bytes are still sent.
    auto write = [&](int count) {
        const int at = address + done;
        uint8_t request[4 + kConfigStepBytes];
        request[0] = kConfigDeviceAddress;
        request[1] = static_cast<uint8_t>(at >> 8);
        request[2] = static_cast<uint8_t>(at);
        request[3] = static_cast<uint8_t>(count);
        memcpy(request + 4, bytes + done, count);
        ok &= SendVendorRequest(kRequestConfigAddress, 4 + count, request);
        done += count;
    };
    // Address 31 gives one byte at 31, then one at 32; address 40 gives two single bytes; address
    // 64 is on a boundary, so both go together at the end.
    while (done < n && (address + done) % kConfigStepBytes != 0)
        write(1);
    while (n - done >= kConfigStepBytes)
        write(kConfigStepBytes);
    if (done < n)
        write(n - done);
    return ok;
}

int CKMT730WQ::ReadCalibrationCorners(int* corners)
{
    uint8_t bytes[32] = {};
    if (!ReadConfigMemory(40, bytes, 32)) {
        corners[0] = -1;
        return 0;
    }
    // Low byte first: 0x90, 0x01 is 400. The corners are filled in even when the check below
    // fails.
    for (int i = 0; i < 8; ++i)
        corners[i] = bytes[2 * i] | (bytes[2 * i + 1] << 8);
    // Both limits are excluded: widths of 391 to 449 and heights of 341 to 414 pass. Points 1-2
    // and 3-4 span the width, 1-3 and 2-4 the height.
    auto inside = [](int v, int low, int high) { return v > low && v < high; };
    const int x1 = corners[0], y1 = corners[1], x2 = corners[2], y2 = corners[3];
    const int x3 = corners[4], y3 = corners[5], x4 = corners[6], y4 = corners[7];
    return inside(x2 - x1, 390, 450) && inside(x4 - x3, 390, 450) && inside(y3 - y1, 340, 415) &&
                   inside(y4 - y2, 340, 415)
               ? 1
               : 0;
}

int CKMT730WQ::ReadConfigByte(int* value)
{
    uint8_t bytes[4] = {};
    const int result = ReadConfigMemory(72, bytes, 4);
    if (result)
        *value = bytes[2];
    return result;
}

int CKMT730WQ::ReadConfigWord(int* value)
{
    uint8_t bytes[4] = {};
    const int result = ReadConfigMemory(72, bytes, 4);
    if (result)
        *value = (bytes[2] * 4) | bytes[3];
    return result;
}

int CKMT730WQ::ReadMeasurements(int* values)
{
    uint8_t bytes[12] = {};
    const int result = ReadVendorRequest(kRequestMeasurements, 12, bytes);
    // High byte first, unlike the corners: 0x01, 0x90 is 400. A failed read leaves values
    // untouched.
    if (result)
        for (int i = 0; i < 6; ++i)
            values[i] = (bytes[2 * i] << 8) | bytes[2 * i + 1];
    return result;
}

int CKMT730WQ::ReadMeasurements(int* values, int divisor3, int divisor6)
{
    if (divisor3 == 0 || divisor6 == 0)
        return 0;
    const int result = ReadMeasurements(values);
    if (result) {
        // The product needs 64 bits, as 65535 * 65536 is beyond a 32-bit int. With a divisor of
        // 32768 a value of 1000 becomes 2000.
        values[2] = static_cast<int>(static_cast<int64_t>(values[2]) * 65536 / divisor3);
        values[5] = static_cast<int>(static_cast<int64_t>(values[5]) * 65536 / divisor6);
    }
    return result;
}
