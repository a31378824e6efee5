// Loading 100 000 users into the user list view: the user library's query over
// the store, the rows (and, for all users, the user cache), the report's
// records and the first paint of the list on screen. Runs under a display
// (xvfb-run); the store is a fresh one in a temporary folder.

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/sizer.h>

#include "app/PalisarApp.h"
#include "app/Registry.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/ManagerHub.h"
#include "platform/managers/store/Store.h"
#include "platform/ui/ReportGrid.h"
#include "users/UserListView.h"

namespace fs = std::filesystem;

namespace {

constexpr int kUsers = 100000;

class BenchApp : public CPalisarApp {
public:
    bool OnInit() override { return true; }
};

// A database of kUsers users in department 1, every other one with a card,
// each with the default access group.
void SeedUsers()
{
    ostrel::store::WithDb([](SQLite::Database& db) {
        SQLite::Transaction transaction(db);
        db.exec("INSERT INTO department(department_id, parent_id, name) VALUES (1, 0, 'Production')");
        SQLite::Statement user(db, "INSERT INTO user_info(user_index, user_id, name, department_id, email, telephone)"
                                   " VALUES (?, ?, ?, 1, ?, ?)");
        SQLite::Statement card(db, "INSERT INTO user_card(user_index, card_type, card_id, custom_id) VALUES (?, 1, ?, '757')");
        SQLite::Statement group(db, "INSERT INTO user_access(user_index, position, kind, group_id) VALUES (?, 0, 3000, 254)");
        for (int i = 1; i <= kUsers; ++i) {
            user.reset();
            user.bind(1, i);
            user.bind(2, std::to_string(100000 + i));
            user.bind(3, "Employee " + std::to_string(i));
            user.bind(4, "employee" + std::to_string(i) + "@example.com");
            user.bind(5, "+46 31 " + std::to_string(700000 + i));
            user.exec();
            if (i % 2 == 0) {
                card.reset();
                card.bind(1, i);
                card.bind(2, std::to_string(3000000 + i));
                card.exec();
            }
            group.reset();
            group.bind(1, i);
            group.exec();
        }
        transaction.commit();
        return 0;
    });
}

struct Fixture {
    wxFrame* frame = nullptr;
    CUserListView* view = nullptr;
    bool painted = false;
};
Fixture* g_fixture = nullptr;

// One load of a department into the view and the paint that shows it.
void LoadAndPaint(int department)
{
    CUserListView* view = g_fixture->view;
    TheApp().m_bSelectionLoading = 1;
    view->LoadUserList(department);
    TheApp().m_bSelectionLoading = 0;
    view->RefillReport();
    wxWindow* body = view->m_wndReport->GetBody();
    body->Refresh();
    body->Update();
}

void LoadDepartment(benchmark::State& state)
{
    for (auto _ : state)
        LoadAndPaint(1);
    state.counters["rows"] = g_fixture->view->GetRowCount();
}
BENCHMARK(LoadDepartment)->Unit(benchmark::kMillisecond)->Iterations(5);

// All departments: the user cache is refilled too.
void LoadAllUsers(benchmark::State& state)
{
    for (auto _ : state)
        LoadAndPaint(0);
    state.counters["cached"] = g_fixture->view->m_listUserCache.GetCount();
}
BENCHMARK(LoadAllUsers)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "cannot start wxWidgets (run under xvfb-run)\n");
        return 1;
    }
    wxTheApp->CallOnInit();

    char folderTemplate[] = "/tmp/ostrel-bench-XXXXXX";
    const fs::path folder = mkdtemp(folderTemplate);
    OpenRegistry((folder / "ostrel.conf").string());
    if (ostrel::store::Store::Open((folder / "store.db").string()) != 0) {
        fprintf(stderr, "cannot open the store\n");
        return 1;
    }
    SeedUsers();
    const std::string bin = fs::canonical("/proc/self/exe").parent_path().string();
    CManagerHub hub(bin, [](const std::string& text) { fprintf(stderr, "%s\n", text.c_str()); });
    SetManagerHub(&hub);
    hub.LoadLibraries();
    CObLinkedList none;
    FillAdminPrivilegeList(TheApp().m_pAdminPrivilegeList.get(), ADMIN_LEVEL_ADMINISTRATOR, "admin", &none);

    Fixture fixture;
    g_fixture = &fixture;
    fixture.frame = new wxFrame(nullptr, wxID_ANY, "User list", wxDefaultPosition, wxSize(1024, 768));
    fixture.view = new CUserListView(fixture.frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(fixture.view, 1, wxEXPAND);
    fixture.frame->SetSizer(sizer);
    fixture.frame->Show();
    // Until the window is on screen, so that every paint measured is real.
    for (int i = 0; i < 200 && !fixture.frame->IsShownOnScreen(); ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    wxTheApp->Yield(true);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    fixture.frame->Destroy();
    wxTheApp->Yield(true);
    SetManagerHub(nullptr);
    ostrel::store::Store::Close();
    OpenRegistry("");
    fs::remove_all(folder);
    wxEntryCleanup();
    return 0;
}
