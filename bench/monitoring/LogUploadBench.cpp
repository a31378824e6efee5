// "Upload Log" of the Log List from one simulated reader that logged 10 000
// events, each with its photo: read from the reader, stored in batches of 100
// with their photos, listed. Measured per upload of all 10 000 ("entries_per_s"
// and the time per 1000 entries); the pause the page makes between two
// readers is left out. Runs under a display (xvfb-run); the store is a fresh
// one in a temporary folder.

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>
#include <wx/checkbox.h>
#include <wx/modalhook.h>

#include "app/core/ManagerHub.h"
#include "app/records/DeviceListItem.h"
#include "attendance/UploadLogTreeDlg.h"
#include "bench/support/BenchConsole.h"
#include "monitoring/Monitoring.h"
#include "monitoring/MonitoringLog.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "shell/MainFrame.h"
#include "shell/ShortcutBar.h"
#include "devices/DeviceTreeDialog.h"

namespace {

constexpr int kEntries = 10000;
constexpr uint32_t kReader = 0x30000000u + 2001;
constexpr const char* kReaderName = "Lobby";
constexpr int32_t kFirstTime = 1'735'700'000; // the first days of 2025

ostrel::bench::BenchConsole* g_console = nullptr;

// The reader and its 10 000 events, one a minute, each with its photo.
void Seed()
{
    ostrel::sim::AddReader(kReader, MODEL_TARVO, kReaderName, "10.0.0.21", true);
    ostrel::sim::ClearReaderEvents(kReader);
    for (int i = 0; i < kEntries; ++i) {
        ostrel::sim::ReaderEvent event;
        event.time = kFirstTime + i * 60;
        event.code = 55;
        event.userId = static_cast<uint32_t>(100001 + i % 500);
        event.imageFlag = 1;
        event.photo = ostrel::sim::MakeEventPhoto(kReader, MODEL_TARVO, event.time);
        ostrel::sim::AddReaderEvent(kReader, event);
    }
}

// Answers the upload's device picker: "Upload All Log" from the reader.
class PickerAnswer : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override
    {
        auto* picker = dynamic_cast<CUploadLogTreeDlg*>(dialog);
        if (!picker)
            return wxID_CANCEL;
        picker->OnInitDialog();
        picker->m_checkUploadAllLog->SetValue(true);
        picker->OnBnClickedUploadAllLog();
        Check(*picker->m_treeDevice, picker->m_treeDevice->GetRootItem());
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        picker->OnOK(ok);
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}

private:
    template <class Tree>
    static void Check(Tree& tree, const wxTreeItemId& item)
    {
        if (!item.IsOk())
            return;
        if (tree.GetItemText(item) == kReaderName)
            tree.SetCheck(item, true);
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
             child = tree.GetNextChild(item, cookie))
            Check(tree, child);
    }
};

CMonitoringLog* LogPage()
{
    auto* view = dynamic_cast<CMonitoring*>(g_console->frame->GetView(ostrel::shell::kPageMonitoring));
    return view ? view->GetLogPage() : nullptr;
}

void UploadAll(benchmark::State& state)
{
    CMonitoringLog* page = LogPage();
    if (!page) {
        state.SkipWithError("no Log List");
        return;
    }
    page->m_nUploadPauseMs = 0;
    PickerAnswer answer;
    answer.Register();
    int stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ostrel::store::WithWriteTx([](SQLite::Database& db) { return db.exec("DELETE FROM event_log"); });
        state.ResumeTiming();
        page->UploadLogsFromDevices();
        state.PauseTiming();
        stored = ostrel::store::WithDb([](SQLite::Database& db) {
            SQLite::Statement count(db, "SELECT (SELECT count(*) FROM event_log) + (SELECT count(*) FROM event_log_image)");
            return count.executeStep() ? count.getColumn(0).getInt() : -1;
        });
        state.ResumeTiming();
    }
    answer.Unregister();
    if (stored != 2 * kEntries)
        state.SkipWithError("not every entry and photo was stored");
    state.counters["entries_per_s"] =
        benchmark::Counter(kEntries, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["per_1000"] = benchmark::Counter(
        kEntries / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void RegisterViews()
{
    RegisterMonitoringViews();
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ostrel::bench::BenchConsole console;
    g_console = &console;
    if (!console.Start(argc, argv, Seed, RegisterViews))
        return 1;
    console.frame->GetShortcutBar()->ClickItem(kItemMonitoring);
    if (auto* view = dynamic_cast<CMonitoring*>(console.frame->GetView(ostrel::shell::kPageMonitoring)))
        view->SelectPage(CMonitoring::kPageLog);
    console.WaitShown();
    benchmark::RegisterBenchmark("UploadAllLog10000WithPhotos", UploadAll)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
