/*
 * Turns raw module frames into corrected, sharpened fingerprint images and decides when a new
 * finger has settled. CaptureRawImage calls BeginCapture, repeats CaptureStep until a finger or a
 * stop is reported, and finishes with EndCapture. Each captured frame is halved and inverted,
 * measured in nine regions that steer gain and exposure, and corrected in geometry. The frame
 * buffers last for one capture, while the previous region and image outlive it, so that a picture
 * too like the last one can be refused.
 */
#include "scanner/VeltaraSensor4.h"

#include "scanner/SensorImaging.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr int kRawBufferBytes = kRawFrameBytes + kFrameTrailerBytes;
constexpr int kRegionRows[3] = {84, 184, 284};
constexpr int kRegionColumns[3] = {176, 304, 432};

// Cubic convolution weight (Keys, a = -0.75) in 256ths for a distance in
// 128ths of a pixel.
int CubicWeight(int d)
{
    // Halfway between pixels the distances 192, 64, 64 and 192 give -24, 152, 152 and -24, which
    // add up to 256.
    if (d <= 128)
        return ((20 * d - 4608) * d * d + 33554432) / 131072;
    if (d < 256)
        return 12 * (((640 - d) * d - 131072) * d + 8388608) / 131072;
    return 0;
}

} // namespace

// Rewrites raw as well: each pair takes the inverted value of its odd pixel, and each odd line
// repeats the even line above. A pair 10, 40 becomes 215, 215 in raw and one 215 in half. The
// region tests read this inverted frame, so low values there mean much light.
void SubsampleWQ4Frame(uint8_t* raw, uint8_t* half)
{
    uint8_t line[kRawFrameWidth];
    for (int y = 0; y < kRawFrameHeight; y += 2) {
        const uint8_t* source = raw + static_cast<size_t>(y) * kRawFrameWidth;
        for (int x = 0; x < kRawFrameWidth; ++x)
            line[x] = static_cast<uint8_t>(255 - source[(x & ~1) + 1]);
        memcpy(raw + static_cast<size_t>(y) * kRawFrameWidth, line, kRawFrameWidth);
        memcpy(raw + static_cast<size_t>(y + 1) * kRawFrameWidth, line, kRawFrameWidth);
        uint8_t* out = half + static_cast<size_t>(y / 2) * kWQ4HalfWidth;
        for (int x = 0; x < kWQ4HalfWidth; ++x)
            out[x] = line[2 * x];
    }
}

// Raises the variance a region must reach when many samples are black or few are bright. With 6
// percent black c is 2, 1 percent bright makes f = 6, and a low share of 88 percent doubles it, so
// the result is 12 x base.
int WQ4ContrastThreshold(const uint8_t* raw, int base)
{
    constexpr int kSamples = 51200;
    int histogram[256] = {};
    int64_t sum = 0;
    // Every second pixel and line is enough, because SubsampleWQ4Frame doubled each value in both
    // directions: 200 lines of 256 samples make 51200.
    for (int y = 0; y <= 398; y += 2) {
        const uint8_t* line = raw + static_cast<size_t>(y) * kRawFrameWidth;
        for (int x = 64; x <= 574; x += 2) {
            ++histogram[line[x]];
            sum += line[x];
        }
    }
    const int mean = static_cast<int>(sum / kSamples);
    const int dark = histogram[0] * 100 / kSamples;
    const int c = dark >= 10 ? 4 : dark >= 8 ? 3 : dark >= 5 ? 2 : 1;
    int brightCount = 0;
    for (int v = 240; v <= 255; ++v)
        brightCount += histogram[v];
    const int bright = brightCount * 100 / kSamples;
    int f = bright == 0 ? 4 * c : bright <= 2 ? 3 * c : bright > 5 ? c : 2 * c;
    int low = 0;
    for (int y = 360; y <= 399; ++y) {
        const uint8_t* line = raw + static_cast<size_t>(y) * kRawFrameWidth;
        for (int x = 64; x <= 575; ++x)
            if (line[x] <= mean)
                ++low;
    }
    const int lowShare = low * 100 / 20480;
    if (lowShare > 90)
        f *= 3;
    else if (lowShare > 85)
        f *= 2;
    return base * std::min(f, 20);
}

