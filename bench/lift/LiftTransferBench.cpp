// Sending 1 000 lift users, each with one finger (two 384-byte templates) and
// a right on one of four floors, to the simulated reader of a lift: the
// reader emptied, the lift users read, their data loaded from the server in
// chunks of 100 and sent in batches of ten with their floor masks. A Tarvo
// (the fingers-and-faces operation) and a Kavio (the fingers operation), each
// with and without template encryption. The counters split each round into
// the load (up to "Loading Success") and the send. Runs under a display
// (xvfb-run); the store is a fresh one in a temporary folder.

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/modalhook.h>

#include "access/LiftManageUserDlg.h"
#include "app/PalisarApp.h"
#include "app/Registry.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/ManagerHub.h"
#include "app/core/Paths.h"
#include "app/core/UserCache.h"
#include "app/records/RecordText.h"
#include "app/records/ops/BastionOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "shell/LiftTransferWorkArea.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Runs four benchmarks of CLiftManageUserDlg::TransferLiftUsers without a main window or event
// loop. main opens the store, loads the manager libraries, seeds users and rights, registers two
// simulated readers and points the application object at its own device list and user cache.
// Transfer then times each call, while a progress callback set in main stamps g_loaded at the
// moment loading ends, and that stamp divides the call into its two phases. The application
// object, g_work and g_loaded are shared by all the runs, so Transfer sets the encryption flag and
// key again for each one.
constexpr int kUsers = 1000;
constexpr int kTarvoLift = 10;
constexpr int kKavioLift = 11;
constexpr uint32_t kTarvo = 604;
constexpr uint32_t kKavio = 601;
// SeedStore enciphers the templates with this key and Transfer copies it into m_WorkKeyA; both
// must use the same 32 bytes or the stored templates would not decipher.
const unsigned char kKey[32] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3,
                                2, 3, 8, 4, 6, 2, 6, 4, 3, 3, 8, 3, 2, 7, 9, 5};

// OnInit is overridden so that CallOnInit in main does not run the startup of CPalisarApp itself.
class BenchApp : public CPalisarApp {
public:
    bool OnInit() override { return true; }
};

