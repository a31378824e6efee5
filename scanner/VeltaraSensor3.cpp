/*
 * Drives an optical fingerprint sensor from opening the module to a finished 260 x 340 image.
 * InitDevice loads the stored settings and builds the coordinate maps that RemapToImage reads. A
 * capture runs StartCapture, then GetFrame in a loop, then StopCapture; CaptureRawImage does this
 * as one call. StartCapture chooses the background frame, and GetFrame removes it, judges whether
 * the finger has settled and picks the image to show. StopCapture may adapt the exposure from the
 * same background for later captures.
 */
#include "scanner/VeltaraSensor3.h"

#include "scanner/SensorImaging.h"
#include "scanner/engine/ImagePreparation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr int kFrameBytes = kRawFrameBytes;
constexpr int kRawBufferBytes = kRawFrameBytes + kFrameTrailerBytes;
constexpr int kGridSize = 31;
constexpr int kGridIntervals = 28;

void Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int32_t Le32(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

int Le16(const uint8_t* p)
{
    return p[0] | (p[1] << 8);
}

// gain x numerator / denominator, multiplication first.
int ScaleGain(int gain, int numerator, int denominator)
{
    // The product is formed in 64 bits: 65536 x 650 / 557 gives 76478, but a gain above about 3.3
    // million would overflow 32 bits.
    return static_cast<int>(static_cast<int64_t>(gain) * numerator / denominator);
}

} // namespace

CVeltaraSensor3::CVeltaraSensor3(int deviceIndex)
    : m_mapX(kWJImageBytes), m_mapY(kWJImageBytes), m_backgroundRef(kFrameBytes), m_backgroundCopy(kFrameBytes),
      m_storedBackground(kFrameBytes), m_difference(kFrameBytes)
{
    m_nCaptureTimeout = 5000;
    m_nLevel = 100;
    // InitDevice stores the index before its last checks, so a failed call can leave it set; -1 is
    // what makes the capture methods refuse.
    if (!InitDevice(deviceIndex))
        m_nDeviceIndex = -1;
    m_nFingerWindowCount = 6;
    m_nFingerVarianceThreshold = 200;
    // Has to follow InitDevice, because the register values depend on the exposure base and pipe
    // mode read there.
    SetExposureLevel(100);
}

CVeltaraSensor3::~CVeltaraSensor3()
{
    if (m_nDeviceIndex != -1)
        ForgetDevice();
}

