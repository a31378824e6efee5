// Matching on the FVC2002 "B" sets (when their folder is there), on the
// templates the console would store (the extractor's own format, and the ISO
// path): 1:1 comparisons per second of each set through VerifyTemplate over
// the set's FVC pairs, and 1:N comparisons per second of each set's
// templates searched in a gallery of 1000 (the four sets and generated
// fingers): with the matcher's probe tables kept, through the gallery on one
// core, and through the gallery on several threads.
//
//   bench_engine --benchmark_filter=Fvc

#include "bench/support/FvcImages.h"
#include "scanner/Extractor.h"
#include "scanner/engine/Matcher.h"
#include "scanner/engine/StandardRecords.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kGallerySize = 1000;

const char* FormatName(int format)
{
    return format == kTemplateFormatOwn ? "own" : "iso";
}

std::vector<std::vector<uint8_t>> SetTemplates(const fvc::Set& set, int format)
{
    std::vector<std::vector<uint8_t>> templates;
    for (const fvc::GalleryEntry& e : fvc::Gallery(format, kGallerySize))
        if (e.set == set.name)
            templates.push_back(e.tpl);
    return templates;
}

// One comparison at a time, as verification does: every FVC pair of the set.
void Verify(benchmark::State& state, const fvc::Set& set, int format)
{
    const std::vector<std::vector<uint8_t>> templates = fvc::ExtractTemplates(set, format);
    std::vector<std::pair<int, int>> pairs = fvc::GenuinePairs(set);
    for (const auto& p : fvc::ImpostorPairs(set))
        pairs.push_back(p);
    std::erase_if(pairs, [&](const auto& p) { return templates[p.first].empty() || templates[p.second].empty(); });
    FingerprintMatcher* matcher = nullptr;
    CreateMatcher(&matcher);
    SetMatcherTemplateFormat(matcher, format, format == kTemplateFormatIso ? 1 : 0);
    size_t next = 0;
    for (auto _ : state) {
        const auto& p = pairs[next++ % pairs.size()];
        float score = 0;
        int match = 0;
        benchmark::DoNotOptimize(VerifyTemplate(templates[p.first].data(), templates[p.second].data(), matcher,
                                                &score, &match));
    }
    state.SetItemsProcessed(state.iterations());
    DeleteMatcher(matcher);
}

// The engine's own 1:N mode: the gallery decoded once, the probe's tables
// built once per probe and kept over the gallery.
struct DecodedSet {
    MinutiaeSet set{};
    DecodedSet() { InitMinutiaeArrays(&set, 255); }
    ~DecodedSet() { FreeMinutiaeArrays(&set); }
    bool Read(const std::vector<uint8_t>& tpl, int format)
    {
        uint8_t quality = 0;
        if (format == kTemplateFormatOwn)
            return DecodeTemplate(&set, &quality, tpl.data(), tpl.size()) == kEngineOk;
        return ReadIsoRecord(tpl.data(), static_cast<int>(tpl.size()), &set, &quality) == kEngineOk;
    }
};

void KeptProbe(benchmark::State& state, const fvc::Set& set, int format)
{
    const std::vector<fvc::GalleryEntry>& gallery = fvc::Gallery(format, kGallerySize);
    std::vector<std::unique_ptr<DecodedSet>> decoded;
    for (const fvc::GalleryEntry& e : gallery) {
        decoded.push_back(std::make_unique<DecodedSet>());
        decoded.back()->Read(e.tpl, format);
    }
    const std::vector<std::vector<uint8_t>> probes = SetTemplates(set, format);
    MatchParams params;
    SetMatchDefaults(&params);
    MatchWorkspace ws;
    AllocMatchWorkspace(kMatchCapacity, 64, 64, kMatchCapacity, 64, 64, &params, &ws);
    MatchResult result;
    auto match = format == kTemplateFormatOwn ? MatchMinutiae : MatchStandardMinutiae;
    DecodedSet probe;
    size_t next = 0;
    int64_t compared = 0;
    for (auto _ : state) {
        probe.Read(probes[next++ % probes.size()], format);
        int rebuild = 1;
        for (const auto& g : decoded) {
            benchmark::DoNotOptimize(match(&probe.set, &g->set, &ws, &params, &result, rebuild));
            // A set of fewer than four minutiae returns before the tables.
            rebuild = rebuild && g->set.count < 4;
        }
        compared += static_cast<int64_t>(decoded.size());
    }
    state.SetItemsProcessed(compared);
    FreeMatchWorkspace(&ws);
}

bool RegisterFvcBenchmarks()
{
    const std::vector<fvc::Set>& sets = fvc::Sets();
    if (sets.empty()) {
        std::fprintf(stderr, "No FVC2002 folder (OSTREL_FVC2002_DIR): the Fvc cases are left out\n");
        return false;
    }
    for (int format : {kTemplateFormatOwn, kTemplateFormatIso}) {
        const std::string f = FormatName(format);
        for (const fvc::Set& set : sets)
            benchmark::RegisterBenchmark(("BM_FvcVerify/" + f + "/" + set.name).c_str(),
                                         [&set, format](benchmark::State& s) { Verify(s, set, format); });
        for (const fvc::Set& set : sets)
            benchmark::RegisterBenchmark(("BM_FvcKeptProbe/" + f + "/" + set.name).c_str(),
                                         [&set, format](benchmark::State& s) { KeptProbe(s, set, format); })
                ->Unit(benchmark::kMillisecond);
    }
    return true;
}

const bool gRegistered = RegisterFvcBenchmarks();

} // namespace