// Gives repeatable bytes without a random source: seed 2 starts 62, 69, 76. The pattern repeats
// after 256 bytes, and seeds 256 apart give equal templates, so users 1 and 129 share theirs.
std::string Template(int seed)
{
    std::string bytes(384, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((seed * 31 + static_cast<int>(i) * 7) & 0xFF);
    return bytes;
}

// Users 1..1000 with one finger each, kept enciphered with kKey (sent as
// stored without encryption, deciphered with it),
// and two lifts of four floors whose rights they share out.
void SeedStore(CUserCache& cache)
{
    // SetEncryptTemplate in the user loop is passed no key, so the key has to be set before it.
    OSTREL_CALL(Bastion, SetKey, kKey);
    ostrel::store::WithDb([&](SQLite::Database& db) {
        // One transaction spares SQLite a commit for each of the thousands of inserts. If an
        // exception leaves the lambda before commit, the destructor rolls everything back.
        SQLite::Transaction transaction(db);
        db.exec("INSERT INTO lift_group(group_id, name) VALUES (10, 'Bench')");
        // The statements are prepared once and reused; SQLite refuses new bindings on a statement
        // that has been stepped, hence the reset before each set of binds.
        SQLite::Statement lift(db, "INSERT INTO lift(lift_id, name, group_id, device_id) VALUES (?, ?, 10, ?)");
        SQLite::Statement floor(db, "INSERT INTO lift_floor(floor_id, lift_id, name, board, relay) VALUES (?, ?, ?, ?, ?)");
        SQLite::Statement user(db, "INSERT INTO user_info(user_index, user_id, name) VALUES (?, ?, ?)");
        SQLite::Statement finger(db, "INSERT INTO user_fingerprint(user_index, position, finger, template_no,"
                                     " template, checksum) VALUES (?, ?, 1, ?, ?, 0)");
        SQLite::Statement right(db, "INSERT INTO lift_user(floor_id, user_index, position) VALUES (?, ?, ?)");
        for (const auto& [id, device] : {std::pair{kTarvoLift, kTarvo}, std::pair{kKavioLift, kKavio}}) {
            lift.reset();
            lift.bind(1, id);
            lift.bind(2, "Lift " + std::to_string(id));
            lift.bind(3, static_cast<int64_t>(device));
            lift.exec();
            for (int f = 0; f < 4; ++f) {
                floor.reset();
                // Floor ids are built from the lift id: lift 10 gets 1000 to 1003 and lift 11 gets
                // 1100 to 1103. The rights inserted below rely on the same formula.
                floor.bind(1, id * 100 + f);
                floor.bind(2, id);
                floor.bind(3, "Floor " + std::to_string(f));
                // The four floors fall on boards 0, 0, 1, 1 with relays 0, 3, 6, 9.
                floor.bind(4, f / 2);
                floor.bind(5, f * 3);
                floor.exec();
            }
        }
        for (int i = 1; i <= kUsers; ++i) {
            user.reset();
            user.bind(1, i);
            user.bind(2, std::to_string(200000 + i));
            user.bind(3, "Rider " + std::to_string(i));
            user.exec();
            for (int t = 0; t < 2; ++t) {
                std::string bytes = Template(i * 2 + t);
                // Enciphers the buffer in place, so this must come before the bind that stores it.
                OSTREL_CALL(Bastion, SetEncryptTemplate, reinterpret_cast<unsigned char*>(bytes.data()));
                finger.reset();
                finger.bind(1, i);
                finger.bind(2, t);
                finger.bind(3, t);
                // Bound as a blob with its length, because the bytes may contain zeros that would
                // end a text value.
                finger.bind(4, bytes.data(), static_cast<int>(bytes.size()));
                finger.exec();
            }
            for (int id : {kTarvoLift, kKavioLift}) {
                right.reset();
                // The remainder spreads the users evenly, 250 to a floor: user 1 gets floors 1001
                // and 1101, user 4 gets 1000 and 1100.
                right.bind(1, id * 100 + i % 4);
                right.bind(2, i);
                right.bind(3, i);
                right.exec();
            }
            // The cache entry repeats the index, ID and name of the user_info row, so a change to
            // one has to be made to the other.
            UserCacheEntry entry{};
            entry.nUserIdn = static_cast<uint32_t>(i);
            CopyRecordText(entry.szUserID, std::to_string(200000 + i));
            CopyRecordText(entry.szName, "Rider " + std::to_string(i));
            cache.Add(entry);
        }
        transaction.commit();
        return 0;
    });
}

// The result dialog would wait for the operator: it is answered at once.
class AnswerModals : public wxModalDialogHook {
    // Any result other than wxID_NONE makes wxWidgets skip showing the dialog and return that
    // result from ShowModal.
    int Enter(wxDialog*) override { return wxID_CANCEL; }
    void Exit(wxDialog*) override {}
};

LiftTransferWorkArea g_work;
// Written by the progress callback and read by Transfer, so it is meaningful only once the
// callback has seen the end of loading in the current round.
Clock::time_point g_loaded;

void Transfer(benchmark::State& state, int lift, uint32_t device, bool encryption)
{
    TheApp().m_bTemplateEncryption = encryption ? 1 : 0;
    std::memcpy(TheApp().m_WorkKeyA, kKey, sizeof kKey);
    double loadSeconds = 0, sendSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        CLiftManageUserDlg::TransferLiftUsers(lift, g_work, nullptr);
        const Clock::time_point end = Clock::now();
        // The two parts add up to the whole call: loaded at 0.2 s and finished at 1.5 s gives 0.2
        // s of load and 1.3 s of send.
        loadSeconds += std::chrono::duration<double>(g_loaded - start).count();
        sendSeconds += std::chrono::duration<double>(end - g_loaded).count();
    }
    // kAvgIterations divides the sum by the number of rounds, so five loads of 0.2 s are reported
    // as 200 ms.
    state.counters["load_ms"] = benchmark::Counter(loadSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["send_ms"] = benchmark::Counter(sendSeconds * 1000, benchmark::Counter::kAvgIterations);
    // Read once after the timed loop, as evidence that the users really reached the reader.
    state.counters["users_held"] = static_cast<double>(ostrel::sim::ReaderUsers(device).size());
}

void TarvoLift(benchmark::State& state)
{
    Transfer(state, kTarvoLift, kTarvo, state.range(0) != 0);
}
BENCHMARK(TarvoLift)->Arg(0)->Arg(1)->ArgName("encryption")->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void KavioLift(benchmark::State& state)
{
    Transfer(state, kKavioLift, kKavio, state.range(0) != 0);
}
BENCHMARK(KavioLift)->Arg(0)->Arg(1)->ArgName("encryption")->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Takes the benchmark flags out of argv before wxWidgets parses what remains.
    benchmark::Initialize(&argc, argv);
    // The instance must be set before wxEntryStart, which would otherwise look for an application
    // class to create. wxWidgets then owns it, and wxEntryCleanup deletes it.
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "cannot start wxWidgets (run under xvfb-run)\n");
        return 1;
    }
    wxTheApp->CallOnInit();

    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp writes the generated name over the X characters, so it needs this writable string.
    // An unset or empty TMPDIR falls back to /tmp.
    std::string folderTemplate = std::string(tmp && *tmp ? tmp : "/tmp") + "/ostrel-bench-XXXXXX";
    const fs::path folder = mkdtemp(folderTemplate.data());
    OpenRegistry((folder / "ostrel.conf").string());
    // The hub gets the real folder of the program, while the application is told that its folder
    // is the temporary one.
    const std::string bin = fs::canonical("/proc/self/exe").parent_path().string();
    SetExecutableFolder(folder.string());
    if (ostrel::store::Store::Open((folder / "store.db").string()) != 0) {
        fprintf(stderr, "cannot open the store\n");
        return 1;
    }
    CManagerHub hub(bin, [](const std::string& text) { fprintf(stderr, "%s\n", text.c_str()); });
    SetManagerHub(&hub);
    hub.LoadLibraries();
    CUserCache cache;
    SeedStore(cache);
    CObLinkedList none;
    FillAdminPrivilegeList(TheApp().m_pAdminPrivilegeList.get(), ADMIN_LEVEL_ADMINISTRATOR, "admin", &none);
    CObLinkedList devices;
    // These ids must equal the device_id values SeedStore gave the lifts: 604 for lift 10 and 601
    // for lift 11.
    for (const auto& [id, model] : {std::pair{kTarvo, MODEL_TARVO}, std::pair{kKavio, MODEL_KAVIO}}) {
        ostrel::sim::AddReader(id, model, "Lift reader " + std::to_string(id), "", true);
        DeviceListItem item{};
        item.nDeviceID = id;
        item.nModel = model;
        AddRecordCopy(devices, item);
    }
    // The application now points at locals of main, which is why both pointers are cleared again
    // before main returns.
    TheApp().m_pDeviceList = &devices;
    TheApp().m_pUserCache = &cache;
    CLiftManageUserDlg::s_nPausePercent = 0;
    CLiftManageUserDlg::s_showProgress = [](const wxString& text, int percent) {
        // The text is compared exactly; if the dialog's wording changes, g_loaded is no longer
        // stamped and the split loses its meaning.
        if (percent == 100 && text == "Loading Success")
            g_loaded = Clock::now();
    };
    AnswerModals answer;
    answer.Register();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    answer.Unregister();
    CLiftManageUserDlg::s_showProgress = nullptr;
    TheApp().m_pDeviceList = nullptr;
    TheApp().m_pUserCache = nullptr;
    devices.RemoveAll();
    SetManagerHub(nullptr);
    // The store is closed and the registry reopened with an empty name before the folder that
    // holds their files is deleted.
    ostrel::store::Store::Close();
    OpenRegistry("");
    fs::remove_all(folder);
    wxEntryCleanup();
    return 0;
}