// Failed reads of the kind, gains, references or exposure base fall back to defaults; a module
// that does not open, a zero gain or a first corner of -1 returns 0. The corners must be final
// before the maps are built.
int CVeltaraSensor3::InitDevice(int index)
{
    if (!m_module.OpenModule(index))
        return 0;
    uint8_t mode = 0;
    m_module.ReadPipeMode(&mode);
    m_bFastMode = mode != 0 ? 1 : 0;
    m_nDeviceIndex = m_nLastOpenIndex = index;

    uint8_t kind[4] = {};
    const bool kindRead = m_module.ReadConfigMemory(4, kind, 4);
    m_nSensorKind = kindRead && kind[0] == 0 && kind[1] == 0 && kind[2] == 32 && kind[3] == 0 ? 2 : 1;

    uint8_t mark[2] = {};
    m_module.ReadConfigMemory(34, mark, 2);
    Sleep(20);

    uint8_t gains[8] = {};
    if (m_module.ReadConfigMemory(80, gains, 8)) {
        m_nGainX = Le32(gains);
        m_nGainY = Le32(gains + 4);
    } else {
        m_nGainX = m_nGainY = 65536;
    }
    uint8_t scale = 0;
    if (m_module.ReadConfigMemory(79, &scale, 1)) {
        if (scale == 2) {
            m_nGainX = ScaleGain(m_nGainX, 650, 557);
            m_nGainY = ScaleGain(m_nGainY, 650, 557);
        } else if (scale == 3) {
            m_nGainX = ScaleGain(m_nGainX, 650, 612);
            m_nGainY = ScaleGain(m_nGainY, 650, 612);
        }
    }
    // The measurements are divided by the gains: a module that keeps a gain
    // of 0 cannot be used.
    if (m_nGainX == 0 || m_nGainY == 0) {
        m_module.CloseModule();
        return 0;
    }

    uint8_t references[4] = {};
    m_nRef1 = m_nRef2 = 0;
    if (m_module.ReadConfigMemory(88, references, 4)) {
        m_nRef1 = Le16(references);
        m_nRef2 = Le16(references + 2);
    }
    // The swap needs both references. It comes after the scaling and before the divisions below,
    // which pair reference 1 with the final Y gain and reference 2 with the final X gain.
    if (m_nRef1 != 0 && m_nRef2 != 0)
        std::swap(m_nGainX, m_nGainY);
    m_nFallbackRefB = static_cast<int>(static_cast<int64_t>(m_nRef1) * 65536 / m_nGainY);
    m_nFallbackRefD = static_cast<int>(static_cast<int64_t>(m_nRef2) * 65536 / m_nGainX);

    int corners[8];
    const int plausible = m_module.ReadCalibrationCorners(corners);
    if (corners[0] == -1)
        return 0;
    if (!plausible) {
        // The limits keep the assumed 430 x 375 rectangle inside the 640 x 480 frame: 209 + 430 =
        // 639 and 104 + 375 = 479.
        const int x1 = std::min(corners[0], 209);
        const int y1 = std::min(corners[1], 104);
        corners[0] = corners[4] = x1;
        corners[2] = corners[6] = x1 + 430;
        corners[1] = corners[3] = y1;
        corners[5] = corners[7] = y1 + 375;
    }
    std::copy(corners, corners + 8, m_corners);
    BuildDistortionMaps();

    int byte = 0;
    int word = 0;
    const bool byteRead = m_module.ReadConfigByte(&byte);
    const bool wordRead = m_module.ReadConfigWord(&word);
    // Kind 1 takes the byte, accepted from 40 to 200; kind 2 takes the word without a range test.
    // If either read fails, both kinds use 72.
    if (!byteRead || !wordRead || (m_nSensorKind == 1 && (byte < 40 || byte > 200)))
        m_nExposureBase = 72;
    else
        m_nExposureBase = static_cast<uint16_t>(m_nSensorKind == 1 ? byte : word);
    return 1;
}

// Computes the raw-frame position of each output pixel once, so that the work per frame is a
// lookup and an interpolation. The control points are scaled and centred, evaluated as a cubic
// B-spline surface, and shifted by the corner offsets. Must run again when m_corners changes.
void CVeltaraSensor3::BuildDistortionMaps()
{
    const int x1 = m_corners[0], y1 = m_corners[1], x2 = m_corners[2], y2 = m_corners[3];
    const int x3 = m_corners[4], y3 = m_corners[5], x4 = m_corners[6], y4 = m_corners[7];
    // Adding 2 rounds the mean. The default corners sum to 1300 and 902, which gives offsets of
    // 325 - 325 = 0 and 226 - 231 = -5.
    m_nOffsetX = (x1 + x2 + x3 + x4 + 2) / 4 - 325;
    m_nOffsetY = (y1 + y2 + y3 + y4 + 2) / 4 - 231;
    const int w = (x2 + x4 - x1 - x3) / 2;
    const float ratio = std::clamp(static_cast<float>(w) / 430.0f, 0.98f, 1.02f);
    m_fScaleX = 0.37f * ratio;
    m_fScaleY = 0.44f * ratio;

    std::vector<double> gx(kGridSize * kGridSize);
    std::vector<double> gy(kGridSize * kGridSize);
    for (int i = 0; i < kGridSize * kGridSize; ++i) {
        gx[i] = m_nCentreX + (CalibrationGridX[i] - 724) * m_fScaleX;
        gy[i] = m_nCentreY + (CalibrationGridY[i] - 406) * m_fScaleY;
    }
    const int fullWidth = static_cast<int>(m_fSegmentWidth * kGridIntervals);   // 288
    const int fullHeight = static_cast<int>(m_fSegmentHeight * kGridIntervals); // 344
    const int firstColumn = fullWidth - m_nMarginX - kWJWidth;                 // 14
    const double* weights[4] = {BSplineWeights(0), BSplineWeights(1), BSplineWeights(2), BSplineWeights(3)};

    // The stored maps are the window of the full maps from (firstColumn,
    // margin row); the full maps are filled from the right.
    for (int row = 0; row < kWJHeight; ++row) {
        const int r = row + m_nMarginY;
        if (r >= fullHeight)
            break;
        const float t = r / m_fSegmentHeight;
        const int T = static_cast<int>(t);
        const float ft = t - T;
        const int ti = static_cast<int>(std::floor(10001 * ft));
        for (int column = 0; column < kWJWidth; ++column) {
            // Columns run from right to left, so the map mirrors the image: column 0 takes n = 273
            // and column 259 takes n = 14.
            const int n = fullWidth - 1 - (column + firstColumn);
            const float s = n / m_fSegmentWidth;
            const int S = static_cast<int>(s);
            const float fs = s - S;
            const int si = static_cast<int>(std::floor(10001 * fs));
            double x = 0;
            double y = 0;
            // Sixteen control points contribute. With the default margins T reaches 27 and S
            // reaches 26, so T + a and S + b stay inside the 31 points of the grid.
            for (int a = 0; a < 4; ++a) {
                for (int b = 0; b < 4; ++b) {
                    const double weight = weights[a][ti] * weights[b][si];
                    const int point = (T + a) * kGridSize + S + b;
                    x += weight * gx[point];
                    y += weight * gy[point];
                }
            }
            m_mapX[row * kWJWidth + column] = static_cast<float>(x + m_nOffsetX);
            m_mapY[row * kWJWidth + column] = static_cast<float>(y + m_nOffsetY);
        }
    }
}