// Works backwards from each output pixel to a source position in 256ths of a pixel, then
// interpolates over 4 x 4 source pixels. Where the source lies too near the border, the fill value
// 200 remains.
void CorrectWQ4Geometry(const uint8_t* half, uint8_t* image)
{
    memset(image, 200, kWQ4ImageBytes);
    for (int k = 0; k < kWQ4Height; ++k) {
        const int64_t y = (1408LL * k * (1598 - k) - 582400) / 10000;
        const int r = static_cast<int>(y >> 8);
        const int ty = static_cast<int>((y >> 1) & 127);
        // Lines r - 1 to r + 2 are read, so this range keeps them within 0 to 239.
        if (r < 1 || r > 237)
            continue;
        const int rowWeights[4] = {CubicWeight(128 + ty), CubicWeight(ty), CubicWeight(128 - ty),
                                   CubicWeight(256 - ty)};
        uint8_t* out = image + static_cast<size_t>(319 - k) * kWQ4Width;
        for (int i = 0; i < kWQ4Width; ++i) {
            // The factor of i is negative, which mirrors the picture. Its size falls from about
            // 1.20 source pixels per output pixel at k = 0 to 0.94 at k = 300, which corrects a
            // trapezoid shape.
            const int64_t x = (440856576LL - 313344LL * k + static_cast<int64_t>(i) * (2176LL * k - 3061504)) / 10000;
            const int c = static_cast<int>(x >> 8) + 160;
            const int tx = static_cast<int>((x >> 1) & 127);
            if (c < 5 || c > 314)
                continue;
            const int columnWeights[4] = {CubicWeight(128 + tx), CubicWeight(tx), CubicWeight(128 - tx),
                                          CubicWeight(256 - tx)};
            int64_t value = 0;
            int lo = 255;
            int hi = 0;
            for (int a = 0; a < 4; ++a) {
                const uint8_t* line = half + static_cast<size_t>(r - 1 + a) * kWQ4HalfWidth;
                int64_t across = 0;
                for (int b = 0; b < 4; ++b)
                    across += static_cast<int64_t>(columnWeights[b]) * line[c - 1 + b];
                value += rowWeights[a] * across;
                lo = std::min<int>(lo, line[c]);
                hi = std::max<int>(hi, line[c]);
            }
            int pixel = static_cast<int>(value >> 16);
            // Where the four lines hardly differ in this column, the result is held between them,
            // so the negative weights cannot overshoot in an even area.
            if (hi - lo < 2)
                pixel = std::clamp(pixel, lo, hi);
            out[i] = static_cast<uint8_t>(std::clamp(pixel, 0, 255));
        }
    }
}

// Adds half the difference between a pixel and its neighbourhood mean: a 100 among eight pixels of
// 82 has the mean 84 and becomes 108. At the border n counts just the pixels that exist. scratch
// must hold a whole image and is overwritten.
void SharpenWQ4Image(uint8_t* image, uint8_t* scratch)
{
    memcpy(scratch, image, kWQ4ImageBytes);
    for (int y = 0; y < kWQ4Height; ++y) {
        for (int x = 0; x < kWQ4Width; ++x) {
            int n = 0;
            int s = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int yy = y + dy;
                    const int xx = x + dx;
                    if (yy < 0 || yy >= kWQ4Height || xx < 0 || xx >= kWQ4Width)
                        continue;
                    ++n;
                    s += scratch[yy * kWQ4Width + xx];
                }
            }
            const int v = scratch[y * kWQ4Width + x];
            const int t = (n * v - s) / 2;
            const int out = (n * v + t) / n;
            image[y * kWQ4Width + x] = static_cast<uint8_t>(out >= 255 ? 255 : out <= 0 ? 0 : out);
        }
    }
}

