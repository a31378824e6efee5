#include "scanner/Extractor.h"
#include "scanner/FingerprintSensor.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

struct FingerprintMatcher {
    std::mutex lock;
    ExtractionParams params;
    CManualResetEvent firstEvent{true};
    CManualResetEvent secondEvent{false};
    int32_t securityLevel = kDefaultSecurityLevel;
    int32_t isoFlag = 0;
    int32_t templateFormat = kTemplateFormatOwn;
};

namespace {

// The matcher's settings block, written once per process.
uint8_t g_matcherSettings[6];
std::once_flag g_matcherSettingsOnce;

} // namespace

int CreateMatcher(FingerprintMatcher** matcher)
{
    if (!matcher)
        return kMatcherInvalidParameters;
    std::call_once(g_matcherSettingsOnce, [] {
        memcpy(g_matcherSettings, "QXQX", 4);
        g_matcherSettings[4] = 1;
        g_matcherSettings[5] = 254;
    });
    auto* m = new (std::nothrow) FingerprintMatcher;
    if (!m)
        return kMatcherError;
    SetExtractionDefaults(&m->params);
    *matcher = m;
    return kMatcherOk;
}

int DeleteMatcher(FingerprintMatcher* matcher)
{
    if (!matcher)
        return kMatcherInvalidParameters;
    delete matcher;
    return kMatcherOk;
}

void SetMatcherTemplateFormat(FingerprintMatcher* matcher, int format, int isoFlag)
{
    if (!matcher)
        return;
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
