#pragma once

// The maker's WQ2 optical scanner (sensor type 2) on the KMT630WQ capture
// module: 640 x 480 raw frames mapped through a fixed geometric correction
// onto 288 x 320 (inverted and mirrored), a nine-window finger test, a
// stable-finger rule and a repeat test against the last accepted image.

#include "scanner/FingerprintSensor.h"
#include "scanner/modules/KMT630WQ.h"
#include "scanner/modules/KMT630WQ98.h"

#include <memory>
#include <string>

constexpr int kWQ2Width = 288;
constexpr int kWQ2Height = 320;
constexpr int kWQ2ImageBytes = kWQ2Width * kWQ2Height; // 92 160

// The corrections of a raw frame into a 288 x 320 image.
void CorrectWQ2Geometry(const uint8_t* raw, uint8_t* image);
// The same for the KMT630N variant of the module.
void CorrectWQ2GeometryN(const uint8_t* raw, uint8_t* image);

class CVeltaraSensor2 : public CFingerprintSensor {
public:
    // `olderDriver` drives the module through the EZ-USB driver's device
    // files (CKMT630WQ98) in place of the module's own driver.
    explicit CVeltaraSensor2(int deviceIndex, bool olderDriver = false);
    ~CVeltaraSensor2() override;

    void OpenDevice() override;
    void ForgetDevice() override;
    const char* GetName() override { return "Veltara WQ2 Sensor"; }
    const char* GetVendor() override { return "Veltara"; }
    int CaptureRawImage(uint8_t** image, int* width, int* height) override;
    int IsFingerOn() override;
    int IsConnected() override;

    int OpenModule(int index);
    // Request 199 into two bytes: 1, or 0 without a device.
    int ReadDeviceData(uint8_t* buffer);
    // Request 201 into 32 bytes.
    int ReadSerialNumber(char* buffer);
    std::string DevicePath() const;

    // Start requests, gain registers and start values before every capture
    // and finger test.
    void PrepareModule();
    // The exposure and gain registers, when pending.
    void WriteExposure();
    // 1 when at least the window count of the nine windows reach the
    // threshold; the passing windows and the sum of the window means out.
    int DetectFinger(const uint8_t* image, int* passed, double* brightness) const;
    // 1 when the image buffer differs enough from the previous image (the
    // first image is always new and becomes the previous one).
    int IsNewImage();
    int BeginCapture();
    // One frame: its result, with the finger and stop flags.
    int CaptureStep(uint8_t** image, int* width, int* height, int* finger, int* stop);
    void EndCapture();

    std::unique_ptr<CKMT630WQ> m_pModule;
    std::unique_ptr<CKMT630WQ98> m_pModule98;
    uint8_t m_image[kWQ2ImageBytes] = {};
    int m_nLastUsedIndex = -1;
    int m_nGain = 16;
    int m_nGainRegister = 16; // registers 0x31-0x33
    int m_bExposurePending = 1;
    int m_nDeviceIndex = -1;
    int m_b9xMode = 0;
    int m_nExposure = 100000;
    int m_bFastModule = 0;
    std::unique_ptr<uint8_t[]> m_pRawFrame;
    std::unique_ptr<uint8_t[]> m_pWorkImage;
    uint32_t m_nCaptureStart = 0;
    int m_nPreviousWindows = 9;
    double m_dPreviousBrightness = 0;
    int m_nStableCount = 0;
    int m_bKMT630N = 0;
    int m_bHavePrevious = 0;
    uint8_t m_previousImage[kWQ2ImageBytes] = {};

private:
    void SetStartValues();
    int CaptureModuleFrame();
    int SendRequest(uint8_t code, int length, const uint8_t* data);
    int WriteRegister(uint8_t reg, uint8_t value);
};
