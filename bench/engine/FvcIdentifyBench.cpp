// Identification over the stored fingers of a large site (when the FVC2002
// folder is there): 100 000 users with two fingers each, 200 000 stored
// templates, searched for one probe at a time on 1, 2, 4 and 8 threads.
// Smaller galleries (20 000 templates) are further arguments.
//
// The gallery is made from the 320 FVC2002 "B" images by repetition with
// small distortions: the template of image i % 320 (extracted once), decoded
// and made into another impression of the same finger for template i: turned
// by up to 10 degrees either way, moved by up to 8 pixels across and down,
// every minutia jittered by up to 2 pixels and 3 degrees and its quality by
// up to 4, 10 % of the minutiae left out and 2 new ones added (the engine
// tests' MakeImpression, seeded with i), then written back in the gallery's
// format (own template, or ISO record of the grid's size). The probes are
// the 320 FVC templates themselves, one after another.
//
// Each case prints, once, the gallery's memory per template and a digest of
// the scores of its first probe, so that two builds can be compared; the
// threads' scores are checked against one core's for that probe.
//
//   bench_engine --benchmark_filter=FvcIdentify
//   OSTREL_BENCH_AVX2=1 bench_engine ...        the AVX2 paths only

#include "bench/support/FvcImages.h"
#include "scanner/Extractor.h"
#include "scanner/FingerprintGallery.h"
#include "scanner/engine/StandardRecords.h"
#include "tests/scanner/EngineFixtures.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using enginetest::MakeImpression;
using enginetest::OwnedSet;

