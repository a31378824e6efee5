#include "scanner/FingerprintGallery.h"

#include "scanner/engine/Matcher.h"
#include "scanner/engine/StandardRecords.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

namespace {

bool IsStandardFormat(int format)
{
    return format == kTemplateFormatIso || format == kTemplateFormatAnsi;
}

// VerifyTemplate's reading of one template for a matcher of the format:
// kMatcherOk with the set filled, kTemplateTypeMismatch or
// kMatcherInvalidParameters.
int ReadTemplate(int format, const uint8_t* tpl, MinutiaeSet* set)
{
    const TemplateKind kind = ClassifyTemplate(tpl);
    uint8_t quality = 0;
    switch (format) {
    case kTemplateFormatOwn:
        if (kind != TemplateKind::Own)
            return kTemplateTypeMismatch;
        if (!IsValidTemplate(tpl, kTemplateSizeLimit) ||
            DecodeTemplate(set, &quality, tpl, kTemplateSizeLimit) != kEngineOk)
            return kMatcherInvalidParameters;
        return kMatcherOk;
    case kTemplateFormatIso:
    case kTemplateFormatAnsi: {
        const TemplateKind wanted = format == kTemplateFormatIso ? TemplateKind::Iso : TemplateKind::Ansi;
        if (kind != wanted)
            return kTemplateTypeMismatch;
        auto read = wanted == TemplateKind::Iso ? ReadIsoRecord : ReadAnsiRecord;
        return read(tpl, kTemplateSizeLimit, set, &quality) == kEngineOk ? kMatcherOk : kMatcherInvalidParameters;
    }
    default:
        return kTemplateTypeMismatch;
    }
}

// A minutiae set of the capacity VerifyTemplate decodes into.
struct DecodedSet {
    MinutiaeSet set{};
    bool ready = false;
    DecodedSet() { ready = InitMinutiaeArrays(&set, kMinutiaeSetCapacity); }
    ~DecodedSet() { FreeMinutiaeArrays(&set); }
    DecodedSet(const DecodedSet&) = delete;
    DecodedSet& operator=(const DecodedSet&) = delete;
};

// What one thread compares with: the matcher's workspace and parameters,
// and the probe with its tables built once per search.
struct Searcher {
    MatchParams params{};
    MatchWorkspace workspace{};
    DecodedSet probe;
    MatchResult result{};
    bool ready = false;
    bool standard = false;

    Searcher()
    {
        SetMatchDefaults(&params);
        ready = probe.ready && AllocMatchWorkspace(kMatchCapacity, kBlockMapSize, kBlockMapSize, kMatchCapacity,
                                                   kBlockMapSize, kBlockMapSize, &params, &workspace);
    }
    ~Searcher() { FreeMatchWorkspace(&workspace); }
    Searcher(const Searcher&) = delete;
    Searcher& operator=(const Searcher&) = delete;

    int Prepare(int format, const uint8_t* tpl)
    {
        if (!ready)
            return kMatcherError;
        const int read = ReadTemplate(format, tpl, &probe.set);
        if (read != kMatcherOk)
            return read;
        standard = IsStandardFormat(format);
        if (standard)
            BuildStandardPairTables(&probe.set, &workspace.tablesA, &params);
        else
            BuildPairTables(&probe.set, &workspace.tablesA, &params);
        return kMatcherOk;
    }

    // Raw score 0..9999 of stored template `index` against the prepared probe.
    int Raw(const FingerprintGallery& gallery, size_t index);
};

} // namespace

// The template's bytes are kept up to its last non-zero byte (the rest of
// the kTemplateSizeLimit bytes are zeros).
struct FingerprintGallery::Entry {
    int64_t key = 0;
    StoredPairTables tables;
    std::unique_ptr<uint8_t[]> tpl;
    uint16_t length = 0;
};

struct FingerprintGallery::Scratch {
    DecodedSet set;
    MatchParams params{};
    MatchWorkspace workspace{};
    bool ready = false;
    Scratch()
    {
        SetMatchDefaults(&params);
        ready = set.ready && AllocMatchWorkspace(kMatchCapacity, kBlockMapSize, kBlockMapSize, kMatchCapacity,
                                                 kBlockMapSize, kBlockMapSize, &params, &workspace);
    }
    ~Scratch() { FreeMatchWorkspace(&workspace); }
};

int Searcher::Raw(const FingerprintGallery& gallery, size_t index)
{
    // The next template's tables are on their way while this one is
    // compared.
    if (index + 1 < gallery.Size())
        gallery.At(index + 1).tables.Prefetch();
    const StoredPairTables& stored = gallery.At(index).tables;
    return standard ? MatchStoredStandardMinutiae(&probe.set, stored, &workspace, &params, &result, 0)
                    : MatchStoredMinutiae(&probe.set, stored, &workspace, &params, &result, 0);
}

