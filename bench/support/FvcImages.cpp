/*
 * Feeds the benchmarks with fingerprint images, templates and search galleries, and turns match
 * scores into error rates. Image files are checked and read once into sets; pair lists hold
 * indices into a set's images and extraction keeps the same order, so one index serves for image,
 * finger and template. A gallery takes the templates of those sets first and is topped up with
 * rendered fingers made on several threads. Sets, galleries and the instruction set's name are
 * function statics, built on first use and kept for the process.
 */
#include "bench/support/FvcImages.h"

#include "scanner/Extractor.h"
#include "scanner/engine/VectorInstructions.h"
#include "tests/scanner/synthetic/SyntheticFingerprint.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace fvc {

namespace {

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The next header field of a PGM file: skips blanks and # comments.
bool ReadHeaderNumber(FILE* f, int& value)
{
    int c = fgetc(f);
    // Loops because a comment may be followed by more blanks or by another comment.
    for (;;) {
        while (c != EOF && isspace(c))
            c = fgetc(f);
        if (c != '#')
            break;
        while (c != EOF && c != '\n')
            c = fgetc(f);
    }
    if (c == EOF || !isdigit(c))
        return false;
    long v = 0;
    while (c != EOF && isdigit(c)) {
        v = v * 10 + (c - '0');
        // Checked after every digit, so v cannot overflow: at most 1048576 goes into the next
        // step, which gives 10485769 at most.
        if (v > 1 << 20)
            return false;
        c = fgetc(f);
    }
    // Exactly one blank ends the header's last field.
    if (c != EOF && !isspace(c))
        return false;
    // The blank after the number is already consumed, so after the last field the file stands on
    // the first pixel byte, even if that byte has the value of a blank.
    value = static_cast<int>(v);
    return true;
}

} // namespace

std::string Folder()
{
    // A variable that is set decides alone: if it names no folder, the default folder is not
    // tried.
    if (const char* env = getenv("OSTREL_FVC2002_DIR"))
        return IsFolder(env) ? env : "";
    return IsFolder(OSTREL_FVC2002_DEFAULT_DIR) ? OSTREL_FVC2002_DEFAULT_DIR : "";
}

// The pixels and size go into image only after the last check, so a failed read leaves it
// unchanged; finger and impression are the caller's to set.
bool ReadPgm(const std::string& path, Image& image)
{
    std::unique_ptr<FILE, int (*)(FILE*)> f(fopen(path.c_str(), "rb"), fclose);
    if (!f || fgetc(f.get()) != 'P' || fgetc(f.get()) != '5')
        return false;
    int width = 0, height = 0, maximum = 0;
    if (!ReadHeaderNumber(f.get(), width) || !ReadHeaderNumber(f.get(), height) ||
        !ReadHeaderNumber(f.get(), maximum))
        return false;
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096 || maximum <= 0 || maximum > 255)
        return false;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    if (fread(pixels.data(), 1, pixels.size(), f.get()) != pixels.size())
        return false;
    image.width = width;
    image.height = height;
    image.pixels = std::move(pixels);
    return true;
}

const std::vector<Set>& Sets()
{
    static const std::vector<Set> sets = [] {
        std::vector<Set> found;
        const std::string folder = Folder();
        if (folder.empty())
            return found;
        for (const char* name : {"DB1_B", "DB2_B", "DB3_B", "DB4_B"}) {
            Set set;
            set.name = name;
            // The first unreadable image clears this and ends both loops; the set is then dropped
            // whole, with the images already read.
            bool complete = true;
            for (int finger = 101; finger <= 110 && complete; ++finger) {
                for (int impression = 1; impression <= 8 && complete; ++impression) {
                    Image image;
                    image.finger = finger;
                    image.impression = impression;
                    const std::string path =
                        folder + "/" + name + "/" + std::to_string(finger) + "_" + std::to_string(impression) + ".pgm";
                    complete = ReadPgm(path, image);
                    set.images.push_back(std::move(image));
                }
            }
            if (complete)
                found.push_back(std::move(set));
            else
                fprintf(stderr, "FVC2002 set %s is incomplete: left out\n", name);
        }
        return found;
    }();
    return sets;
}

// A complete set gives 280 pairs: 10 fingers with 8 x 7 / 2 = 28 each.
std::vector<std::pair<int, int>> GenuinePairs(const Set& set)
{
    std::vector<std::pair<int, int>> pairs;
    const int n = static_cast<int>(set.images.size());
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (set.images[i].finger == set.images[j].finger)
                pairs.emplace_back(i, j);
    return pairs;
}

// A complete set gives the other 2880 of its 80 x 79 / 2 = 3160 pairs.
std::vector<std::pair<int, int>> ImpostorPairs(const Set& set)
{
    std::vector<std::pair<int, int>> pairs;
    const int n = static_cast<int>(set.images.size());
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (set.images[i].finger != set.images[j].finger)
                pairs.emplace_back(i, j);
    return pairs;
}

