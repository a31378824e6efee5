/*
 * Checks the sensor name and reads a number in a frame's trailer, and merges the packets of two
 * pipes into one frame.
 */
#include "scanner/modules/CaptureFrames.h"

#include <algorithm>
#include <cstring>

bool TrailerHasSensorId(const uint8_t* trailer)
{
    return memcmp(trailer + 4, "HV713", 5) == 0;
}

uint32_t TrailerValue(const uint8_t* trailer)
{
    return static_cast<uint32_t>(trailer[0]) << 24 | static_cast<uint32_t>(trailer[1]) << 16 |
           static_cast<uint32_t>(trailer[2]) << 8 | trailer[3];
}

void InterleavePipePackets(const uint8_t* a, const uint8_t* b, int n, uint8_t* frame)
{
    int written = 0;
    int fromA = 0;
    int fromB = 0;
    bool takeA = true;
    while (written < n) {
        // The last packet may be short: n = 100 takes 64 bytes from a, then 36 from b.
        const int step = std::min(kUsbPacketBytes, n - written);
        if (takeA) {
            memcpy(frame + written, a + fromA, step);
            fromA += step;
        } else {
            memcpy(frame + written, b + fromB, step);
            fromB += step;
        }
        written += step;
        takeA = !takeA;
    }
    // fromA now stands just behind the frame bytes of a: at 153600 for a full raw frame.
    memcpy(frame + n, a + fromA, kFrameTrailerBytes);
}