// Draws the lower rows towards 220, keeping g / 128 of the contrast. From row 248 to 312 g slides
// from 128 to its final value, so no edge shows. At exposure 60 the final g is 16, row 280 has 72,
// and a pixel of 100 there becomes 153.
void FadeWQ4Bottom(uint8_t* image, int exposure)
{
    for (int row = 248; row < kWQ4Height; ++row) {
        int g = ((68 - exposure) * 128) / 64;
        if (row < 312)
            g = ((row - 248) * (g - 128) + 8192) / 64;
        uint8_t* line = image + static_cast<size_t>(row) * kWQ4Width;
        for (int x = 0; x < kWQ4Width; ++x) {
            const int v = 220 + (((g * line[x]) >> 7) - ((g * 220) >> 7));
            line[x] = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
    }
}

CVeltaraSensor4::CVeltaraSensor4(int deviceIndex)
{
    m_nCaptureTimeout = 5000;
    std::fill(std::begin(m_regionMeans), std::end(m_regionMeans), 255);
    if (!OpenModule(deviceIndex))
        m_nLastUsedIndex = -1;
    // Gain and exposure are sent by the first capture or finger test, through
    // ApplyPendingSettings.
    m_bSettingsPending = 1;
}

CVeltaraSensor4::~CVeltaraSensor4()
{
    if (m_nDeviceIndex != -1)
        ForgetDevice();
}

int CVeltaraSensor4::OpenModule(int index)
{
    if (!m_module.OpenModule(index))
        return 0;
    m_module.ReadPipeMode(nullptr);
    m_nLastUsedIndex = m_nDeviceIndex = index;
    return 1;
}

void CVeltaraSensor4::OpenDevice()
{
    if (!OpenModule(0))
        m_nLastUsedIndex = -1;
}

// The switch request needs the open module, so it comes before the close. Dropping the previous
// region makes the next finger count as new in IsNewRegion.
void CVeltaraSensor4::ForgetDevice()
{
    m_nDeviceIndex = -1;
    const uint8_t on = 1;
    m_module.SendVendorRequest(kRequestCaptureSwitch, 1, &on);
    m_module.CloseModule();
    m_pPreviousRegion.reset();
}

int CVeltaraSensor4::IsConnected()
{
    uint8_t status[2];
    return m_nDeviceIndex != -1 && m_module.ReadStatus(status) ? 1 : 0;
}

int CVeltaraSensor4::ReadSerialNumber(char* buffer)
{
    return m_module.ReadVendorRequest(kRequestIdentity, 32, reinterpret_cast<uint8_t*>(buffer));
}

int CVeltaraSensor4::ReadDeviceData(uint8_t* buffer)
{
    return m_module.ReadVendorRequest(kRequestStatus, 2, buffer);
}

// Stores the mean and variance of nine regions, which CaptureStep reads afterwards, and returns 1
// if at most allowedFlat of them lie below the threshold. raw must already have passed through
// SubsampleWQ4Frame.
int CVeltaraSensor4::AnalyzeRegions(const uint8_t* raw, int base, int allowedFlat)
{
    const int threshold = WQ4ContrastThreshold(raw, base);
    int flat = 0;
    int meanSum = 0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            int64_t e = 0;
            int64_t q = 0;
            for (int dy = 0; dy < 32; dy += 2) {
                const uint8_t* line = raw + static_cast<size_t>(kRegionRows[r] + dy) * kRawFrameWidth;
                for (int dx = 0; dx < 32; dx += 2) {
                    const int v = line[kRegionColumns[c] + dx];
                    e += v;
                    q += v * v;
                }
            }
            const int region = 3 * r + c;
            m_regionMeans[region] = static_cast<int>(e >> 8);
            // Mean square minus squared mean over 256 samples, in whole numbers. Half the samples
            // at 100 and half at 120 give e = 28160, q = 3123200 and a variance of 100.
            m_regionVariances[region] = static_cast<int>((64 * q - (e / 2) * (e / 2)) >> 14);
            if (m_regionVariances[region] < threshold)
                ++flat;
            else
                meanSum += m_regionMeans[region];
        }
    }
    m_nCurrentFlat = flat;
    // The mean covers the regions that reached the threshold; with none, 255 is used and a
    // division by 0 is avoided.
    m_nCurrentMean = flat == 9 ? 255 : meanSum / (9 - flat);
    return flat <= allowedFlat ? 1 : 0;
}

