// Sending 10 000 users with two fingers each (four 384-byte templates) to a
// Kavio, a Selka, a Tarvo and a Vimra through the transfer dialog: loading
// the users from the server in chunks of 100, then the overwrite mode (one
// call per batch of ten per model group) or the transfer mode (reader by
// reader, reading the users a reader holds first). The readers are emptied
// between rounds. Runs under a display (xvfb-run); the store is a fresh one
// in a temporary folder.

#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/init.h>
#include <wx/modalhook.h>

#include "app/PalisarApp.h"
#include "app/Registry.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/ManagerHub.h"
#include "app/core/Paths.h"
#include "app/records/TreeItemData.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "users/transfer/TaskTransmitUserData.h"
#include "users/transfer/TransferResultDialogs.h"

namespace fs = std::filesystem;

namespace {

constexpr int kUsers = 10000;
constexpr uint32_t kReaders[] = {601, 602, 604, 610};
// Matched with kReaders by index in main, so both arrays must keep the same length and order.
constexpr uint32_t kModels[] = {MODEL_KAVIO, MODEL_SELKA, MODEL_TARVO, MODEL_VIMRA};

// Replaces the application's own start-up: main sets up the registry, store, hub and device list
// itself.
class BenchApp : public CPalisarApp {
public:
    bool OnInit() override { return true; }
};

// Fills the bytes from the seed alone, so every run stores the same data: seed 4 starts with 124,
// 131, 138. The pattern repeats every 256 seeds, so users 1 and 65 get equal templates.
std::string Template(int seed)
{
    std::string bytes(384, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((seed * 31 + static_cast<int>(i) * 7) & 0xFF);
    return bytes;
}

void SeedUsers()
{
    ostrel::store::WithDb([](SQLite::Database& db) {
        // One transaction for all rows spares a commit for each insert; leaving without commit
        // would roll everything back.
        SQLite::Transaction transaction(db);
        SQLite::Statement user(db, "INSERT INTO user_info(user_index, user_id, name) VALUES (?, ?, ?)");
        SQLite::Statement finger(db, "INSERT INTO user_fingerprint(user_index, position, finger, template_no,"
                                     " template, checksum) VALUES (?, ?, ?, ?, ?, 0)");
        SQLite::Statement card(db, "INSERT INTO user_card(user_index, card_type, card_id) VALUES (?, 1, ?)");
        for (int i = 1; i <= kUsers; ++i) {
            // A statement that has run must be reset before new values can be bound to it.
            user.reset();
            user.bind(1, i);
            user.bind(2, std::to_string(100000 + i));
            user.bind(3, "Employee " + std::to_string(i));
            user.exec();
            // Positions 0 and 1 are the two templates of finger 1, positions 2 and 3 those of
            // finger 6. The seeds of user 1 are 4 to 7, those of user 2 are 8 to 11.
            for (int position = 0; position < 4; ++position) {
                const std::string bytes = Template(i * 4 + position);
                finger.reset();
                finger.bind(1, i);
                finger.bind(2, position);
                finger.bind(3, position < 2 ? 1 : 6);
                finger.bind(4, position % 2);
                // Bound with its length because the template contains zero bytes, which would end
                // a C string.
                finger.bind(5, bytes.data(), static_cast<int>(bytes.size()));
                finger.exec();
            }
            card.reset();
            card.bind(1, i);
            card.bind(2, std::to_string(3000000 + i));
            card.exec();
        }
        transaction.commit();
        return 0;
    });
}

// The application's device list points here during the run, so main clears that pointer before
// emptying the list.
CObLinkedList g_devices;
CObLinkedList g_treeRecords;

// Brings a dialog to the state just before the Transfer button is pressed. The tree is filled
// before the check is set on its root, so that the readers are there to be checked.
std::unique_ptr<CTaskTransmitUserData> OpenDialog(bool overwrite)
{
    auto dialog = std::make_unique<CTaskTransmitUserData>(nullptr);
    TreeItemData all{};
    all.nType = TREE_DEPARTMENT;
    dialog->LoadUsersFromTreeItem(&all);
    dialog->m_bAllUsers = 1;
    dialog->OnInitDialog();
    dialog->m_showProgress = [](const wxString&, int) {};
    // The readers under the tree's root, checked.
    const wxTreeItemId root = dialog->m_treeDevice->GetRootItem();
    dialog->m_treeDevice->FillRoots(&g_treeRecords, root);
    dialog->m_treeDevice->SetSubtreeCheck(root, true);
    dialog->m_checkOverwrite->SetValue(overwrite);
    return dialog;
}

void EmptyReaders()
{
    for (uint32_t id : kReaders)
        ostrel::sim::DeleteAllReaderUsers(id);
}

// The result dialog would wait for the operator: it is answered at once.
class AnswerModals : public wxModalDialogHook {
    // Any result other than wxID_NONE keeps wxWidgets from showing the dialog and becomes the
    // return value of ShowModal.
    int Enter(wxDialog*) override { return wxID_CANCEL; }
    void Exit(wxDialog*) override {}
};

// Only the button handler is timed; emptying the readers and building and destroying the dialog
// happen while the clock is paused. Each round needs a new dialog and empty readers to start from
// the same state.
void Transfer(benchmark::State& state, bool overwrite)
{
    for (auto _ : state) {
        state.PauseTiming();
        EmptyReaders();
        auto dialog = OpenDialog(overwrite);
        state.ResumeTiming();
        dialog->OnBnClickedTransfer();
        state.PauseTiming();
        dialog.reset();
        state.ResumeTiming();
    }
    // Readers are emptied at the start of a round, not at its end, so this counts what the last
    // round left: 40000 when all four readers hold every user.
    size_t held = 0;
    for (uint32_t id : kReaders)
        held += ostrel::sim::ReaderUsers(id).size();
    state.counters["users_held"] = static_cast<double>(held);
    // Counts 40000 user deliveries a round and divides by the measured time: rounds of 2 seconds
    // would give 20000 per second.
    state.counters["users_per_s"] =
        benchmark::Counter(static_cast<double>(kUsers) * 4, benchmark::Counter::kIsIterationInvariantRate);
}

void Overwrite(benchmark::State& state)
{
    Transfer(state, true);
}
// Wall-clock time, so that waiting and work on other threads count too.
BENCHMARK(Overwrite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void TransferMode(benchmark::State& state)
{
    Transfer(state, false);
}
BENCHMARK(TransferMode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Takes the benchmark's own flags out of argv before wxWidgets reads the rest.
    benchmark::Initialize(&argc, argv);
    // Must be set before wxEntryStart, which would otherwise create an application object by
    // itself.
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "cannot start wxWidgets (run under xvfb-run)\n");
        return 1;
    }
    wxTheApp->CallOnInit();

    // A writable array, because mkdtemp puts the final name into it.
    char folderTemplate[] = "/tmp/ostrel-bench-XXXXXX";
    const fs::path folder = mkdtemp(folderTemplate);
    OpenRegistry((folder / "ostrel.conf").string());
    // The hub gets the real program folder, while the application is pointed at the temporary one
    // below.
    const std::string bin = fs::canonical("/proc/self/exe").parent_path().string();
    // The settings file ([DeviceTime]) goes to the temporary folder.
    SetExecutableFolder(folder.string());
    if (ostrel::store::Store::Open((folder / "store.db").string()) != 0) {
        fprintf(stderr, "cannot open the store\n");
        return 1;
    }
    SeedUsers();
    CManagerHub hub(bin, [](const std::string& text) { fprintf(stderr, "%s\n", text.c_str()); });
    SetManagerHub(&hub);
    hub.LoadLibraries();
    CObLinkedList none;
    FillAdminPrivilegeList(TheApp().m_pAdminPrivilegeList.get(), ADMIN_LEVEL_ADMINISTRATOR, "admin", &none);
    // Each reader is entered three times under the same id: in the simulator, in the device list
    // and as a tree record for the dialog.
    for (size_t i = 0; i < std::size(kReaders); ++i) {
        ostrel::sim::AddReader(kReaders[i], kModels[i], "Reader " + std::to_string(i), "", true);
        DeviceListItem item{};
        item.nDeviceID = kReaders[i];
        item.nModel = kModels[i];
        AddRecordCopy(g_devices, item);
        TreeItemData record{};
        record.nItemID = kReaders[i];
        record.nType = TREE_READER;
        record.nModel = kModels[i];
        AddRecordCopy(g_treeRecords, record);
    }
    TheApp().m_pDeviceList = &g_devices;
    CTaskTransmitUserData::s_nPausePercent = 0;
    AnswerModals answer;
    // Registered before the first round, since a modal dialog inside it would block the run.
    answer.Register();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    answer.Unregister();
    // Taken down before the objects go: the device pointer before its list is emptied, the hub
    // pointer before hub leaves scope, and the store before its folder is deleted.
    TheApp().m_pDeviceList = nullptr;
    g_devices.RemoveAll();
    g_treeRecords.RemoveAll();
    SetManagerHub(nullptr);
    ostrel::store::Store::Close();
    OpenRegistry("");
    fs::remove_all(folder);
    wxEntryCleanup();
    return 0;
}