// Genuine scores 50 and 80 against impostor scores 10, 20, 30 and 60: threshold 50 has FNMR 0 and
// FMR 0.25, threshold 51 has 0.5 and 0.25. So t1 = 50 and t2 = 51, the sum at t1 is the smaller,
// and the EER is (0 + 0.25) / 2 = 0.125.
Accuracy AccuracyOf(const std::vector<int>& genuine, const std::vector<int>& impostor)
{
    Accuracy a;
    if (genuine.empty() || impostor.empty())
        return a;
    // Rates at every threshold 0..10000 from the score histograms.
    constexpr int kTop = 10001;
    // One slot beyond the highest score: at threshold 10001 nothing matches, so FMR is 0 and FNMR
    // 1. This end point ensures that t2 exists and that fnmrAt finds a threshold.
    std::vector<int> g(kTop + 1, 0), im(kTop + 1, 0);
    for (int s : genuine)
        ++g[std::clamp(s, 0, kTop - 1)];
    for (int s : impostor)
        ++im[std::clamp(s, 0, kTop - 1)];
    std::vector<double> fmr(kTop + 1), fnmr(kTop + 1);
    int below = 0, atOrAbove = static_cast<int>(impostor.size());
    for (int t = 0; t <= kTop; ++t) {
        // Taken before the scores equal to t change sides, so a score of t still matches at
        // threshold t.
        fnmr[t] = static_cast<double>(below) / genuine.size();
        fmr[t] = static_cast<double>(atOrAbove) / impostor.size();
        below += g[t];
        atOrAbove -= im[t];
    }
    // FVC: t1 the last threshold with FNMR <= FMR, t2 the first with
    // FNMR >= FMR; the EER is the middle of the interval they give.
    int t1 = 0, t2 = kTop;
    for (int t = 0; t <= kTop; ++t)
        if (fnmr[t] <= fmr[t])
            t1 = t;
    for (int t = kTop; t >= 0; --t)
        if (fnmr[t] >= fmr[t])
            t2 = t;
    double low, high;
    if (fnmr[t1] + fmr[t1] <= fmr[t2] + fnmr[t2]) {
        low = fnmr[t1];
        high = fmr[t1];
    } else {
        low = fmr[t2];
        high = fnmr[t2];
    }
    a.eer = (low + high) / 2;
    // FNMR never falls as t grows, so the first threshold within the limit has the lowest FNMR the
    // limit allows.
    auto fnmrAt = [&](double limit) {
        for (int t = 0; t <= kTop; ++t)
            if (fmr[t] <= limit)
                return fnmr[t];
        return 1.0;
    };
    a.fnmrAt1 = fnmrAt(0.01);
    a.fnmrAt01 = fnmrAt(0.001);
    return a;
}

// Needs at least one pixel, since the fill grey comes from the border.
Image OnCanvas(const Image& image, int width, int height)
{
    // The median of the border pixels as the empty sensor's grey.
    std::vector<uint8_t> border;
    for (int x = 0; x < image.width; ++x) {
        border.push_back(image.pixels[x]);
        border.push_back(image.pixels[static_cast<size_t>(image.height - 1) * image.width + x]);
    }
    for (int y = 0; y < image.height; ++y) {
        border.push_back(image.pixels[static_cast<size_t>(y) * image.width]);
        border.push_back(image.pixels[static_cast<size_t>(y) * image.width + image.width - 1]);
    }
    std::nth_element(border.begin(), border.begin() + border.size() / 2, border.end());
    Image out = image;
    out.width = width;
    out.height = height;
    out.pixels.assign(static_cast<size_t>(width) * height, border[border.size() / 2]);
    // Negative when the canvas is smaller: a width of 300 on 256 gives left = -22, so columns 22
    // to 277 are kept.
    const int left = (width - image.width) / 2, top = (height - image.height) / 2;
    for (int y = 0; y < image.height; ++y) {
        const int ty = y + top;
        if (ty < 0 || ty >= height)
            continue;
        for (int x = 0; x < image.width; ++x) {
            const int tx = x + left;
            if (tx >= 0 && tx < width)
                out.pixels[static_cast<size_t>(ty) * width + tx] = image.pixels[static_cast<size_t>(y) * image.width + x];
        }
    }
    return out;
}

// A failed extraction keeps its place as an empty vector, so result i belongs to set.images[i].
std::vector<std::vector<uint8_t>> ExtractTemplates(const Set& set, int format)
{
    FingerprintExtractor* extractor = nullptr;
    CreateExtractor(&extractor);
    extractor->templateFormat = format;
    std::vector<std::vector<uint8_t>> templates;
    for (const Image& image : set.images) {
        std::vector<uint8_t> tpl(kTemplateSizeLimit, 0);
        int length = 0, quality = 0;
        if (ExtractFromImage(extractor, image.pixels.data(), image.width, image.height, tpl.data(), &length,
                             &quality) != kMatcherOk)
            tpl.clear();
        templates.push_back(std::move(tpl));
    }
    DeleteExtractor(extractor);
    return templates;
}

