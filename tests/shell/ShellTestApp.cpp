#include "tests/shell/ShellTestApp.h"

#include <cstring>
#include <thread>

#include <wx/image.h>

#include "app/PalisarApp.h"

namespace ostrel::test {
namespace {

class ShellTestApp : public CPalisarApp {
public:
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        return true;
    }
};

} // namespace

wxApp* MakeTestApp()
{
    return new ShellTestApp;
}

ScopedWindowState::ScopedWindowState()
{
    m_config = new wxFileConfig("", "", m_dir.File("window-state.ini"), "", wxCONFIG_USE_LOCAL_FILE);
    m_previous = wxConfigBase::Set(m_config);
}

ScopedWindowState::~ScopedWindowState()
{
    wxConfigBase::Set(m_previous);
    delete m_config;
}

void FakeScannerLayer::PlugFromThread(int n)
{
    while (static_cast<int>(entries.size()) < n)
        entries.push_back(std::make_unique<Entry>());
    std::thread([this, n] {
        count = n;
        if (callback)
            callback("scanner", 1, context);
    }).join();
}

int FakeScannerLayer::InitScanners()
{
    ++initCalls;
    return initResult;
}

int FakeScannerLayer::UninitScanners()
{
    ++uninitCalls;
    return 0;
}

int FakeScannerLayer::GetScannerErrorString(int, char* text)
{
    std::strcpy(text, "ERROR");
    return 0;
}

void FakeScannerLayer::SetScannerChangeCallback(ostrel::shell::ScannerChangeCallback cb, void* ctx)
{
    callback = cb;
    context = ctx;
}

ostrel::shell::ScannerEntry FakeScannerLayer::GetScannerEntry(int index)
{
    return index >= 0 && index < static_cast<int>(entries.size()) ? entries[index].get() : nullptr;
}

bool FakeScannerLayer::IsScannerEntryInUse(ostrel::shell::ScannerEntry entry)
{
    return static_cast<Entry*>(entry)->inUse != 0;
}

void FakeScannerLayer::SetScannerTemplateFormat(ostrel::shell::ScannerEntry entry, int format, int isoFlag)
{
    static_cast<Entry*>(entry)->format = format;
    static_cast<Entry*>(entry)->isoFlag = isoFlag;
}

int FakeScannerLayer::CreateMatcher(ostrel::shell::MatcherHandle* matcher)
{
    if (matcherResult != 0)
        return matcherResult;
    *matcher = this;
    return 0;
}

int FakeScannerLayer::DeleteMatcher(ostrel::shell::MatcherHandle)
{
    ++deletedMatchers;
    return 0;
}

int FakeScannerLayer::GetMatcherErrorString(int, char* text)
{
    std::strcpy(text, "ERROR");
    return 0;
}

void FakeScannerLayer::SetMatcherTemplateFormat(ostrel::shell::MatcherHandle, int format, int)
{
    matcherFormat = format;
}

} // namespace ostrel::test
