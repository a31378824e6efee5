/*
 * Checks what a popup pump may dispatch while the calling code is still busy. One test repaints a
 * plain frame through the pump and shows that a posted call waits for the main loop; the other
 * lets a real frame's message timer expire before the pump runs. Both sleep first, so that the
 * repaint or the timer is already due.
 */
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include "platform/ui/PopupPump.h"
#include "shell/MainFrame.h"
#include "shell/StatusPopups.h"
#include "tests/shell/ShellTestApp.h"

using namespace ostrel::test;

namespace {

TEST_F(UiTest, PopupPumpRepaintsButLeavesPostedCallsForTheMainLoopAndNeverNests)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "pump", wxDefaultPosition, wxSize(300, 200));
    frame->Show();
    PumpPending();
    int painted = 0;
    int nestedPumps = 0;
    // Bound after the first PumpPending, which takes the paints caused by showing the frame, so
    // the count covers the Refresh below.
    frame->Bind(wxEVT_PAINT, [&](wxPaintEvent&) {
        wxPaintDC dc(frame);
        ++painted;
        if (ostrel::ui::IsPumpingPopupMessages()) {
            ++nestedPumps;
            ostrel::ui::PumpPopupMessages(); // returns at once
        }
    });
    bool posted = false;
    frame->CallAfter([&] { posted = true; });
    frame->Refresh();
    wxMilliSleep(50); // the repaint comes due with the next frame of the display

    ostrel::ui::PumpPopupMessages();
    EXPECT_EQ(painted, 1);
    EXPECT_EQ(nestedPumps, 1);
    EXPECT_FALSE(posted);
    EXPECT_FALSE(ostrel::ui::IsPumpingPopupMessages());
    PumpPending();
    EXPECT_TRUE(posted);
    // wx defers the deletion of a top-level window, so one more pump lets it happen while the
    // counters captured by reference still exist.
    frame->Destroy();
    PumpPending();
}

TEST_F(UiTest, FrameTimerThatComesDueInsideThePumpDoesItsWorkAfterwards)
{
    ScopedConsoleFolders folders;
    FrameHolder<> frame(nullptr);
    PumpUntil([&] { return !frame->m_pSplashDlg->IsShown(); });
    frame->ShowMessageDlg("Success", 1);
    // Sleeping dispatches no events, so the 1 ms period has run out unhandled when the pump
    // starts.
    wxMilliSleep(30);
    ostrel::ui::PumpPopupMessages();
    EXPECT_TRUE(frame->m_pMessageDlg->IsShown());
    ASSERT_TRUE(PumpUntil([&] { return !frame->m_pMessageDlg->IsShown(); }, 1000));
    EXPECT_FALSE(frame->IsTimerArmed(kTimerMessage));
}

} // namespace