namespace {

const char* FormatName(int format)
{
    return format == kTemplateFormatOwn ? "own" : "iso";
}

// The own templates of every FVC image that gives one.
const std::vector<std::vector<uint8_t>>& Sources()
{
    static const std::vector<std::vector<uint8_t>> sources = [] {
        std::vector<std::vector<uint8_t>> all;
        for (const fvc::Set& set : fvc::Sets())
            for (auto& tpl : fvc::ExtractTemplates(set, kTemplateFormatOwn))
                if (!tpl.empty())
                    all.push_back(std::move(tpl));
        return all;
    }();
    return sources;
}

// Stored template i of a gallery of the format (see the top of the file).
std::vector<uint8_t> Distorted(int format, size_t i)
{
    const std::vector<uint8_t>& source = Sources()[i % Sources().size()];
    OwnedSet master, made;
    uint8_t quality = 0;
    DecodeTemplate(master.get(), &quality, source.data(), source.size());
    const auto seed = static_cast<uint32_t>(i);
    enginetest::Lcg rng(seed * 2654435761u);
    const int degrees = (rng.Next(21) + 350) % 360;
    const int dx = rng.Next(17) - 8, dy = rng.Next(17) - 8;
    MakeImpression(master, made, degrees, dx, dy, 2, 10, 2, seed);
    std::vector<uint8_t> tpl(kTemplateSizeLimit, 0);
    ExtractionParams params{};
    SetExtractionDefaults(&params);
    if (format == kTemplateFormatOwn) {
        EncodeTemplate(&params, made.get(), quality, tpl.data(), kTemplateSizeLimit);
    } else {
        int length = 0;
        WriteIsoRecord(500, kTemplateSizeLimit, made.get(), &params, tpl.data(), &length, made->gridWidth * 16,
                       made->gridHeight * 16);
    }
    return tpl;
}

// The probes: the FVC templates in the format.
const std::vector<std::vector<uint8_t>>& Probes(int format)
{
    static std::map<int, std::vector<std::vector<uint8_t>>> probes;
    std::vector<std::vector<uint8_t>>& p = probes[format];
    if (p.empty())
        for (const fvc::Set& set : fvc::Sets())
            for (auto& tpl : fvc::ExtractTemplates(set, format))
                if (!tpl.empty())
                    p.push_back(std::move(tpl));
    return p;
}

// The gallery of `size` templates of the format, made once (keys are the
// template numbers: user i / 2, finger i % 2).
const FingerprintGallery& GalleryOf(int format, size_t size)
{
    static std::map<std::pair<int, size_t>, std::unique_ptr<FingerprintGallery>> galleries;
    std::unique_ptr<FingerprintGallery>& g = galleries[{format, size}];
    if (!g) {
        // One gallery at a time: the previous one's memory is given back.
        galleries.clear();
        std::unique_ptr<FingerprintGallery>& made = galleries[{format, size}];
        const size_t heapBefore = fvc::HeapInUse();
        made = std::make_unique<FingerprintGallery>(format);
        size_t refused = 0;
        for (size_t i = 0; i < size; ++i)
            refused += made->Add(Distorted(format, i).data(), static_cast<int64_t>(i)) != kMatcherOk;
        // Said here, not as a counter: the CSV output wants every case of a
        // run to have the same counters.
        std::fprintf(stderr, "Gallery of %zu %s templates (%zu refused): %.0f bytes a template (%.1f MiB), heap %.1f MiB\n",
                     made->Size(), FormatName(format), refused, static_cast<double>(made->Bytes()) / made->Size(),
                     static_cast<double>(made->Bytes()) / (1 << 20),
                     static_cast<double>(fvc::HeapInUse() - heapBefore) / (1 << 20));
        return *made;
    }
    return *g;
}

// The first probe's scores on one core and on the threads: a digest of
// them, the best match, and whether the threads agree.
void CheckFirstProbe(const FingerprintGallery& gallery, int format)
{
    static std::map<std::pair<int, size_t>, bool> checked;
    if (checked[{format, gallery.Size()}])
        return;
    checked[{format, gallery.Size()}] = true;
    GallerySearch search(8);
    const uint8_t* probe = Probes(format)[0].data();
    std::vector<GalleryScore> one, many;
    SearchGallery(gallery, probe, kDefaultSecurityLevel, &one);
    search.Search(gallery, probe, kDefaultSecurityLevel, &many);
    fvc::Digest digest;
    size_t differ = one.size() != many.size();
    for (size_t i = 0; i < one.size() && i < many.size(); ++i) {
        digest.Add(static_cast<int>(one[i].score * 10000 + 0.5f));
        differ += one[i].score != many[i].score || one[i].key != many[i].key || one[i].match != many[i].match;
    }
    const long best = BestGalleryMatch(one);
    std::fprintf(stderr, "First %s probe over %zu: scores digest %016llx, best %ld (%.4f), %zu differ on %d threads\n",
                 FormatName(format), gallery.Size(), static_cast<unsigned long long>(digest.value), best,
                 best >= 0 ? one[static_cast<size_t>(best)].score : 0.0f, differ, search.Threads());
}

// One identification per iteration, the probes in turn; wall time.
void Identify(benchmark::State& state, int format)
{
    const auto size = static_cast<size_t>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    const FingerprintGallery& gallery = GalleryOf(format, size);
    CheckFirstProbe(gallery, format);
    GallerySearch search(threads);
    const std::vector<std::vector<uint8_t>>& probes = Probes(format);
    std::vector<GalleryScore> scores;
    size_t next = 0;
    int64_t compared = 0;
    for (auto _ : state) {
        search.Search(gallery, probes[next++ % probes.size()].data(), kDefaultSecurityLevel, &scores);
        compared += static_cast<int64_t>(scores.size());
    }
    state.SetItemsProcessed(compared);
}

bool RegisterIdentifyBenchmarks()
{
    if (fvc::Sets().empty())
        return false; // FvcMatchBench says why
    fvc::EngineInstructionSet();
    for (int format : {kTemplateFormatOwn, kTemplateFormatIso}) {
        auto* b = benchmark::RegisterBenchmark((std::string("BM_FvcIdentify/") + FormatName(format)).c_str(),
                                               [format](benchmark::State& s) { Identify(s, format); });
        b->ArgNames({"templates", "threads"})->UseRealTime()->Unit(benchmark::kMillisecond);
        for (int64_t size : {200000, 20000})
            for (int64_t threads : {1, 2, 4, 8})
                b->Args({size, threads});
    }
    return true;
}

const bool gRegistered = RegisterIdentifyBenchmarks();

} // namespace
