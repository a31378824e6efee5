/*
 * Passes scanner and matcher calls on to the global functions of the scanner library. One shared
 * object does this, casting the opaque handles back to the library's own types on the way. Its
 * start installs the notice handler and the sensors before the library runs, and notices raised on
 * library threads are queued to the UI thread.
 */
#include "shell/ScannerLibraryLayer.h"

#include "platform/ui/MessageBox.h"
#include "scanner/Extractor.h"
#include "scanner/ScannerLibrary.h"
#include "scanner/VeltaraSensors.h"

#include <wx/app.h>

namespace ostrel::shell {
namespace {

void ShowNotice(const char* text, void*)
{
    // Comes from a thread of the scanner library.
    if (wxTheApp) {
        // The text is copied now because the lambda runs later, from the event loop, when the
        // caller's buffer may be gone.
        const wxString message = wxString::FromUTF8(text);
        wxTheApp->CallAfter([message] { ostrel::ui::MessageBox(message, wxOK | wxICON_WARNING); });
    }
}

class CScannerLibraryLayer final : public IScannerLayer {
public:
    int InitScanners() override
    {
        // Handler and sensors go in first, so a notice raised during the start already reaches
        // ShowNotice. Without the :: the last call would be to this method itself.
        SetScannerNoticeHandler(&ShowNotice, nullptr);
        RegisterCaptureModuleSensors();
        return ::InitScanners();
    }
    int UninitScanners() override { return ::UninitScanners(); }
    int GetScannerErrorString(int status, char* text) override { return ::GetScannerErrorString(status, text); }
    void SetScannerChangeCallback(ScannerChangeCallback callback, void* context) override
    {
        SetScannerCallback(callback, context);
    }
    int GetScannerCount() override { return ::GetScannerCount(); }
    ScannerEntry GetScannerEntry(int index) override { return GetScannerRecord(index); }
    // The hot-plug thread may be moving records: both ask the library, which
    // looks under its table lock.
    bool IsScannerEntryInUse(ScannerEntry entry) override
    {
        return ::IsScannerInUse(static_cast<ScannerRecord*>(entry));
    }
    void SetScannerTemplateFormat(ScannerEntry entry, int format, int isoFlag) override
    {
        ::SetScannerTemplateFormat(static_cast<ScannerRecord*>(entry), format, isoFlag);
    }
    int CreateMatcher(MatcherHandle* matcher) override
    {
        if (!matcher)
            return kMatcherInvalidParameters;
        // Null until the library sets it, and handed out whatever the result, so the caller's
        // handle is not left uninitialised.
        FingerprintMatcher* made = nullptr;
        const int result = ::CreateMatcher(&made);
        *matcher = made;
        return result;
    }
    int DeleteMatcher(MatcherHandle matcher) override
    {
        return ::DeleteMatcher(static_cast<FingerprintMatcher*>(matcher));
    }
    int GetMatcherErrorString(int status, char* text) override { return ::GetMatcherErrorString(status, text); }
    void SetMatcherTemplateFormat(MatcherHandle matcher, int format, int isoFlag) override
    {
        ::SetMatcherTemplateFormat(static_cast<FingerprintMatcher*>(matcher), format, isoFlag);
    }
};

} // namespace

IScannerLayer* ScannerLibraryLayer()
{
    // Made on the first call and kept until exit; callers must not delete it.
    static CScannerLibraryLayer layer;
    return &layer;
}

} // namespace ostrel::shell
