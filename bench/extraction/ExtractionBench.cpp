// Minutiae extraction on generated fingerprints: the time per image at the
// sensor sizes, and the accuracy of extraction and matching together over
// genuine and impostor pairs in every template format.
//
//   bench_extraction --benchmark_filter=Extract    timing only
//   bench_extraction --benchmark_filter=Accuracy   the rates table

#include "scanner/Extractor.h"
#include "scanner/engine/Matcher.h"
#include "scanner/engine/MinutiaeExtraction.h"
#include "tests/scanner/synthetic/SyntheticFingerprint.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A few impressions of different fingers at one sensor size.
std::vector<synthfp::Impression> Impressions(int width, int height, int count)
{
    std::vector<synthfp::Impression> out;
    for (int i = 0; i < count; ++i) {
        // The one seed picks the pattern, the finger and the capture, so a count of 4 gives four
        // different fingers, seeds 500 to 503.
        const uint32_t seed = 500 + i;
        const synthfp::Master master = synthfp::MakeMaster(seed, synthfp::PatternForSeed(seed));
        out.push_back(synthfp::Render(master, synthfp::RandomCapture(seed, width, height)));
    }
    return out;
}

// Times the engine call on its own, with rows, minutiae set and parameters handled here instead of
// by an extractor object.
void BM_ExtractMinutiae(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    // Rendering and allocation stay ahead of the loop so that they are not timed.
    const std::vector<synthfp::Impression> images = Impressions(width, height, 4);
    ImageRows rows(width, height);
    MinutiaeSet* set = nullptr;
    SingularPointBlock* points = nullptr;
    AllocMinutiaeSet(&set, &points);
    ExtractionParams params;
    size_t next = 0;
    int64_t minutiae = 0;
    for (auto _ : state) {
        const synthfp::Impression& image = images[next++ % images.size()];
        // This copy is part of the measured time. The byte count comes from the image, so the
        // images must be rendered at the same width and height as the rows.
        memcpy(rows.Data(), image.pixels.data(), image.pixels.size());
        // The parameters are filled anew for every image, defaults first, because the level is
        // applied on top of them.
        SetExtractionDefaults(&params);
        ApplyExtractionLevel(&params);
        benchmark::DoNotOptimize(ExtractMinutiae(&params, width, height, rows.Rows(), set, points, kTemplateSizeLimit));
        minutiae += set->count;
    }
    // The sum is divided by the iterations: counts of 30, 40, 50 and 40 over four iterations
    // report 40. A change in speed can so be told from a change in the minutiae found.
    state.counters["minutiae"] = benchmark::Counter(static_cast<double>(minutiae), benchmark::Counter::kAvgIterations);
    FreeMinutiaeSet(set, points);
}
// Each pair is width, then height, in the order range(0) and range(1) read them.
BENCHMARK(BM_ExtractMinutiae)->Args({280, 320})->Args({288, 320})->Args({260, 340})->Unit(benchmark::kMillisecond);

// The extractor operation of the console: extraction and the template.
void BM_ExtractFromImage(benchmark::State& state)
{
    const std::vector<synthfp::Impression> images = Impressions(288, 320, 4);
    // One extractor serves all iterations, so its creation is not in the time per image.
    FingerprintExtractor* extractor = nullptr;
    CreateExtractor(&extractor);
    uint8_t tpl[kTemplateSizeLimit];
    size_t next = 0;
    for (auto _ : state) {
        const synthfp::Impression& image = images[next++ % images.size()];
        int length = 0, quality = 0;
        benchmark::DoNotOptimize(
            ExtractFromImage(extractor, image.pixels.data(), image.width, image.height, tpl, &length, &quality));
    }
    DeleteExtractor(extractor);
}
BENCHMARK(BM_ExtractFromImage)->Unit(benchmark::kMillisecond);

// --- Accuracy ---------------------------------------------------------------

constexpr int kFingers = 40;
// Four impressions give 4 * 3 / 2 = 6 genuine pairs per finger, 240 for the 40 fingers.
constexpr int kImpressions = 4;
constexpr int kFormats[] = {kTemplateFormatOwn, kTemplateFormatIso, kTemplateFormatAnsi};

// Both are fractions from 0 to 1; they become percentages only when printed.
struct Rates {
    double fmr, fnmr;
};

// A score equal to the threshold is accepted. With genuine scores 0, 3000, 5000 and 6000 and a
// threshold of 3000, three of four pass and the false non-match rate is 0.25.
Rates RatesAt(const std::vector<int>& genuine, const std::vector<int>& impostor, int threshold)
{
    const auto accepted = [&](const std::vector<int>& scores) {
        return static_cast<double>(std::count_if(scores.begin(), scores.end(), [&](int s) { return s >= threshold; }));
    };
    // An empty list gives a rate of 0 instead of dividing by zero.
    return {impostor.empty() ? 0 : accepted(impostor) / impostor.size(),
            genuine.empty() ? 0 : 1 - accepted(genuine) / genuine.size()};
}

// The equal error rate: where the false match and false non-match rates
// cross as the threshold rises.
double EqualErrorRate(const std::vector<int>& genuine, const std::vector<int>& impostor, int& atThreshold)
{
    // No gap between two rates exceeds 1, so a start of 2 makes threshold 0 always replace these
    // values.
    double best = 2, eer = 1;
    atThreshold = 0;
    // The range is that of the raw scores, a matcher score from 0 to 1 times 10000.
    for (int t = 0; t <= 10000; ++t) {
        const Rates r = RatesAt(genuine, impostor, t);
        const double gap = std::abs(r.fmr - r.fnmr);
        // The strict comparison keeps the lowest threshold among equal gaps. The rates seldom meet
        // exactly, so their mean is returned: 0.02 and 0.04 give 0.03.
        if (gap < best) {
            best = gap;
            eer = (r.fmr + r.fnmr) / 2;
            atThreshold = t;
        }
    }
    return eer;
}

