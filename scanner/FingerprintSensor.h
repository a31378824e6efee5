#pragma once

// The abstract USB fingerprint sensor on which the scanner library captures
// images. Each attached scanner is one sensor object, made by the scanner
// library for a sensor type and a device index.

#include <condition_variable>
#include <cstdint>
#include <mutex>

// A manual-reset event: stays signalled until reset.
class CManualResetEvent {
public:
    explicit CManualResetEvent(bool signalled) : m_signalled(signalled) {}
    void Set();
    void Reset();
    // Tests without waiting.
    bool IsSet() const;
    // Waits without limit until signalled.
    void Wait() const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    bool m_signalled;
};

// Milliseconds of a 32-bit tick counter (wraps after 49.7 days).
uint32_t GetTickCount32();

class CFingerprintSensor {
public:
    CFingerprintSensor();
    virtual ~CFingerprintSensor();
    CFingerprintSensor(const CFingerprintSensor&) = delete;
    CFingerprintSensor& operator=(const CFingerprintSensor&) = delete;

    // Finds (again) the device the object drives and remembers its index.
    virtual void OpenDevice() = 0;
    // Forgets the device index; every device operation fails afterwards.
    virtual void ForgetDevice() = 0;
    virtual const char* GetName() = 0;
    virtual const char* GetVendor() = 0;
    // 500 dpi for every sensor.
    virtual int GetResolution();
    // 1 and the image (owned by the sensor, valid until its next capture),
    // or 0 on failure.
    virtual int CaptureRawImage(uint8_t** image, int* width, int* height) = 0;
    // The capture as a row array made with Alloc2D (the caller frees it with
    // Free2D); nothing is allocated when the capture fails.
    virtual int CaptureImageRows(uint8_t*** rows, int* width, int* height);
    // 1 when one image taken now shows a finger.
    virtual int IsFingerOn() = 0;
    // Stops a running capture and returns when it has ended.
    virtual void AbortCapture();
    // 1 when the device can still be opened.
    virtual int IsConnected() = 0;

protected:
    // The capture loop of the sensors that test each image for a finger:
    // `take` (one image, true when it came) until `fingerOn` finds a finger;
    // false when an image does not come, the capture time-out (counted from
    // `start`) has passed or an abort was asked for. The time-out and the
    // abort are looked at once per image.
    template <class Take, class FingerOn>
    bool WaitForFinger(uint32_t start, Take take, FingerOn fingerOn)
    {
        if (!take())
            return false;
        for (;;) {
            if (fingerOn())
                return true;
            if (m_nCaptureTimeout != 0 && GetTickCount32() - start > static_cast<uint32_t>(m_nCaptureTimeout))
                return false;
            if (m_abortEvent.IsSet())
                return false;
            if (!take())
                return false;
        }
    }

public:
    int m_nCaptureTimeout = 5000;      // ms; 0 = no limit
    int m_nFingerWindowCount = 0;      // windows that must pass the finger test
    int m_nFingerVarianceThreshold = 0;
    CManualResetEvent m_abortEvent{true};
    CManualResetEvent m_idleEvent{true};
};
