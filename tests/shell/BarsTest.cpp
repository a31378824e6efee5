// The frame's bars: the two looks, the shortcut bar's expand button and grip,
// and the Standard toolbar's customisation surviving a restart.

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include "app/PalisarApp.h"
#include "app/Registry.h"
#include "shell/CaptionBar.h"
#include "shell/CustomizeDlg.h"
#include "shell/MainFrame.h"
#include "shell/ShortcutBar.h"
#include "tests/shell/ShellTestApp.h"
#include "tests/shell/ShellTesting.h"

using namespace ostrel::test;

namespace {

// Tests the bars by sending menu commands, update events and mouse events to a real frame and
// reading back what the bars report. Each test builds its own frame after the fixture has logged
// in as an administrator. State moves from one frame to the next through the configuration written
// when a frame closes, so the restart tests close the first frame and wait for its end before they
// read anything. One test needs no frame and checks the text form of the toolbar commands alone.
// The last test writes pictures and runs only when a folder for them is set.
class Bars : public UiTest {
protected:
    ScopedConsoleFolders folders;
    void SetUp() override
    {
        UiTest::SetUp();
        // The login comes before a test builds its frame, because the shortcut bar has one row for
        // each mode this level may use.
        LogInAs(ADMIN_LEVEL_ADMINISTRATOR);
    }
    void TearDown() override
    {
        LogInAs(-1);
        UiTest::TearDown();
    }
};

// Asks the frame the way a menu does before it is drawn: an update event is sent through its
// handlers and the check mark they set is read back. If no handler sets one, the answer is false.
bool Checked(CMainFrame* frame, int id)
{
    wxUpdateUIEvent update(id);
    frame->ProcessWindowEvent(update);
    return update.GetChecked();
}

// ProcessEvent runs the handler before it returns, so callers can check the effect on the next
// line. Command events travel up to parent windows, which is how one sent to the toolbar reaches
// the frame.
void Command(wxEvtHandler* target, int id, wxEventType type = wxEVT_MENU)
{
    wxCommandEvent event(type, id);
    target->ProcessEvent(event);
}

// Leaves out separators, so the result can be compared directly with a list of commands.
std::vector<int> ToolIds(wxToolBar* toolBar)
{
    std::vector<int> ids;
    for (size_t i = 0; i < toolBar->GetToolsCount(); ++i)
        if (const wxToolBarToolBase* tool = toolBar->GetToolByPos(static_cast<int>(i)); !tool->IsSeparator())
            ids.push_back(tool->GetId());
    return ids;
}

// Queues the answer first, since Close asks its question before it returns. A frame is destroyed
// only some time after Close, hence the wait. The ASSERT ends this helper only, not the test that
// calls it.
void CloseAnsweringYes(FrameHolder<>& frame)
{
    ExpectMessageBox(wxID_YES);
    frame->Close();
    ASSERT_TRUE(frame.WaitDestroyed());
}

// Runs both theme commands and checks that the shortcut bar, the caption bar and the menu marks
// change together.
TEST_F(Bars, ThemeMenuSwitchesTheLookOfTheBarsAndChecksTheShortcutBarsTheme)
{
    FrameHolder<> frame(nullptr);
    ASSERT_TRUE(frame.loaded);
    CShortcutBar* bar = frame->GetShortcutBar();
    // The console starts in the light look.
    EXPECT_EQ(bar->GetTheme(), CShortcutBar::kThemeLight);
    EXPECT_TRUE(Checked(frame.frame, ID_THEME_OFFICE2007));
    EXPECT_FALSE(Checked(frame.frame, ID_THEME_OFFICE2003));
    // If the two looks were equal, the comparisons of GetLook below would pass without any switch.
    EXPECT_NE(CShortcutBar::LookOfTheme(CShortcutBar::kThemeClassic),
              CShortcutBar::LookOfTheme(CShortcutBar::kThemeLight));

    struct Case {
        int command;
        int theme;
    };
    // Classic comes first because the frame starts in the light look; in this order both commands
    // bring about a real change.
    for (const Case& c : {Case{ID_THEME_OFFICE2003, CShortcutBar::kThemeClassic},
                          Case{ID_THEME_OFFICE2007, CShortcutBar::kThemeLight}}) {
        // A caption font changed meanwhile is made anew by the switch.
        bar->SetPaneCaptionFont(*wxNORMAL_FONT);
        Command(frame->GetEventHandler(), c.command);
        EXPECT_EQ(bar->GetTheme(), c.theme);
        EXPECT_EQ(bar->GetLook(), CShortcutBar::LookOfTheme(c.theme));
        EXPECT_EQ(frame->GetCaptionBar()->GetCaptionFace(), bar->GetLook().captionTop);
        EXPECT_EQ(Checked(frame.frame, ID_THEME_OFFICE2003), c.theme == CShortcutBar::kThemeClassic);
        EXPECT_EQ(Checked(frame.frame, ID_THEME_OFFICE2007), c.theme == CShortcutBar::kThemeLight);
        const wxFont font = bar->GetPaneCaptionFont();
        EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_BOLD);
        EXPECT_NEAR(font.GetPixelSize().y, 20, 1); // pixels go through points and back
    }
}

