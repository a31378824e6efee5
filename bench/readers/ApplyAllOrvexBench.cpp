// "Apply All Page" from an Orvex to 64 other Orvex readers, as Apply to Others
// runs it for each ticked reader: the status window names the target, the
// target's whole record is read, the shown reader's sections laid over it and
// the record written back. Reported: the time per target. A second case times
// one whole-record read and one write of every section through the device
// library. Runs under a display (xvfb-run); the store is a fresh one in a
// temporary folder, with no injected delays.

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/PalisarApp.h"
#include "app/core/ManagerHub.h"
#include "app/records/ops/FleetOps.h"
#include "bench/support/BenchConsole.h"
#include "devices/DeviceListView.h"
#include "platform/managers/sim/Sim.h"
#include "readers/container/ReaderCalls.h"
#include "readers/container/ReaderInfoBasic.h"
#include "shell/FrameViews.h"
#include "shell/MainFrame.h"

namespace {

constexpr uint32_t kSource = 8000;
constexpr int kTargets = 64;

void SeedReaders()
{
    for (int i = 0; i <= kTargets; ++i) {
        const uint32_t id = kSource + static_cast<uint32_t>(i);
        ostrel::sim::AddReader(id, MODEL_ORVEX, std::to_string(id), "10.3." + std::to_string(i / 200) + "." +
                                                                        std::to_string(i % 200 + 1),
                               true);
    }
}

using Clock = std::chrono::steady_clock;

void ApplyAllToSixtyFourOrvex(benchmark::State& state)
{
    CMainFrame* frame = GetMainFrame();
    auto* orvex = dynamic_cast<CReaderInfoBasic*>(frame->GetView(ostrel::shell::kPageOrvex));
    if (!orvex || orvex->LoadDevice(kSource) != 1) {
        state.SkipWithError("the source Orvex does not load");
        return;
    }
    int64_t targets = 0;
    Clock::duration spent{};
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 1; i <= kTargets; ++i) {
            const uint32_t target = kSource + static_cast<uint32_t>(i);
            ostrel::readers::ShowWriting(target);
            orvex->ApplyAllToDevice(target);
            ostrel::readers::HideStatus();
            ++targets;
        }
        spent += Clock::now() - start;
    }
    state.counters["targets"] = static_cast<double>(targets);
    state.counters["ms_per_target"] =
        targets ? std::chrono::duration<double, std::milli>(spent).count() / static_cast<double>(targets) : 0.0;
    state.counters["writes"] = ostrel::sim::CallCount("SetDeviceInfoToORVX");
    ostrel::sim::Reset();
}
BENCHMARK(ApplyAllToSixtyFourOrvex)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void WholeRecordReadAndWrite(benchmark::State& state)
{
    DeviceListItem* device = TheApp().FindDevice(kSource + 1);
    if (!device) {
        state.SkipWithError("no device");
        return;
    }
    auto update = std::make_unique<DeviceInfoUpdate>();
    for (uint8_t& flag : update->flags)
        flag = 1;
    for (auto _ : state) {
        if (OSTREL_CALL(Fleet, GetDeviceInfoFromORVX, device, &update->body) < 0 ||
            OSTREL_CALL(Fleet, SetDeviceInfoToORVX, device, update.get()) < 0)
            state.SkipWithError("the reader refused");
    }
}
BENCHMARK(WholeRecordReadAndWrite)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();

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
    std::fprintf(stderr, "%d devices listed\n", GetDeviceListView()->m_listDevices.GetCount());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