void CVeltaraSensor3::RemapToImage(const uint8_t* frame, uint8_t* image) const
{
    for (int i = 0; i < kWJImageBytes; ++i) {
        const float x = m_mapX[i];
        const float y = m_mapY[i];
        const int xi = static_cast<int>(x);
        const int yi = static_cast<int>(y);
        // Positions outside the frame become white. Excluding the last column and row keeps row[xi
        // + 1] and the line above inside the buffer.
        if (xi < 0 || xi >= kRawFrameWidth - 1 || yi < 0 || yi >= kRawFrameHeight - 1) {
            image[i] = 255;
            continue;
        }
        const float fx = x - xi;
        const float fy = y - yi;
        const uint8_t* row = frame + static_cast<size_t>(kRawFrameHeight - 1 - yi) * kRawFrameWidth;
        const uint8_t* above = row - kRawFrameWidth;
        const float value = (1 - fx) * (1 - fy) * row[xi] + fx * (1 - fy) * row[xi + 1] +
                            (1 - fx) * fy * above[xi] + fx * fy * above[xi + 1];
        image[i] = static_cast<uint8_t>(std::clamp(static_cast<int>(value), 0, 255));
    }
}

// The brightest pixel of an 8 x 8 cell is the one least darkened by the finger. The median then
// drops single outlying cells, and the wide mean hides the cell edges.
void CVeltaraSensor3::EstimateBackground(const uint8_t* frame, uint8_t* background)
{
    constexpr int kAcross = kRawFrameWidth / 8; // 80
    constexpr int kDown = kRawFrameHeight / 8;  // 60
    uint8_t cells[kDown][kAcross];
    for (int cy = 0; cy < kDown; ++cy) {
        for (int cx = 0; cx < kAcross; ++cx) {
            uint8_t most = 0;
            for (int y = cy * 8; y < cy * 8 + 8; ++y)
                for (int x = cx * 8; x < cx * 8 + 8; ++x)
                    most = std::max(most, frame[y * kRawFrameWidth + x]);
            cells[cy][cx] = most;
        }
    }
    uint8_t medians[kDown][kAcross];
    memcpy(medians, cells, sizeof(cells));
    for (int cy = 1; cy < kDown - 1; ++cy) {
        for (int cx = 1; cx < kAcross - 1; ++cx) {
            uint8_t around[9];
            int n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    around[n++] = cells[cy + dy][cx + dx];
            std::nth_element(around, around + 4, around + 9);
            medians[cy][cx] = around[4];
        }
    }
    std::vector<uint8_t*> rows(kRawFrameHeight);
    for (int y = 0; y < kRawFrameHeight; ++y) {
        rows[y] = background + static_cast<size_t>(y) * kRawFrameWidth;
        for (int x = 0; x < kRawFrameWidth; ++x)
            rows[y][x] = medians[y / 8][x / 8];
    }
    BoxMean(kRawFrameWidth, kRawFrameHeight, rows.data(), 16);
}

