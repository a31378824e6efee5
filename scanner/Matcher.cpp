/*
 * Creates and frees matchers and compares two stored templates of one format. CreateMatcher gives
 * a FingerprintMatcher its match parameters, two workspaces and four work sets, and undoes a
 * half-made one through DeleteMatcher. VerifyTemplate classifies both templates, decodes them into
 * the two sets of the matcher's first Verification, lets the engine score them and hands the raw
 * score to MatchScoreOf, which judges it for the matcher's format and security level. Because
 * those sets belong to the matcher, one matcher serves one comparison at a time.
 */
#include "scanner/Extractor.h"
#include "scanner/FingerprintSensor.h"

#include "scanner/engine/Matcher.h"
#include "scanner/engine/StandardRecords.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace {

constexpr int kWorkSetCapacity = 300;

// A workspace with its two minutiae sets (first and second template).
struct Verification {
    MatchWorkspace workspace;
    MinutiaeSet* first = nullptr;
    SingularPointBlock* firstPoints = nullptr;
    MinutiaeSet* second = nullptr;
    SingularPointBlock* secondPoints = nullptr;
};

} // namespace

struct FingerprintMatcher {
    std::mutex lock;
    MatchParams search;
    Verification verification;
    ExtractionParams params;
    MinutiaeSet work1{};
    MinutiaeSet work2{};
    CManualResetEvent firstEvent{true};
    CManualResetEvent secondEvent{false};
    Verification second;
    MinutiaeSet work3{};
    MinutiaeSet work4{};
    int32_t securityLevel = kDefaultSecurityLevel;
    int32_t isoFlag = 0;
    int32_t templateFormat = kTemplateFormatOwn;
};

namespace {

// The matcher's settings block, written once per process.
uint8_t g_matcherSettings[6];
std::once_flag g_matcherSettingsOnce;

// Allocation stops at the first failure and frees nothing itself. What was obtained up to then
// stays in v, for the caller to give back through ReleaseVerification.
bool PrepareVerification(Verification& v, const MatchParams* params)
{
    memset(&v.workspace, 0, sizeof(v.workspace));
    return AllocMatchWorkspace(kMatchCapacity, kBlockMapSize, kBlockMapSize, kMatchCapacity, kBlockMapSize,
                               kBlockMapSize, params, &v.workspace) &&
           AllocMinutiaeSet(&v.first, &v.firstPoints) && AllocMinutiaeSet(&v.second, &v.secondPoints);
}

void ReleaseVerification(Verification& v)
{
    FreeMatchWorkspace(&v.workspace);
    FreeMinutiaeSet(v.first, v.firstPoints);
    FreeMinutiaeSet(v.second, v.secondPoints);
    // Nulled so that no set pointer dangles if the matcher is looked at again before it is
    // deleted.
    v.first = v.second = nullptr;
    v.firstPoints = v.secondPoints = nullptr;
}

} // namespace

bool InitMatchState(FingerprintMatcher* m)
{
    // The defaults come first because both workspaces are allocated with these parameters.
    SetMatchDefaults(&m->search);
    const MatchParams& p = m->search;
    return PrepareVerification(m->verification, &p) && PrepareVerification(m->second, &p);
}

void FreeMatchState(FingerprintMatcher* m)
{
    ReleaseVerification(m->verification);
    ReleaseVerification(m->second);
}

int CreateMatcher(FingerprintMatcher** matcher)
{
    if (!matcher)
        return kMatcherInvalidParameters;
    std::call_once(g_matcherSettingsOnce, [] {
        memcpy(g_matcherSettings, "QXQX", 4);
        g_matcherSettings[4] = 1;
        g_matcherSettings[5] = 254;
    });
    // Value-initialised: a matcher whose making fails half-way is released
    // through DeleteMatcher, which must find null pointers, not garbage, in
    // the workspaces it never reached.
    auto* m = new (std::nothrow) FingerprintMatcher();
    if (!m)
        return kMatcherError;
    const bool made = InitMatchState(m) && InitMinutiaeArrays(&m->work1, kWorkSetCapacity) &&
                      InitMinutiaeArrays(&m->work2, kWorkSetCapacity) &&
                      InitMinutiaeArrays(&m->work3, kWorkSetCapacity) && InitMinutiaeArrays(&m->work4, kWorkSetCapacity);
    // On failure *matcher keeps the caller's old value; it is written only once the matcher is
    // complete.
    if (!made) {
        DeleteMatcher(m);
        return kMatcherError;
    }
    SetExtractionDefaults(&m->params);
    *matcher = m;
    return kMatcherOk;
}

