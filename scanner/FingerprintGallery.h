#pragma once

// 1:N search of stored fingerprint templates. A gallery keeps, beside the
// bytes of every stored template, the matcher's form of its minutiae and
// block map, made once when the template is added; a search builds the
// probe's tables once and compares the probe with every template. Every
// score is exactly what VerifyTemplate(stored template, probe) gives with a
// matcher of the gallery's format.
//
// A gallery is filled and searched from one thread at a time; a
// GallerySearch spreads one search over several threads.

#include "scanner/Extractor.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class FingerprintGallery {
public:
    // A gallery of templates of one format: kTemplateFormatOwn (2001),
    // kTemplateFormatIso (2002) or kTemplateFormatAnsi (2003).
    explicit FingerprintGallery(int templateFormat = kTemplateFormatOwn);
    ~FingerprintGallery();
    FingerprintGallery(const FingerprintGallery&) = delete;
    FingerprintGallery& operator=(const FingerprintGallery&) = delete;

    // Adds a stored template (kTemplateSizeLimit bytes) under the caller's
    // key (a user's finger, a record id). Returns kMatcherOk, or what
    // VerifyTemplate answers for such a template, and the gallery is left as
    // it was: kTemplateTypeMismatch (a template of another format),
    // kMatcherInvalidParameters (it does not decode), kMatcherError (out of
    // memory).
    int Add(const uint8_t* tpl, int64_t key);
    void Clear();

    int Format() const { return format_; }
    size_t Size() const;
    int64_t Key(size_t index) const;
    // The stored bytes of template `index` into out (kTemplateSizeLimit
    // bytes).
    void Template(size_t index, uint8_t* out) const;
    // The heap the gallery holds, in bytes.
    size_t Bytes() const;

    struct Entry;
    const Entry& At(size_t index) const;

private:
    int format_;
    std::vector<Entry> entries_;
    struct Scratch;
    std::unique_ptr<Scratch> scratch_;
};

// The score of one stored template against the probe.
struct GalleryScore {
    int64_t key;
    float score; // raw score / 10000, as VerifyTemplate gives it
    int match;   // 1 when the score reaches the security level's threshold
};

// Compares the probe (kTemplateSizeLimit bytes) with every template of the
// gallery, in the gallery's order, on the calling thread: scores gets one
// entry per template. Returns kMatcherOk, or VerifyTemplate's answer for the
// probe (kTemplateTypeMismatch, kMatcherInvalidParameters; scores empty).
// securityLevel as SetMatcherSecurityLevel (1..7, default 4).
int SearchGallery(const FingerprintGallery& gallery, const uint8_t* probe, int securityLevel,
                  std::vector<GalleryScore>* scores);

// The index of the best matching template (the highest score among those
// that match; the first of equal scores), or -1 when none matches.
long BestGalleryMatch(const std::vector<GalleryScore>& scores);

// A pool of threads that share one search at a time: the same scores as
// SearchGallery, the gallery split among the threads (the calling thread is
// one of them). Searches from several threads take turns.
class GallerySearch {
public:
    // threads 0: one per processor.
    explicit GallerySearch(int threads = 0);
    ~GallerySearch();
    GallerySearch(const GallerySearch&) = delete;
    GallerySearch& operator=(const GallerySearch&) = delete;

    int Threads() const;
    int Search(const FingerprintGallery& gallery, const uint8_t* probe, int securityLevel,
               std::vector<GalleryScore>* scores);

private:
    struct Pool;
    std::unique_ptr<Pool> pool_;
};
