/*
 * Drives the console's main frame through real shows, moves and closings and checks what it leaves
 * behind: the saved placement, the temporary image folder, locked readers, shortcut items and
 * scanner state. The fixture logs an administrator in before the frame is built, because the tests
 * expect the frame to reflect the rights, settings and environment found at that moment. Closing
 * asks a question, so a test queues the answer first, then closes and waits for the frame to be
 * destroyed. Window and scanner changes arrive through the event queue, which is why many checks
 * come after pumping it.
 */
#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/panel.h>

#include "app/PalisarApp.h"
#include "app/Registry.h"
#include "app/Settings.h"
#include "app/core/AdminPrivilege.h"
#include "shell/MainFrame.h"
#include "shell/ShortcutBar.h"
#include "shell/TempImageFolder.h"
#include "tests/support/ScopedEnv.h"
#include "tests/shell/ShellTestApp.h"

namespace fs = std::filesystem;
using namespace ostrel::test;
using namespace ostrel::shell;

namespace {

// Fills the application's own privilege list in place, so it has to run before the frame under
// test is created. The rights are gathered in a local list first; with no rights given, that list
// is passed empty.
void LogIn(int level, std::initializer_list<PrivilegeInfo> rights = {})
{
    CObLinkedList list;
    for (const PrivilegeInfo& right : rights)
        AddRecordCopy(list, right);
    FillAdminPrivilegeList(TheApp().m_pAdminPrivilegeList.get(), level, "admin", &list);
}

// Builds one right for the tables below. The item defaults to 0, and the empty braces give the
// fields not set here a defined value.
PrivilegeInfo Right(int feature, int permission, uint32_t item = 0)
{
    PrivilegeInfo right{};
    right.nFeature = feature;
    right.nPermission = permission;
    right.item.nItemID = item;
    return right;
}

void WriteFile(const fs::path& path, const char* text = "x")
{
    // The unnamed stream closes at the end of the statement, so the text is on disk when the
    // function returns. No folder is created on the way: the parent has to exist already.
    std::ofstream(path) << text;
}

class Frame : public UiTest {
protected:
    // As a member it exists before SetUp and goes away after TearDown, so frames see these folders
    // for the whole test.
    ScopedConsoleFolders folders;
    void SetUp() override
    {
        UiTest::SetUp();
        LogIn(ADMIN_LEVEL_ADMINISTRATOR);
    }
    // Undoes the setup in reverse, with the base class last. Registered views and the logged-in
    // rights live outside the fixture and would otherwise carry over into the next test.
    void TearDown() override
    {
        ClearFrameViews();
        LogIn(-1);
        UiTest::TearDown();
    }
};

TEST_F(Frame, FirstStartOpensAtTheSmallestSizeCentredOnTheScreen)
{
    FrameHolder<> frame(nullptr);
    ASSERT_TRUE(frame.loaded);
    frame->Show();
    PumpPending();
    EXPECT_EQ(frame->GetSize(), wxSize(1024, 768));
    const wxRect screen = wxDisplay(0u).GetClientArea();
    // Half of the space left over goes on each side. On a client area of 1920 by 1080 starting at
    // 0,0 the frame would stand at (1920 - 1024) / 2 = 448 and (1080 - 768) / 2 = 156.
    EXPECT_EQ(frame->GetPosition(), wxPoint(screen.x + (screen.width - 1024) / 2, screen.y + (screen.height - 768) / 2));
    // Asks for less than the smallest size; the frame has to stay at 1024 by 768.
    frame->SetSize(800, 600);
    PumpPending();
    EXPECT_EQ(frame->GetSize(), wxSize(1024, 768));
}

TEST_F(Frame, WindowManagerPlacingTheFrameElsewhereAtShowSeesItMovedBack)
{
    // A window manager (openbox, for one) may put a new window where its own
    // rule says, whatever position the window asked for.
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "restored placement" : "first start");
        if (saved)
            WriteWindowPlacement({40, 30, 1100, 800, false});
        FrameHolder<> frame(nullptr);
        frame->Show();
        PumpPending();
        const wxRect screen = wxDisplay(0u).GetClientArea();
        const wxPoint wanted = saved ? wxPoint(40, 30)
                                     : wxPoint(screen.x + (screen.width - frame->GetSize().x) / 2,
                                               screen.y + (screen.height - frame->GetSize().y) / 2);
        EXPECT_EQ(frame->GetPosition(), wanted);
        // What the window manager did: a move from outside the program.
        bool placedElsewhere = false;
        // This handler is found before the frame's own one, so Skip is needed to let the frame
        // notice the move and correct it. The flag is set only by a move to exactly 0,0, the place
        // given to the command below.
        frame->Bind(wxEVT_MOVE, [&](wxMoveEvent& event) {
            placedElsewhere |= event.GetPosition() == wxPoint(0, 0);
            event.Skip();
        });
        const std::string command = "xdotool search --name '^VARNEK Ostrel V1.02$' windowmove 0 0";
        // The search walks every window of the display and fails when one of them
        // goes away meanwhile (a window of an earlier test): try again then.
        int moved = -1;
        for (int attempt = 0; attempt < 5 && moved != 0; ++attempt)
            moved = std::system(command.c_str());
        ASSERT_EQ(moved, 0) << command;
        // Waits for the outside move to arrive before looking for the correction. The frame
        // already stood at the wanted position, so the next check alone could pass before anything
        // had happened.
        ASSERT_TRUE(PumpUntil([&] { return placedElsewhere; }, 5000));
        EXPECT_TRUE(PumpUntil([&] { return frame->GetPosition() == wanted; }, 5000)) << frame->GetPosition().x;
        // Where the operator moves it afterwards, it stays.
        frame->Move(10, 12);
        // The condition is never true, so this simply handles events for 300 ms and gives an
        // unwanted late correction the time to show itself.
        PumpUntil([] { return false; }, 300);
        EXPECT_EQ(frame->GetPosition(), wxPoint(10, 12));
    }
}

