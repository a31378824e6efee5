#pragma once

// What the scanner library's tests share: the stand-in Digent wrapper under
// the test's hand, and sensors for the maker's capture modules on the
// simulated USB bus.

#include "platform/digent/DigentSimControl.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "scanner/DigentWrapper.h"
#include "scanner/FingerprintSensor.h"
#include "scanner/ScannerLibrary.h"

#include <memory>
#include <string>
#include <vector>

namespace scannertest {

// The stand-in wrapper, loaded from the same file the scanner library loads
// (so both see the same scanners) and reset.
struct DigentSim {
    DigentSim();
    ~DigentSim();
    void* module = nullptr;
    DigentSim_ResetFn Reset = nullptr;
    DigentSim_AttachFn Attach = nullptr;
    DigentSim_DetachFn Detach = nullptr;
    DigentSim_QueueFn Queue = nullptr;
    DigentSim_SetOtherwiseFn SetOtherwise = nullptr;
    DigentSim_SetCaptureDelayFn SetCaptureDelay = nullptr;
    DigentSim_CaptureCallsFn CaptureCalls = nullptr;
    DigentSim_OpenHandlesFn OpenHandles = nullptr;
    DigentSim_MaxConcurrentCapturesFn MaxConcurrentCaptures = nullptr;
};

// Entry points of the stand-in as the scanner library resolves them.
DigentEntryPoints WrapperEntryPoints(void* module);

constexpr uint16_t kMakerVendorId = 0x1E2A;

// Stand-in for the drivers of the maker's capture modules (sensor types 2, 3
// and 4): opens the bus device at its index when the product id fits the
// type, reads the serial with vendor request 201 and the device data with
// request 199, and takes images of the type's size from bulk pipe 0x82.
void RegisterModuleSensors();

// A capture module of one type as the simulated bus plugs it in.
struct ModuleSpec {
    int type;
    std::string serial;
    std::string name; // "" = the type's own product name
};
std::shared_ptr<ostrel::usb::ScriptedModule> MakeModule(const std::string& serial);
uint16_t ProductOfType(int type);
const char* NameOfType(int type);

// Records the scanner library's hot-plug calls and notices.
struct HotplugLog {
    struct Call {
        std::string id;
        int event;
        int count; // scanner count seen inside the callback
    };
    std::vector<Call> calls;
    std::vector<std::string> notices;
    void Install();
};

} // namespace scannertest