// Level 100 gives twice the exposure base, and each 4 levels move it by 1/155 of its distance to
// 585. With base 72, level 100 gives 144 and level 255 gives (155 x 144 + 38 x 441) / 155 = 252.
int CVeltaraSensor3::SetExposureLevel(int level)
{
    if (level > 255)
        return 0;
    const int c = std::clamp(2 * static_cast<int>(m_nExposureBase), 44, 585);
    const int d = std::clamp((155 * c + ((level - 100) / 4) * (585 - c)) / 155, 44, 585);
    const int e = m_bFastMode ? d : d / 14;
    // The value is split into bits 0-1, bits 2-9 and the rest. In fast mode 144 writes 0, 36 and
    // 0.
    m_module.WriteSensorRegister(0x04, static_cast<uint8_t>(e & 3));
    m_module.WriteSensorRegister(0x10, static_cast<uint8_t>(e / 4));
    m_module.WriteSensorRegister(0x07, static_cast<uint8_t>(e / 1024));
    m_nLevel = level;
    m_nApplied = d;
    return 1;
}

int CVeltaraSensor3::CountFingerWindows(const uint8_t* image, double* brightness) const
{
    static const int kRows[3] = {85, 170, 255};
    static const int kColumns[3] = {65, 130, 195};
    const FingerWindows windows = TestFingerWindows(image, kWJWidth, kRows, kColumns, m_nFingerVarianceThreshold);
    if (brightness)
        *brightness = windows.brightness;
    return windows.passed;
}

// Reads at least once and keeps the last values when time runs out, so callers can receive 0 or a
// value beyond the bound. The unsigned tick difference stays right when the counter wraps.
void CVeltaraSensor3::ReadBoundedMeasurements(int bound, int* third, int* sixth)
{
    const uint32_t start = GetTickCount32();
    int values[6] = {};
    do {
        if (m_module.ReadMeasurements(values, m_nGainX, m_nGainY) && values[2] != 0 && values[5] != 0 &&
            values[2] < bound && values[5] < bound)
            break;
    } while (GetTickCount32() - start < 200);
    *third = values[2];
    *sixth = values[5];
}

void CVeltaraSensor3::ReadStartMeasurements(int* f, int* e)
{
    ReadBoundedMeasurements(65535, e, f);
}

void CVeltaraSensor3::ReadReferenceMeasurements()
{
    ReadBoundedMeasurements(4095, &m_nRefB, &m_nRefD);
}

void CVeltaraSensor3::SwitchCapture(uint8_t value)
{
    m_module.SendVendorRequest(kRequestCaptureSwitch, 1, &value);
}

void CVeltaraSensor3::FreeCaptureBuffers()
{
    m_rawFrame.clear();
    m_rawFrame.shrink_to_fit();
    m_workImage.clear();
    m_workImage.shrink_to_fit();
}