TEST_F(Frame, SecondStartRestoresThePlacementSavedAtClosing)
{
    {
        // The inner block ends the first frame's life before the second one is built, so the
        // second can only learn the rectangle from what was stored.
        FrameHolder<> first(nullptr);
        first->Show();
        first->SetSize(40, 30, 1100, 800);
        PumpPending();
        ExpectMessageBox(wxID_YES);
        first->Close();
        ASSERT_TRUE(first.WaitDestroyed());
    }
    FrameHolder<> second(nullptr);
    EXPECT_EQ(second->GetRect(), wxRect(40, 30, 1100, 800));
}

// A frame whose window manager has maximised it (no window manager runs
// under the test display).
class MaximisedFrame : public CMainFrame {
public:
    MaximisedFrame() : CMainFrame(nullptr) {}
    // Stands in for the window manager's answer: the test switches the state by hand, and code
    // asking through this virtual method gets that value.
    bool IsMaximized() const override { return m_bMaximised; }
    bool m_bMaximised = false;
};

TEST_F(Frame, ClosingMaximisedKeepsTheNormalPlacementAndTheMaximisedState)
{
    {
        FrameHolder<MaximisedFrame> first;
        first->Show();
        first->SetSize(40, 30, 1100, 800);
        PumpPending();
        // The flag goes up before the resize. In the other order the size event could be taken for
        // an ordinary resize, and the whole screen would be stored as the normal placement.
        first->m_bMaximised = true;
        first->SetSize(wxDisplay(0u).GetClientArea());
        PumpPending();
        ExpectMessageBox(wxID_YES);
        first->Close();
        ASSERT_TRUE(first.WaitDestroyed());
    }
    WindowPlacement saved;
    // Reads the stored values directly rather than through a new frame, so the normal rectangle
    // and the maximised state can be checked apart from each other.
    ASSERT_TRUE(ReadWindowPlacement(saved));
    EXPECT_EQ(wxRect(saved.x, saved.y, saved.width, saved.height), wxRect(40, 30, 1100, 800));
    EXPECT_TRUE(saved.bMaximized);
}