int CVeltaraSensor4::IsNewImage()
{
    if (!m_bHavePrevious) {
        memcpy(m_previousImage, m_image, kWQ4ImageBytes);
        m_bHavePrevious = 1;
        return 1;
    }
    const size_t origin = static_cast<size_t>(80) * kWQ4Width + 72;
    return IsNewByCorrelation(m_previousImage + origin, kWQ4Width, m_image + origin, kWQ4Width) ? 1 : 0;
}

// Keeps a packed 144 x 160 copy of the last accepted region and replaces it when the new one
// differs. A refused region leaves it as it was, so the next attempt is compared with the same
// reference.
int CVeltaraSensor4::IsNewRegion()
{
    const uint8_t* region = m_pWorkImage.get() + static_cast<size_t>(80) * kWQ4Width + 72;
    const bool isNew =
        !m_pPreviousRegion || IsNewByCorrelation(m_pPreviousRegion.get(), 144, region, kWQ4Width);
    if (!isNew)
        return 0;
    if (!m_pPreviousRegion)
        m_pPreviousRegion.reset(new uint8_t[kWQ4RegionBytes]);
    for (int row = 0; row < 160; ++row)
        memcpy(m_pPreviousRegion.get() + row * 144, region + static_cast<size_t>(row) * kWQ4Width, 144);
    return 1;
}

void CVeltaraSensor4::ApplyPendingSettings()
{
    if (!m_bSettingsPending)
        return;
    m_bSettingsPending = 0;
    m_nGain = 192;
    m_nExposure = 60;
    m_module.SetGainAndExposure(m_nGain, m_nExposure);
}

// On failure some buffers may already exist; the callers' cleanup through FreeBuffers releases
// them.
bool CVeltaraSensor4::AllocateBuffers(uint8_t fill)
{
    m_pRawFrame.reset(new (std::nothrow) uint8_t[kRawBufferBytes]);
    m_pHalfImage.reset(new (std::nothrow) uint8_t[kRawBufferBytes]);
    m_pWorkImage.reset(new (std::nothrow) uint8_t[kWQ4ImageBytes]);
    if (!m_pRawFrame || !m_pHalfImage || !m_pWorkImage)
        return false;
    memset(m_pRawFrame.get(), fill, kRawBufferBytes);
    memset(m_pHalfImage.get(), fill, kRawBufferBytes);
    memset(m_pWorkImage.get(), fill, kWQ4ImageBytes);
    return true;
}

void CVeltaraSensor4::FreeBuffers()
{
    m_pRawFrame.reset();
    m_pHalfImage.reset();
    m_pWorkImage.reset();
}

// After a return of 0 the caller must still run EndCapture, which sets the idle event. Direction 2
// means the light is not yet judged, so the first step cannot report a finger.
int CVeltaraSensor4::BeginCapture()
{
    if (m_nDeviceIndex == -1)
        return 0;
    m_nLastUsedIndex = m_nDeviceIndex;
    m_abortEvent.Reset();
    m_idleEvent.Reset();
    m_nRepeatCount = 0;
    ApplyPendingSettings();
    m_nCaptureStart = GetTickCount32();
    m_nTexturedFrames = 0;
    m_nPreviousDirection = m_nCurrentDirection = 2;
    if (!AllocateBuffers(0))
        return 0;
    const uint8_t off = 0;
    m_module.SendVendorRequest(kRequestCaptureSwitch, 1, &off);
    return 1;
}

