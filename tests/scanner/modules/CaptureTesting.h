#pragma once

// What the capture-module tests share: the simulated bus installed as the
// console's bus, the maker's modules plugged into it, and scenes for their
// frames.

#include "platform/usb/SimulatedCaptureModules.h"
#include "scanner/FingerprintSensor.h"
#include "scanner/ScannerLibrary.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace capturetest {

using ostrel::usb::SeenRequest;
using ostrel::usb::SimulatedKmtModule;
using ostrel::usb::SimulatedStreamModule;
using KmtModel = SimulatedKmtModule::Model;

constexpr uint16_t kVendor = 0x1E2A;

// The simulated bus as the console's bus, with the maker's vendor id set.
struct CaptureBus {
    CaptureBus()
    {
        ostrel::usb::SetUsbBus(&bus);
        SetScannerVendorId(kVendor);
    }
    ~CaptureBus() { ostrel::usb::SetUsbBus(nullptr); }

    std::shared_ptr<SimulatedKmtModule> Plug(KmtModel model, std::string* path = nullptr)
    {
        auto module = std::make_shared<SimulatedKmtModule>(model);
        const std::string plugged =
            bus.Plug(kVendor, SimulatedKmtModule::ProductId(model), SimulatedKmtModule::ProductName(model), module);
        if (path)
            *path = plugged;
        return module;
    }
    std::shared_ptr<SimulatedStreamModule> PlugStream(std::string* path = nullptr);

    ostrel::usb::SimulatedUsbBus bus;
};

// Ridges across the picture: mean + amplitude x sin(2 pi (x cos a + y sin a) /
// period + phase), rounded.
void FillRidges(uint8_t* picture, int width, int height, double period, double angle, double phase, int mean,
                int amplitude);
// Scenes of the KMT modules' 640 x 480 pictures.
SimulatedKmtModule::Scene Ridges(double period, double phase = 0, int mean = 128, int amplitude = 60);
SimulatedKmtModule::Scene Flat(uint8_t value);

// One capture's result and out-arguments.
struct Shot {
    int result = -1;
    uint8_t* image = nullptr;
    int width = 0;
    int height = 0;
};
Shot Capture(CFingerprintSensor& sensor);

// The request codes in the order sent, and the requests of one code.
std::vector<uint8_t> Codes(const std::vector<SeenRequest>& requests);
std::vector<SeenRequest> RequestsOf(const std::vector<SeenRequest>& requests, uint8_t code);

} // namespace capturetest
