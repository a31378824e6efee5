// The schedule window and its holiday editor run modally on a screen with a
// window manager (openbox, on a display of the test's own), driven by real
// clicks: however the two windows are closed, input reaches the main frame
// afterwards, and a new holiday set left untouched is not kept.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "access/ACHolidayDlg.h"
#include "access/TimeSchedule.h"
#include "app/core/ManagerHub.h"
#include "app/records/ops/WardenOps.h"
#include "shell/TreeCtrls.h"
#include "tests/devices/DeviceDialogTesting.h"
#include "tests/support/WindowManagerScript.h"

using namespace ostrel::test;

namespace {

// A real click on a tree item of the schedule window.
void ClickItem(CTimeSchedule& window, const char* text)
{
    const wxTreeItemId item = FindItemByText(*window.m_treeSchedule, text);
    ASSERT_TRUE(item.IsOk()) << text;
    wxRect rect;
    ASSERT_TRUE(window.m_treeSchedule->GetBoundingRect(item, rect, true));
    ClickAt(window.m_treeSchedule->ClientToScreen(rect.GetPosition() + rect.GetSize() / 2));
}

// Alt+F4, which openbox takes to close the focused window.
void PressAltF4()
{
    wxUIActionSimulator input;
    input.Char(WXK_F4, wxMOD_ALT);
}

wxWindow* Button(wxWindow* parent, int id)
{
    wxWindow* button = parent->FindWindow(id);
    EXPECT_NE(button, nullptr) << id;
    return button;
}

class ScheduleUnderWindowManager : public DeviceDialogTest {
protected:
    void SetUp() override
    {
        DeviceDialogTest::SetUp();
        SeedNamed("holiday_set", 5, "Public");
        main = frame->frame;
        main->Show();
        main->Raise();
        // Clicks on the status bar show whether the frame takes input.
        main->GetStatusBar()->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
            ++frameClicks;
            event.Skip();
        });
        PumpUntil([this] { return main->IsShownOnScreen() && main->IsActive(); }, 3000);
    }

    static std::vector<std::string> StoredHolidaySets()
    {
        CObLinkedList list;
        EXPECT_GE(OSTREL_CALL(Warden, SelectHolidayTreeList, &list), 0);
        std::vector<std::string> names;
        for (const TreeItemData* item : list.Items<TreeItemData>())
            names.emplace_back(item->szName);
        return names;
    }

    // Runs the schedule window modally while the script drives it, then
    // clicks the main frame; returns the step that failed, or empty.
    std::string RunSchedule(const std::function<std::vector<Script::Step>(CTimeSchedule&)>& makeSteps)
    {
        CTimeSchedule window(main);
        Script script(makeSteps(window), [&window] {
            // Every modal window the steps left open, the innermost first.
            for (auto node = wxTopLevelWindows.GetLast(); node; node = node->GetPrevious())
                if (auto* dialog = dynamic_cast<wxDialog*>(node->GetData()); dialog && dialog->IsModal())
                    dialog->EndModal(wxID_CANCEL);
            window.m_pHolidayDlg->Hide();
        });
        script.Start();
        ExpectRealModal();
        window.ShowModal();
        PumpUntil([&] { return script.Finished() || !script.Failed().empty(); }, 10000);
        if (!script.Failed().empty())
            return script.Failed();
        if (!script.Finished())
            return "the script did not finish";
        return {};
    }

    std::string ClickTheFrame()
    {
        const int before = frameClicks;
        Click(main->GetStatusBar());
        if (!PumpUntil([&] { return frameClicks > before; }, 3000))
            return "the main frame took no click";
        return {};
    }

    CMainFrame* main = nullptr;
    int frameClicks = 0;
    int clicksBefore = 0;
};

} // namespace

TEST_F(ScheduleUnderWindowManager, ClosingTheHolidayEditorAndTheWindowInAnyOrderGivesInputBack)
{
    // How each window is closed: by its Close button, by the window manager
    // (Alt+F4), or not before the schedule window (the editor closes with it).
    enum class How { Button, WindowManager, WithTheWindow };
    const struct {
        const char* name;
        How editor;
        How window;
    } orders[] = {
        {"the editor's Close, then the window's", How::Button, How::Button},
        {"Alt+F4 on the editor, then on the window", How::WindowManager, How::WindowManager},
        {"the window's Close with the editor open", How::WithTheWindow, How::Button},
        {"Alt+F4 on the window with the editor open", How::WithTheWindow, How::WindowManager},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        const std::string failed = RunSchedule([&](CTimeSchedule& window) {
            CACHolidayDlg* editor = window.m_pHolidayDlg;
            std::vector<Script::Step> steps = {
                {"the schedule window shows", nullptr, [&window] { return window.IsShownOnScreen(); }},
                // Given time to arrive, the click has not.
                {"the main frame takes no click meanwhile",
                 [this] {
                     clicksBefore = frameClicks;
                     Click(main->GetStatusBar());
                 },
                 [this] { return frameClicks == clicksBefore; }, 500},
                {"New Holiday shows the editor",
                 [&window] { Click(Button(&window, CTimeSchedule::IDC_BUTTON_NEW_HOLIDAY)); },
                 [editor] { return editor->IsShownOnScreen(); }},
                {"a timezone chosen beside the editor loads", [&window] { ClickItem(window, "Night shift"); },
                 [&window, editor] { return window.m_editName->GetValue() == "Night shift" && editor->IsShown(); }},
                {"a picture of both", [this] { SaveScreenshot(main, "schedule-and-holiday-editor.png", false); },
                 [] { return true; }},
            };
            if (order.editor == How::Button)
                steps.push_back({"the editor's Close hides it",
                                 [editor] { Click(Button(editor, CACHolidayDlg::IDC_BUTTON_CLOSE)); },
                                 [editor] { return !editor->IsShown(); }});
            if (order.editor == How::WindowManager) {
                steps.push_back({"a click focuses the editor", [editor] { Click(editor->m_editName); },
                                 [editor] { return editor->IsActive(); }});
                steps.push_back({"Alt+F4 hides the editor", PressAltF4, [editor] { return !editor->IsShown(); }});
            }
            if (order.window == How::Button) {
                steps.push_back({"the window's Close ends it", [&window] { Click(Button(&window, wxID_CANCEL)); },
                                 [&window] { return !window.IsModal(); }});
            } else {
                // The empty foot of the tree: the editor, centred on the window, never covers it.
                steps.push_back({"a click focuses the window",
                                 [&window] {
                                     const wxRect tree = window.m_treeSchedule->GetScreenRect();
                                     ClickAt(tree.GetBottomLeft() + wxPoint(10, -10));
                                 },
                                 [&window] { return window.IsActive(); }});
                steps.push_back({"Alt+F4 ends the window", PressAltF4, [&window] { return !window.IsModal(); }});
            }
            return steps;
        });
        EXPECT_EQ(failed, "");
        EXPECT_EQ(ClickTheFrame(), "");
        SaveScreenshot(main, "main-frame-after-schedule.png");
        EXPECT_EQ(StoredHolidaySets(), std::vector<std::string>{"Public"}) << "the untouched new set is not kept";
    }
}
