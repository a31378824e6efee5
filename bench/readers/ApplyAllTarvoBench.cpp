// "Apply All Page" from a Tarvo reader to 64 other Tarvo readers, and from a
// Vimra to 64 Vimras, as Apply to Others runs it for each checked target: the
// status window naming the target,
// the target's control gate off, every page but the Camera page copying its
// section, the gate on again. Each page reads the source's section at most
// once (the first time it does not hold it) and never reads a target.
// Reported: the time per target and the number of section reads. The pages
// that have no editor yet hold their section as it stands, so the figure grows
// by itself as the page kinds come (the operation-mode pages are the real
// ones). Runs under a display (xvfb-run), over a fresh store in a temporary
// folder, with no injected delays.

#include <chrono>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/PalisarApp.h"
#include "bench/support/BenchConsole.h"
#include "devices/DeviceListView.h"
#include "platform/managers/sim/Sim.h"
#include "readers/container/ReaderInfoBasic.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"

namespace {

constexpr uint32_t kTarvoSource = 8000;
constexpr uint32_t kVimraSource = 9000;
constexpr int kTargets = 64;

void SeedReaders()
{
    for (auto [source, model, net] : {std::tuple{kTarvoSource, MODEL_TARVO, 3}, std::tuple{kVimraSource, MODEL_VIMRA, 4}})
        for (int i = 0; i <= kTargets; ++i) {
            const uint32_t id = source + static_cast<uint32_t>(i);
            ostrel::sim::AddReader(id, model, std::to_string(id),
                                   "10." + std::to_string(net) + ".0." + std::to_string(i + 1), true);
        }
}

// Every section read of the pages' kinds, whichever reader it asked.
int SectionReads()
{
    int reads = 0;
    for (const char* op : {"SelectOPModeInfoFromTRV", "SelectOPModeInfoFromVMR", "SelectFaceConfigFromDevice",
                           "SelectTAEventConfigFromDevice", "SelectResourceConfigFromDevice",
                           "SelectInterphoneConfigFromDevice"})
        reads += ostrel::sim::CallCount(op);
    return reads;
}

void ApplyAllPagesToTargets(benchmark::State& state, uint32_t source)
{
    CMainFrame* frame = GetMainFrame();
    for (const TreeItemData* record : frame->m_listDevices.Items<TreeItemData>())
        if (record->nItemID == source && record->hTreeItem) {
            frame->m_pDeviceTree->EnsureVisible(wxTreeItemId(record->hTreeItem));
            frame->m_pDeviceTree->SelectItem(wxTreeItemId(record->hTreeItem));
        }
    auto* container = dynamic_cast<CReaderInfoBasic*>(frame->GetView(frame->m_nPageIndex));
    if (!container) {
        state.SkipWithError("the source's container is not shown");
        return;
    }
    std::vector<DeviceListItem*> targets;
    for (int i = 1; i <= kTargets; ++i)
        targets.push_back(TheApp().FindDevice(source + static_cast<uint32_t>(i)));
    ostrel::sim::Reset();
    int64_t applied = 0;
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (DeviceListItem* target : targets) {
            container->ApplyToTarget(target, true);
            ++applied;
        }
        spent += std::chrono::steady_clock::now() - start;
    }
    state.counters["targets"] = static_cast<double>(applied);
    state.counters["ms_per_target"] =
        applied ? std::chrono::duration<double, std::milli>(spent).count() / static_cast<double>(applied) : 0.0;
    state.counters["source_reads"] = SectionReads();
    state.counters["gate_calls"] = ostrel::sim::CallCount("ExecuteEnableControlToDevice");
}
BENCHMARK_CAPTURE(ApplyAllPagesToTargets, Tarvo, kTarvoSource)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(ApplyAllPagesToTargets, Vimra, kVimraSource)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ostrel::bench::BenchConsole console;
    if (!console.Start(argc, argv, SeedReaders, [] {
            RegisterDeviceViews();
            RegisterReaderViews();
        }))
        return 1;
    console.WaitShown();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
