#pragma once

// The maker's first-generation optical scanner (sensor type 1). It has no
// capture-module class: its own small driver streams raw sensor lines over
// the EZ-USB driver, finds the line structure in the stream, rebuilds a
// 356 x 292 picture and maps it onto the 280 x 320 output.

#include "scanner/FingerprintSensor.h"
#include "scanner/modules/EzusbFile.h"

#include <memory>
#include <string>

constexpr int kVeltaraWidth = 280;
constexpr int kVeltaraHeight = 320;

// The raw stream: every received byte carries four bits in its low half;
// a line record is 393 data bytes (786 received), a frame 305 records.
constexpr int kStreamRecordBytes = 393;
constexpr int kStreamLineBytes = 2 * kStreamRecordBytes; // 786
constexpr int kStreamProbeBytes = 1600;
constexpr int kStreamFrameBytes = 239730;                 // 305 records
constexpr int kStreamReadBytes = 64000;
constexpr int kStreamBufferBytes = 4 * kStreamReadBytes; // 256 000
constexpr int kStreamPictureWidth = 356;
constexpr int kStreamPictureHeight = 292;

// The line number of a record's header FF FF 00 T L1 L2, or -1 when its
// code T is not valid for that number.
int DecodeLineHeader(const uint8_t* record);
// Nibble offset (0 to 785) of the first line start in `bytes`, or -1. Needs
// 786 + 732 received bytes.
int FindLineStart(const uint8_t* bytes);
// The line number of the first line in a probe of 1600 received bytes; 0
// when no line starts in it.
int FindFrameLine(const uint8_t* probe);
// Rebuilds the 356 x 292 picture from the first 239 730 received bytes of
// `stream`, up to the first break in the line numbers (rows not received
// stay 0): 1, or 0 when no line starts.
int DecodeStreamPicture(const uint8_t* stream, uint8_t* picture);
// The picture of `stream` mapped into `image` (280 x 320): 1, or 0 when no
// line starts.
int DecodeFrame(const uint8_t* stream, uint8_t* image);
// The fixed geometric correction of the 356 x 292 picture onto 280 x 320.
void CorrectStreamGeometry(const uint8_t* picture, uint8_t* image);

// The sensor's driver over the EZ-USB driver.
namespace veltara_driver {
// The device paths of the sensor's interface class, kept in a process-wide
// table of at most 100 entries; true when at least one was found.
bool EnumerateSensorPaths();
// The device of table entry `index`, opened; null when none opens.
std::unique_ptr<CEzusbFile> OpenSensorDevice(int index);
int SetStreaming(CEzusbFile& device, int on);
int SetSensorRegister(CEzusbFile& device, int reg, int value);
int SkipStream(CEzusbFile& device, uint32_t count);
int ReadStream(CEzusbFile& device, uint8_t* buffer, int n);
int ReadDeviceData(CEzusbFile& device, uint8_t* buffer);
int ReadSerialNumber(CEzusbFile& device, char* buffer);
// One frame into the 280 x 320 image: 1 or 0.
int CaptureStreamFrame(CEzusbFile& device, uint8_t* image);
} // namespace veltara_driver

class CVeltaraSensor : public CFingerprintSensor {
public:
    explicit CVeltaraSensor(int deviceIndex);
    ~CVeltaraSensor() override;

    void OpenDevice() override;
    void ForgetDevice() override;
    const char* GetName() override { return "Veltara Sensor"; }
    const char* GetVendor() override { return "Veltara"; }
    int CaptureRawImage(uint8_t** image, int* width, int* height) override;
    int IsFingerOn() override;
    int IsConnected() override;

    // Open, ask, close: 1, or 0 without a device.
    int ReadDeviceData(uint8_t* buffer);
    int ReadSerialNumber(char* buffer);

    // 1 when at least the window count of the nine windows of a 280 x 320
    // image reach the variance threshold.
    int DetectFinger(const uint8_t* image) const;

    uint8_t m_image[kVeltaraWidth * kVeltaraHeight] = {};
    int m_nRegister36 = 0;
    int m_nExposure = 120;
    int m_bSettingsPending = 1;
    int m_nDeviceIndex = -1;

private:
    // Writes registers 36, 34, 35 when settings are pending.
    void ApplyPendingSettings(CEzusbFile& device);
};
