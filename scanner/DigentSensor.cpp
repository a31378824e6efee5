/*
 * Drives the scanner through a shared table of function pointers, of which each operation takes
 * its own copy. No handle stays open between calls: finding a device opens and closes it only to
 * learn that its index works, and captures and queries open it again by that index. An index of -1
 * means no device and makes those operations return 0. CaptureRawImage and IsFingerOn both write
 * their picture into m_image, replacing the one before.
 */
#include "scanner/DigentSensor.h"

namespace {

std::mutex g_entryMutex;
DigentEntryPoints g_entry;

// All Digent captures in the process run one after the other.
std::mutex g_captureMutex;

// Returns a copy, so the lock is not held while the wrapper's functions run.
DigentEntryPoints EntryPoints()
{
    std::lock_guard<std::mutex> lock(g_entryMutex);
    return g_entry;
}

} // namespace

void CDigentSensor::SetEntryPoints(const DigentEntryPoints& entryPoints)
{
    std::lock_guard<std::mutex> lock(g_entryMutex);
    g_entry = entryPoints;
}

CDigentSensor::CDigentSensor(int deviceIndex)
{
    m_nFingerWindowCount = 8;
    // Compared with 25 times the variance of a window's 25 samples, so 15000 stands for a variance
    // of 600.
    m_nFingerVarianceThreshold = 15000;
    const DigentEntryPoints dfp = EntryPoints();
    if (!dfp.open)
        return;
    const DfpHandle handle = dfp.open(deviceIndex);
    if (handle == -1) {
        m_hWrapper = 0;
        return;
    }
    // The handle is closed at once; later calls open the device again through the index set below.
    m_hWrapper = handle;
    if (dfp.close)
        dfp.close(handle);
    m_nDeviceIndex = deviceIndex;
}

CDigentSensor::~CDigentSensor()
{
    if (m_nDeviceIndex != -1)
        ForgetDevice();
}

void CDigentSensor::OpenDevice()
{
    const DigentEntryPoints dfp = EntryPoints();
    if (!dfp.open)
        return;
    // The first index from 0 to 99 that opens is taken; when none does, m_nDeviceIndex keeps its
    // earlier value.
    for (int index = 0; index < 100; ++index) {
        const DfpHandle handle = dfp.open(index);
        if (handle != -1) {
            m_hWrapper = handle;
            if (dfp.close)
                dfp.close(handle);
            m_nDeviceIndex = index;
            return;
        }
    }
    m_hWrapper = 0;
}

void CDigentSensor::ForgetDevice()
{
    m_nDeviceIndex = -1;
}

DfpHandle CDigentSensor::OpenHandle()
{
    const DigentEntryPoints dfp = EntryPoints();
    if (m_nDeviceIndex == -1 || !dfp.open)
        return -1;
    m_hWrapper = dfp.open(m_nDeviceIndex);
    return m_hWrapper;
}

int CDigentSensor::CaptureRawImage(uint8_t** image, int* width, int* height)
{
    const DigentEntryPoints dfp = EntryPoints();
    if (m_nDeviceIndex == -1 || !dfp.open)
        return 0;
    // Held until the return, so another sensor's capture waits through this one's whole wait for a
    // finger.
    std::lock_guard<std::mutex> serial(g_captureMutex);
    const DfpHandle handle = OpenHandle();
    if (handle == -1)
        return 0;

    *width = kDigentWidth;
    *height = kDigentHeight;
    m_abortEvent.Reset();
    m_idleEvent.Reset();
    const uint32_t start = GetTickCount32();

    // The first callable takes a picture into m_image, the second judges that same picture.
    const bool ok = WaitForFinger(
        start, [&] { return dfp.captureImage && dfp.captureImage(handle, m_nCaptureSetting, m_image) == 1; },
        [&] { return DetectFinger(m_image) == 1; });
    // The caller gets a pointer into this object: it must not free it, and the next capture
    // overwrites it. Without a finger *image stays untouched, although the sizes are already set.
    if (ok)
        *image = m_image;

    // Set whether or not a finger came, to end the busy state begun by the Reset above.
    m_idleEvent.Set();
    if (dfp.close)
        dfp.close(handle);
    return ok ? 1 : 0;
}

int CDigentSensor::DetectFinger(const uint8_t* image) const
{
    // Window centres at about a third, a half and two thirds of the height and width. Each window
    // takes 5 x 5 samples, every second pixel.
    static const int kRows[3] = {106, 160, 213};
    static const int kColumns[3] = {93, 140, 186};
    int passed = 0;
    for (int row : kRows) {
        for (int column : kColumns) {
            int s = 0;
            int q = 0;
            for (int dy = -4; dy <= 4; dy += 2) {
                for (int dx = -4; dx <= 4; dx += 2) {
                    const int v = image[(row + dy) * kDigentWidth + column + dx];
                    s += v;
                    q += v * v;
                }
            }
            // The sum of squared deviations from the window's mean. An even area gives about 0; 12
            // samples of 100 and 13 of 200 give s = 3800, q = 640000 and 640000 - 577600 = 62400,
            // which passes.
            if (q - s * s / 25 >= m_nFingerVarianceThreshold)
                ++passed;
        }
    }
    return passed >= m_nFingerWindowCount ? 1 : 0;
}

template <class Call>
int CDigentSensor::CallOpened(Call call)
{
    const DigentEntryPoints dfp = EntryPoints();
    const DfpHandle handle = OpenHandle();
    if (handle == -1)
        return 0;
    const int result = call(handle);
    if (dfp.close)
        dfp.close(handle);
    return result;
}

int CDigentSensor::IsFingerOn()
{
    const DigentEntryPoints dfp = EntryPoints();
    const int captured = CallOpened([&](DfpHandle handle) {
        return dfp.captureImage && dfp.captureImage(handle, m_nCaptureSetting, m_image) == 1 ? 1 : 0;
    });
    // Judges a single picture without waiting; a failed capture counts as no finger.
    return captured ? DetectFinger(m_image) : 0;
}

int CDigentSensor::IsConnected()
{
    // Opening the device is the whole test, so the call itself has nothing to ask.
    return CallOpened([](DfpHandle) { return 1; });
}

int CDigentSensor::ReadSerialNumber(char* buffer)
{
    const DigentEntryPoints dfp = EntryPoints();
    // Tested before CallOpened, so the device is not opened for a function the wrapper lacks.
    if (!dfp.getSerial)
        return 0;
    return CallOpened([&](DfpHandle handle) { return dfp.getSerial(handle, buffer); });
}

int CDigentSensor::ReadDeviceData(uint8_t* buffer)
{
    const DigentEntryPoints dfp = EntryPoints();
    if (!dfp.getUserData)
        return 0;
    return CallOpened([&](DfpHandle handle) { return dfp.getUserData(handle, buffer); });
}
