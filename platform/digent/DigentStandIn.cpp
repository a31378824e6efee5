// Stand-in for the Digent scanner wrapper library: serves the images of
// simulated scanners through the wrapper's calls. Scanners are attached by
// tests through the DigentSim_ calls, or at load from the environment:
// OSTREL_DIGENT_SCANNERS names a folder whose sub-folders are one scanner
// each (their BMP files are its images), or "synthetic:N" attaches N
// scanners with synthetic fingers.

#include "platform/digent/DigentSimControl.h"
#include "platform/fingers/SimulatedFinger.h"
#include "scanner/BitmapFile.h"
#include "scanner/DigentWrapper.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// C linkage keeps the names unmangled, and default visibility exports them even from a build that
// hides symbols, so they can be resolved by name.
#define DFP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kWidth = ostrel::fingers::kSimulatedFingerWidth;
constexpr int kHeight = ostrel::fingers::kSimulatedFingerHeight;
constexpr int kImageSize = kWidth * kHeight;
// A handle is the device index plus this base: device 2 has handle 1002. A small index passed by
// mistake as a handle gives a negative index and is refused.
constexpr DfpHandle kHandleBase = 1000;

// One scanner, attached or pulled out. Frames come from `script` first and from `otherwise` once
// it is empty. A finger frame takes the next of `images`, or is drawn from `seed` when there are
// none.
struct Scanner {
    std::string serial;
    std::vector<std::vector<uint8_t>> images;
    uint32_t seed = 0;
    bool attached = true;
    std::deque<int> script;
    int otherwise = kDigentSimFinger;
    int captureCalls = 0;
    // Advances only when a finger is delivered, so empty and failed captures skip no image,
    // whereas captureCalls counts them too.
    int fingerCount = 0;
    int openHandles = 0;
};

// Guards the variables below. They have to stay above g_fromEnvironment, whose constructor uses
// them while the library loads, since objects of one file are constructed from top to bottom.
std::mutex g_mutex;
// Detached scanners keep their place until a reset, because indexes and handles are positions in
// this list.
std::vector<Scanner> g_scanners;
int g_captureDelayMs = 0;
int g_capturesRunning = 0;
int g_maxConcurrent = 0;

void EmptySensor(int shot, uint8_t* image)
{
    // Nearly white values from 245 to 249. `shot` shifts the pattern, so consecutive empty frames
    // are not identical.
    for (int i = 0; i < kImageSize; ++i)
        image[i] = static_cast<uint8_t>(245 + (i * 7 + shot) % 5);
}

// A BMP file as one 280 x 320 image: cut or padded with white around its centre.
bool LoadImage(const std::filesystem::path& file, std::vector<uint8_t>& image)
{
    std::vector<uint8_t> pixels(kBitmapMaxWidth * kBitmapMaxHeight);
    int w = 0;
    int h = 0;
    if (!ReadBitmapFile(file.c_str(), &w, &h, pixels.data(), pixels.size()))
        return false;
    image.assign(kImageSize, 255);
    for (int y = 0; y < kHeight; ++y) {
        // Half the difference in height centres the picture. A bitmap of 400 rows loses 40 at the
        // top and 40 at the bottom; one of 240 rows gets 40 white rows on either side.
        const int sy = y + (h - kHeight) / 2;
        if (sy < 0 || sy >= h)
            continue;
        for (int x = 0; x < kWidth; ++x) {
            const int sx = x + (w - kWidth) / 2;
            if (sx >= 0 && sx < w)
                image[y * kWidth + x] = pixels[static_cast<size_t>(sy) * w + sx];
        }
    }
    return true;
}

// The caller holds g_mutex. Files that cannot be read as bitmaps are skipped, so a folder with no
// usable one leaves a scanner that shows synthetic fingers.
int AttachLocked(const char* serial, const char* folder, uint32_t seed)
{
    Scanner s;
    s.serial = serial ? serial : "";
    s.seed = seed;
    if (folder && *folder) {
        // With an error code, a folder that cannot be opened gives an empty loop instead of an
        // exception.
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            std::string ext = entry.path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
            if (ext == ".bmp")
                files.push_back(entry.path());
        }
        // Directory order is unspecified; sorting makes the sequence of images repeatable.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            std::vector<uint8_t> image;
            if (LoadImage(file, image))
                s.images.push_back(std::move(image));
        }
    }
    g_scanners.push_back(std::move(s));
    return static_cast<int>(g_scanners.size()) - 1;
}

// Scanners named by the environment, attached when the library loads.
struct FromEnvironment {
    FromEnvironment()
    {
        const char* value = getenv("OSTREL_DIGENT_SCANNERS");
        if (!value || !*value)
            return;
        std::lock_guard<std::mutex> lock(g_mutex);
        const std::string text = value;
        if (text.rfind("synthetic:", 0) == 0) {
            // The prefix is 10 characters long. Text that is no number counts as 0, and more than
            // 10 scanners are cut to 10. "synthetic:2" attaches DGT100000 and DGT100001 with seeds
            // 1000 and 1001.
            const int n = std::clamp(atoi(text.c_str() + 10), 0, 10);
            for (int i = 0; i < n; ++i)
                AttachLocked(("DGT" + std::to_string(100000 + i)).c_str(), nullptr, 1000 + i);
            return;
        }
        std::error_code ec;
        std::vector<std::filesystem::path> folders;
        for (const auto& entry : std::filesystem::directory_iterator(text, ec))
            if (entry.is_directory())
                folders.push_back(entry.path());
        // Sorted so that device indexes follow the folder names, which also become the serial
        // texts.
        std::sort(folders.begin(), folders.end());
        for (size_t i = 0; i < folders.size(); ++i)
            AttachLocked(folders[i].filename().c_str(), folders[i].c_str(), static_cast<uint32_t>(i));
    }
} g_fromEnvironment;

