/*
 * Supplies the surroundings the shell tests run in. The application object replaces normal
 * start-up, and a scoped object points registry, program folder and runtime folder at fresh
 * places, then installs a manager hub and connects it to a local server. Its destructor takes this
 * down again, so tests using it must not overlap within one process. A fake scanner layer answers
 * with values set by the test and records the calls it gets.
 */
#include "tests/shell/ShellTestApp.h"

#include <cstdlib>
#include <cstring>
#include <thread>

#include <wx/image.h>

#include <sys/stat.h>

#include "app/PalisarApp.h"
#include "app/Registry.h"
#include "app/core/Paths.h"
#include "app/Settings.h"
#include "app/records/ops/BastionOps.h"
#include "shell/TempImageFolder.h"

namespace ostrel::test {
namespace {

class ShellTestApp : public CPalisarApp {
public:
    // Does not call the base class's OnInit, so the application's own start-up is skipped; image
    // handlers are registered here because wx needs them to decode image files.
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

ScopedConsoleFolders::ScopedConsoleFolders()
{
    OpenRegistry(m_state.File("ostrel.conf"));
    SetExecutableFolder(m_program.Path().string());
    // Read before setenv replaces the value. An unset variable leaves the member empty, which the
    // destructor takes as the sign to unset it again.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
        m_previousRuntime = runtime;
    // The XDG rules require a runtime folder that its owner alone can access.
    chmod(m_runtime.Path().c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", m_runtime.Path().c_str(), 1);
    ostrel::shell::ResetTempImageFolder();
    // An error text reported by the hub becomes a test failure without stopping the test.
    m_hub = std::make_unique<CManagerHub>(BinDir().string(), [](const std::string& text) { ADD_FAILURE() << text; });
    SetManagerHub(m_hub.get());
    m_hub->LoadLibraries();
    // The embedded server on this machine, its store in the fresh folder.
    EXPECT_GE(OSTREL_CALL(Bastion, ConnectToServer, "127.0.0.1", ini::kDefaultServerPort), 0);
}

ScopedConsoleFolders::~ScopedConsoleFolders()
{
    // Disconnects while the hub is still installed. The global pointer is then cleared before the
    // hub is deleted, so it does not point at a dead object.
    OSTREL_CALL(Bastion, DisconnectFromServer);
    SetManagerHub(nullptr);
    m_hub.reset();
    ostrel::shell::ResetTempImageFolder();
    if (m_previousRuntime.empty())
        unsetenv("XDG_RUNTIME_DIR");
    else
        setenv("XDG_RUNTIME_DIR", m_previousRuntime.c_str(), 1);
    SetExecutableFolder("");
    OpenRegistry("");
}

// Grows the list before the thread starts and leaves it alone when n is smaller, so entries handed
// out earlier stay valid. The callback runs on the new thread, as a receiver must expect, and join
// makes the change complete on return; a callback that waits for the calling thread would hang
// here.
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
    // Counted before the result is returned, so failed attempts are included.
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
    // Bounded by the entries created, not by count: after plugging 2 and then 1, index 1 still
    // yields an entry. Other indexes give null.
    return index >= 0 && index < static_cast<int>(entries.size()) ? entries[index].get() : nullptr;
}

bool FakeScannerLayer::IsScannerEntryInUse(ostrel::shell::ScannerEntry entry)
{
    // The handle must be a non-null one from GetScannerEntry, since it is cast back and read
    // directly.
    return static_cast<Entry*>(entry)->inUse != 0;
}

void FakeScannerLayer::SetScannerTemplateFormat(ostrel::shell::ScannerEntry entry, int format, int isoFlag)
{
    static_cast<Entry*>(entry)->format = format;
    static_cast<Entry*>(entry)->isoFlag = isoFlag;
}

int FakeScannerLayer::CreateMatcher(ostrel::shell::MatcherHandle* matcher)
{
    // On a set error the caller's handle is left untouched. Otherwise the fake itself serves as
    // the handle, so DeleteMatcher has nothing to free and just counts.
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
