/*
 * Checks the splitter that keeps several views in its lower pane and shows one at a time. Views
 * come from factories, get ids counting from 1 and are swapped in by id; the tests also cover ids
 * that do not exist and factories that fail. Each test starts with a plain panel in the lower
 * pane, which the first added view replaces.
 */
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "shell/PSSplitterWnd.h"
#include "tests/support/UiTesting.h"

using namespace ostrel::test;

namespace {

// A caption row over an empty working area, as the main frame has it.
class ViewStack : public UiTest {
protected:
    // Plain pointers, since wx parents own their children: destroying the frame also destroys the
    // splitter and the panels in it.
    wxFrame* frame = nullptr;
    CPSSplitterWnd* splitter = nullptr;
    wxWindow* empty = nullptr;

    void SetUp() override
    {
        UiTest::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "views", wxDefaultPosition, wxSize(600, 400));
        splitter = new CPSSplitterWnd(frame);
        // A failure here ends SetUp and skips the test body, but TearDown still runs; the frame
        // already exists by then, so destroying it works.
        ASSERT_TRUE(splitter->CreateStatic(2, 1));
        splitter->SetFirstPaneSize(22, 0);
        splitter->SetPane(0, 0, new wxPanel(splitter));
        empty = new wxPanel(splitter);
        splitter->SetPane(1, 0, empty);
        frame->Show();
    }
    void TearDown() override
    {
        frame->Destroy();
        // Destroy merely queues a top-level window for deletion, so pending events are run before
        // the base class tears down.
        PumpPending();
        UiTest::TearDown();
    }
    static CPSSplitterWnd::ViewFactory Panel()
    {
        return [](wxWindow* parent) { return new wxPanel(parent); };
    }
    // The views shown, by id, among the given ones.
    std::vector<int> Shown(const std::vector<int>& ids) const
    {
        // IsShown reports a window's own flag, whatever the state of its parents, so this tells
        // which view the splitter has switched on.
        std::vector<int> shown;
        for (int id : ids)
            if (splitter->GetView(id)->IsShown())
                shown.push_back(id);
        return shown;
    }
};

TEST_F(ViewStack, AddedViewsGetIdsInOrderAndTheLastOneAloneIsShownInTheLowerPane)
{
    EXPECT_EQ(splitter->AddView(Panel()), 1);
    EXPECT_EQ(splitter->AddView(Panel()), 2);
    EXPECT_EQ(splitter->AddView(Panel()), 3);
    EXPECT_EQ(Shown({1, 2, 3}), std::vector<int>{3});
    EXPECT_EQ(splitter->GetPane(1, 0), splitter->GetView(3));
    EXPECT_EQ(splitter->GetWindow2(), splitter->GetView(3));
    int row = -1, col = -1;
    // View 2 is hidden at this point, yet it still reports the lower pane as its position.
    splitter->GetViewPos(2, row, col);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 0);
}

TEST_F(ViewStack, ShowingAViewSwapsItInAndAnUnknownIdChangesNothing)
{
    for (int i = 0; i < 3; ++i)
        splitter->AddView(Panel());
    splitter->ShowView(1);
    EXPECT_EQ(Shown({1, 2, 3}), std::vector<int>{1});
    EXPECT_EQ(splitter->GetWindow2(), splitter->GetView(1));
    int id = 0;
    EXPECT_EQ(splitter->GetViewAt(1, 0, id), splitter->GetView(1));
    EXPECT_EQ(id, 1);

    // With ids 1 to 3 in use, these are the values just below and just above the range, and a
    // negative one.
    for (int unknown : {0, 4, -1}) {
        splitter->ShowView(unknown);
        EXPECT_EQ(Shown({1, 2, 3}), std::vector<int>{1}) << unknown;
        EXPECT_EQ(splitter->GetWindow2(), splitter->GetView(1));
    }
    // 7 is no valid row or column in a grid of two rows and one column, so finding it again shows
    // that the outputs were left alone.
    int row = 7, col = 7;
    splitter->GetViewPos(4, row, col);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(col, 7);
}

TEST_F(ViewStack, ViewThatCannotBeMadeGetsNoIdAndKeepsWhatWasShown)
{
    auto failing = [](wxWindow*) -> wxWindow* { return nullptr; };
    EXPECT_EQ(splitter->AddView(failing), -1);
    EXPECT_EQ(splitter->GetWindow2(), empty);
    int id = 0;
    // The initial panel was set as a pane and not added as a view, so the lookup finds no view
    // there.
    EXPECT_EQ(splitter->GetViewAt(1, 0, id), nullptr);

    EXPECT_EQ(splitter->AddView(Panel()), 1);
    EXPECT_EQ(splitter->AddView(failing), -1);
    EXPECT_EQ(Shown({1}), std::vector<int>{1});
    EXPECT_EQ(splitter->GetWindow2(), splitter->GetView(1));
    // The failed attempt used up no number: the next view gets 2, not 3.
    EXPECT_EQ(splitter->AddView(Panel()), 2);
}

} // namespace