// Shrinks the bar row by row to nothing, brings one row back and follows that count through
// closing into a newly built bar.
TEST_F(Bars, ExpandButtonMenuShowsMoreOrFewerRowsAndTheCountIsSavedAtClosing)
{
    FrameHolder<> frame(nullptr);
    ASSERT_TRUE(frame.loaded);
    CShortcutBar* bar = frame->GetShortcutBar();
    // One row per mode the administrator may use.
    const int modes = static_cast<int>(bar->GetItemCount());
    // With three or more modes, the single row left at the end differs both from no rows and from
    // all of them.
    ASSERT_GE(modes, 3);
    EXPECT_TRUE(bar->IsExpandButtonShown());
    EXPECT_TRUE(Checked(frame.frame, ID_VIEW_SHOW_EXPAND_BUTTON));
    EXPECT_FALSE(bar->GetExpandButtonRect().IsEmpty());

    // The menu is made anew for each question, because what is enabled depends on the number of
    // rows at that moment.
    auto enabled = [&](int id) { return bar->MakeExpandMenu()->FindItem(id)->IsEnabled(); };
    EXPECT_FALSE(enabled(CShortcutBar::ID_SHOW_MORE_BUTTONS)) << "every row is shown";
    // With three modes, for example, the commands leave 2, 1 and then 0 rows.
    for (int expected = modes - 1; expected >= 0; --expected) {
        Command(bar, CShortcutBar::ID_SHOW_FEWER_BUTTONS);
        EXPECT_EQ(bar->GetExpandedLinesCount(), expected);
    }
    EXPECT_FALSE(enabled(CShortcutBar::ID_SHOW_FEWER_BUTTONS)) << "no row is left";
    EXPECT_TRUE(enabled(CShortcutBar::ID_SHOW_MORE_BUTTONS));
    Command(bar, CShortcutBar::ID_SHOW_MORE_BUTTONS);
    EXPECT_EQ(bar->GetExpandedLinesCount(), 1);
    // The rows that went into the strip are still there to click.
    EXPECT_TRUE(bar->ClickItem(kItemMonitoring));

    // View > Show Expand Button hides and shows it again.
    Command(frame->GetEventHandler(), ID_VIEW_SHOW_EXPAND_BUTTON);
    EXPECT_FALSE(bar->IsExpandButtonShown());
    EXPECT_FALSE(Checked(frame.frame, ID_VIEW_SHOW_EXPAND_BUTTON));
    EXPECT_TRUE(bar->GetExpandButtonRect().IsEmpty());
    Command(frame->GetEventHandler(), ID_VIEW_SHOW_EXPAND_BUTTON);
    EXPECT_TRUE(bar->IsExpandButtonShown());

    // The count is written when the frame closes, so the configuration is read only after this.
    CloseAnsweringYes(frame);
    // Read leaves the variable alone when the key isn't found, so -1 can't be taken for a stored
    // count.
    long saved = -1;
    EXPECT_TRUE(WindowStateConfig()->Read(wxString(reg::kShortcutBar) + "/ExpandedLinesCount", &saved));
    EXPECT_EQ(saved, 1);

    // A bar that loads the state shows the same rows.
    wxFrame host(nullptr, wxID_ANY, "host");
    // The host window owns the bar and deletes it with itself, so there is no delete here.
    auto* again = new CShortcutBar(&host, wxID_ANY);
    // The items are added before the state is loaded, so the stored count of 1 is applied to a bar
    // that holds three rows.
    for (int id : {1, 8, 7})
        again->AddItem(id, "item", wxNullBitmap, nullptr);
    EXPECT_TRUE(again->LoadState(WindowStateConfig(), reg::kShortcutBar));
    EXPECT_EQ(again->GetExpandedLinesCount(), 1);
}

