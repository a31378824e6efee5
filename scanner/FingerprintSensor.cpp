/*
 * Supplies the manual-reset event, the millisecond tick and the sensor defaults that concrete
 * sensors inherit: CaptureImageRows wraps CaptureRawImage, and AbortCapture steers a running
 * capture through m_abortEvent and m_idleEvent.
 */
#include "scanner/FingerprintSensor.h"

#include "scanner/engine/MinutiaeSet.h"

#include <chrono>
#include <cstring>
#include <thread>

void CManualResetEvent::Set()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = true;
    }
    m_cv.notify_all();
}

void CManualResetEvent::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = false;
}

bool CManualResetEvent::IsSet() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_signalled;
}

void CManualResetEvent::Wait() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate covers a Set that came before the wait as well as spurious wake-ups.
    m_cv.wait(lock, [&] { return m_signalled; });
}

uint32_t GetTickCount32()
{
    using namespace std::chrono;
    // Cutting to 32 bits keeps unsigned differences right across the wrap: 5 - 4294967290 gives
    // 11.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

CFingerprintSensor::CFingerprintSensor() = default;
CFingerprintSensor::~CFingerprintSensor() = default;

int CFingerprintSensor::GetResolution()
{
    return 500;
}

int CFingerprintSensor::CaptureImageRows(uint8_t*** rows, int* width, int* height)
{
    uint8_t* image = nullptr;
    const int result = CaptureRawImage(&image, width, height);
    if (result == 0)
        return 0;
    uint8_t** array = Alloc2D(*width, *height);
    if (!array)
        return 0;
    {
        for (int r = 0; r < *height; ++r)
            memcpy(array[r], image + static_cast<size_t>(r) * *width, *width);
    }
    *rows = array;
    return result;
}

void CFingerprintSensor::AbortCapture()
{
    // With no capture running there is nothing to stop, and the request is not remembered for the
    // next one.
    if (m_idleEvent.IsSet())
        return;
    m_abortEvent.Set();
    m_idleEvent.Wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
