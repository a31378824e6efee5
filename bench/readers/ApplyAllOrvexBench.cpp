// "Apply All Page" from an Orvex to 64 other Orvex readers, and from a Mifare
// Wenlo to 64 Mifare Wenlos, as Apply to Others runs it for each ticked
// reader: the status window names the target, the pages that show the source
// prepare (the Wenlo's operation-mode page sends the target its smart-card
// configuration), the target's whole record is read, the shown reader's
// sections laid over it and the record written back. Reported: the time per
// target. A second case times one whole-record read and one write of every
// section through the device library. Runs under a display (xvfb-run); the
// store is a fresh one in a temporary folder, with no injected delays.

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/PalisarApp.h"
#include "app/core/ManagerHub.h"
#include "app/records/MifareLayout.h"
#include "app/records/ops/FleetOps.h"
#include "bench/support/BenchConsole.h"
#include "devices/DeviceListView.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "readers/container/ReaderCalls.h"
#include "readers/container/ReaderInfoBasic.h"
#include "shell/FrameViews.h"
#include "shell/MainFrame.h"

namespace {

constexpr uint32_t kSource = 8000;
constexpr uint32_t kWenloSource = 9000;
constexpr int kTargets = 64;

void SeedReaders()
{
    for (int i = 0; i <= kTargets; ++i) {
        const uint32_t id = kSource + static_cast<uint32_t>(i);
        ostrel::sim::AddReader(id, MODEL_ORVEX, std::to_string(id), "10.3." + std::to_string(i / 200) + "." +
                                                                        std::to_string(i % 200 + 1),
                               true);
        const uint32_t wenlo = kWenloSource + static_cast<uint32_t>(i);
        ostrel::sim::AddReader(wenlo, MODEL_WENLO, std::to_string(wenlo), "10.5.0." + std::to_string(i + 1), true);
    }
    // Mifare Wenlos; the source's card configuration holds a layout, so that
    // every target is sent it.
    ostrel::store::WithDb([](SQLite::Database& db) {
        SQLite::Statement text(db, "UPDATE device SET model_text = ? WHERE model = ?");
        text.bind(1, "WNL-M");
        text.bind(2, static_cast<int64_t>(MODEL_WENLO));
        return text.exec();
    });
    MifareConfig config{};
    config.layout.nCisBlock = 4;
    ostrel::sim::WriteSection(kWenloSource, ostrel::sim::kSectionSmartCard,
                              std::string(reinterpret_cast<const char*>(&config), sizeof config));
}

using Clock = std::chrono::steady_clock;

void ApplyAllToSixtyFour(benchmark::State& state, int framePage, uint32_t source)
{
    CMainFrame* frame = GetMainFrame();
    auto* container = dynamic_cast<CReaderInfoBasic*>(frame->GetView(framePage));
    if (!container || container->LoadDevice(source) != 1) {
        state.SkipWithError("the source reader does not load");
        return;
    }
    ostrel::sim::Reset();
    int64_t targets = 0;
    Clock::duration spent{};
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 1; i <= kTargets; ++i) {
            const uint32_t target = source + static_cast<uint32_t>(i);
            ostrel::readers::ShowWriting(target);
            container->ApplyAllToDevice(target);
            ostrel::readers::HideStatus();
            ++targets;
        }
        spent += Clock::now() - start;
    }
    state.counters["targets"] = static_cast<double>(targets);
    state.counters["ms_per_target"] =
        targets ? std::chrono::duration<double, std::milli>(spent).count() / static_cast<double>(targets) : 0.0;
    state.counters["writes"] = ostrel::sim::CallCount("SetDeviceInfoToORVX");
    state.counters["card_writes"] = ostrel::sim::CallCount("SetMifareConfigToDevice");
    ostrel::sim::Reset();
}

void ApplyAllToSixtyFourOrvex(benchmark::State& state)
{
    ApplyAllToSixtyFour(state, ostrel::shell::kPageOrvex, kSource);
}
BENCHMARK(ApplyAllToSixtyFourOrvex)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void ApplyAllToSixtyFourWenlo(benchmark::State& state)
{
    ApplyAllToSixtyFour(state, ostrel::shell::kPageWenlo, kWenloSource);
}
BENCHMARK(ApplyAllToSixtyFourWenlo)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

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
