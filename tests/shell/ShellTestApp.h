#pragma once

// Fixtures of the shell's window tests: the console's application object
// without its start-up, window-state values in a temporary file, a scanner
// layer that tests plug scanners into.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <filesystem>

#include <wx/weakref.h>

#include "app/core/ManagerHub.h"
#include "shell/MainFrame.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiTesting.h"

namespace ostrel::test {

// The console's own folders in temporary ones for the life of the object: the
// window-state values, the program folder (settings file) and the runtime
// folder (temporary images); and the manager libraries over a fresh store.
class ScopedConsoleFolders {
public:
    ScopedConsoleFolders();
    ~ScopedConsoleFolders();
    std::filesystem::path ProgramFolder() const { return m_program.Path(); }
    std::filesystem::path RuntimeFolder() const { return m_runtime.Path(); }
    // The window-state values' file.
    std::string StateFile() const { return m_state.File("ostrel.conf"); }

private:
    TempDir m_state;
    TempDir m_program;
    TempDir m_runtime;
    std::string m_previousRuntime;
    ScopedStore m_store;
    std::unique_ptr<CManagerHub> m_hub;
};

// A scanner layer whose scanners the test plugs in and out.
class FakeScannerLayer : public ostrel::shell::IScannerLayer {
public:
    struct Entry {
        int inUse = 1;
        int format = 2001;
        int isoFlag = 0;
    };
    std::vector<std::unique_ptr<Entry>> entries;
    std::atomic<int> count{0};
    int initResult = 0;
    int matcherResult = 0;
    int matcherFormat = 0;
    int initCalls = 0, uninitCalls = 0, deletedMatchers = 0;
    ostrel::shell::ScannerChangeCallback callback = nullptr;
    void* context = nullptr;

    // Plugs in (or pulls out) scanners until `n` are present and calls the
    // change callback from a thread of its own, as the real layer does.
    void PlugFromThread(int n);

    int InitScanners() override;
    int UninitScanners() override;
    int GetScannerErrorString(int status, char* text) override;
    void SetScannerChangeCallback(ostrel::shell::ScannerChangeCallback cb, void* ctx) override;
    int GetScannerCount() override { return count; }
    ostrel::shell::ScannerEntry GetScannerEntry(int index) override;
    bool IsScannerEntryInUse(ostrel::shell::ScannerEntry entry) override;
    void SetScannerTemplateFormat(ostrel::shell::ScannerEntry entry, int format, int isoFlag) override;
    int CreateMatcher(ostrel::shell::MatcherHandle* matcher) override;
    int DeleteMatcher(ostrel::shell::MatcherHandle matcher) override;
    int GetMatcherErrorString(int status, char* text) override;
    void SetMatcherTemplateFormat(ostrel::shell::MatcherHandle matcher, int format, int isoFlag) override;
};

// Makes and loads a main frame, and destroys it at the end unless a close
// already did.
template <class Frame = CMainFrame>
class FrameHolder {
public:
    template <class... Args>
    explicit FrameHolder(Args&&... args) : frame(new Frame(std::forward<Args>(args)...))
    {
        loaded = frame->LoadFrame();
    }
    ~FrameHolder()
    {
        if (frame && !frame->IsBeingDeleted())
            frame->Destroy();
        PumpUntil([this] { return !frame; });
    }
    Frame* operator->() const { return frame.get(); }
    // Runs the events until a close has destroyed the frame.
    bool WaitDestroyed() { return PumpUntil([this] { return !frame; }); }
    wxWeakRef<Frame> frame;
    bool loaded = false;
};

} // namespace ostrel::test
