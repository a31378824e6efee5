/*
 * Gives the capture tests their simulated first-generation module, painted frames and views of the
 * request log. Ridges and Flat return scenes that hold their parameters by value, so they can run
 * long after the call, once for each frame. Codes and RequestsOf copy from a log in its order and
 * leave it unchanged.
 */
#include "tests/scanner/modules/CaptureTesting.h"

#include "scanner/modules/EzusbFile.h"

#include <algorithm>

namespace capturetest {

std::shared_ptr<SimulatedStreamModule> CaptureBus::PlugStream(std::string* path)
{
    auto module = std::make_shared<SimulatedStreamModule>();
    const std::string plugged = bus.Plug(kVendor, kProductVeltaraFirstGeneration, "Veltara Scanner", module);
    if (path)
        *path = plugged;
    return module;
}

void FillRidges(uint8_t* picture, int width, int height, double period, double angle, double phase, int mean,
                int amplitude)
{
    // The phase advances by 2 pi over one period along the angle: with period 9 and angle 0, kx is
    // about 0.698 and ky is 0, so the pattern repeats every 9 columns.
    const double kx = 2 * M_PI * std::cos(angle) / period;
    const double ky = 2 * M_PI * std::sin(angle) / period;
    // Clamping keeps a bright ridge from wrapping: mean 230 with amplitude 60 peaks at 290, which
    // is stored as 255 and not as 34.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture[y * width + x] =
                static_cast<uint8_t>(std::clamp<long>(std::lround(mean + amplitude * std::sin(kx * x + ky * y + phase)), 0, 255));
}

SimulatedKmtModule::Scene Ridges(double period, double phase, int mean, int amplitude)
{
    return [=](int, uint8_t* picture) { FillRidges(picture, 640, 480, period, 0.6, phase, mean, amplitude); };
}

SimulatedKmtModule::Scene Flat(uint8_t value)
{
    return [=](int, uint8_t* picture) { std::fill(picture, picture + 640 * 480, value); };
}

Shot Capture(CFingerprintSensor& sensor)
{
    Shot shot;
    shot.result = sensor.CaptureRawImage(&shot.image, &shot.width, &shot.height);
    return shot;
}

std::vector<uint8_t> Codes(const std::vector<SeenRequest>& requests)
{
    std::vector<uint8_t> codes;
    for (const SeenRequest& r : requests)
        codes.push_back(r.request);
    return codes;
}

std::vector<SeenRequest> RequestsOf(const std::vector<SeenRequest>& requests, uint8_t code)
{
    std::vector<SeenRequest> found;
    for (const SeenRequest& r : requests)
        if (r.request == code)
            found.push_back(r);
    return found;
}

} // namespace capturetest
