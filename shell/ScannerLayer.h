#pragma once

// What the main frame uses of the fingerprint scanner layer: start and stop,
// the change callback of scanner arrivals and removals, the scanner table and
// one matcher for enrolment. The scanner library provides an implementation
// and registers it with SetScannerLayer before the frame is created; without
// one the frame runs with no scanner.

namespace ostrel::shell {

// One entry of the scanner table, owned by the scanner layer.
using ScannerEntry = void*;
// A fingerprint matcher made by the scanner layer.
using MatcherHandle = void*;

// Called from the scanner layer's own thread on every arrival (event 1) or
// removal (event 0) of a USB scanner, with the context given at registration.
using ScannerChangeCallback = int (*)(const char* scannerId, int event, void* context);

class IScannerLayer {
public:
    virtual ~IScannerLayer() = default;

    // 0, -201 when already started, another negative code on failure.
    virtual int InitScanners() = 0;
    // 0, or -202 when the layer was not started.
    virtual int UninitScanners() = 0;
    // The text of a status code into `text` (1024 characters at most).
    virtual int GetScannerErrorString(int status, char* text) = 0;
    // Keeps one callback and its context; null clears it.
    virtual void SetScannerChangeCallback(ScannerChangeCallback callback, void* context) = 0;

    // Number of scanners found and the entry at `index` (0 <= index < count).
    virtual int GetScannerCount() = 0;
    virtual ScannerEntry GetScannerEntry(int index) = 0;
    // An entry is in use when the scanner layer has a sensor in it.
    virtual bool IsScannerEntryInUse(ScannerEntry entry) = 0;
    // Writes the template format code (2001, 2002, 2003) and the ISO flag into an entry.
    virtual void SetScannerTemplateFormat(ScannerEntry entry, int format, int isoFlag) = 0;

    // 0 and a new matcher, or an error code whose text GetMatcherErrorString gives.
    virtual int CreateMatcher(MatcherHandle* matcher) = 0;
    virtual int DeleteMatcher(MatcherHandle matcher) = 0;
    virtual int GetMatcherErrorString(int status, char* text) = 0;
    virtual void SetMatcherTemplateFormat(MatcherHandle matcher, int format, int isoFlag) = 0;
};

// The process's scanner layer (null: none), not owned.
IScannerLayer* GetScannerLayer();
void SetScannerLayer(IScannerLayer* layer);

// Template format code of the application's template-format setting:
// 1 gives 2002 (ISO/IEC 19794-2), 2 gives 2003 (ANSI INCITS 378), else 2001.
int TemplateFormatCode(int templateFormatSetting);

} // namespace ostrel::shell
