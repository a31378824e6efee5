// Matching on the FVC2002 "B" sets (when their folder is there), on the
// templates the console would store (the extractor's own format, and the ISO
// path): 1:1 comparisons per second of each set through VerifyTemplate over
// the set's FVC pairs, and 1:N comparisons per second of each set's
// templates searched in a gallery of 1000 (the four sets and generated
// fingers): with the matcher's probe tables kept, through the gallery on one
// core, and through the gallery on several threads.
//
// The gallery cases also check that every gallery score equals
// VerifyTemplate's and that the threads give the scores of one core, and
// report the memory of a gallery of 100 000 templates.
//
//   bench_engine --benchmark_filter=Fvc

#include "bench/support/FvcImages.h"
#include "scanner/Extractor.h"
#include "scanner/FingerprintGallery.h"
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

// A gallery of the stored templates (in the order of fvc::Gallery).
const FingerprintGallery& GalleryOf(int format)
{
    static std::unique_ptr<FingerprintGallery> galleries[2];
    std::unique_ptr<FingerprintGallery>& g = galleries[format == kTemplateFormatOwn ? 0 : 1];
    if (!g) {
        g = std::make_unique<FingerprintGallery>(format);
        int64_t key = 0;
        for (const fvc::GalleryEntry& e : fvc::Gallery(format, kGallerySize))
            if (g->Add(e.tpl.data(), key++) != kMatcherOk)
                std::fprintf(stderr, "gallery template %lld refused\n", static_cast<long long>(key - 1));
        // Said here, not as a counter: the CSV output wants every case of a
        // run to have the same counters.
        std::fprintf(stderr, "Gallery of %zu %s templates: %.1f MiB\n", g->Size(), FormatName(format),
                     static_cast<double>(g->Bytes()) / (1 << 20));
    }
    return *g;
}

// 1:N through the gallery on one core: one probe of the set per iteration.
void GalleryOneCore(benchmark::State& state, const fvc::Set& set, int format)
{
    const FingerprintGallery& gallery = GalleryOf(format);
    const std::vector<std::vector<uint8_t>> probes = SetTemplates(set, format);
    std::vector<GalleryScore> scores;
    size_t next = 0;
    int64_t compared = 0;
    for (auto _ : state) {
        SearchGallery(gallery, probes[next++ % probes.size()].data(), kDefaultSecurityLevel, &scores);
        compared += static_cast<int64_t>(scores.size());
    }
    state.SetItemsProcessed(compared);
}

// 1:N through the gallery on `threads` threads: every probe of the four sets
// in turn. Wall time: the counters are comparisons per second of real time.
void GalleryThreads(benchmark::State& state, int format)
{
    const int threads = static_cast<int>(state.range(0));
    const FingerprintGallery& gallery = GalleryOf(format);
    GallerySearch search(threads);
    std::vector<std::vector<uint8_t>> probes;
    for (const fvc::Set& set : fvc::Sets())
        for (auto& p : SetTemplates(set, format))
            probes.push_back(std::move(p));
    std::vector<GalleryScore> scores;
    size_t next = 0;
    int64_t compared = 0;
    for (auto _ : state) {
        search.Search(gallery, probes[next++ % probes.size()].data(), kDefaultSecurityLevel, &scores);
        compared += static_cast<int64_t>(scores.size());
    }
    state.SetItemsProcessed(compared);
}

