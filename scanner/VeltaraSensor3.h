#pragma once

// The maker's optical WJ sensor (sensor type 3) on the KMT730WQ capture
// module. The module delivers raw 640 x 480 frames of a prism whose image is
// distorted and unevenly lit; the sensor corrects the geometry with per-pixel
// coordinate maps built from a factory calibration grid and the module's
// stored corner points, removes the illumination with a background frame
// taken before the finger arrives, stretches the contrast, decides when a
// finger is present and has settled, and calibrates its own exposure,
// storing the result in the module's configuration memory.

#include "scanner/FingerprintSensor.h"
#include "scanner/modules/KMT730WQ.h"

#include <string>
#include <vector>

constexpr int kWJWidth = 260;
constexpr int kWJHeight = 340;
constexpr int kWJImageBytes = kWJWidth * kWJHeight; // 88 400

// The calibration grid's 31 x 31 control points (row-major).
extern const float CalibrationGridX[961];
extern const float CalibrationGridY[961];
// Table k (0-3) of the uniform cubic B-spline basis at t = i / 10000.
constexpr int kBSplineSamples = 10002;
const double* BSplineWeights(int k);

class CVeltaraSensor3 : public CFingerprintSensor {
public:
    explicit CVeltaraSensor3(int deviceIndex);
    ~CVeltaraSensor3() override;

    void OpenDevice() override;
    void ForgetDevice() override;
    const char* GetName() override { return "Veltara WJ Sensor"; }
    const char* GetVendor() override { return "Veltara"; }
    int CaptureRawImage(uint8_t** image, int* width, int* height) override;
    int IsFingerOn() override;
    int IsConnected() override;

    // Request 201: 32 bytes of serial text.
    int ReadSerialNumber(char* buffer);
    // Request 199: two status bytes.
    int ReadDeviceData(uint8_t* buffer);
    std::string DevicePath() const { return m_module.DevicePath(); }

    // Opens the module and reads what the module keeps for the sensor: its
    // kind, gains, references, corners and exposure base; builds the maps.
    int InitDevice(int index);
    void BuildDistortionMaps();
    // Maps a raw frame (addressed from its last line up) into a 260 x 340 image.
    void RemapToImage(const uint8_t* frame, uint8_t* image) const;
    // Background estimate of a frame with a finger on: cell maxima, their
    // median, then a 33 x 33 mean.
    static void EstimateBackground(const uint8_t* frame, uint8_t* background);
    int StartCapture();
    int GetFrame(uint8_t** image, int* width, int* height, int* ready, int* stop);
    void StopCapture(int adapt);
    // Sets the exposure registers for `level` (0 to 255): 1, or 0 refused.
    int SetExposureLevel(int level);
    // Passing windows and the sum of the window means of a 260 x 340 image.
    int CountFingerWindows(const uint8_t* image, double* brightness) const;
    // Kind 2: the scaled measurements (third and sixth), read until both are
    // non-zero and below `bound`, for at most 200 ms.
    void ReadBoundedMeasurements(int bound, int* third, int* sixth);
    void ReadStartMeasurements(int* f, int* e);
    void ReadReferenceMeasurements();
    // The contrast stretch of a flat-field-corrected frame; a flat frame is
    // kept as it is.
    static void StretchContrast(uint8_t* frame, const int* histogram);

    CKMT730WQ m_module;
    uint8_t m_image[kWJImageBytes] = {};
    int m_nDeviceIndex = -1;
    int m_nLastOpenIndex = -1;
    int m_bFastMode = 0;
    int m_nSensorKind = 1;
    int m_nGainX = 65536;
    int m_nGainY = 65536;
    int m_nRef1 = 0;
    int m_nRef2 = 0;
    int m_nRefB = 0;
    int m_nRefD = 0;
    int m_nFallbackRefB = 0;
    int m_nFallbackRefD = 0;
    int m_corners[8] = {110, 38, 540, 38, 110, 413, 540, 413};
    int m_nCentreX = 325;
    int m_nCentreY = 226;
    float m_fScaleX = 0.37f;
    float m_fScaleY = 0.44f;
    float m_fSegmentWidth = 10.3f;
    float m_fSegmentHeight = 12.3f;
    int m_nOffsetX = 0;
    int m_nOffsetY = -5;
    int m_nMarginX = 14;
    int m_nMarginY = 2;
    std::vector<float> m_mapX;
    std::vector<float> m_mapY;
    uint16_t m_nExposureBase = 72;
    int m_nLevel = 100;
    int m_nApplied = 0;
    int m_bCalibrated = 0;
    int m_bAdjusted = 0;
    std::vector<uint8_t> m_backgroundRef;
    std::vector<uint8_t> m_backgroundCopy;
    std::vector<uint8_t> m_storedBackground;
    std::vector<uint8_t> m_difference;
    std::vector<uint8_t> m_rawFrame;  // per capture
    std::vector<uint8_t> m_workImage; // per capture
    uint8_t m_fingerCheck[kWJImageBytes] = {};
    uint32_t m_nCaptureStart = 0;
    int m_nPreviousWindows = 9;
    double m_dPreviousBrightness = 0;
    int m_nStableCount = 0;
    int m_bNoFinger = 0;
    int m_bShowUnprocessed = 0;
    int m_bHasBackground = 0;

private:
    void SwitchCapture(uint8_t value);
    void FreeCaptureBuffers();
};