// The values are inverted, so a low mean is a bright raw picture and lowers both settings: from
// 192 and 60, a mean of 90 leads to 160 and 56, a mean of 70 to 144 and 52. Means from 100 to 160
// change nothing and leave the direction at the 0 set by CaptureStep.
void CVeltaraSensor4::SteerGainAndExposure(int textured, int meanSum)
{
    if (m_nTexturedFrames <= 1 || textured == 0) {
        m_nCurrentDirection = 2;
        return;
    }
    const int f = meanSum / textured;
    int gainStep = 0;
    int exposureStep = 0;
    if (f < 80)
        gainStep = -48, exposureStep = -8;
    else if (f < 100)
        gainStep = -32, exposureStep = -4;
    else if (f > 180)
        gainStep = 48, exposureStep = 8;
    else if (f > 160)
        gainStep = 32, exposureStep = 4;
    // At the exposure limit the direction also stays 0, so a picture that steering cannot improve
    // may still be accepted.
    if (gainStep == 0 || (gainStep < 0 && m_nExposure == 52) || (gainStep > 0 && m_nExposure == 68))
        return;
    m_nGain = std::clamp(m_nGain + gainStep, 144, 240);
    m_nExposure = std::clamp(m_nExposure + exposureStep, 52, 68);
    m_module.SetGainAndExposure(m_nGain, m_nExposure);
    m_nCurrentDirection = gainStep < 0 ? -1 : 1;
}

// *finger is set on acceptance and otherwise left alone, so the caller clears it first. After a
// failed capture the image outputs are untouched too, and just *stop is updated.
int CVeltaraSensor4::CaptureStep(uint8_t** image, int* width, int* height, int* finger, int* stop)
{
    memset(m_pRawFrame.get(), 0, kRawBufferBytes);
    memset(m_pHalfImage.get(), 0, kRawBufferBytes);
    memset(m_pWorkImage.get(), 0, kWQ4ImageBytes);
    uint32_t elapsed = 0;
    const int result = m_module.CaptureFrame(&elapsed, m_pRawFrame.get());
    SubsampleWQ4Frame(m_pRawFrame.get(), m_pHalfImage.get());
    if (result) {
        const int present = AnalyzeRegions(m_pRawFrame.get(), kContrastBase, kAllowedFlatRegions);
        CorrectWQ4Geometry(m_pHalfImage.get(), m_pWorkImage.get());

        // The previous direction now tells whether the step before changed the settings, and so
        // whether this frame was taken with settled ones.
        m_nPreviousDirection = m_nCurrentDirection;
        m_nCurrentDirection = 0;
        int textured = 0;
        int meanSum = 0;
        for (int i = 0; i < 9; ++i) {
            if (m_regionVariances[i] > 50) {
                ++textured;
                meanSum += m_regionMeans[i];
            }
        }
        if (textured > 1)
            ++m_nTexturedFrames;
        SteerGainAndExposure(textured, meanSum);

        if (!present) {
            if (textured == 0) {
                int quiet = 0;
                int quietMeans = 0;
                for (int i = 0; i < 9; ++i) {
                    if (m_regionVariances[i] < 200) {
                        ++quiet;
                        quietMeans += m_regionMeans[i];
                    }
                }
                // No texture and a mean above 200 indicate an empty sensor, so the start values
                // return and the next finger is not judged with settings steered for the last.
                if (quiet > 3 && quietMeans / quiet > 200 && m_nExposure != 60) {
                    m_nGain = 192;
                    m_nExposure = 60;
                    m_module.SetGainAndExposure(m_nGain, m_nExposure);
                    m_nCurrentDirection = 0;
                }
            }
            m_nRepeatCount = 0;
        } else if (++m_nRepeatCount > 1) {
            // A rising mean or more flat regions restart the count; after a step down (-1) a rise
            // is expected and ignored. An equal mean cancels this frame's increment. Means 140
            // then 138 with equal flat counts take the count from 1 to 2.
            if (m_nPreviousDirection >= 0 && m_nPreviousMean < m_nCurrentMean)
                m_nRepeatCount = 0;
            if (m_nPreviousFlat < m_nCurrentFlat)
                m_nRepeatCount = 0;
            if (m_nPreviousMean == m_nCurrentMean)
                --m_nRepeatCount;
        }
        m_nPreviousMean = m_nCurrentMean;
        m_nPreviousFlat = m_nCurrentFlat;
        // The half image can serve as scratch because CorrectWQ4Geometry has finished reading it.
        SharpenWQ4Image(m_pWorkImage.get(), m_pHalfImage.get());
        FadeWQ4Bottom(m_pWorkImage.get(), m_nExposure);

        if (m_nRepeatCount >= kRequiredRepeats && m_nPreviousDirection == 0) {
            // Asked last, since IsNewRegion also stores the region it accepts.
            if (IsNewRegion())
                *finger = 1;
            else
                m_nRepeatCount = 0;
        }
        memcpy(m_image, m_pWorkImage.get(), kWQ4ImageBytes);
        *image = m_image;
        *width = kWQ4Width;
        *height = kWQ4Height;
    }
    *stop = (m_nCaptureTimeout != 0 && GetTickCount32() - m_nCaptureStart > static_cast<uint32_t>(m_nCaptureTimeout)) ||
                    m_abortEvent.IsSet()
                ? 1
                : 0;
    return result;
}