FingerprintGallery::FingerprintGallery(int templateFormat) : format_(templateFormat) {}

FingerprintGallery::~FingerprintGallery() = default;

int FingerprintGallery::Add(const uint8_t* tpl, int64_t key)
{
    if (!tpl)
        return kMatcherInvalidParameters;
    if (!scratch_) {
        scratch_.reset(new (std::nothrow) Scratch());
        if (!scratch_ || !scratch_->ready) {
            scratch_.reset();
            return kMatcherError;
        }
    }
    const int read = ReadTemplate(format_, tpl, &scratch_->set.set);
    if (read != kMatcherOk)
        return read;
    Entry entry;
    if (!entry.tables.Build(&scratch_->set.set, IsStandardFormat(format_), &scratch_->workspace, &scratch_->params))
        return kMatcherError;
    entry.key = key;
    int length = kTemplateSizeLimit;
    while (length > 0 && tpl[length - 1] == 0)
        --length;
    entry.length = static_cast<uint16_t>(length);
    entry.tpl.reset(new (std::nothrow) uint8_t[std::max(length, 1)]);
    if (!entry.tpl)
        return kMatcherError;
    memcpy(entry.tpl.get(), tpl, static_cast<size_t>(length));
    try {
        entries_.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        return kMatcherError;
    }
    return kMatcherOk;
}

void FingerprintGallery::Clear()
{
    entries_.clear();
}

size_t FingerprintGallery::Size() const
{
    return entries_.size();
}

int64_t FingerprintGallery::Key(size_t index) const
{
    return entries_[index].key;
}

void FingerprintGallery::Template(size_t index, uint8_t* out) const
{
    const Entry& e = entries_[index];
    memcpy(out, e.tpl.get(), e.length);
    memset(out + e.length, 0, kTemplateSizeLimit - e.length);
}

const FingerprintGallery::Entry& FingerprintGallery::At(size_t index) const
{
    return entries_[index];
}

size_t FingerprintGallery::Bytes() const
{
    size_t bytes = entries_.capacity() * sizeof(Entry);
    for (const Entry& e : entries_)
        bytes += e.tables.Bytes() - sizeof e.tables + std::max<size_t>(e.length, 1);
    return bytes;
}

namespace {

GalleryScore ScoreOf(const FingerprintGallery& gallery, size_t index, int raw, int securityLevel)
{
    return {gallery.Key(index), static_cast<float>(raw) / 10000.0f,
            raw >= MatchThreshold(gallery.Format(), securityLevel) ? 1 : 0};
}

} // namespace

int SearchGallery(const FingerprintGallery& gallery, const uint8_t* probe, int securityLevel,
                  std::vector<GalleryScore>* scores)
{
    if (scores)
        scores->clear();
    if (!probe || !scores)
        return kMatcherInvalidParameters;
    // A thread's searcher is kept for its next search: its workspace is
    // large, and made again for every search it would cost more than a
    // small gallery's comparisons.
    thread_local std::unique_ptr<Searcher> kept;
    if (!kept || !kept->ready)
        kept.reset(new (std::nothrow) Searcher());
    Searcher* searcher = kept.get();
    if (!searcher)
        return kMatcherError;
    const int prepared = searcher->Prepare(gallery.Format(), probe);
    if (prepared != kMatcherOk)
        return prepared;
    scores->reserve(gallery.Size());
    for (size_t i = 0; i < gallery.Size(); ++i)
        scores->push_back(ScoreOf(gallery, i, searcher->Raw(gallery, i), securityLevel));
    return kMatcherOk;
}

long BestGalleryMatch(const std::vector<GalleryScore>& scores)
{
    long best = -1;
    for (size_t i = 0; i < scores.size(); ++i)
        if (scores[i].match && (best < 0 || scores[i].score > scores[best].score))
            best = static_cast<long>(i);
    return best;
}

// --- The pool ------------------------------------------------------------------

struct GallerySearch::Pool {
    // The calling thread searches beside threads - 1 helpers. A search wakes
    // the helpers through `generation` and waits for `working` to fall to
    // zero (no lock on the way in or out); everyone takes the gallery in
    // pieces that shrink as it runs out, so that the last pieces end
    // together.
    static constexpr size_t kSmallestPiece = 2;

