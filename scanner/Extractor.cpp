/*
 * Creates, resets and frees extractors, gives status codes their texts and tells a template's kind
 * from its first bytes. CreateExtractor fills the process-wide settings before it calls
 * SetExtractorMode, which copies two of them into the parameters. The extractor comes from calloc
 * but its workspace from new, so each is released in its own way.
 */
#include "scanner/Extractor.h"
#include "scanner/StatusText.h"

#include "scanner/engine/ExtractionWorkspace.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// The extractor's settings block, written once per process: the tag and two
// bytes; its first two bytes are the marker bytes of its presets.
uint8_t g_extractorSettings[6];
std::once_flag g_extractorSettingsOnce;

} // namespace

void SetExtractorMode(FingerprintExtractor* extractor, int mode)
{
    // The defaults come first because the level is applied on top of them.
    SetExtractionDefaults(&extractor->params);
    ApplyExtractionLevel(&extractor->params);
    extractor->params.headerByte6 = g_extractorSettings[0];
    extractor->params.headerByte7 = g_extractorSettings[1];
    extractor->mode = mode;
}

int CreateExtractor(FingerprintExtractor** extractor)
{
    if (!extractor)
        return kMatcherInvalidParameters;
    // Threads that create their first extractors at the same moment wait here until the settings
    // are complete.
    std::call_once(g_extractorSettingsOnce, [] {
        memcpy(g_extractorSettings, "QXQX", 4);
        g_extractorSettings[4] = 1;
        g_extractorSettings[5] = 254;
    });
    // Zeroed memory leaves the pointers null until they are filled in.
    auto* e = static_cast<FingerprintExtractor*>(calloc(1, sizeof(FingerprintExtractor)));
    if (!e)
        return kMatcherError;
    SetExtractorMode(e, kExtractorMode);
    e->workspace = new (std::nothrow) ExtractionWorkspace();
    // On failure the caller's pointer is not written; deleting a workspace that is null does
    // nothing.
    if (!e->workspace || !AllocMinutiaeSet(&e->minutiae, &e->singularPoints)) {
        delete e->workspace;
        free(e);
        return kMatcherError;
    }
    e->templateSizeLimit = kTemplateSizeLimit;
    e->templateFormat = kTemplateFormatOwn;
    *extractor = e;
    return kMatcherOk;
}

int DeleteExtractor(FingerprintExtractor* extractor)
{
    if (!extractor)
        return kMatcherInvalidParameters;
    FreeMinutiaeSet(extractor->minutiae, extractor->singularPoints);
    delete extractor->workspace;
    free(extractor);
    return kMatcherOk;
}

int GetMatcherErrorString(int status, char* text)
{
    static const StatusText kTexts[] = {
        {0, "OK"},
        {-1, "ERROR"},
        {-111, "ERROR: Not supported"},
        {-112, "ERROR: Invalid parameters"},
        {-401, "ERROR: Match timeout"},
        {-402, "ERROR: Match aborted"},
        {-411, "ERROR: Template type not match"},
    };
    return WriteStatusText(kTexts, status, text);
}

TemplateKind ClassifyTemplate(const uint8_t* tpl)
{
    if (tpl[0] != 'F' || tpl[1] != 'M' || tpl[2] != 'R' || tpl[3] != 0)
        return TemplateKind::Own;
    // Bytes 8 and 9 as a big-endian number. An ANSI record of 40 minutiae has 32 + 6 x 40 = 272,
    // stored as 1 and 16. An ISO record keeps a four-byte length there, so these two bytes are 0
    // for lengths below 65536.
    const int length = tpl[8] << 8 | tpl[9];
    return length != 0 && length == 32 + 6 * tpl[29] ? TemplateKind::Ansi : TemplateKind::Iso;
}
