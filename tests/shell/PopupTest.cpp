/*
 * Drives the message and progress popups of a real main frame through show, repeat show, timed
 * hide and forced hide. Each test pumps events until a popup or its timer reaches the expected
 * state, then compares the window, the frame's shown flags and wxIsBusy. The busy cursor is a
 * count kept by wx for the whole process, so every test relies on the fixture starting it at zero
 * and on each show being balanced by one hide.
 */
#include <chrono>

#include <gtest/gtest.h>
#include <wx/utils.h>

#include "shell/MainFrame.h"
#include "shell/ProgressCtrlX.h"
#include "shell/StatusPopups.h"
#include "tests/shell/ShellTestApp.h"

using namespace ostrel::test;
using Clock = std::chrono::steady_clock;

namespace {

class Popups : public UiTest {
protected:
    // Declared before the frame because members are destroyed in reverse order: the frame goes
    // first, while the folders, registry and hub it runs on are still in place.
    ScopedConsoleFolders folders;
    FrameHolder<> frame{nullptr};

    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(frame.loaded);
        frame->Show();
        // Let the splash go first: its busy level would hide the popups' balance.
        ASSERT_TRUE(PumpUntil([&] { return !frame->m_pSplashDlg->IsShown(); }));
        ASSERT_FALSE(wxIsBusy());
    }
};

// Compares exactly, with the halves cut to whole pixels: a frame at x 100, 301 wide, and a popup
// 200 wide give 100 + 101 / 2 = 150.
bool IsCentredOver(wxWindow* popup, wxWindow* frame)
{
    const wxRect f = frame->GetRect();
    const wxSize p = popup->GetSize();
    return popup->GetPosition() == wxPoint(f.x + (f.width - p.x) / 2, f.y + (f.height - p.y) / 2);
}

TEST_F(Popups, MessageShownTwiceHidesTwoSecondsAfterTheSecondShowAndLeavesNoBusyCursor)
{
    auto* message = frame->m_pMessageDlg;
    ShowMessageDlg("first", 2000);
    EXPECT_TRUE(message->IsShown());
    EXPECT_TRUE(IsCentredOver(message, frame.frame.get()));
    EXPECT_TRUE(wxIsBusy());
    message->Move(5, 5); // a second show does not centre it again
    // A condition that stays false turns PumpUntil into a timed wait that still dispatches timers.
    PumpUntil([] { return false; }, 800);

    const auto second = Clock::now();
    ShowMessageDlg("second", 2000);
    EXPECT_EQ(message->m_strMessage, "second");
    EXPECT_EQ(message->GetPosition(), wxPoint(5, 5));
    // The first period would end 2000 ms after the first show, but this wait lasts until about 800
    // + 1500 = 2300 ms. A popup still visible here therefore runs on the second period, which ends
    // near 2800 ms.
    PumpUntil([] { return false; }, 1500);
    EXPECT_TRUE(message->IsShown()) << "the first show's period must not hide it";

    ASSERT_TRUE(PumpUntil([&] { return !message->IsShown(); }, 3000));
    // Leaves 100 ms of slack below the 2000 ms period for timer and clock granularity.
    EXPECT_GE(Clock::now() - second, std::chrono::milliseconds(1900));
    EXPECT_EQ(frame->m_bMessageShown, 0);
    // Busy periods nest in wx, so a second begin made by the repeated show would leave this true
    // after the single hide.
    EXPECT_FALSE(wxIsBusy());
}

TEST_F(Popups, HidingBothPopupsAtOnceEndsTheBusyCursorAndTheLateTimersEndNoMore)
{
    ShowMessageDlg("stays", 0);
    frame->ShowProgressDlg("working", 40);
    EXPECT_TRUE(frame->m_pProgressDlg->IsShown());
    EXPECT_TRUE(wxIsBusy());

    frame->HideMessageDlgs();
    EXPECT_FALSE(frame->m_pMessageDlg->IsShown());
    EXPECT_FALSE(frame->m_pProgressDlg->IsShown());
    EXPECT_FALSE(wxIsBusy());
    // The forced hide leaves both timers armed. When they fire later, the popups are already
    // hidden and their busy periods ended, so the handlers must not end them a second time.
    EXPECT_TRUE(frame->IsTimerArmed(kTimerMessage));
    EXPECT_TRUE(frame->IsTimerArmed(kTimerProgress));

    ASSERT_TRUE(PumpUntil([&] {
        return !frame->IsTimerArmed(kTimerMessage) && !frame->IsTimerArmed(kTimerProgress);
    }));
    EXPECT_FALSE(wxIsBusy());
    // A later show still begins and ends its own busy period.
    ShowMessageDlg("again", 100);
    EXPECT_TRUE(wxIsBusy());
    ASSERT_TRUE(PumpUntil([&] { return !frame->m_pMessageDlg->IsShown(); }));
    EXPECT_FALSE(wxIsBusy());
}

TEST_F(Popups, ProgressAtHundredShowsHundredPercentThenHidesAndTheNextShowCentresAgain)
{
    auto* progress = frame->m_pProgressDlg;
    ShowProgressDlg("Loading", 30);
    EXPECT_TRUE(IsCentredOver(progress, frame.frame.get()));
    ShowProgressDlg("Loading", 100);
    EXPECT_EQ(progress->m_ctrlProgress->GetPos(), 100);
    EXPECT_EQ(progress->m_ctrlProgress->FormatText(), "100%");
    const auto done = Clock::now();
    ASSERT_TRUE(PumpUntil([&] { return !progress->IsShown(); }, 4000));
    EXPECT_GE(Clock::now() - done, std::chrono::milliseconds(1900));
    EXPECT_EQ(frame->m_bProgressShown, 0);
    EXPECT_EQ(progress->m_nPercent, 0);
    EXPECT_FALSE(wxIsBusy());

    // Moved away while hidden, so the check below can pass only if the next show centres the
    // window again.
    progress->Move(5, 5);
    ShowProgressDlg("Next", 10);
    EXPECT_TRUE(progress->IsShown());
    EXPECT_TRUE(IsCentredOver(progress, frame.frame.get()));
    // Ends the busy period of the popup still on show, so that the process-wide count is not
    // carried into the next test.
    frame->HideMessageDlgs();
}

TEST_F(Popups, MessageByAnIdWithoutTextShowsAnEmptyMessageAndProgressByItShowsNothing)
{
    frame->ShowMessageDlgByID(999999, 100);
    EXPECT_TRUE(frame->m_pMessageDlg->IsShown());
    EXPECT_EQ(frame->m_pMessageDlg->m_strMessage, "");
    frame->ShowProgressDlgByID(999999, 50);
    EXPECT_FALSE(frame->m_pProgressDlg->IsShown());
    frame->HideMessageDlgs();
}

} // namespace
