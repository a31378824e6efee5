// Importing 10 000 users with cards from a CSV file into a fresh store: the
// file read record by record, each user's basic data, default access group
// and card written through the user library.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "app/core/ManagerHub.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "users/io/UserImport.h"
#include "users/io/UserImportCells.h"

namespace fs = std::filesystem;
using namespace ostrel::userio;

namespace {

constexpr int kUsers = 10000;

std::string UsersFile()
{
    std::string text = "User ID,Name,Department,Card No.,Bypass\r\n";
    for (int i = 1; i <= kUsers; ++i)
        text += std::to_string(100000 + i) + ",Employee " + std::to_string(i) + ",Plant/Line " +
                std::to_string(i % 20) + "," + std::to_string(3000000 + i) + "-5-6-7," + (i % 10 == 0 ? "Y" : "N") +
                "\r\n";
    return text;
}

void BM_ImportUsersWithCards(benchmark::State& state)
{
    char folderTemplate[] = "/tmp/ostrel-bench-XXXXXX";
    const fs::path folder = mkdtemp(folderTemplate);
    const std::string bin = fs::canonical("/proc/self/exe").parent_path().string();
    CManagerHub hub(bin, [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
    SetManagerHub(&hub);
    hub.LoadLibraries();
    const std::string file = UsersFile();
    ImportSettings settings;
    // One kind for each column, in the order of the header line that UsersFile writes; change both
    // together.
    settings.columnKinds = {kFieldUserID, kFieldName, kFieldDepartment, kFieldCard, kFieldBypass};
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The store of the round before is closed first. The counter gives each round a new file,
        // store0.db, then store1.db, so no import meets users already stored.
        ostrel::store::Store::Close();
        const std::string store = (folder / ("store" + std::to_string(run++) + ".db")).string();
        if (ostrel::store::Store::Open(store) != 0) {
            state.SkipWithError("cannot open the store");
            break;
        }
        ostrel::sim::Reset();
        state.ResumeTiming();
        UserImporter importer(settings, {});
        const ImportOutcome outcome = importer.Run(file);
        // An import that drops users would do less work and look faster, so a short count is
        // reported as an error.
        if (outcome.stored != kUsers)
            state.SkipWithError("not every user was stored");
    }
    state.SetItemsProcessed(state.iterations() * kUsers);
    // The store is closed before its folder is deleted, and the hub pointer is cleared before hub
    // goes out of scope.
    ostrel::store::Store::Close();
    SetManagerHub(nullptr);
    fs::remove_all(folder);
}
BENCHMARK(BM_ImportUsersWithCards)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