// Also cleans up after a failed start. The tracking values return to those of an empty sensor, so
// the next capture is not compared with this one.
void CVeltaraSensor4::EndCapture()
{
    const uint8_t on = 1;
    m_module.SendVendorRequest(kRequestCaptureSwitch, 1, &on);
    m_nPreviousDirection = m_nCurrentDirection = 2;
    m_nPreviousMean = m_nCurrentMean = 255;
    m_nPreviousFlat = m_nCurrentFlat = 9;
    FreeBuffers();
    m_idleEvent.Set();
}

// A finger must also differ from the last returned image, or the loop goes on under the same time
// limit, counted from BeginCapture. *image points to m_image, which stays valid after the buffers
// are freed.
int CVeltaraSensor4::CaptureRawImage(uint8_t** image, int* width, int* height)
{
    if (!BeginCapture()) {
        EndCapture();
        return 0;
    }
    do {
        int finger = 0;
        int stop = 0;
        while (!finger && !stop)
            CaptureStep(image, width, height, &finger, &stop);
        if (!finger) {
            EndCapture();
            return 0;
        }
    } while (!IsNewImage());
    memcpy(m_previousImage, m_image, kWQ4ImageBytes);
    EndCapture();
    return 1;
}

// Allocates and frees the same member buffers as a capture, so it must not be called between
// BeginCapture and EndCapture. A failed allocation or capture reads as no finger.
int CVeltaraSensor4::IsFingerOn()
{
    if (m_nDeviceIndex == -1)
        return 0;
    m_nLastUsedIndex = m_nDeviceIndex;
    const uint8_t off = 0;
    m_module.SendVendorRequest(kRequestCaptureSwitch, 1, &off);
    ApplyPendingSettings();
    int result = 0;
    if (AllocateBuffers(255)) {
        uint32_t elapsed = 0;
        if (m_module.CaptureFrame(&elapsed, m_pRawFrame.get())) {
            SubsampleWQ4Frame(m_pRawFrame.get(), m_pHalfImage.get());
            result = AnalyzeRegions(m_pRawFrame.get(), kContrastBase, kAllowedFlatRegions);
            CorrectWQ4Geometry(m_pHalfImage.get(), m_pWorkImage.get());
        }
    }
    const uint8_t on = 1;
    m_module.SendVendorRequest(kRequestCaptureSwitch, 1, &on);
    FreeBuffers();
    return result;
}
