// Template codecs and the matcher on generated fingers: bytes per second of
// the encoders and decoders, and comparisons per second of the matcher for
// 20, 40 and 60 minutiae, own format and ISO, one comparison at a time
// (verification) and with the probe's tables kept (a 1:N search).

#include "scanner/engine/Matcher.h"
#include "scanner/engine/StandardRecords.h"
#include "tests/scanner/EngineFixtures.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using enginetest::FillFinger;
using enginetest::MakeImpression;
using enginetest::OwnedSet;

namespace {

constexpr int kGallery = 16;

ExtractionParams Defaults()
{
    ExtractionParams p{};
    SetExtractionDefaults(&p);
    return p;
}

// A probe and a gallery of other impressions of its finger (even entries)
// and other fingers (odd entries), all of `count` minutiae on a 288 x 336
// sensor; with `iso`, as read from ISO records.
struct Gallery {
    OwnedSet probe;
    std::vector<std::unique_ptr<OwnedSet>> others;

    // Fixed seeds make every run compare the same fingers. The grid of 18 by 21 blocks at 16
    // pixels each is the 288 x 336 image size passed to the record writer.
    Gallery(int count, bool iso)
    {
        OwnedSet master;
        FillFinger(master, count, 18, 21, 4242);
        Take(master, probe, iso);
        for (int i = 0; i < kGallery; ++i) {
            OwnedSet made;
            // Even entries are turned by 3 * i - 5 degrees, from -5 (given as 355) at entry 0 to
            // 37 at entry 14, and shifted by -8 to 6 across and 8 to -6 down.
            if (i % 2 == 0) {
                // Jitter and a few extra minutiae, cut to at most the same count.
                MakeImpression(master, made, (i * 3 + 355) % 360, i - 8, 8 - i, 2, 10, count / 10 + 1, 77 + i);
                // The added minutiae can outnumber those left out: of 40, about 36 stay and 5 come
                // in, so the list is cut back to keep the cases comparable.
                made->count = std::min(made->count, count);
            } else {
                FillFinger(made, count, 18, 21, 9000 + i);
            }
            others.push_back(std::make_unique<OwnedSet>());
            Take(made, *others.back(), iso);
        }
    }