// Drags the bar's grip by `dy` pixels (down is positive) with the mouse.
void DragGrip(CShortcutBar* bar, int dy)
{
    wxWindow* rows = bar->GetRowsWindow();
    // The grip is at the top of the rows window, and this point is 2 pixels below its upper edge,
    // in coordinates of the bar.
    const int startBarY = rows->GetPosition().y + 2;
    auto send = [&](wxEventType type, int barY) {
        wxMouseEvent event(type);
        // The rows window moves while the grip is dragged, so its position is read anew for each
        // event. With a fixed offset the second move would land in the wrong place.
        event.SetPosition(wxPoint(20, barY - rows->GetPosition().y));
        event.SetEventObject(rows);
        // The button has to count as held during a move and as released at the end, as with a real
        // mouse.
        if (type != wxEVT_LEFT_DOWN)
            event.m_leftDown = type == wxEVT_MOTION;
        rows->GetEventHandler()->ProcessEvent(event);
    };
    send(wxEVT_LEFT_DOWN, startBarY);
    // The way is split into two moves: for a dy of 20 the mouse goes to 10, then to 20, and is
    // released there.
    send(wxEVT_MOTION, startBarY + dy / 2);
    send(wxEVT_MOTION, startBarY + dy);
    send(wxEVT_LEFT_UP, startBarY + dy);
}

