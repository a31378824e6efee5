// The User mode of the main window at a large site: 10 000 or 100 000 users
// (the argument) in 48 departments of two levels, with names as people have
// them (many alike, some differing only in case). Measured, each with the
// paint that shows the result:
//   RefreshRoot     the root selected, the frame's Refresh: the tree and the
//                   list of every user read again;
//   TreeRefresh     the tree's context-menu "Refresh" on the root;
//   SelectRoot      a department shown, then the root chosen in the tree.
// Runs under a display (xvfb-run); the store is a fresh one in a temporary
// folder.

#include <string>

#include <benchmark/benchmark.h>
#include <wx/app.h>

#include "bench/support/BenchConsole.h"
#include "platform/managers/store/Store.h"
#include "shell/MainFrame.h"
#include "shell/MainTreeCtrl.h"
#include "shell/ShortcutBar.h"
#include "users/UserListView.h"

namespace {

constexpr int kSites = 8;
constexpr int kLinesPerSite = 5;

ostrel::bench::BenchConsole* g_console = nullptr;
int g_seededUsers = -1;

// Departments 1..8 are sites, 9..48 their lines.
void SeedDepartments()
{
    ostrel::store::WithDb([](SQLite::Database& db) {
        SQLite::Transaction transaction(db);
        SQLite::Statement insert(db, "INSERT INTO department(department_id, parent_id, name) VALUES (?, ?, ?)");
        const char* sites[kSites] = {"Göteborg", "Malmö", "Uppsala", "västerås", "Örebro", "Linköping", "Lund", "Umeå"};
        for (int s = 0; s < kSites; ++s) {
            insert.reset();
            insert.bind(1, s + 1);
            insert.bind(2, 0);
            insert.bind(3, sites[s]);
            insert.exec();
            for (int l = 0; l < kLinesPerSite; ++l) {
                insert.reset();
                insert.bind(1, kSites + 1 + s * kLinesPerSite + l);
                insert.bind(2, s + 1);
                insert.bind(3, (l % 2 ? "line " : "Line ") + std::to_string(kLinesPerSite - l));
                insert.exec();
            }
        }
        transaction.commit();
        return 0;
    });
}

// `users` users spread over the lines (every 97th one under a site itself).
void SeedUsers(int users)
{
    static const char* first[] = {"Anna", "Erik", "maria", "Lars", "Karin", "Per",  "Eva",   "Johan", "sara",
                                  "Nils", "Åsa",  "Olof",  "Ingrid", "Mats", "Lena", "Björn", "Emma",  "Karl"};
    static const char* last[] = {"Andersson", "Johansson", "karlsson", "Nilsson",  "Eriksson", "Larsson",
                                 "Olsson",    "Persson",   "Svensson", "gustafsson", "Pettersson", "Jonsson",
                                 "Jansson",   "Hansson",   "Bengtsson", "Öberg",     "Åberg",      "Lindqvist"};
    ostrel::store::WithDb([&](SQLite::Database& db) {
        SQLite::Transaction transaction(db);
        db.exec("DELETE FROM user_info");
        SQLite::Statement insert(db, "INSERT INTO user_info(user_index, user_id, name, department_id, email, telephone)"
                                     " VALUES (?, ?, ?, ?, ?, ?)");
        for (int i = 1; i <= users; ++i) {
            const int department =
                i % 97 == 0 ? 1 + i % kSites : kSites + 1 + (i * 7919) % (kSites * kLinesPerSite);
            std::string name = std::string(first[(i * 31) % 18]) + " " + last[(i * 17 + i / 18) % 18];
            if (i % 5 == 0)
                name += " " + std::to_string(i % 1000);
            insert.reset();
            insert.bind(1, i);
            insert.bind(2, std::to_string(100000 + i));
            insert.bind(3, name);
            insert.bind(4, department);
            insert.bind(5, "user" + std::to_string(i) + "@example.com");
            insert.bind(6, "+46 31 " + std::to_string(700000 + i));
            insert.exec();
        }
        transaction.commit();
        return 0;
    });
}

CMainFrame* Frame()
{
    return g_console->frame;
}

// Shows the results of a step on screen.
void Paint()
{
    Frame()->Refresh();
    Frame()->Update();
}

void SelectRootOfUserTree()
{
    CPSMainTreeCtrl* tree = Frame()->m_pUserTree;
    tree->SelectTreeItem(tree->GetRootItem());
}

// A store of `users` users, shown in the User mode with the root selected.
bool Prepare(benchmark::State& state)
{
    const int users = static_cast<int>(state.range(0));
    if (users != g_seededUsers) {
        SeedUsers(users);
        g_seededUsers = users;
        TheApp().m_bSelectionLoading = 1;
        Frame()->ReloadTree(kModeUser);
        TheApp().m_bSelectionLoading = 0;
    }
    SelectRootOfUserTree();
    Frame()->ReloadSelection();
    Paint();
    return Frame()->m_nMode == kModeUser;
}

void Counters(benchmark::State& state)
{
    const auto* list = dynamic_cast<const CUserListView*>(Frame()->GetView(ostrel::shell::kPageUserList));
    state.counters["rows"] = list ? list->GetRowCount() : 0;
    state.counters["tree_items"] = static_cast<double>(Frame()->m_pUserTree->GetCount());
}

void RefreshRoot(benchmark::State& state)
{
    if (!Prepare(state)) {
        state.SkipWithError("not in the User mode");
        return;
    }
    for (auto _ : state) {
        wxCommandEvent refresh(wxEVT_MENU, ID_REFRESH);
        Frame()->GetEventHandler()->ProcessEvent(refresh);
        Paint();
    }
    Counters(state);
}

void TreeRefresh(benchmark::State& state)
{
    if (!Prepare(state)) {
        state.SkipWithError("not in the User mode");
        return;
    }
    CPSMainTreeCtrl* tree = Frame()->m_pUserTree;
    for (auto _ : state) {
        tree->m_hCurrentItem = tree->GetRootItem();
        wxCommandEvent refresh(wxEVT_MENU, ID_USERTREE_REFRESH);
        tree->GetEventHandler()->ProcessEvent(refresh);
        Paint();
    }
    Counters(state);
}

void SelectRoot(benchmark::State& state)
{
    if (!Prepare(state)) {
        state.SkipWithError("not in the User mode");
        return;
    }
    CPSMainTreeCtrl* tree = Frame()->m_pUserTree;
    wxTreeItemIdValue cookie;
    const wxTreeItemId site = tree->GetFirstChild(tree->GetRootItem(), cookie);
    for (auto _ : state) {
        state.PauseTiming();
        tree->SelectItem(site);
        Paint();
        state.ResumeTiming();
        tree->SelectItem(tree->GetRootItem());
        Paint();
    }
    Counters(state);
}

void Seed()
{
    SeedDepartments();
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ostrel::bench::BenchConsole console;
    g_console = &console;
    if (!console.Start(argc, argv, Seed, RegisterUserViews))
        return 1;
    console.frame->GetShortcutBar()->ClickItem(kItemUser);
    console.WaitShown();
    // Each size seeded once: every measure of one size, then the next size.
    struct Measure {
        const char* name;
        void (*run)(benchmark::State&);
    };
    const Measure measures[] = {{"RefreshRoot", RefreshRoot}, {"TreeRefresh", TreeRefresh}, {"SelectRoot", SelectRoot}};
    for (int users : {10000, 100000})
        for (const Measure& measure : measures)
            benchmark::RegisterBenchmark(measure.name, measure.run)
                ->Arg(users)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5)
                ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
