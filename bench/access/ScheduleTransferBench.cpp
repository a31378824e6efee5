// The schedule window's "Transfer to Device" as the access-control library
// runs it: 10 timezones (each with its nine rows of time codes) and then 5
// holiday sets (8 dates each) written to 64 simulated readers, one after the
// other on the library's thread. Measured: the whole transfer and the time
// per reader ("per_reader", in seconds). The store is a fresh one in a temporary folder.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "app/core/ManagerHub.h"
#include "app/records/DeviceListItem.h"
#include "app/records/RecordText.h"
#include "app/records/ScheduleRecords.h"
#include "app/records/ops/BastionOps.h"
#include "app/records/ops/WardenOps.h"
#include "platform/managers/sim/Sim.h"

namespace {

constexpr int kReaders = 64;
constexpr int kTimezones = 10;
constexpr int kHolidaySets = 5;
constexpr uint32_t kFirstReader = 0x30000000u + 3001;

CObLinkedList g_devices;
// Atomic because Count runs on the library's thread while the benchmark's thread resets and reads
// them.
std::atomic<int> g_done{0}, g_failed{0};

int Count(DeviceJobResult* result)
{
    ++g_done;
    if (result && result->nResult != 0)
        ++g_failed;
    return 0;
}

// Holiday sets go in before the timezones, whose time codes refer to them by the IDs returned
// here. The first refused insert or update ends the seeding with false.
bool Seed()
{
    const uint32_t models[] = {MODEL_KAVIO, MODEL_TARVO, MODEL_ORVEX, MODEL_LUNET};
    for (int i = 0; i < kReaders; ++i) {
        const uint32_t id = kFirstReader + static_cast<uint32_t>(i);
        if (ostrel::sim::AddReader(id, models[i % 4], "Door " + std::to_string(i + 1), "", true) < 0)
            return false;
        DeviceListItem device{};
        device.nDeviceID = id;
        device.nModel = models[i % 4];
        AddRecordCopy(g_devices, device);
    }
    int holidaySets[kHolidaySets] = {};
    for (int h = 0; h < kHolidaySets; ++h) {
        HolidayBasicInfo set{};
        CopyRecordText(set.szName, "Holidays " + std::to_string(h + 1));
        holidaySets[h] = OSTREL_CALL(Warden, InsertHolidayBasicInfo, &set);
        CObLinkedList dates;
        // Set h starts 40 days after the one before and its dates lie 5 days apart: set 1 covers
        // days 40 to 75 from the base and set 2 starts at day 80, so no date is in two sets.
        for (int d = 0; d < 8; ++d)
            AddRecordCopy(dates, HolidayDataInfo{1'735'689'600 + (h * 40 + d * 5) * 86400, d % 2, 1 + d % 3});
        if (holidaySets[h] <= 0 || OSTREL_CALL(Warden, UpdateHolidayDataInfo, holidaySets[h], &dates) < 0)
            return false;
    }
    for (int t = 0; t < kTimezones; ++t) {
        TimezoneBasicInfo zone{};
        CopyRecordText(zone.szName, "Shift " + std::to_string(t + 1));
        const int id = OSTREL_CALL(Warden, InsertTimezoneBasicInfo, &zone);
        CObLinkedList rows;
        for (int row = 0; row < 9; ++row) {
            TimecodeInfo code{};
            code.nRow = row;
            // Rows 7 and 8 get two neighbouring holiday sets, rows 0 to 6 none: timezone 4 takes
            // the sets at index 1 and 2.
            code.nHolidayID = row >= 7 ? holidaySets[(t + row) % kHolidaySets] : 0;
            // Each term lasts 240 and starts 480 after the one before, shifted by 10 per timezone;
            // timezone 9 gets 90-330, 570-810 and 1050-1290.
            for (int term = 0; term < 3; ++term)
                code.terms[term] = {term * 480 + t * 10, term * 480 + t * 10 + 240};
            AddRecordCopy(rows, code);
        }
        if (id <= 0 || OSTREL_CALL(Warden, UpdateTimecodeInfo, id, &rows) < 0)
            return false;
    }
    return true;
}

void TransferToReaders(benchmark::State& state)
{
    for (auto _ : state) {
        // Reset in every iteration, so the check after the loop sees the last transfer only: two
        // calls, each reporting 64 readers, make 128.
        g_done = 0;
        g_failed = 0;
        if (OSTREL_CALL(Warden, UpdateTimecodeInfoToDevice, &g_devices, &Count) < 0 ||
            OSTREL_CALL(Warden, UpdateHolidayToDevice, &g_devices, &Count) < 0) {
            state.SkipWithError("the transfer failed");
            return;
        }
    }
    if (g_done != 2 * kReaders || g_failed != 0)
        state.SkipWithError("not every reader took the schedules");
    state.counters["readers"] = kReaders;
    // The flags give iterations times 64 divided by the elapsed time, then invert it: five
    // transfers of 3.2 s each come to 16 s / 320 = 0.05 s a reader.
    state.counters["per_reader"] = benchmark::Counter(
        kReaders, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/ostrel-bench-XXXXXX";
    // mkdtemp replaces the X characters in place, which is why the path is a mutable string.
    if (!mkdtemp(folder.data()))
        return 1;
    // Set before the libraries are loaded and the server is connected, so that the path is there
    // when the store is opened.
    setenv("OSTREL_STORE", (std::filesystem::path(folder) / "store.db").string().c_str(), 1);
    const std::string bin = std::filesystem::canonical("/proc/self/exe").parent_path().string();
    auto hub = std::make_unique<CManagerHub>(bin, [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
    SetManagerHub(hub.get());
    hub->LoadLibraries();
    int rc = 1;
    if (OSTREL_CALL(Bastion, ConnectToServer, "127.0.0.1", 1480) < 0 || !Seed()) {
        std::fprintf(stderr, "cannot set up the store\n");
    } else {
        // Wall time is used because the work is done on the library's thread, which the calling
        // thread's CPU time would miss.
        benchmark::RegisterBenchmark("TransferTimezonesAndHolidaysTo64Readers", TransferToReaders)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5)
            ->UseRealTime();
        benchmark::RunSpecifiedBenchmarks();
        rc = 0;
    }
    benchmark::Shutdown();
    g_devices.RemoveAll();
    // The global pointer is cleared before the hub is destroyed, so it does not dangle; the folder
    // goes last, after the hub that used the store in it.
    SetManagerHub(nullptr);
    hub.reset();
    std::filesystem::remove_all(folder);
    return rc;
}