TEST_F(Frame, APlacementIsSavedWhenItChangesSoThatASessionEndingUncleanlyKeepsIt)
{
    // Reads the stored placement afresh at each call. When none can be read it answers a default
    // one, so the polling below goes on waiting instead of failing at once.
    const auto saved = [] {
        WindowPlacement placement;
        return ReadWindowPlacement(placement) ? placement : WindowPlacement{};
    };
    const auto rectOf = [](const WindowPlacement& placement) {
        return wxRect(placement.x, placement.y, placement.width, placement.height);
    };
    {
        FrameHolder<MaximisedFrame> first;
        first->Show();
        PumpPending();
        first->SetSize(40, 30, 1100, 800);
        // Saving may follow the change with some delay, so the stored value is polled for up to
        // three seconds instead of being read once.
        EXPECT_TRUE(PumpUntil([&] { return rectOf(saved()) == wxRect(40, 30, 1100, 800); }, 3000));
        EXPECT_FALSE(saved().bMaximized);
        // Only the position changes, so the size of 1100 by 800 has to be saved again with the new
        // corner 60,50.
        first->Move(60, 50);
        EXPECT_TRUE(PumpUntil([&] { return rectOf(saved()) == wxRect(60, 50, 1100, 800); }, 3000));
        first->m_bMaximised = true;
        first->SetSize(wxDisplay(0u).GetClientArea());
        EXPECT_TRUE(PumpUntil([&] { return saved().bMaximized; }, 3000));
        EXPECT_EQ(rectOf(saved()), wxRect(60, 50, 1100, 800)) << "the normal placement stays";
        // The session ends without the frame being closed.
    }
    FrameHolder<> second(nullptr);
    // The last save was of a maximised frame, yet the new one has the normal rectangle: with no
    // window manager running, nothing enlarges it to the screen.
    EXPECT_EQ(second->GetRect(), wxRect(60, 50, 1100, 800));
}

TEST_F(Frame, ClosingAnsweredNoLeavesTheConsoleAndItsTemporaryFilesAsTheyWere)
{
    FrameHolder<> frame(nullptr);
    const fs::path temp = GetTempImageFolder();
    WriteFile(temp / "photo.jpg");
    ExpectMessageBox(wxID_NO);
    frame->Close();
    // A top-level window is deleted later, from the event loop. Pumping gives a wrongly accepted
    // close the chance to finish, so the frame still being there afterwards means something.
    PumpPending();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Do you want to quit VARNEK Ostrel?"});
    ASSERT_TRUE(frame.frame);
    EXPECT_TRUE(fs::exists(temp / "photo.jpg"));
}

TEST_F(Frame, ClosingAnsweredYesEmptiesTheTemporaryFolderAtEveryLevelAndFollowsNoLink)
{
    const fs::path temp = GetTempImageFolder();
    fs::create_directories(temp / "event" / "2024");
    WriteFile(temp / "photo.jpg");
    WriteFile(temp / "event" / "a.jpg");
    WriteFile(temp / "event" / "2024" / "b.jpg");
    TempDir outside;
    WriteFile(outside.Path() / "keep.txt");
    // One link to a folder and one to a file, at different depths: the links themselves must go
    // while their targets outside stay.
    fs::create_directory_symlink(outside.Path(), temp / "event" / "linked-folder");
    fs::create_symlink(outside.Path() / "keep.txt", temp / "linked-file");

    FrameHolder<> frame(nullptr);
    ExpectMessageBox(wxID_YES);
    frame->Close();
    ASSERT_TRUE(frame.WaitDestroyed());

    std::vector<std::string> left;
    // The iterator does not enter linked folders by default, so a link left behind would be listed
    // as itself. Its order is unspecified, hence the sort before comparing.
    for (const auto& entry : fs::recursive_directory_iterator(temp))
        left.push_back(fs::relative(entry.path(), temp).string());
    std::sort(left.begin(), left.end());
    // Files and links are gone from all levels, but the plain folders remain, because the runtime
    // folder is emptied and not removed.
    EXPECT_EQ(left, (std::vector<std::string>{"event", "event/2024"}));
    EXPECT_TRUE(fs::exists(outside.Path() / "keep.txt"));
}