// Takes one frame to settle what the background is. After a return of 0 the caller still has to
// run StopCapture, which sends the closing switch request and sets the idle event.
int CVeltaraSensor3::StartCapture()
{
    if (m_nDeviceIndex == -1)
        return 0;
    m_abortEvent.Reset();
    m_idleEvent.Reset();
    m_nCaptureStart = GetTickCount32();
    // These values keep the first frame from counting as settled, unless all nine windows pass
    // with a brightness sum of at most 10.
    m_nPreviousWindows = 9;
    m_dPreviousBrightness = 0;
    m_nStableCount = 0;
    m_rawFrame.assign(kRawBufferBytes, 255);
    m_workImage.assign(kWJImageBytes, 255);
    SwitchCapture(0);
    m_bNoFinger = 1;
    m_bShowUnprocessed = 1;

    uint32_t elapsed = 0;
    if (!m_module.CaptureFrame(&elapsed, m_rawFrame.data())) {
        FreeCaptureBuffers();
        return 0;
    }
    RemapToImage(m_rawFrame.data(), m_workImage.data());
    const int windows = CountFingerWindows(m_workImage.data(), nullptr);
    int f = 0;
    int e = 0;
    if (m_nSensorKind == 2)
        ReadStartMeasurements(&f, &e);

    // For kind 1 both measurements stay 0, so the windows alone decide. An empty frame also
    // replaces the stored background, which later captures use when they start with a finger on.
    if (windows == 0 && f < 450 && e < 450) {
        memcpy(m_backgroundRef.data(), m_rawFrame.data(), kFrameBytes);
        memcpy(m_backgroundCopy.data(), m_rawFrame.data(), kFrameBytes);
        memcpy(m_storedBackground.data(), m_rawFrame.data(), kFrameBytes);
        m_bHasBackground = 1;
        if (m_nSensorKind == 2)
            ReadReferenceMeasurements();
    } else {
        // A finger is already on: the last background seen, or an estimate.
        if (!m_bHasBackground) {
            EstimateBackground(m_rawFrame.data(), m_storedBackground.data());
            m_bHasBackground = 1;
            const bool configured = m_nRef1 != 0 && m_nRef2 != 0;
            m_nRefB = configured ? m_nFallbackRefB : 420;
            m_nRefD = configured ? m_nFallbackRefD : 420;
        }
        m_backgroundRef = m_storedBackground;
        m_backgroundCopy = m_storedBackground;
    }
    return 1;
}

// Moves level hi to 255 while lo stays in place. With lo = 20 and hi = 200, level 110 becomes 90 x
// 235 / 180 + 20 = 137.5, rounded to 138.
void CVeltaraSensor3::StretchContrast(uint8_t* frame, const int* histogram)
{
    // About one thousandth of the frame's pixels, so a few stray ones do not set the ends. If the
    // tail is not filled within levels 0-80 or 180-255, the lowest or highest level in use is
    // taken.
    constexpr int kTail = 307;
    int lo = -1;
    for (int level = 0, count = 0; level <= 80; ++level) {
        count += histogram[level];
        if (count >= kTail) {
            lo = level;
            break;
        }
    }
    if (lo < 0)
        for (lo = 0; lo < 255 && histogram[lo] == 0; ++lo) {
        }
    int hi = -1;
    for (int level = 255, count = 0; level >= 180; --level) {
        count += histogram[level];
        if (count >= kTail) {
            hi = level;
            break;
        }
    }
    if (hi < 0)
        for (hi = 255; hi > 0 && histogram[hi] == 0; --hi) {
        }
    // A flat frame (one grey level) has nothing to stretch.
    if (hi <= lo)
        return;
    uint8_t table[256];
    for (int k = 0; k < 256; ++k) {
        if (k < lo)
            table[k] = static_cast<uint8_t>(k);
        else if (k > hi)
            table[k] = 255;
        else
            table[k] = static_cast<uint8_t>(std::clamp(
                static_cast<int>(static_cast<double>(k - lo) * (255 - lo) / (hi - lo) + lo + 0.5), 0, 255));
    }
    for (int i = 0; i < kFrameBytes; ++i)
        frame[i] = table[frame[i]];
}