// Drags the grip by fixed distances, first with whole rows only and then with free resizing, and
// compares the count of rows and the height after each drag.
TEST_F(Bars, GripDragSnapsToWholeRowsUnlessFreeResizeIsAllowed)
{
    FrameHolder<> frame(nullptr);
    ASSERT_TRUE(frame.loaded);
    // The frame is shown and its pending events are handled first, so that the windows have the
    // positions DragGrip works with.
    frame->Show();
    PumpPending();
    CShortcutBar* bar = frame->GetShortcutBar();
    constexpr int row = CShortcutBar::kRowHeight;
    // One row per mode the administrator may use.
    const int modes = static_cast<int>(bar->GetItemCount());
    // The last case expects modes - 2 rows and should still leave one.
    ASSERT_GE(modes, 3);
    const int full = CShortcutBar::kGripHeight + modes * row + CShortcutBar::kStripHeight;
    ASSERT_EQ(bar->GetRowsHeight(), full);
    EXPECT_FALSE(Checked(frame.frame, ID_VIEW_ALLOW_FREE_RESIZE));

    struct Case {
        const char* what;
        bool free;
        int dy;
        int lines;
        int height;
    };
    // The order matters: each drag starts where the one before it ended. The third takes every row
    // away and the fourth brings them back. In free mode a partly covered row no longer counts, so
    // a drag of 10 already leaves modes - 1 rows, and 50 covers one row and part of a second.
    const Case cases[] = {
        {"a short drag falls back to the nearest row", false, 10, modes, full},
        {"past half a row a row goes", false, 20, modes - 1, full - row},
        {"a long drag leaves the grip and the strip", false, 400, 0, full - modes * row},
        {"a long drag up shows every row again", false, -400, modes, full},
        {"free: it stops where the mouse stops", true, 10, modes - 1, full - 10},
        {"free: a whole row up shows it again", true, -10, modes, full},
        {"free: never taller than every row", true, -50, modes, full},
        {"free: halfway through the second row", true, 50, modes - 2, full - 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The command is a toggle, so it is sent only when the mode has to change. That happens
        // once, before the fifth case, when every row is shown.
        if (c.free != bar->IsFreeResizeAllowed())
            Command(frame->GetEventHandler(), ID_VIEW_ALLOW_FREE_RESIZE);
        EXPECT_EQ(Checked(frame.frame, ID_VIEW_ALLOW_FREE_RESIZE), c.free);
        DragGrip(bar, c.dy);
        EXPECT_EQ(bar->GetExpandedLinesCount(), c.lines);
        EXPECT_EQ(bar->GetRowsHeight(), c.height);
    }
    // Taking free resizing back returns the rows to whole ones.
    Command(frame->GetEventHandler(), ID_VIEW_ALLOW_FREE_RESIZE);
    // The last drag left modes - 2 full rows and part of another. The part goes, so the height
    // drops from full - 50 to full - 2 * row.
    EXPECT_EQ(bar->GetRowsHeight(), full - 2 * row);
}

// Customises the toolbar in one frame, closes it, and expects a second frame to come up with the
// same buttons.
TEST_F(Bars, CustomisedToolbarCommandsRunAndSurviveARestartOfTheFrame)
{
    // The expected list after the steps below: the default commands without the first one, then
    // the Office 2003 command, then the button for the third menu, whose index is 2.
    const std::vector<int> customised = {ID_NAVIGATE_FORWARD, ID_REFRESH, ID_FIND_USER, ID_THEME_OFFICE2003,
                                         kMenuButtonFirst + 2};
    {
        // The inner scope ends the first frame before the second is built, which stands in for a
        // restart of the console.
        FrameHolder<> frame(nullptr);
        ASSERT_TRUE(frame.loaded);
        wxToolBar* toolBar = frame->GetToolBar();
        EXPECT_EQ(ToolIds(toolBar), CMainFrame::DefaultToolbarCommands());

        // Captures by reference are fine here, because the dialog is opened further down in this
        // same scope.
        ExpectModal([&](wxDialog* dialog) {
            auto* customize = dynamic_cast<CCustomizeDlg*>(dialog);
            EXPECT_NE(customize, nullptr);
            if (!customize)
                return wxID_CLOSE;
            const wxArrayString categories = customize->GetCategories();
            EXPECT_EQ(std::vector<wxString>(categories.begin(), categories.end()),
                      (std::vector<wxString>{"File", "View", "Theme", "Option", "Administrator", "Help",
                                             "All Commands", "Built-in Menus"}));
            // Categories are chosen by their place in the list just checked: 2 is Theme and 7 is
            // Built-in Menus.
            customize->SelectCategory(2);
            EXPECT_EQ(customize->m_listCommands->GetString(0), "Office 2003");
            customize->SelectCommand(0);
            customize->OnAdd();
            customize->OnAdd(); // a command already there is not added twice
            // This is a position on the toolbar, not in the command list: the first default button
            // goes, and the added one stays at the end.
            customize->SelectToolbarItem(0);
            customize->OnRemove();
            // A whole menu: the Theme menu as a button that drops it down.
            customize->SelectCategory(7);
            EXPECT_EQ(customize->m_listCommands->GetString(2), "Theme");
            customize->SelectCommand(2);
            customize->OnAdd();
            EXPECT_EQ(customize->GetSetup().commands, customised);
            // Every change reaches the toolbar at once.
            EXPECT_EQ(ToolIds(frame->GetToolBar()), customised);
            return wxID_CLOSE;
        });
        // The toolbar's context menu leads to the dialog.
        std::unique_ptr<wxMenu> context = frame->MakeToolBarContextMenu();
        wxMenuItem* item = context->FindItem(ID_CUSTOMIZE);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetItemLabelText(), "Customize...");
        Command(toolBar->GetEventHandler(), ID_CUSTOMIZE);
        // Without this check, a dialog that never opened would skip the expectations in the
        // callback and the test would still go on.
        ASSERT_EQ(Modals().size(), 1u);

        // The new button runs its command.
        Command(toolBar->GetEventHandler(), ID_THEME_OFFICE2003, wxEVT_TOOL);
        // The theme is now classic at closing, so the light look in the second frame shows that it
        // was not saved.
        EXPECT_EQ(frame->GetShortcutBar()->GetTheme(), CShortcutBar::kThemeClassic);
        CloseAnsweringYes(frame);
    }
    FrameHolder<> again(nullptr);
    ASSERT_TRUE(again.loaded);
    EXPECT_EQ(ToolIds(again->GetToolBar()), customised);
    // The menu button needs more than its ID to survive: it must be a drop-down again, with both
    // theme commands in its menu.
    wxToolBarToolBase* themeButton = again->GetToolBar()->FindById(kMenuButtonFirst + 2);
    ASSERT_NE(themeButton, nullptr);
    EXPECT_EQ(themeButton->GetKind(), wxITEM_DROPDOWN);
    ASSERT_NE(themeButton->GetDropdownMenu(), nullptr);
    EXPECT_NE(themeButton->GetDropdownMenu()->FindItem(ID_THEME_OFFICE2003), nullptr);
    EXPECT_NE(themeButton->GetDropdownMenu()->FindItem(ID_THEME_OFFICE2007), nullptr);
    // The look itself is not kept: the console starts in the light one.
    EXPECT_EQ(again->GetShortcutBar()->GetTheme(), CShortcutBar::kThemeLight);

    // Reset brings the first buttons back; the options change the icon size.
    ExpectModal([&](wxDialog* dialog) {
        auto* customize = static_cast<CCustomizeDlg*>(dialog);
        customize->OnReset();
        // Setting the box in code sends no event, so the handler that applies the option is called
        // by hand.
        customize->m_checkLargeIcons->SetValue(false);
        customize->OnOptionChanged();
        return wxID_CLOSE;
    });
    Command(again->GetEventHandler(), ID_CUSTOMIZE);
    EXPECT_EQ(ToolIds(again->GetToolBar()), CMainFrame::DefaultToolbarCommands());
    EXPECT_EQ(again->GetToolBar()->GetToolBitmapSize(), wxSize(16, 16));
    EXPECT_FALSE(again->GetToolbarSetup().largeIcons);
}