TEST_F(Frame, ClosingMakesNoTemporaryFolderOnlyToEmptyIt)
{
    // No runtime folder: the temporary folder would be a fresh one in TMPDIR.
    TempDir tmp;
    const char* previousTmp = std::getenv("TMPDIR");
    // The text is copied because setenv may invalidate the pointer getenv returned. Afterwards the
    // pointer only tells whether the variable was set.
    const std::string keptTmp = previousTmp ? previousTmp : "";
    setenv("TMPDIR", tmp.Path().c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    // Comes after the change of environment, so that a folder chosen earlier does not hide the new
    // conditions.
    ResetTempImageFolder();
    {
        FrameHolder<> frame(nullptr);
        ExpectMessageBox(wxID_YES);
        frame->Close();
        ASSERT_TRUE(frame.WaitDestroyed());
    }
    // An empty TMPDIR shows that neither the start nor the closing of the frame left a folder
    // there.
    EXPECT_TRUE(fs::is_empty(tmp.Path()));
    if (previousTmp)
        setenv("TMPDIR", keptTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

class LockCountingFrame : public CMainFrame {
public:
    // The count lives with the test and not in the frame, because closing destroys the frame
    // before the count is read. The integer has to outlive the frame.
    explicit LockCountingFrame(int* locks) : CMainFrame(nullptr), m_pLocks(locks) {}
    int LockAllDevices() override { return ++*m_pLocks; }

private:
    int* m_pLocks;
};

TEST_F(Frame, ClosingLocksTheLocalReadersOnlyWhenTheSettingsAskForIt)
{
    // A null value stands for the setting being absent, which must act like "0": only "1" leads to
    // one lock call.
    const struct {
        const char* value;
        int locks;
    } cases[] = {{"1", 1}, {"0", 0}, {nullptr, 0}};
    for (const auto& c : cases) {
        WriteIniString(c.value, ini::kOption, "LockDevice");
        int locks = 0;
        FrameHolder<LockCountingFrame> frame(&locks);
        ExpectMessageBox(wxID_YES);
        frame->Close();
        ASSERT_TRUE(frame.WaitDestroyed());
        EXPECT_EQ(locks, c.locks) << (c.value ? c.value : "missing");
    }
}

// Captions in the order of the bar, so comparing them checks the sequence as well as the choice of
// items.
std::vector<std::string> BarItems(CMainFrame* frame)
{
    std::vector<std::string> items;
    for (size_t i = 0; i < frame->GetShortcutBar()->GetItemCount(); ++i)
        items.push_back(frame->GetShortcutBar()->GetItemCaption(i).utf8_string());
    return items;
}

TEST_F(Frame, ShortcutBarOffersTheModesTheAdministratorsRightsAllow)
{
    using Items = std::vector<std::string>;
    // Columns are the level, the extra rights, the expected captions, and the expected mode and
    // page. In the last row the user right has permission 0 and gives no item, so only Monitoring
    // remains; in the row before it, a device right limited to item 77 is enough for Device.
    const struct {
        int level;
        std::vector<PrivilegeInfo> rights;
        Items items;
        int mode, page;
    } cases[] = {
        {ADMIN_LEVEL_ADMINISTRATOR, {}, {"User", "Doors", "Device", "Monitoring", "T&A", "Lift"}, kModeUser,
         kPageUserList},
        {ADMIN_LEVEL_MANAGER, {}, {"User", "Doors", "Device", "Monitoring", "T&A", "Lift"}, kModeUser, kPageUserList},
        {ADMIN_LEVEL_USER, {}, {"User", "T&A"}, kModeUser, kPageUserList},
        {ADMIN_LEVEL_CUSTOM_FIRST, {}, {}, kModeNone, kPageUserList},
        // The T&A mode has no view of its own: the user list stays.
        {ADMIN_LEVEL_CUSTOM_FIRST, {Right(FEATURE_TA, PERMISSION_ALL)}, {"T&A"}, kModeTA, kPageUserList},
        {ADMIN_LEVEL_CUSTOM_FIRST, {Right(FEATURE_LIFT, PERMISSION_READ)}, {"Lift"}, kModeLift, kPageUserList},
        // The Doors root has no view either.
        {ADMIN_LEVEL_CUSTOM_FIRST, {Right(FEATURE_DOORS, PERMISSION_READ)}, {"Doors"}, kModeDoors, kPageUserList},
        {ADMIN_LEVEL_CUSTOM_FIRST, {Right(FEATURE_DEVICE, PERMISSION_READ, 77)}, {"Device"}, kModeDevice,
         kPageDeviceList},
        {ADMIN_LEVEL_CUSTOM_FIRST + 3, {Right(FEATURE_MONITORING, PERMISSION_MODIFY), Right(FEATURE_USER, 0)},
         {"Monitoring"}, kModeMonitoring, kPageMonitoring},
    };
    // Views for three pages, so that the page shown can be seen.
    for (int page : {kPageUserList, kPageMonitoring, kPageDeviceList})
        RegisterFrameView(page, [page](wxWindow* parent) { return new wxPanel(parent, 1000 + page); });
    for (const auto& c : cases) {
        LogIn(c.level);
        // The rights go straight into the application's list after LogIn, since a vector cannot be
        // passed as the initializer list LogIn takes.
        for (const auto& right : c.rights)
            AddRecordCopy(*TheApp().m_pAdminPrivilegeList, right);
        FrameHolder<> frame(nullptr);
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        EXPECT_EQ(BarItems(frame.frame), c.items);
        EXPECT_EQ(frame->m_nMode, c.mode);
        EXPECT_EQ(frame->m_nPageIndex, c.page);
        wxWindow* shown = frame->GetView(c.page);
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->IsShown());
        // The panel's id is 1000 plus the page it was registered for, which proves that the right
        // factory made the view.
        EXPECT_EQ(shown->GetId(), 1000 + c.page);
        EXPECT_EQ(frame->GetViewId(kPageUserList), 1);
        EXPECT_EQ(frame->GetViewId(kPageDeviceList), 3);
    }
}

TEST_F(Frame, ScannerChangesReachTheFrameOnlyThroughItsEventQueue)
{
    // Set before the frame is built, because the matcher's format is checked straight after
    // construction.
    TheApp().m_nTemplateFormat = 1; // ISO
    // Declared outside the block so that it outlives the frame and can still report how the frame
    // let go of it.
    FakeScannerLayer layer;
    {
        FrameHolder<> frame(&layer);
        EXPECT_EQ(layer.initCalls, 1);
        EXPECT_EQ(layer.context, frame.frame.get());
        EXPECT_EQ(frame->m_hMatcher, &layer);
        EXPECT_EQ(layer.matcherFormat, 2002);
        ASSERT_EQ(frame->m_pCurrentScanner, nullptr);

        layer.PlugFromThread(1);
        // No events have been handled since the change, so the count must still be 0; it may
        // become 1 only while the queue is pumped.
        EXPECT_EQ(frame->m_nScannerCount, 0) << "changed from the scanner's thread";
        PumpUntil([&] { return frame->m_nScannerCount == 1; });
        EXPECT_EQ(frame->m_pCurrentScanner, layer.entries[0].get());
        EXPECT_EQ(layer.entries[0]->format, 2002);
        EXPECT_EQ(layer.entries[0]->isoFlag, 1);

        // Wipes the format given at the first change, so that finding 2002 again proves it was set
        // anew at the second.
        layer.entries[0]->format = 0;
        layer.PlugFromThread(2);
        PumpUntil([&] { return frame->m_nScannerCount == 2; });
        EXPECT_EQ(frame->m_pCurrentScanner, layer.entries[0].get());
        EXPECT_EQ(layer.entries[0]->format, 2002) << "every change gives the first scanner the console's format";

        layer.PlugFromThread(0);
        PumpUntil([&] { return frame->m_nScannerCount == 0; });
        EXPECT_EQ(frame->m_pCurrentScanner, nullptr);
    }
    // The block has ended and the frame is gone. It must have closed the layer once, deleted its
    // one matcher and withdrawn its callback, since a later call would reach a destroyed frame.
    EXPECT_EQ(layer.uninitCalls, 1);
    EXPECT_EQ(layer.deletedMatchers, 1);
    EXPECT_EQ(layer.callback, nullptr);
    // The application object is shared between tests, so the format goes back to 0.
    TheApp().m_nTemplateFormat = 0;
}

TEST_F(Frame, ClosingRemovesAFreshTemporaryFolderWholeAndKeepsTheRuntimeOne)
{
    TempDir tmp, outside;
    WriteFile(outside.Path() / "keep.txt");
    ScopedEnv tmpdir("TMPDIR", tmp.Path().string());
    for (bool withRuntime : {false, true}) {
        SCOPED_TRACE(withRuntime ? "runtime folder" : "fresh folder");
        // Lives for one pass of the loop, so each pass starts from the environment outside it.
        ScopedEnv runtime("XDG_RUNTIME_DIR",
                          withRuntime ? std::optional(folders.RuntimeFolder().string()) : std::nullopt);
        ResetTempImageFolder();
        const fs::path temp = GetTempImageFolder();
        fs::create_directories(temp / "event" / "2024");
        WriteFile(temp / "event" / "2024" / "b.jpg");
        fs::create_directory_symlink(outside.Path(), temp / "linked-folder");
        {
            FrameHolder<> frame(nullptr);
            ExpectMessageBox(wxID_YES);
            frame->Close();
            ASSERT_TRUE(frame.WaitDestroyed());
        }
        // A fresh folder is removed whole, while the runtime one stays. TMPDIR is empty in both
        // passes: the first removed its folder, and the second never used TMPDIR.
        EXPECT_EQ(fs::exists(temp), withRuntime);
        EXPECT_TRUE(fs::is_empty(tmp.Path()));
        EXPECT_TRUE(fs::exists(outside.Path() / "keep.txt"));
        ClearModals();
    }
    TheApp().m_nTemplateFormat = 0;
}

TEST_F(Frame, TemporaryImageFolderIsPrivateAndNeverOneSomebodyPlanted)
{
    const fs::path runtime = folders.RuntimeFolder();
    EXPECT_EQ(GetTempImageFolder(), (runtime / "Palisar10").string());
    // The mask keeps the permission bits and drops the file type, so 0700 means full access for
    // the owner and none for group or others.
    struct stat st {};
    ASSERT_EQ(stat(GetTempImageFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    TempDir elsewhere;
    const struct {
        const char* planted;
        std::function<void(const fs::path&)> plant;
    } cases[] = {
        {"a link to another folder", [&](const fs::path& p) { fs::create_directory_symlink(elsewhere.Path(), p); }},
        {"a folder open to everyone", [](const fs::path& p) {
             fs::create_directory(p);
             // A separate chmod is needed because the umask cuts the mode at creation: with 022,
             // 0777 would become 0755.
             chmod(p.c_str(), 0777);
         }},
    };
    for (const auto& c : cases) {
        const fs::path planted = runtime / "Palisar10";
        // Clears the name so that the planting can create it. A link is removed as a link; its
        // target is left alone.
        fs::remove_all(planted);
        c.plant(planted);
        // Runs after the planting, so that the folder is chosen again with the planted entry
        // already in place.
        ResetTempImageFolder();
        const std::string chosen = GetTempImageFolder();
        SCOPED_TRACE(c.planted);
        ASSERT_FALSE(chosen.empty());
        EXPECT_NE(chosen, planted.string());
        EXPECT_NE(fs::canonical(chosen), fs::canonical(elsewhere.Path()));
        // lstat looks at the entry itself: a chosen link would fail the folder check, whereas stat
        // would follow it and pass.
        ASSERT_EQ(lstat(chosen.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        fs::remove_all(chosen);
        fs::remove(planted);
    }
}

} // namespace