    std::mutex searchLock; // one search at a time
    std::vector<std::thread> helpers;
    std::unique_ptr<Searcher> callerSearcher;
    // The counters every thread writes each live on a cache line of their
    // own, away from the search's fields that every comparison reads.
    alignas(64) std::atomic<uint32_t> generation{0};
    std::atomic<bool> stopping{false};
    alignas(64) std::atomic<int> working{0};

    // The search being done (written before generation moves on).
    alignas(64) const FingerprintGallery* gallery = nullptr;
    const uint8_t* probe = nullptr;
    int level = kDefaultSecurityLevel;
    GalleryScore* scores = nullptr;
    alignas(64) std::atomic<size_t> next{0};
    alignas(64) std::atomic<int> status{kMatcherOk};

    explicit Pool(int threads) : callerSearcher(new (std::nothrow) Searcher())
    {
        for (int i = 1; i < threads; ++i)
            helpers.emplace_back([this] { Run(); });
    }

    ~Pool()
    {
        stopping.store(true, std::memory_order_relaxed);
        generation.fetch_add(1, std::memory_order_release);
        generation.notify_all();
        for (std::thread& t : helpers)
            t.join();
    }

    int Workers() const { return static_cast<int>(helpers.size()) + 1; }

    // Compares the probe with the pieces of the gallery this thread takes.
    void Work(Searcher* searcher)
    {
        const int prepared = searcher ? searcher->Prepare(gallery->Format(), probe) : kMatcherError;
        if (prepared != kMatcherOk) {
            status.store(prepared, std::memory_order_relaxed);
            return;
        }
        const size_t size = gallery->Size();
        const size_t share = 2 * static_cast<size_t>(Workers());
        size_t from = next.load(std::memory_order_relaxed);
        while (from < size) {
            const size_t piece = std::max(kSmallestPiece, (size - from) / share);
            if (!next.compare_exchange_weak(from, from + piece, std::memory_order_relaxed))
                continue; // from now holds where the others got to
            const size_t to = std::min(size, from + piece);
            for (size_t i = from; i < to; ++i)
                scores[i] = ScoreOf(*gallery, i, searcher->Raw(*gallery, i), level);
            from = next.load(std::memory_order_relaxed);
        }
    }

    void Run()
    {
        std::unique_ptr<Searcher> searcher(new (std::nothrow) Searcher());
        uint32_t seen = 0;
        for (;;) {
            generation.wait(seen, std::memory_order_acquire);
            seen = generation.load(std::memory_order_acquire);
            if (stopping.load(std::memory_order_relaxed))
                return;
            Work(searcher.get());
            if (working.fetch_sub(1, std::memory_order_acq_rel) == 1)
                working.notify_one();
        }
    }

    int Search(const FingerprintGallery& g, const uint8_t* p, int securityLevel, GalleryScore* out)
    {
        gallery = &g;
        probe = p;
        level = securityLevel;
        scores = out;
        next.store(0, std::memory_order_relaxed);
        status.store(kMatcherOk, std::memory_order_relaxed);
        working.store(static_cast<int>(helpers.size()), std::memory_order_relaxed);
        if (!helpers.empty()) {
            generation.fetch_add(1, std::memory_order_release);
            generation.notify_all();
        }
        Work(callerSearcher.get());
        for (int w = working.load(std::memory_order_acquire); w != 0; w = working.load(std::memory_order_acquire))
            working.wait(w, std::memory_order_acquire);
        return status.load(std::memory_order_relaxed);
    }
};

GallerySearch::GallerySearch(int threads)
{
    if (threads <= 0)
        threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    pool_ = std::make_unique<Pool>(threads);
}

GallerySearch::~GallerySearch() = default;

int GallerySearch::Threads() const
{
    return pool_->Workers();
}

int GallerySearch::Search(const FingerprintGallery& gallery, const uint8_t* probe, int securityLevel,
                          std::vector<GalleryScore>* scores)
{
    if (scores)
        scores->clear();
    if (!probe || !scores)
        return kMatcherInvalidParameters;
    std::lock_guard<std::mutex> one(pool_->searchLock);
    {
        // The probe is read here first, so that a refusal comes before any
        // thread starts.
        DecodedSet check;
        if (!check.ready)
            return kMatcherError;
        const int read = ReadTemplate(gallery.Format(), probe, &check.set);
        if (read != kMatcherOk)
            return read;
    }
    try {
        scores->assign(gallery.Size(), GalleryScore{});
    } catch (const std::bad_alloc&) {
        return kMatcherError;
    }
    const int status = pool_->Search(gallery, probe, securityLevel, scores->data());
    if (status != kMatcherOk)
        scores->clear();
    return status;
}