    // For iso the set goes through a written and reread record, so the matcher gets what an ISO
    // record can hold instead of the generated values. The writer works on a copy, because from is
    // const.
    static void Take(const OwnedSet& from, OwnedSet& to, bool iso)
    {
        CopyMinutiaeSet(to.get(), from.get());
        if (!iso)
            return;
        OwnedSet copy;
        CopyMinutiaeSet(copy.get(), from.get());
        ExtractionParams p = Defaults();
        // An ISO record needs 30 bytes besides the minutiae and 6 for each of them, so 60 minutiae
        // take 390.
        uint8_t record[30 + 6 * kMaxRecordMinutiae];
        const int length = WriteIsoRecord(500, sizeof record, copy.get(), &p, record, nullptr, 288, 336);
        ReadIsoRecord(record, length, to.get(), nullptr);
    }
};

void Match(benchmark::State& state, bool iso, bool keepProbe)
{
    const Gallery gallery(static_cast<int>(state.range(0)), iso);
    MatchParams params;
    SetMatchDefaults(&params);
    MatchWorkspace ws;
    AllocMatchWorkspace(kMatchCapacity, 64, 64, kMatchCapacity, 64, 64, &params, &ws);
    MatchResult result;
    auto match = iso ? MatchStandardMinutiae : MatchMinutiae;
    // An untimed first comparison with the last argument 1 builds the probe's tables; the loop can
    // then pass 0 and reuse them, which works only because the probe stays the same.
    match(gallery.probe.get(), gallery.others[0]->get(), &ws, &params, &result, 1);
    int i = 0;
    for (auto _ : state) {
        const int score = match(gallery.probe.get(), gallery.others[i]->get(), &ws, &params, &result, keepProbe ? 0 : 1);
        benchmark::DoNotOptimize(score);
        // Going round all 16 entries mixes impressions of the probe's finger and other fingers
        // evenly, so the rate is an average over both.
        i = (i + 1) % kGallery;
    }
    state.SetItemsProcessed(state.iterations());
    // The workspace is freed by hand, so a return added before this line would leak it.
    FreeMatchWorkspace(&ws);
}

void BM_MatchOwn(benchmark::State& state) { Match(state, false, false); }
void BM_MatchOwnKeptProbe(benchmark::State& state) { Match(state, false, true); }
void BM_MatchIso(benchmark::State& state) { Match(state, true, false); }
void BM_MatchIsoKeptProbe(benchmark::State& state) { Match(state, true, true); }
BENCHMARK(BM_MatchOwn)->Arg(20)->Arg(40)->Arg(60);
BENCHMARK(BM_MatchOwnKeptProbe)->Arg(20)->Arg(40)->Arg(60);
BENCHMARK(BM_MatchIso)->Arg(20)->Arg(40)->Arg(60);
BENCHMARK(BM_MatchIsoKeptProbe)->Arg(20)->Arg(40)->Arg(60);

// Codecs on 40 minutiae and a 384-byte limit.
struct Finger {
    OwnedSet set;
    Finger() { FillFinger(set, 40, 18, 21, 5); }
};

void BM_EncodeOwnTemplate(benchmark::State& state)
{
    const Finger f;
    OwnedSet work;
    uint8_t out[kTemplateSizeLimit];
    for (auto _ : state) {
        // Copied anew in each iteration because the encoder gets a writable set; the copy and the
        // default parameters are therefore part of the measured time.
        CopyMinutiaeSet(work.get(), f.set.get());
        ExtractionParams p = Defaults();
        EncodeTemplate(&p, work.get(), 50, out, kTemplateSizeLimit);
        benchmark::DoNotOptimize(out);
    }
    // Every iteration encodes the same finger, so the length of the last template stands for all
    // of them.
    state.SetBytesProcessed(state.iterations() * GetTemplateLength(out));
}
BENCHMARK(BM_EncodeOwnTemplate);

void BM_DecodeOwnTemplate(benchmark::State& state)
{
    const Finger f;
    OwnedSet work, set;
    CopyMinutiaeSet(work.get(), f.set.get());
    ExtractionParams p = Defaults();
    uint8_t tpl[kTemplateSizeLimit];
    // Encoded once outside the loop, so only the decoding is timed.
    EncodeTemplate(&p, work.get(), 50, tpl, kTemplateSizeLimit);
    const int length = GetTemplateLength(tpl);
    for (auto _ : state) {
        uint8_t quality;
        benchmark::DoNotOptimize(DecodeTemplate(set.get(), &quality, tpl, length));
    }
    state.SetBytesProcessed(state.iterations() * length);
}
BENCHMARK(BM_DecodeOwnTemplate);

void BM_WriteIsoRecord(benchmark::State& state)
{
    const Finger f;
    OwnedSet work;
    uint8_t out[kTemplateSizeLimit];
    int length = 0;
    for (auto _ : state) {
        CopyMinutiaeSet(work.get(), f.set.get());
        ExtractionParams p = Defaults();
        WriteIsoRecord(500, kTemplateSizeLimit, work.get(), &p, out, &length, 288, 336);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * length);
}
BENCHMARK(BM_WriteIsoRecord);

void BM_ReadIsoRecord(benchmark::State& state)
{
    const Finger f;
    OwnedSet work, set;
    CopyMinutiaeSet(work.get(), f.set.get());
    ExtractionParams p = Defaults();
    uint8_t record[kTemplateSizeLimit];
    // Written once before the timing starts; the length is taken from the return value, so the
    // length pointer is null.
    const int length = WriteIsoRecord(500, kTemplateSizeLimit, work.get(), &p, record, nullptr, 288, 336);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadIsoRecord(record, length, set.get(), nullptr));
    state.SetBytesProcessed(state.iterations() * length);
}
BENCHMARK(BM_ReadIsoRecord);

void BM_ReadAnsiRecord(benchmark::State& state)
{
    const Finger f;
    OwnedSet set;
    uint8_t record[kTemplateSizeLimit];
    // The ANSI writer takes the const set directly, without a working copy or extraction
    // parameters; it runs once here and only the reading is timed.
    const int length = WriteAnsiRecord(kTemplateSizeLimit, f.set.get(), 0, 0, record, nullptr, 288, 336);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadAnsiRecord(record, length, set.get(), nullptr));
    state.SetBytesProcessed(state.iterations() * length);
}
BENCHMARK(BM_ReadAnsiRecord);

} // namespace