// Checks the parser and the formatter without a window or a login, hence a plain TEST outside the
// fixture.
TEST(ToolbarCommands, ASavedListKeepsOnlyKnownCommandsOnceEachInOrder)
{
    // Only IDs in this pool may come out of the parser.
    const std::vector<ToolbarCommand> pool = {{10, "Back"}, {11, "Forward"}, {12, "Exit", "File"}};
    struct Case {
        const char* text;
        std::vector<int> commands;
    };
    // Blanks after a comma are accepted and the order of the text is kept. In "11,11,10,11" the
    // first 11 and the 10 stay and the later 11s are dropped. In the last text, x is no number, 99
    // and -1 are not in the pool and one part is empty, so a single 12 remains.
    const Case cases[] = {
        {"10,11,12", {10, 11, 12}},
        {"12, 10", {12, 10}},
        {"", {}},
        {"11,11,10,11", {11, 10}},
        {"x,99,,-1,12abc,12", {12}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseToolbarCommands(c.text, pool), c.commands) << c.text;
    EXPECT_EQ(FormatToolbarCommands({12, 10}), "12,10");
    // The order used here is not sorted, so a round trip that sorted the commands would fail.
    EXPECT_EQ(ParseToolbarCommands(FormatToolbarCommands({11, 12, 10}), pool), (std::vector<int>{11, 12, 10}));
}

// Pictures for a person to look at: written when OSTREL_SCREENSHOT_DIR names a folder.
TEST_F(Bars, ScreenshotsOfTheLooksTheExpandMenuAndTheCustomisation)
{
    if (ScreenshotFolder().empty())
        GTEST_SKIP() << "OSTREL_SCREENSHOT_DIR not set";
    FrameHolder<> frame(nullptr);
    frame->Show();
    SaveScreenshot(frame.frame, "theme_office2007.png");
    Command(frame->GetEventHandler(), ID_THEME_OFFICE2003);
    SaveScreenshot(frame.frame, "theme_office2003.png");
    Command(frame->GetEventHandler(), ID_THEME_OFFICE2007);
    Command(frame->GetShortcutBar(), CShortcutBar::ID_SHOW_FEWER_BUTTONS);
    // The condition is never true, so this just handles events until the time limit is over and
    // the bars have been redrawn.
    PumpUntil([] { return false; }, 500);

    // The expand button's menu, pictured while it is open, then closed with Escape.
    wxWindow* rows = frame->GetShortcutBar()->GetRowsWindow();
    // The rectangle is used as a position in the rows window, to which the mouse event below is
    // sent.
    const wxRect button = frame->GetShortcutBar()->GetExpandButtonRect();
    bool shot = false;
    wxTimer timer;
    // An open menu holds up the code that opened it, so the picture has to be taken from a timer
    // that fires meanwhile. Escape then closes the menu and lets the test go on.
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!shot) {
            shot = true;
            SaveScreenshot(frame.frame, "shortcut_expand_menu.png", false);
            wxUIActionSimulator().Char(WXK_ESCAPE);
        }
    });
    // The timer must be running before the event is sent, because ProcessEvent returns only after
    // the menu has closed.
    timer.StartOnce(700);
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetPosition(button.GetPosition() + wxPoint(4, 4));
    up.SetEventObject(rows);
    rows->GetEventHandler()->ProcessEvent(up);
    // True only if the timer fired before the call above came back.
    EXPECT_TRUE(shot);

    CCustomizeDlg dialog(frame.frame, frame->ToolbarCommandPool(), frame->GetToolbarSetup(),
                         CMainFrame::DefaultToolbarCommands(), nullptr);
    // Index 3 is the Option category.
    dialog.SelectCategory(3);
    SaveHiddenWindowScreenshot(&dialog, "customize_commands.png");
    // The dialog's notebook is found by its type among the direct children and switched to its
    // second page for the next picture.
    for (wxWindow* child : dialog.GetChildren())
        if (auto* notebook = dynamic_cast<wxNotebook*>(child))
            notebook->SetSelection(1);
    SaveHiddenWindowScreenshot(&dialog, "customize_options.png");

    // A copy is changed here; the toolbar follows only when SetToolbarSetup is called with it.
    ToolbarSetup setup = frame->GetToolbarSetup();
    setup.commands.insert(setup.commands.end(), {ID_THEME_OFFICE2003, ID_OPTION_FINGERPRINT, kMenuButtonFirst + 2});
    frame->SetToolbarSetup(setup);
    SaveScreenshot(frame.frame, "toolbar_customised.png");

    // A right click on the toolbar opens its context menu.
    wxToolBar* toolBar = frame->GetToolBar();
    // The point is 240 pixels in from the right edge of the toolbar. It is converted because the
    // simulator moves the real pointer in screen coordinates.
    const wxPoint free = toolBar->ClientToScreen(wxPoint(toolBar->GetClientSize().x - 240, 10));
    bool menuShot = false;
    wxTimer menuTimer;
    menuTimer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        menuShot = true;
        SaveScreenshot(frame.frame, "toolbar_context_menu.png", false);
        wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    wxUIActionSimulator mouse;
    mouse.MouseMove(free);
    // Gives the pointer move time to be handled before the click.
    PumpUntil([] { return false; }, 200);
    // Started before the click for the same reason as above: the menu may hold up this code while
    // it is open.
    menuTimer.StartOnce(700);
    mouse.MouseClick(wxMOUSE_BTN_RIGHT);
    // A simulated click arrives through the system's event queue, so events have to be handled
    // until the menu has opened and been pictured, or the limit is reached.
    PumpUntil([&] { return menuShot; }, 3000);
    EXPECT_TRUE(menuShot);
}

} // namespace