// The caller holds g_mutex and drops the pointer before releasing it, since attaching another
// scanner may move the whole list. A detached scanner gives null, even for a handle opened
// earlier.
Scanner* FindHandle(DfpHandle handle)
{
    const DfpHandle index = handle - kHandleBase;
    if (index < 0 || index >= static_cast<DfpHandle>(g_scanners.size()))
        return nullptr;
    Scanner& s = g_scanners[index];
    return s.attached ? &s : nullptr;
}

} // namespace

// --- The wrapper's calls --------------------------------------------------------

DFP_EXPORT DfpHandle DFP_Open(int deviceIndex)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (deviceIndex < 0 || deviceIndex >= static_cast<int>(g_scanners.size()) || !g_scanners[deviceIndex].attached)
        return -1;
    // Handles are only counted: opening a scanner twice gives the same number twice, and each
    // wants its own close.
    ++g_scanners[deviceIndex].openHandles;
    return kHandleBase + deviceIndex;
}

DFP_EXPORT void DFP_Close(DfpHandle handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Works out the index without FindHandle, which would refuse a detached scanner; its handles
    // must still come off the count.
    const DfpHandle index = handle - kHandleBase;
    if (index >= 0 && index < static_cast<DfpHandle>(g_scanners.size()) && g_scanners[index].openHandles > 0)
        --g_scanners[index].openHandles;
}

DFP_EXPORT int DFP_GetSerial(DfpHandle handle, char* serial)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Scanner* s = FindHandle(handle);
    if (!s || !serial)
        return 0;
    // The caller's buffer must hold 64 bytes. At most 63 are copied, so the last zero always ends
    // the text.
    memset(serial, 0, 64);
    strncpy(serial, s->serial.c_str(), 63);
    return 1;
}

DFP_EXPORT int DFP_GetUserData(DfpHandle handle, uint8_t* userData)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Scanner* s = FindHandle(handle);
    if (!s || !userData)
        return 0;
    memset(userData, 0, 32);
    memcpy(userData, "IZZIX", 5);
    return 1;
}

DFP_EXPORT int DFP_CaptureImage(DfpHandle handle, int /*captureSetting*/, uint8_t* image)
{
    // The frame and delay are settled under the lock, but the wait runs without it, so that
    // captures on several threads can overlap.
    int frame;
    int delay;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        Scanner* s = FindHandle(handle);
        if (!s || !image)
            return 0;
        ++s->captureCalls;
        // A queued frame is used up here, even if the scanner is detached during the wait and the
        // call fails.
        frame = s->otherwise;
        if (!s->script.empty()) {
            frame = s->script.front();
            s->script.pop_front();
        }
        delay = g_captureDelayMs;
        // Raised before the comparison so that this call counts itself: two overlapping captures
        // give 2.
        g_maxConcurrent = std::max(g_maxConcurrent, ++g_capturesRunning);
    }
    if (delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    std::lock_guard<std::mutex> lock(g_mutex);
    // Lowered before the checks, so calls that fail from here on come off the count as well.
    --g_capturesRunning;
    // Looked up anew because the scanner may have been detached, or the list moved, during the
    // wait.
    Scanner* s = FindHandle(handle);
    if (!s || frame == kDigentSimFail)
        return 0;
    if (frame == kDigentSimNoFinger) {
        EmptySensor(s->captureCalls, image);
    } else if (!s->images.empty()) {
        // Starts over after the last image: with three, the fourth finger shows the first again.
        // `image` must have room for kImageSize bytes.
        memcpy(image, s->images[s->fingerCount++ % s->images.size()].data(), kImageSize);
    } else {
        ostrel::fingers::DrawSimulatedFinger(s->seed, s->fingerCount++, image);
    }
    return 1;
}

// --- The test's hand --------------------------------------------------------------

DFP_EXPORT void DigentSim_Reset()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Indexes begin at 0 again, so an old handle may name a scanner attached later.
    // g_capturesRunning is left alone because captures still waiting will lower it themselves.
    g_scanners.clear();
    g_captureDelayMs = 0;
    g_maxConcurrent = 0;
}

DFP_EXPORT int DigentSim_Attach(const char* serial, const char* folder, uint32_t seed)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return AttachLocked(serial, folder, seed);
}

DFP_EXPORT void DigentSim_Detach(int index)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Only marks the entry, which also makes calls on handles already open fail.
    if (index >= 0 && index < static_cast<int>(g_scanners.size()))
        g_scanners[index].attached = false;
}

DFP_EXPORT void DigentSim_Queue(int index, int frame, int count)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Appends `count` copies, so successive calls build a sequence, such as two empty frames
    // followed by one failure.
    if (index >= 0 && index < static_cast<int>(g_scanners.size()))
        g_scanners[index].script.insert(g_scanners[index].script.end(), count, frame);
}

DFP_EXPORT void DigentSim_SetOtherwise(int index, int frame)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (index >= 0 && index < static_cast<int>(g_scanners.size()))
        g_scanners[index].otherwise = frame;
}

DFP_EXPORT void DigentSim_SetCaptureDelay(int ms)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_captureDelayMs = ms;
}

DFP_EXPORT int DigentSim_CaptureCalls(int index)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return index >= 0 && index < static_cast<int>(g_scanners.size()) ? g_scanners[index].captureCalls : 0;
}

DFP_EXPORT int DigentSim_OpenHandles(int index)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return index >= 0 && index < static_cast<int>(g_scanners.size()) ? g_scanners[index].openHandles : 0;
}

DFP_EXPORT int DigentSim_MaxConcurrentCaptures()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // The peak since the library loaded or was last reset.
    return g_maxConcurrent;
}
