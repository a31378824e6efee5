// Live status of 256 registered readers: a thread standing in for the
// installation library's own calls the device list's two status callbacks at
// 1 000 reports a second for 10 seconds, while the main frame runs its event
// loop with the Device tree and the device list on screen. Measured: the
// reports applied, the longest queue of reports waiting for the UI thread,
// and how late the UI thread answers a probe posted every 10 ms (its
// responsiveness). Runs under a display (xvfb-run); the store is a fresh one
// in a temporary folder.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/app.h>

#include "app/PalisarApp.h"
#include "app/Settings.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/ManagerHub.h"
#include "bench/support/BenchConsole.h"
#include "devices/DeviceListView.h"
#include "devices/DeviceStatus.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"
#include "shell/ShortcutBar.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kReaders = 256;
constexpr int kReportsPerSecond = 1000;
constexpr int kSeconds = 10;
constexpr auto kProbePeriod = std::chrono::milliseconds(10);

// 256 readers registered, reached through the server, of four models.
void SeedReaders()
{
    const uint32_t models[] = {MODEL_WENLO, MODEL_TARVO, MODEL_ORVEX, MODEL_LUNET};
    for (int i = 0; i < kReaders; ++i) {
        const uint32_t id = 5000 + static_cast<uint32_t>(i);
        ostrel::sim::AddReader(id, models[i % 4], std::to_string(id) + "[10.1." + std::to_string(i / 200) + "." +
                                                     std::to_string(i % 200 + 1) + "]",
                               "10.1." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1), true);
    }
}

// The UI thread's lateness in answering the probes, in milliseconds.
struct Probes {
    std::mutex mutex;
    std::vector<double> lateness;
};

void StatusStorm(benchmark::State& state)
{
    CMainFrame* frame = GetMainFrame();
    std::vector<DeviceListItem> devices;
    for (const DeviceListItem* device : GetDeviceListView()->m_listDevices.Items<DeviceListItem>())
        devices.push_back(*device);

    for (auto _ : state) {
        ResetDeviceStatusFigures();
        Probes probes;
        std::atomic<bool> done{false};
        std::atomic<size_t> sent{0};
        // The library's thread: reports at a steady 1 000 a second, the
        // statuses a reader goes through (connected, reachable, gone, locked).
        std::thread library([&] {
            const int32_t statuses[] = {100, 0, -201, 100, -313, 100};
            const auto start = Clock::now();
            auto nextProbe = start;
            for (int n = 0; n < kReportsPerSecond * kSeconds; ++n) {
                std::this_thread::sleep_until(start + std::chrono::microseconds(n * 1000000LL / kReportsPerSecond));
                DeviceListItem device = devices[static_cast<size_t>(n * 7) % devices.size()];
                const int32_t status = statuses[(n / static_cast<int>(devices.size())) % 6];
                if (n % 2)
                    DeviceConnectCallback(&device, status);
                else
                    ServerDeviceStatusCallback(&device, status);
                ++sent;
                if (Clock::now() >= nextProbe) {
                    const auto posted = Clock::now();
                    wxTheApp->CallAfter([&probes, posted] {
                        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - posted).count();
                        std::lock_guard lock(probes.mutex);
                        probes.lateness.push_back(ms);
                    });
                    nextProbe += kProbePeriod;
                }
            }
            done = true;
        });
        // The UI thread runs its loop as the console does.
        while (!done || GetDeviceStatusFigures().handled < sent) {
            while (wxTheApp->Pending())
                wxTheApp->Dispatch();
            wxTheApp->ProcessPendingEvents();
            wxTheApp->ProcessIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        library.join();
        wxTheApp->ProcessPendingEvents();

        const DeviceStatusFigures figures = GetDeviceStatusFigures();
        std::vector<double> lateness;
        {
            std::lock_guard lock(probes.mutex);
            lateness = probes.lateness;
        }
        std::sort(lateness.begin(), lateness.end());
        state.counters["reports"] = static_cast<double>(figures.handled);
        state.counters["longest_queue"] = static_cast<double>(figures.longestQueue);
        state.counters["off_ui_thread"] = static_cast<double>(figures.handledOffUiThread);
        state.counters["ui_late_p50_ms"] = lateness.empty() ? 0 : lateness[lateness.size() / 2];
        state.counters["ui_late_p99_ms"] = lateness.empty() ? 0 : lateness[lateness.size() * 99 / 100];
        state.counters["ui_late_max_ms"] = lateness.empty() ? 0 : lateness.back();
    }
    (void)frame;
}
BENCHMARK(StatusStorm)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ostrel::bench::BenchConsole console;
    if (!console.Start(argc, argv, SeedReaders, RegisterDeviceViews))
        return 1;
    console.frame->m_pDeviceTree->SelectTreeItem(console.frame->m_pDeviceTree->GetRootItem());
    console.frame->m_pDeviceTree->ExpandAll();
    console.WaitShown();
    fprintf(stderr, "%d readers listed\n", GetDeviceListView()->m_listDevices.GetCount());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