void BM_Accuracy(benchmark::State& state)
{
    // Every finger's impressions, at one of the three sensor sizes.
    const int sizes[3][2] = {{280, 320}, {288, 320}, {260, 340}};
    std::vector<std::vector<synthfp::Impression>> fingers;
    for (int f = 0; f < kFingers; ++f) {
        const uint32_t seed = 1000 + f;
        const synthfp::Master master = synthfp::MakeMaster(seed, synthfp::PatternForSeed(seed));
        // The size is fixed per finger, so genuine pairs share one size while impostor pairs can
        // mix two, as fingers 0 and 1 do.
        const int* size = sizes[f % 3];
        std::vector<synthfp::Impression> impressions;
        // Capture seeds are spaced 16 apart per finger (16000 to 16003, then 16016 on), so they
        // stay distinct up to 16 impressions.
        for (int i = 0; i < kImpressions; ++i)
            impressions.push_back(synthfp::Render(master, synthfp::RandomCapture(seed * 16 + i, size[0], size[1], 25, 45, 8)));
        fingers.push_back(std::move(impressions));
    }

    for (auto _ : state) {
        std::printf("\nGenerated fingers: %d, impressions each: %d (genuine pairs %d, impostor pairs %d)\n", kFingers,
                    kImpressions, kFingers * kImpressions * (kImpressions - 1) / 2, kFingers * (kFingers - 1) / 2);
        for (int format : kFormats) {
            FingerprintExtractor* extractor = nullptr;
            CreateExtractor(&extractor);
            // The extractor and the matcher must be set to the same format, since the matcher
            // reads what this extractor writes.
            extractor->templateFormat = format;
            FingerprintMatcher* matcher = nullptr;
            CreateMatcher(&matcher);
            SetMatcherTemplateFormat(matcher, format, format == kTemplateFormatIso ? 1 : 0);

            // Templates; an impression without one matches nothing.
            std::vector<std::vector<std::vector<uint8_t>>> templates(kFingers);
            int failed = 0;
            for (int f = 0; f < kFingers; ++f) {
                for (const auto& image : fingers[f]) {
                    std::vector<uint8_t> tpl(kTemplateSizeLimit, 0);
                    int length = 0, quality = 0;
                    if (ExtractFromImage(extractor, image.pixels.data(), image.width, image.height, tpl.data(),
                                         &length, &quality) != kMatcherOk) {
                        // An empty vector marks the failure. It is still stored below, so that
                        // index i remains impression i.
                        tpl.clear();
                        ++failed;
                    }
                    templates[f].push_back(std::move(tpl));
                }
            }
            // A failed extraction or comparison scores 0, which any threshold above 0 rejects: it
            // raises the false non-match rate and lowers the false match rate.
            auto raw = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
                if (a.empty() || b.empty())
                    return 0;
                float score = 0;
                int match = 0;
                if (VerifyTemplate(a.data(), b.data(), matcher, &score, &match) != kMatcherOk)
                    return 0;
                // Adding 0.5 rounds to the nearest integer: 0.43217 becomes 4321.7, then 4322.
                return static_cast<int>(score * 10000 + 0.5f);
            };
            std::vector<int> genuine, impostor;
            for (int f = 0; f < kFingers; ++f)
                for (int i = 0; i < kImpressions; ++i)
                    for (int j = i + 1; j < kImpressions; ++j)
                        genuine.push_back(raw(templates[f][i], templates[f][j]));
            // Only first impressions are compared, each pair of fingers once: 40 * 39 / 2 = 780
            // pairs.
            for (int f = 0; f < kFingers; ++f)
                for (int g = f + 1; g < kFingers; ++g)
                    impostor.push_back(raw(templates[f][0], templates[g][0]));

            std::printf("\nFormat %d (failed extractions: %d)\n", format, failed);
            std::printf("  level  threshold      FMR     FNMR\n");
            for (int level = 1; level <= 7; ++level) {
                const int threshold = MatchThreshold(format, level);
                const Rates r = RatesAt(genuine, impostor, threshold);
                std::printf("  %5d  %9d  %6.2f%%  %6.2f%%\n", level, threshold, 100 * r.fmr, 100 * r.fnmr);
                // The table shows all seven levels, but only the default one becomes counters. The
                // format in the name keeps one format from overwriting another.
                if (level == kDefaultSecurityLevel) {
                    state.counters["FMR_" + std::to_string(format)] = r.fmr;
                    state.counters["FNMR_" + std::to_string(format)] = r.fnmr;
                }
            }
            int eerThreshold = 0;
            const double eer = EqualErrorRate(genuine, impostor, eerThreshold);
            std::printf("  EER %.2f%% at raw score %d\n", 100 * eer, eerThreshold);
            state.counters["EER_" + std::to_string(format)] = eer;

            DeleteMatcher(matcher);
            DeleteExtractor(extractor);
        }
        std::fflush(stdout);
    }
}
// A single iteration, because each one repeats the whole report.
BENCHMARK(BM_Accuracy)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
