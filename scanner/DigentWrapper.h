#pragma once

// The calls of the Digent scanner wrapper library, which the scanner library
// loads at run time by its file name and resolves by these names.

#include <cstdint>

extern "C" {
// Handle of an opened scanner; -1 when no scanner opens at the index.
typedef intptr_t DfpHandle;

typedef DfpHandle (*DFP_OpenFn)(int deviceIndex);
typedef void (*DFP_CloseFn)(DfpHandle handle);
// 1 when a 280 x 320 image was written into the 89,600-byte buffer.
typedef int (*DFP_CaptureImageFn)(DfpHandle handle, int captureSetting, uint8_t* image);
// The serial text into a buffer of 64 bytes.
typedef int (*DFP_GetSerialFn)(DfpHandle handle, char* serial);
// 32 bytes of the scanner's user data.
typedef int (*DFP_GetUserDataFn)(DfpHandle handle, uint8_t* userData);
}

// The wrapper's file name beside the executable.
constexpr const char* kDigentWrapperFile = "libQXScanner_IZZIX.so";

struct DigentEntryPoints {
    DFP_OpenFn open = nullptr;
    DFP_CloseFn close = nullptr;
    DFP_GetUserDataFn getUserData = nullptr;
    DFP_GetSerialFn getSerial = nullptr;
    DFP_CaptureImageFn captureImage = nullptr;
};
