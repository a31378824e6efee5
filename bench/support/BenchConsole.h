#pragma once

// The console as window benchmarks run it: wxWidgets started on the display
// (xvfb-run), a fresh store in a temporary folder opened through the
// authentication library, the manager libraries beside the benchmark, an
// administrator logged in, and the main frame shown in the Device mode.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>

#include "app/PalisarApp.h"
#include "app/Registry.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/ManagerHub.h"
#include "app/core/Paths.h"
#include "app/records/ops/BastionOps.h"
#include "shell/MainFrame.h"
#include "shell/ShortcutBar.h"

namespace ostrel::bench {

class BenchConsole {
public:
    // Starts everything; `seed` fills the store, `registerViews` registers the
    // frame's views. False (after saying why) when something cannot start.
    bool Start(int& argc, char** argv, const std::function<void()>& seed, const std::function<void()>& registerViews)
    {
        wxApp::SetInstance(new BenchApp);
        if (!wxEntryStart(argc, argv)) {
            std::fprintf(stderr, "cannot start wxWidgets (run under xvfb-run)\n");
            return false;
        }
        m_bStarted = true;
        wxTheApp->CallOnInit();
        m_loop = wxTheApp->GetTraits()->CreateEventLoop();
        wxEventLoopBase::SetActive(m_loop);

        // $TMPDIR may name a folder in memory, so that the store's commits
        // cost what the console does, not what a shared disk does.
        const char* tmp = std::getenv("TMPDIR");
        std::string folderTemplate = std::string(tmp && *tmp ? tmp : "/tmp") + "/ostrel-bench-XXXXXX";
        if (!mkdtemp(folderTemplate.data())) {
            std::fprintf(stderr, "cannot make a folder under %s\n", folderTemplate.c_str());
            return false;
        }
        m_folder = folderTemplate;
        OpenRegistry((m_folder / "ostrel.conf").string());
        SetExecutableFolder(m_folder.string());
        setenv("OSTREL_STORE", (m_folder / "store.db").string().c_str(), 1);
        const std::string bin = std::filesystem::canonical("/proc/self/exe").parent_path().string();
        m_hub = std::make_unique<CManagerHub>(
            bin, [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
        SetManagerHub(m_hub.get());
        m_hub->LoadLibraries();
        if (OSTREL_CALL(Bastion, ConnectToServer, "127.0.0.1", 1480) < 0) {
            std::fprintf(stderr, "cannot open the store\n");
            return false;
        }
        seed();
        CObLinkedList none;
        FillAdminPrivilegeList(TheApp().m_pAdminPrivilegeList.get(), ADMIN_LEVEL_ADMINISTRATOR, "admin", &none);
        registerViews();

        frame = new CMainFrame(nullptr);
        if (!frame->LoadFrame()) {
            std::fprintf(stderr, "cannot make the main frame\n");
            frame = nullptr;
            return false;
        }
        frame->Show();
        frame->GetShortcutBar()->ClickItem(kItemDevice);
        return true;
    }

    // Lets the window manager show the frame and the frame paint.
    void WaitShown()
    {
        for (int i = 0; i < 200 && !frame->IsShownOnScreen(); ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        wxTheApp->Yield(true);
    }

    ~BenchConsole()
    {
        if (frame) {
            frame->Destroy();
            wxTheApp->Yield(true);
        }
        if (m_hub) {
            OSTREL_CALL(Bastion, DisconnectFromServer);
            SetManagerHub(nullptr);
        }
        OpenRegistry("");
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder);
        if (m_loop) {
            wxEventLoopBase::SetActive(nullptr);
            delete m_loop;
        }
        if (m_bStarted)
            wxEntryCleanup();
    }

    CMainFrame* frame = nullptr;

private:
    class BenchApp : public CPalisarApp {
    public:
        bool OnInit() override
        {
            wxInitAllImageHandlers();
            return true;
        }
    };

    bool m_bStarted = false;
    wxEventLoopBase* m_loop = nullptr;
    std::filesystem::path m_folder;
    std::unique_ptr<CManagerHub> m_hub;
};

} // namespace ostrel::bench
