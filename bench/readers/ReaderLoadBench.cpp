// Loading readers into their containers, as a selection in the Device tree
// does it: the server's record, the reader's own record, the refresh of the
// server copy when the reader reports other firmware, the remembered tab's
// page. Two cases: one reader of each of the eleven models in turn, each
// reporting new firmware every time (so every load refreshes the server copy),
// and two readers of one model shown alternately a thousand times. Reported:
// the time per load. Runs under a display (xvfb-run); the store is a fresh one
// in a temporary folder, with no injected delays.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/BenchConsole.h"
#include "devices/DeviceListView.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "readers/container/ReaderInfoBasic.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"
#include "shell/ShortcutBar.h"

namespace {

constexpr uint32_t kModels[] = {MODEL_KAVIO, MODEL_ORVEX, MODEL_SELKA, MODEL_WENLO, MODEL_TARVO, MODEL_ULVAN,
                                MODEL_LUNET, MODEL_YARROW, MODEL_VIMRA, MODEL_RUNDO};
constexpr uint32_t kFirstId = 7000;
constexpr uint32_t kSecondLunet = 7100;
// The RF reader sits behind the first Lunet.
constexpr uint32_t kRfReader = ((kFirstId + 6) << 4) | 14;

void SeedReaders()
{
    for (size_t i = 0; i < std::size(kModels); ++i) {
        const uint32_t id = kFirstId + static_cast<uint32_t>(i);
        ostrel::sim::AddReader(id, kModels[i], std::to_string(id), "10.2.0." + std::to_string(i + 1), true);
    }
    ostrel::sim::AddReader(kSecondLunet, MODEL_LUNET, std::to_string(kSecondLunet), "10.2.0.100", true);
    ostrel::sim::AddReader(kRfReader, MODEL_RF_READER, std::to_string(kRfReader) + "[RF-Device]", "", true);
    ostrel::sim::SetReaderLine(kRfReader, kFirstId + 6);
    ostrel::store::WithDb([](SQLite::Database& db) {
        SQLite::Statement host(db, "UPDATE device SET parent_id = ?, conn_type = 4 WHERE device_id = ?");
        host.bind(1, static_cast<int64_t>(kFirstId + 6));
        host.bind(2, static_cast<int64_t>(kRfReader));
        host.exec();
        return 0;
    });
}

using Clock = std::chrono::steady_clock;

double MsPerLoad(Clock::duration spent, int64_t loads)
{
    return loads ? std::chrono::duration<double, std::milli>(spent).count() / static_cast<double>(loads) : 0.0;
}

wxTreeItemId ItemOf(CMainFrame* frame, uint32_t id)
{
    for (const TreeItemData* record : frame->m_listDevices.Items<TreeItemData>())
        if (record->nItemID == id && record->hTreeItem)
            return wxTreeItemId(record->hTreeItem);
    return {};
}

void EachModelInTurn(benchmark::State& state)
{
    CMainFrame* frame = GetMainFrame();
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < std::size(kModels); ++i)
        ids.push_back(kFirstId + static_cast<uint32_t>(i));
    ids.push_back(kRfReader);
    std::vector<wxTreeItemId> items;
    for (uint32_t id : ids) {
        items.push_back(ItemOf(frame, id));
        frame->m_pDeviceTree->EnsureVisible(items.back());
    }
    int round = 0;
    int64_t loads = 0;
    Clock::duration spent{};
    for (auto _ : state) {
        state.PauseTiming();
        // Every reader reports firmware the server has not seen yet.
        const std::string firmware = "V9." + std::to_string(++round);
        for (uint32_t id : ids)
            ostrel::sim::SetReaderIdentity(id, "", "", firmware);
        state.ResumeTiming();
        const auto start = Clock::now();
        for (const wxTreeItemId& item : items) {
            frame->m_pDeviceTree->SelectItem(item); // as the operator's click
            ++loads;
        }
        spent += Clock::now() - start;
    }
    state.counters["loads"] = static_cast<double>(loads);
    state.counters["ms_per_load"] = MsPerLoad(spent, loads);
    state.counters["refreshes"] = ostrel::sim::CallCount("UpdateDeviceBasicInfo");
    ostrel::sim::Reset();
}
BENCHMARK(EachModelInTurn)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void SwitchTwoReaders(benchmark::State& state)
{
    CMainFrame* frame = GetMainFrame();
    const wxTreeItemId items[] = {ItemOf(frame, kFirstId + 6), ItemOf(frame, kSecondLunet)};
    for (const wxTreeItemId& item : items)
        frame->m_pDeviceTree->EnsureVisible(item);
    int64_t loads = 0;
    Clock::duration spent{};
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < 1000; ++i) {
            frame->m_pDeviceTree->SelectItem(items[i % 2]);
            ++loads;
        }
        spent += Clock::now() - start;
    }
    state.counters["ms_per_load"] = MsPerLoad(spent, loads);
}
BENCHMARK(SwitchTwoReaders)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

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
