#pragma once

// The extractor and the matcher: flat object interfaces over the fingerprint
// engine. The extractor turns an 8-bit grey image into a template of one of
// the three formats; the matcher decides whether two templates come from the
// same finger. Operations return 0 or a negative status code.

#include "scanner/engine/Matcher.h"
#include "scanner/engine/MinutiaeSet.h"

#include <cstddef>
#include <cstdint>

// Status codes of the extractor and matcher.
constexpr int kMatcherOk = 0;
constexpr int kMatcherError = -1;
constexpr int kMatcherNotSupported = -111;
constexpr int kMatcherInvalidParameters = -112;
constexpr int kExtractionFailed = -302;
constexpr int kMatchTimeout = -401;
constexpr int kMatchAborted = -402;
constexpr int kTemplateTypeMismatch = -411;

constexpr int kExtractorMode = 1004;
constexpr int kDefaultSecurityLevel = 4;

struct ExtractionWorkspace;

// An extractor serves one extraction at a time: each thread that extracts
// makes its own.
struct FingerprintExtractor {
    int32_t mode;                        // 1004
    ExtractionParams params;
    MinutiaeSet* minutiae;
    SingularPointBlock* singularPoints;
    int32_t templateSizeLimit;           // 384
    int32_t templateFormat;              // 2001 as created
    ExtractionWorkspace* workspace;      // buffers kept between extractions
};

struct FingerprintMatcher; // defined with the matcher

int CreateExtractor(FingerprintExtractor** extractor);
int DeleteExtractor(FingerprintExtractor* extractor);
// Resets the parameters to their defaults with the extraction level applied
// and stores the mode.
void SetExtractorMode(FingerprintExtractor* extractor, int mode);

// Extracts from width x height grey bytes (rows top to bottom, no padding)
// into `tpl` (at least 384 bytes) in the extractor's format: 0, -112 (no
// extractor), -1 (no image) or -302 (extraction failed; the quality is still
// given). `length` may be null for the own format.
int ExtractFromImage(FingerprintExtractor* extractor, const uint8_t* image, int width, int height, uint8_t* tpl,
                     int* length, int* quality);

int CreateMatcher(FingerprintMatcher** matcher);
int DeleteMatcher(FingerprintMatcher* matcher);
// Template format, ISO flag and security level of a matcher, as the console
// sets and reads them.
void SetMatcherTemplateFormat(FingerprintMatcher* matcher, int format, int isoFlag);
int GetMatcherTemplateFormat(const FingerprintMatcher* matcher);
void SetMatcherSecurityLevel(FingerprintMatcher* matcher, int level);

// Compares two stored templates (384 bytes each) by the matcher's format:
// 0 with the score (raw / 10000) and match (1 = same finger), -112 or -411.
int VerifyTemplate(const uint8_t* a, const uint8_t* b, FingerprintMatcher* matcher, float* score, int* match);

// Score (raw / 10000) and match of a raw score 0..9999 at the matcher's
// format and security level; 0.
int MatchScoreOf(FingerprintMatcher* matcher, int raw, float* score, int* match);

// The text of a status code into `text` (the caller gives 1024 bytes): 0, or
// -1 with "Undefined status" for an unknown code.
int GetMatcherErrorString(int status, char* text);

// What a stored template is: an own template, or an ISO or ANSI finger
// minutiae record ("FMR\0"; ANSI when bytes 8-9 are not 0 and equal
// 32 + 6 x byte 29).
enum class TemplateKind { Own, Iso, Ansi };
TemplateKind ClassifyTemplate(const uint8_t* tpl);
