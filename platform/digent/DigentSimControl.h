#pragma once

// The test's hand on the stand-in Digent wrapper library: which scanners are
// attached and what each capture call delivers. Tests resolve these by name
// from the same library file the scanner library loads.

#include <cstdint>

extern "C" {

// What one capture call of a scanner delivers.
enum DigentSimFrame {
    kDigentSimFinger = 0,   // the next image of the scanner (folder or synthetic finger)
    kDigentSimNoFinger = 1, // an empty sensor
    kDigentSimFail = 2,     // the call fails
};

// Detaches every scanner and forgets every script.
typedef void (*DigentSim_ResetFn)();
// Attaches a scanner with this serial text; its images come from the BMP
// files of `folder` (in name order, again from the first after the last) or,
// for a null or empty folder, from the synthetic finger of `seed`. Returns its
// device index.
typedef int (*DigentSim_AttachFn)(const char* serial, const char* folder, uint32_t seed);
// Pulls the scanner out: opens at its index fail from now on.
typedef void (*DigentSim_DetachFn)(int index);
// Queues what the next capture calls of the scanner deliver; once the queue
// is empty every call delivers `otherwise`.
typedef void (*DigentSim_QueueFn)(int index, int frame, int count);
typedef void (*DigentSim_SetOtherwiseFn)(int index, int frame);
// Every capture call takes this long.
typedef void (*DigentSim_SetCaptureDelayFn)(int ms);
// Capture calls of the scanner so far, and handles open on it now.
typedef int (*DigentSim_CaptureCallsFn)(int index);
typedef int (*DigentSim_OpenHandlesFn)(int index);
// Greatest number of capture calls that ran at the same time.
typedef int (*DigentSim_MaxConcurrentCapturesFn)();
}