namespace {

// Generated fingers: 20 impressions of each master on a 288 x 320 sensor,
// turned, shifted and bent as the accuracy benchmark does.
constexpr int kGeneratedImpressions = 20;

// Threads take master numbers under the lock and write only to that master's 20 slots, so the
// templates need no lock. Seeds and slots depend on the number, not on the thread that takes it.
std::vector<std::vector<uint8_t>> GeneratedTemplates(int format, size_t count)
{
    // Rounded up to whole masters: 1001 templates need 51 masters and 1020 slots, cut back to 1001
    // at the end.
    const size_t masters = (count + kGeneratedImpressions - 1) / kGeneratedImpressions;
    std::vector<std::vector<uint8_t>> templates(masters * kGeneratedImpressions);
    std::mutex lock;
    size_t next = 0;
    auto work = [&] {
        FingerprintExtractor* extractor = nullptr;
        CreateExtractor(&extractor);
        extractor->templateFormat = format;
        for (;;) {
            size_t m;
            {
                std::lock_guard<std::mutex> hold(lock);
                if (next >= masters)
                    break;
                m = next++;
            }
            const uint32_t seed = 3000 + static_cast<uint32_t>(m);
            const synthfp::Master master = synthfp::MakeMaster(seed, synthfp::PatternForSeed(seed));
            // Each master has 32 capture seeds and uses 20, so they never overlap: seed 3000 takes
            // 96000 to 96019, seed 3001 starts at 96032.
            for (int i = 0; i < kGeneratedImpressions; ++i) {
                const synthfp::Impression image =
                    synthfp::Render(master, synthfp::RandomCapture(seed * 32 + i, 288, 320, 25, 45, 6));
                std::vector<uint8_t> tpl(kTemplateSizeLimit, 0);
                int length = 0, quality = 0;
                if (ExtractFromImage(extractor, image.pixels.data(), image.width, image.height, tpl.data(), &length,
                                     &quality) != kMatcherOk)
                    tpl.clear();
                templates[m * kGeneratedImpressions + i] = std::move(tpl);
            }
        }
        DeleteExtractor(extractor);
    };
    std::vector<std::thread> threads;
    // hardware_concurrency may return 0 when the number is unknown; one thread still has to run.
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        threads.emplace_back(work);
    for (std::thread& t : threads)
        t.join();
    templates.resize(count);
    return templates;
}

} // namespace

const std::vector<GalleryEntry>& Gallery(int format, size_t size)
{
    static std::map<std::pair<int, size_t>, std::vector<GalleryEntry>> made;
    // Map entries do not move, so a reference returned earlier stays valid when another format or
    // size is added.
    std::vector<GalleryEntry>& gallery = made[{format, size}];
    if (!gallery.empty())
        return gallery;
    for (const Set& set : Sets()) {
        const std::vector<std::vector<uint8_t>> templates = ExtractTemplates(set, format);
        for (size_t i = 0; i < templates.size() && gallery.size() < size; ++i)
            if (!templates[i].empty())
                gallery.push_back({set.name, set.images[i].finger, templates[i]});
    }
    if (gallery.size() < size) {
        fprintf(stderr, "Growing generated fingers for a gallery of %zu templates...\n", size);
        // A few more than needed: an impression may give no template.
        std::vector<std::vector<uint8_t>> generated = GeneratedTemplates(format, (size - gallery.size()) * 11 / 10);
        // i counts failed impressions too, which keeps the finger numbers right: index 45 belongs
        // to finger 1002.
        for (size_t i = 0; i < generated.size() && gallery.size() < size; ++i)
            if (!generated[i].empty())
                gallery.push_back({"", 1000 + static_cast<int>(i) / kGeneratedImpressions, std::move(generated[i])});
    }
    return gallery;
}

// The value carries over between calls, so bytes added in one piece or in several give the same
// digest, but their order matters.
void Digest::Add(const void* data, size_t n)
{
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) {
        value ^= p[i];
        value *= 1099511628211ULL;
    }
}

const char* EngineInstructionSet()
{
    static const char* const name = [] {
        const char* avx2 = getenv("OSTREL_BENCH_AVX2");
        // Must come before the query below, so that the name tells what is in use after the
        // switch.
        if (avx2 && std::string(avx2) == "1")
            SetWideVectorInstructions(false);
        const char* set = WideVectorInstructionsInUse() ? "AVX-512" : VectorInstructionsInUse() ? "AVX2" : "portable";
        fprintf(stderr, "Engine instruction set: %s\n", set);
        return set;
    }();
    return name;
}

size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    // malloc maps large blocks outside its arenas and counts them in hblkhd; uordblks alone would
    // miss them.
    return info.uordblks + info.hblkhd;
}

size_t PeakResidentBytes()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes. It is a high-water mark, so memory freed between two
    // calls does not lower it.
    return static_cast<size_t>(usage.ru_maxrss) * 1024;
}

} // namespace fvc