// Makes two pictures: a difference picture for the finger test and a corrected, stretched one for
// the result. The order matters, because the correction overwrites the raw frame and both pictures
// pass through m_workImage. A failed capture returns 0 and restarts the stable count, but the
// outputs are still set.
int CVeltaraSensor3::GetFrame(uint8_t** image, int* width, int* height, int* ready, int* stop)
{
    memset(m_rawFrame.data(), 255, m_rawFrame.size());
    uint32_t elapsed = 0;
    const int captured = m_module.CaptureFrame(&elapsed, m_rawFrame.data());
    if (!captured) {
        m_nStableCount = 0;
    } else {
        uint8_t* raw = m_rawFrame.data();
        const uint8_t* background = m_backgroundRef.data();
        for (int i = 0; i < kFrameBytes; ++i) {
            // Pixels less than 30 levels below the background turn white, those more than 70 below
            // are kept, and the range between is blended. Background 200 and raw 150 give e = -20
            // and 150 + 55 x 20 / 40 = 177.
            const int e = raw[i] - background[i] + 30;
            if (e > 0)
                m_difference[i] = 255;
            else if (e >= -40)
                m_difference[i] =
                    static_cast<uint8_t>(std::clamp(raw[i] + (255 - background[i]) * (e + 40) / 40, 0, 255));
            else
                m_difference[i] = raw[i];
        }
        RemapToImage(m_difference.data(), m_workImage.data());
        double brightness = 0;
        const int windows = CountFingerWindows(m_workImage.data(), &brightness);
        memcpy(m_fingerCheck, m_workImage.data(), kWJImageBytes);

        int64_t total = 0;
        for (int i = 0; i < kFrameBytes; ++i)
            total += background[i];
        const int mean = static_cast<int>(total / kFrameBytes);
        int histogram[256] = {};
        for (int i = 0; i < kFrameBytes; ++i) {
            // Evens out the lighting: with mean 180, raw 150 on background 200 and raw 110 on
            // background 160 both become 130.
            raw[i] = static_cast<uint8_t>(std::clamp(raw[i] + mean - background[i], 0, mean));
            ++histogram[raw[i]];
        }
        StretchContrast(raw, histogram);
        RemapToImage(raw, m_workImage.data());
        Sleep(50);

        // A settling finger covers more windows and grows darker, so a lost window or a brightness
        // sum up by more than 10 restarts the count.
        if (windows >= m_nFingerWindowCount && windows >= m_nPreviousWindows &&
            brightness <= m_dPreviousBrightness + 10)
            ++m_nStableCount;
        else
            m_nStableCount = 0;
        if (windows < m_nFingerWindowCount)
            m_bNoFinger = m_bShowUnprocessed = 1;
        else
            m_bNoFinger = 0;
        memcpy(m_image, m_workImage.data(), kWJImageBytes);
        m_nPreviousWindows = windows;
        m_dPreviousBrightness = brightness;
    }
    *ready = m_nStableCount > (m_bFastMode ? 3 : 1) ? 1 : 0;
    // Ready needs four settled frames in a row in fast mode and two otherwise. Until then, and
    // again once the finger leaves, the difference picture is shown.
    if (*ready)
        m_bShowUnprocessed = 0;
    if (m_bNoFinger || m_bShowUnprocessed)
        memcpy(m_image, m_fingerCheck, kWJImageBytes);
    *image = m_image;
    *width = kWJWidth;
    *height = kWJHeight;
    *stop = (m_nCaptureTimeout != 0 && GetTickCount32() - m_nCaptureStart > static_cast<uint32_t>(m_nCaptureTimeout)) ||
                    m_abortEvent.IsSet()
                ? 1
                : 0;
    return captured;
}

// Also cleans up after a failed start. With adapt set, a kind 1 module without the calibration
// mark gets at most one exposure step per capture, until its background brightness is in range.
void CVeltaraSensor3::StopCapture(int adapt)
{
    if (m_nSensorKind == 2) {
        m_bCalibrated = 1;
    } else {
        uint8_t mark[2] = {};
        if (m_module.ReadConfigMemory(34, mark, 2) && mark[0] == 2 && mark[1] == 2)
            m_bCalibrated = 1;
        Sleep(20);
    }
    if (adapt && !m_bCalibrated) {
        int64_t sum = 0;
        int count = 0;
        for (int y = 88; y <= 387; ++y) {
            const uint8_t* line = m_backgroundCopy.data() + static_cast<size_t>(y) * kRawFrameWidth;
            for (int x = 160; x <= 479; ++x) {
                if (line[x] > 128) {
                    sum += line[x];
                    ++count;
                }
            }
        }
        // A background with no pixel above 128 is too dark: its mean counts as 0.
        const int m = count ? static_cast<int>(sum / count) : 0;
        // Means from 165 to 208 are accepted. A mean of 150 moves the base from 72 to 76, and the
        // exposure at level 100 from 144 to 152; the next capture's background shows the effect.
        if (m > 208 || m < 165) {
            m_nExposureBase = static_cast<uint16_t>(m_nExposureBase + (m > 208 ? -4 : 4));
            SetExposureLevel(m_nLevel);
            m_bAdjusted = 1;
            Sleep(100);
        } else {
            m_bCalibrated = 1;
            if (m_bAdjusted) {
                Sleep(10);
                const uint8_t base[2] = {static_cast<uint8_t>(m_nExposureBase), 0};
                if (!m_module.WriteConfigMemory(74, base)) {
                    Sleep(10);
                } else {
                    Sleep(100);
                    // The mark is written after the base, and skipped if that write failed,
                    // because a marked module is not adapted again.
                    const uint8_t calibrated[2] = {2, 2};
                    if (!m_module.WriteConfigMemory(34, calibrated))
                        Sleep(10);
                    m_bAdjusted = 0;
                    Sleep(100);
                }
            }
        }
    }
    SwitchCapture(1);
    FreeCaptureBuffers();
    m_idleEvent.Set();
}