int DeleteMatcher(FingerprintMatcher* matcher)
{
    if (!matcher)
        return kMatcherInvalidParameters;
    FreeMatchState(matcher);
    FreeMinutiaeArrays(&matcher->work1);
    FreeMinutiaeArrays(&matcher->work2);
    FreeMinutiaeArrays(&matcher->work3);
    FreeMinutiaeArrays(&matcher->work4);
    delete matcher;
    return kMatcherOk;
}

void SetMatcherTemplateFormat(FingerprintMatcher* matcher, int format, int isoFlag)
{
    if (!matcher)
        return;
    // The format is stored unchecked. One that VerifyTemplate does not know makes each valid call
    // there answer kTemplateTypeMismatch.
    matcher->templateFormat = format;
    matcher->isoFlag = isoFlag;
}

int GetMatcherTemplateFormat(const FingerprintMatcher* matcher)
{
    return matcher ? matcher->templateFormat : 0;
}

void SetMatcherSecurityLevel(FingerprintMatcher* matcher, int level)
{
    if (matcher)
        matcher->securityLevel = level;
}

// A raw score of 12345 is reported as 1.2345. The threshold is compared with the integer raw
// score, not the rounded float, and a score equal to the threshold is a match.
int MatchScoreOf(FingerprintMatcher* matcher, int raw, float* score, int* match)
{
    *score = static_cast<float>(raw) / 10000.0f;
    *match = raw >= MatchThreshold(matcher->templateFormat, matcher->securityLevel) ? 1 : 0;
    return kMatcherOk;
}

int VerifyTemplate(const uint8_t* a, const uint8_t* b, FingerprintMatcher* matcher, float* score, int* match)
{
    // Cleared before the arguments are checked, so a caller that ignores the return code still
    // sees score 0 and no match after a failure.
    if (score)
        *score = 0.0f;
    if (match)
        *match = 0;
    if (!a || !b || !matcher || !score || !match)
        return kMatcherInvalidParameters;
    const TemplateKind kindA = ClassifyTemplate(a);
    const TemplateKind kindB = ClassifyTemplate(b);
    Verification& v = matcher->verification;
    MatchResult result;
    uint8_t quality = 0;
    int raw;
    switch (matcher->templateFormat) {
    case kTemplateFormatOwn:
        if (kindA != TemplateKind::Own || kindB != TemplateKind::Own)
            return kTemplateTypeMismatch;
        if (!IsValidTemplate(a, kTemplateSizeLimit) || !IsValidTemplate(b, kTemplateSizeLimit))
            return kMatcherInvalidParameters;
        // The arguments cross over: b goes into the first set and a into the second. The ISO and
        // ANSI case below keeps the same order, so a stored template passed as a meets the probe
        // as the engine's first set in each format. The quality read here is not used for the
        // score.
        if (DecodeTemplate(v.first, &quality, b, kTemplateSizeLimit) != kEngineOk ||
            DecodeTemplate(v.second, &quality, a, kTemplateSizeLimit) != kEngineOk)
            return kMatcherInvalidParameters;
        raw = MatchMinutiae(v.first, v.second, &v.workspace, &matcher->search, &result, 1);
        break;
    case kTemplateFormatIso:
    case kTemplateFormatAnsi: {
        const TemplateKind wanted = matcher->templateFormat == kTemplateFormatIso ? TemplateKind::Iso : TemplateKind::Ansi;
        // Both templates have to be of the matcher's own format; an ISO template is not compared
        // with an ANSI one.
        if (kindA != wanted || kindB != wanted)
            return kTemplateTypeMismatch;
        auto read = wanted == TemplateKind::Iso ? ReadIsoRecord : ReadAnsiRecord;
        if (read(b, kTemplateSizeLimit, v.first, &quality) != kEngineOk ||
            read(a, kTemplateSizeLimit, v.second, &quality) != kEngineOk)
            return kMatcherInvalidParameters;
        raw = MatchStandardMinutiae(v.first, v.second, &v.workspace, &matcher->search, &result, 1);
        break;
    }
    default:
        return kTemplateTypeMismatch;
    }
    return MatchScoreOf(matcher, raw, score, match);
}
