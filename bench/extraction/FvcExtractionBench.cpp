// Extraction on the FVC2002 "B" sets (when their folder is there): the time
// per image of each set through the console's extractor operation, the same
// images of DB1_B on a 640 x 480 sensor window, the memory of one
// extraction, and the accuracy of extraction and matching together per set
// (FVC protocol) for the own format and the ISO path, with digests of every
// template and score so that two builds can be compared byte for byte.
//
//   bench_extraction --benchmark_filter=Fvc            everything
//   bench_extraction --benchmark_filter=FvcExtract     timing only
//   bench_extraction --benchmark_filter=FvcAccuracy    the accuracy report

#include "bench/support/FvcImages.h"
#include "scanner/Extractor.h"
#include "scanner/engine/ExtractionWorkspace.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

void ExtractEach(benchmark::State& state, const std::vector<fvc::Image>& images)
{
    FingerprintExtractor* extractor = nullptr;
    CreateExtractor(&extractor);
    uint8_t tpl[kTemplateSizeLimit];
    size_t next = 0;
    for (auto _ : state) {
        const fvc::Image& image = images[next++ % images.size()];
        int length = 0, quality = 0;
        benchmark::DoNotOptimize(
            ExtractFromImage(extractor, image.pixels.data(), image.width, image.height, tpl, &length, &quality));
    }
    DeleteExtractor(extractor);
    state.counters["pixels"] = static_cast<double>(images[0].width) * images[0].height;
}

// The heap an extractor keeps between calls, and how far one extraction
// raises the process's peak resident size (run alone for a clean figure).
void ExtractionMemory(benchmark::State& state, const fvc::Image& image)
{
    for (auto _ : state) {
        const size_t heapBefore = fvc::HeapInUse();
        const size_t peakBefore = fvc::PeakResidentBytes();
        FingerprintExtractor* extractor = nullptr;
        CreateExtractor(&extractor);
        uint8_t tpl[kTemplateSizeLimit];
        int length = 0, quality = 0;
        ExtractFromImage(extractor, image.pixels.data(), image.width, image.height, tpl, &length, &quality);
        state.counters["kept_KiB"] = static_cast<double>(fvc::HeapInUse() - heapBefore) / 1024;
        state.counters["workspace_KiB"] = static_cast<double>(extractor->workspace->Bytes()) / 1024;
        state.counters["peak_rise_KiB"] = static_cast<double>(fvc::PeakResidentBytes() - peakBefore) / 1024;
        DeleteExtractor(extractor);
    }
}

void Accuracy(benchmark::State& state)
{
    for (auto _ : state) {
        for (int format : {kTemplateFormatOwn, kTemplateFormatIso}) {
            FingerprintMatcher* matcher = nullptr;
            CreateMatcher(&matcher);
            SetMatcherTemplateFormat(matcher, format, format == kTemplateFormatIso ? 1 : 0);
            std::printf("\nFormat %d     EER   FNMR@FMR1%%  FNMR@FMR0.1%%  failed  templates digest  scores digest\n",
                        format);
            for (const fvc::Set& set : fvc::Sets()) {
                const std::vector<std::vector<uint8_t>> templates = fvc::ExtractTemplates(set, format);
                fvc::Digest templateDigest, scoreDigest;
                int failed = 0;
                for (const auto& tpl : templates) {
                    failed += tpl.empty();
                    templateDigest.Add(tpl.data(), tpl.size());
                }
                auto raw = [&](const std::pair<int, int>& pair) {
                    const auto& a = templates[pair.first];
                    const auto& b = templates[pair.second];
                    float score = 0;
                    int match = 0;
                    const int r = a.empty() || b.empty() || VerifyTemplate(a.data(), b.data(), matcher, &score,
                                                                          &match) != kMatcherOk
                                      ? 0
                                      : static_cast<int>(score * 10000 + 0.5f);
                    scoreDigest.Add(r);
                    return r;
                };
                std::vector<int> genuine, impostor;
                for (const auto& pair : fvc::GenuinePairs(set))
                    genuine.push_back(raw(pair));
                for (const auto& pair : fvc::ImpostorPairs(set))
                    impostor.push_back(raw(pair));
                const fvc::Accuracy a = fvc::AccuracyOf(genuine, impostor);
                std::printf("  %s  %6.2f%%  %9.2f%%  %11.2f%%  %6d  %016llx  %016llx\n", set.name.c_str(),
                            100 * a.eer, 100 * a.fnmrAt1, 100 * a.fnmrAt01, failed,
                            static_cast<unsigned long long>(templateDigest.value),
                            static_cast<unsigned long long>(scoreDigest.value));
                state.counters["EER_" + std::to_string(format) + "_" + set.name] = a.eer;
            }
            DeleteMatcher(matcher);
        }
        std::fflush(stdout);
    }
}

bool RegisterFvcBenchmarks()
{
    const std::vector<fvc::Set>& sets = fvc::Sets();
    if (sets.empty()) {
        std::fprintf(stderr, "No FVC2002 folder (OSTREL_FVC2002_DIR): the Fvc cases are left out\n");
        return false;
    }
    fvc::EngineInstructionSet();
    for (const fvc::Set& set : sets) {
        benchmark::RegisterBenchmark(("BM_FvcExtract/" + set.name).c_str(),
                                     [&set](benchmark::State& state) { ExtractEach(state, set.images); })
            ->Unit(benchmark::kMillisecond);
    }
    // DB1_B's fingers on a large sensor window.
    static std::vector<fvc::Image> wide;
    for (const fvc::Image& image : sets[0].images)
        wide.push_back(fvc::OnCanvas(image, 640, 480));
    benchmark::RegisterBenchmark(("BM_FvcExtract/" + sets[0].name + "@640x480").c_str(),
                                 [](benchmark::State& state) { ExtractEach(state, wide); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FvcExtractionMemory/388x374",
                                 [&sets](benchmark::State& state) { ExtractionMemory(state, sets[0].images[0]); })
        ->Iterations(1);
    benchmark::RegisterBenchmark("BM_FvcExtractionMemory/640x480",
                                 [](benchmark::State& state) { ExtractionMemory(state, wide[0]); })
        ->Iterations(1);
    benchmark::RegisterBenchmark("BM_FvcAccuracy", Accuracy)->Iterations(1)->Unit(benchmark::kSecond);
    return true;
}

const bool gRegistered = RegisterFvcBenchmarks();

} // namespace
