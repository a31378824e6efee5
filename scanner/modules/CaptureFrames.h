#pragma once

// What the maker's capture modules send with a frame: the raw frame of 640 x
// 480 grey bytes and the 64-byte trailer behind it. Shared by the module
// drivers, which read them from the device.

#include <cstdint>

constexpr int kRawFrameWidth = 640;
constexpr int kRawFrameHeight = 480;
constexpr int kRawFrameBytes = kRawFrameWidth * kRawFrameHeight; // 307 200
constexpr int kFrameTrailerBytes = 64;
constexpr int kUsbPacketBytes = 64;

// Trailer byte 11: the status flags of the later modules.
constexpr uint8_t kTrailerFrameError = 0x10;
constexpr uint8_t kTrailerSensorError = 0x01;

// The trailer names the module's image sensor: bytes 4-8 are the first five
// characters of "HV7131" (the sixth is not looked at).
bool TrailerHasSensorId(const uint8_t* trailer);
// Bytes 0-3 of the trailer, most significant first.
uint32_t TrailerValue(const uint8_t* trailer);

// Rebuilds a frame split over two bulk pipes: 64-byte packets taken in turn
// from `a` and `b` until `n` bytes are written, then the next 64 bytes of `a`
// (the trailer). `a` holds n/2 + 64 bytes and `b` n/2 (rounded up to whole
// packets); `frame` receives n + 64 bytes.
void InterleavePipePackets(const uint8_t* a, const uint8_t* b, int n, uint8_t* frame);