// Every gallery score against VerifyTemplate, and the threads against one
// core, for every probe of the four sets.
void GalleryScores(benchmark::State& state, int format)
{
    const FingerprintGallery& gallery = GalleryOf(format);
    FingerprintMatcher* matcher = nullptr;
    CreateMatcher(&matcher);
    SetMatcherTemplateFormat(matcher, format, format == kTemplateFormatIso ? 1 : 0);
    GallerySearch search;
    for (auto _ : state) {
        int64_t compared = 0, differ = 0, threadsDiffer = 0;
        fvc::Digest digest;
        for (const fvc::Set& set : fvc::Sets()) {
            for (const auto& probe : SetTemplates(set, format)) {
                std::vector<GalleryScore> one, many;
                SearchGallery(gallery, probe.data(), kDefaultSecurityLevel, &one);
                search.Search(gallery, probe.data(), kDefaultSecurityLevel, &many);
                for (size_t i = 0; i < gallery.Size(); ++i) {
                    float score = 0;
                    int match = 0;
                    uint8_t stored[kTemplateSizeLimit];
                    gallery.Template(i, stored);
                    VerifyTemplate(stored, probe.data(), matcher, &score, &match);
                    differ += score != one[i].score || match != one[i].match;
                    threadsDiffer += one[i].score != many[i].score || one[i].match != many[i].match ||
                                     one[i].key != many[i].key;
                    digest.Add(static_cast<int>(one[i].score * 10000 + 0.5f));
                    ++compared;
                }
            }
        }
        std::printf("\nFormat %d: %lld comparisons, %lld differ from VerifyTemplate, %lld differ between %d threads "
                    "and one core; scores digest %016llx\n",
                    format, static_cast<long long>(compared), static_cast<long long>(differ),
                    static_cast<long long>(threadsDiffer), search.Threads(),
                    static_cast<unsigned long long>(digest.value));
        state.counters["differ"] = static_cast<double>(differ);
        state.counters["threads_differ"] = static_cast<double>(threadsDiffer);
    }
    DeleteMatcher(matcher);
}

// The memory of a gallery of 100 000 templates (the 1000 again and again).
void GalleryMemory(benchmark::State& state)
{
    const std::vector<fvc::GalleryEntry>& templates = fvc::Gallery(kTemplateFormatOwn, kGallerySize);
    for (auto _ : state) {
        const size_t heapBefore = fvc::HeapInUse();
        FingerprintGallery gallery(kTemplateFormatOwn);
        for (int64_t key = 0; key < 100000; ++key)
            gallery.Add(templates[static_cast<size_t>(key) % templates.size()].tpl.data(), key);
        state.counters["templates"] = static_cast<double>(gallery.Size());
        state.counters["gallery_MiB"] = static_cast<double>(gallery.Bytes()) / (1 << 20);
        state.counters["heap_MiB"] = static_cast<double>(fvc::HeapInUse() - heapBefore) / (1 << 20);
        state.counters["peak_rss_MiB"] = static_cast<double>(fvc::PeakResidentBytes()) / (1 << 20);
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
    for (int format : {kTemplateFormatOwn, kTemplateFormatIso}) {
        const std::string f = FormatName(format);
        for (const fvc::Set& set : sets)
            benchmark::RegisterBenchmark(("BM_FvcVerify/" + f + "/" + set.name).c_str(),
                                         [&set, format](benchmark::State& s) { Verify(s, set, format); });
        for (const fvc::Set& set : sets)
            benchmark::RegisterBenchmark(("BM_FvcKeptProbe/" + f + "/" + set.name).c_str(),
                                         [&set, format](benchmark::State& s) { KeptProbe(s, set, format); })
                ->Unit(benchmark::kMillisecond);
        for (const fvc::Set& set : sets)
            benchmark::RegisterBenchmark(("BM_FvcGallery/" + f + "/" + set.name).c_str(),
                                         [&set, format](benchmark::State& s) { GalleryOneCore(s, set, format); })
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_FvcGalleryThreads/" + f).c_str(),
                                     [format](benchmark::State& s) { GalleryThreads(s, format); })
            ->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_FvcGalleryScores/" + f).c_str(),
                                     [format](benchmark::State& s) { GalleryScores(s, format); })
            ->Iterations(1)->Unit(benchmark::kSecond);
    }
    benchmark::RegisterBenchmark("BM_FvcGalleryMemory/100000", GalleryMemory)->Iterations(1)->Unit(benchmark::kSecond);
    return true;
}

const bool gRegistered = RegisterFvcBenchmarks();

} // namespace
