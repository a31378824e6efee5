#pragma once

// The Digent IZZIX scanner, driven through the Digent wrapper library.

#include "scanner/DigentWrapper.h"
#include "scanner/FingerprintSensor.h"

constexpr int kDigentWidth = 280;
constexpr int kDigentHeight = 320;

class CDigentSensor : public CFingerprintSensor {
public:
    explicit CDigentSensor(int deviceIndex);
    ~CDigentSensor() override;

    void OpenDevice() override;
    void ForgetDevice() override;
    const char* GetName() override { return "Digent Sensor"; }
    const char* GetVendor() override { return "DIGENT"; }
    int CaptureRawImage(uint8_t** image, int* width, int* height) override;
    int IsFingerOn() override;
    int IsConnected() override;

    // Open, ask the wrapper, close; 0 without a device or wrapper.
    int ReadSerialNumber(char* buffer);
    int ReadDeviceData(uint8_t* buffer);

    // 1 when at least the window count of the nine sample windows of a
    // 280 x 320 image reach the variance threshold.
    int DetectFinger(const uint8_t* image) const;

    // The wrapper's entry points, set by the scanner library when it loads
    // the wrapper (a missing one is null); shared by all Digent sensors.
    static void SetEntryPoints(const DigentEntryPoints& entryPoints);

    int m_nCaptureSetting = 50;
    DfpHandle m_hWrapper = 0; // last DFP_Open result; 0 = no device found
    uint8_t m_image[kDigentWidth * kDigentHeight] = {};
    int m_nDeviceIndex = -1;

private:
    // DFP_Open of the device index; -1 when it does not open.
    DfpHandle OpenHandle();
    // Opens the device, gives `call` the handle, closes the device and
    // returns what `call` returned; 0 when it does not open.
    template <class Call>
    int CallOpened(Call call);
};