// Ready frames are counted over the whole capture and need not be consecutive. They are examined
// before stop, so an image accepted in the same pass as the timeout still counts. *image points
// into m_image, which outlives StopCapture but is overwritten by the next capture.
int CVeltaraSensor3::CaptureRawImage(uint8_t** image, int* width, int* height)
{
    if (!StartCapture()) {
        StopCapture(0);
        return 0;
    }
    int result = 0;
    int readyFrames = 0;
    for (;;) {
        uint8_t* frame = nullptr;
        int w = 0;
        int h = 0;
        int ready = 0;
        int stop = 0;
        GetFrame(&frame, &w, &h, &ready, &stop);
        if (ready && ++readyFrames >= 3) {
            bool pressed = true;
            if (m_nSensorKind == 2) {
                int third = 0;
                int sixth = 0;
                ReadBoundedMeasurements(4095, &third, &sixth);
                // Kind 2 needs a second sign of a finger: one measurement at least 30 away from
                // its reference. Otherwise three more ready frames are required.
                pressed = std::abs(third - m_nRefB) >= 30 || std::abs(sixth - m_nRefD) >= 30;
            }
            if (pressed) {
                *image = frame;
                *width = w;
                *height = h;
                result = 1;
                break;
            }
            readyFrames = 0;
        }
        if (stop)
            break;
    }
    StopCapture(1);
    return result;
}

// Uses its own buffers and no background, so m_image and the settling state stay untouched. A
// failed capture reads as no finger.
int CVeltaraSensor3::IsFingerOn()
{
    if (m_nDeviceIndex == -1)
        return 0;
    SwitchCapture(0);
    std::vector<uint8_t> raw(kRawBufferBytes, 255);
    std::vector<uint8_t> work(kWJImageBytes, 255);
    uint32_t elapsed = 0;
    int result = 0;
    if (m_module.CaptureFrame(&elapsed, raw.data())) {
        RemapToImage(raw.data(), work.data());
        result = CountFingerWindows(work.data(), nullptr) >= m_nFingerWindowCount ? 1 : 0;
    }
    SwitchCapture(1);
    return result;
}

int CVeltaraSensor3::IsConnected()
{
    uint8_t status[2];
    return m_nDeviceIndex != -1 && m_module.ReadStatus(status) ? 1 : 0;
}

void CVeltaraSensor3::OpenDevice()
{
    if (!InitDevice(0))
        m_nDeviceIndex = -1;
}

// The index is cleared first, so methods that test it refuse from here on. The switch request
// needs the open module, so closing comes last.
void CVeltaraSensor3::ForgetDevice()
{
    m_nDeviceIndex = -1;
    SwitchCapture(1);
    m_module.CloseModule();
}

int CVeltaraSensor3::ReadSerialNumber(char* buffer)
{
    return m_module.ReadVendorRequest(kRequestIdentity, 32, reinterpret_cast<uint8_t*>(buffer));
}

int CVeltaraSensor3::ReadDeviceData(uint8_t* buffer)
{
    return m_module.ReadStatus(buffer);
}
