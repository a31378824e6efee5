#pragma once

// The maker's WQ4 optical scanner (sensor type 4) on the KMT640WQ capture
// module: finger presence from the texture of nine regions of the raw frame,
// automatic gain and exposure while the finger is on, cubic-convolution
// mapping onto 288 x 320, sharpening, a faded bottom band, and an image
// accepted only once the finger has stayed put and the image is new.

#include "scanner/FingerprintSensor.h"
#include "scanner/modules/KMT640WQ.h"

#include <memory>
#include <string>

constexpr int kWQ4Width = 288;
constexpr int kWQ4Height = 320;
constexpr int kWQ4ImageBytes = kWQ4Width * kWQ4Height; // 92 160
constexpr int kWQ4HalfWidth = 320;
constexpr int kWQ4HalfHeight = 240;
// The central region the repeat test looks at: rows 80-239, columns 72-215.
constexpr int kWQ4RegionBytes = 160 * 144; // 23 040

// Rewrites the raw frame inverted and pixel-doubled from the odd columns of
// its even rows, and fills the 320 x 240 half image from the same pixels.
void SubsampleWQ4Frame(uint8_t* raw, uint8_t* half);
// The variance below which a region counts as flat, for a rewritten frame.
int WQ4ContrastThreshold(const uint8_t* raw, int base);
// Cubic-convolution mapping of the half image onto 288 x 320.
void CorrectWQ4Geometry(const uint8_t* half, uint8_t* image);
// 3 x 3 sharpening of the 288 x 320 image; `scratch` holds a copy.
void SharpenWQ4Image(uint8_t* image, uint8_t* scratch);
// Fades rows 248-319 towards grey 220 by the exposure.
void FadeWQ4Bottom(uint8_t* image, int exposure);

class CVeltaraSensor4 : public CFingerprintSensor {
public:
    explicit CVeltaraSensor4(int deviceIndex);
    ~CVeltaraSensor4() override;

    void OpenDevice() override;
    void ForgetDevice() override;
    const char* GetName() override { return "Veltara WQ4 Sensor"; }
    const char* GetVendor() override { return "Veltara"; }
    int CaptureRawImage(uint8_t** image, int* width, int* height) override;
    int IsFingerOn() override;
    int IsConnected() override;

    int OpenModule(int index);
    int ReadSerialNumber(char* buffer);
    int ReadDeviceData(uint8_t* buffer);
    std::string DevicePath() const { return m_module.DevicePath(); }

    // Region statistics of a rewritten raw frame: 1 (finger) when at most
    // `allowedFlat` of the nine regions are flat.
    int AnalyzeRegions(const uint8_t* raw, int base, int allowedFlat);
    int IsNewImage();
    int IsNewRegion();
    int BeginCapture();
    int CaptureStep(uint8_t** image, int* width, int* height, int* finger, int* stop);
    void EndCapture();
    // Steers gain and exposure by the mean of the `textured` regions' means
    // (their sum `meanSum`) once more than one textured frame was seen.
    void SteerGainAndExposure(int textured, int meanSum);

    CKMT640WQ m_module;
    uint8_t m_image[kWQ4ImageBytes] = {};
    int m_nLastUsedIndex = -1;
    int m_nDeviceIndex = -1;
    int m_bSettingsPending = 1;
    std::unique_ptr<uint8_t[]> m_pRawFrame;
    std::unique_ptr<uint8_t[]> m_pHalfImage;
    std::unique_ptr<uint8_t[]> m_pWorkImage;
    uint32_t m_nCaptureStart = 0;
    int m_nRepeatCount = 0;
    int m_nTexturedFrames = 0;
    int m_bHavePrevious = 0;
    uint8_t m_previousImage[kWQ4ImageBytes] = {};
    std::unique_ptr<uint8_t[]> m_pPreviousRegion;
    int m_nGain = 192;
    int m_nExposure = 60;
    int m_regionMeans[9];
    int m_regionVariances[9] = {};
    int m_nCurrentMean = 255;
    int m_nPreviousMean = 255;
    int m_nCurrentFlat = 9;
    int m_nPreviousFlat = 9;
    int m_nPreviousDirection = 2;
    int m_nCurrentDirection = 2;

    static constexpr int kContrastBase = 100;
    static constexpr int kAllowedFlatRegions = 3;
    static constexpr int kRequiredRepeats = 3;

private:
    // Gain 192 and exposure 60 when the settings are pending.
    void ApplyPendingSettings();
    bool AllocateBuffers(uint8_t fill);
    void FreeBuffers();
};
