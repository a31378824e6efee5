// Dialogs opened from a control at the side of a window (a pane, a tree, a
// task link) open centred on that window, not beside the control.

#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/ui/Dialog.h"
#include "platform/ui/WaitPopup.h"
#include "platform/ui/WizardSheet.h"
#include "tests/support/UiTesting.h"

using namespace ostrel::test;

namespace {

// The halving is whole-number division, so a rectangle 301 wide at x 100 gives 100 + 150 = 250.
wxPoint Middle(const wxRect& rect)
{
    return rect.GetPosition() + rect.GetSize() / 2;
}

class DialogPlacement : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The frame's middle is near (750, 500), while the pane fills only the left 180 pixels,
        // with its middle near x 390. A dialog centred on the pane would miss by hundreds of
        // pixels, far beyond the tolerance of 2.
        frame = new wxFrame(nullptr, wxID_ANY, "Console", wxPoint(300, 150), wxSize(900, 700));
        pane = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(180, -1));
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(pane, 0, wxEXPAND);
        sizer->AddStretchSpacer();
        frame->SetSizer(sizer);
        frame->Show();
        // Asked for again after Show(), since a window manager may pick its own place for a window
        // when it first appears.
        frame->Move(300, 150);
        PumpPending();
    }
    void TearDown() override
    {
        // Destroy() on a top-level window only queues the deletion, so pending events are pumped
        // before the base class tears down.
        frame->Destroy();
        PumpPending();
        UiTest::TearDown();
    }
    // Within a pixel or two: sizes of odd width halve unevenly.
    void ExpectCentredOnFrame(const wxRect& dialog)
    {
        const wxPoint want = Middle(frame->GetScreenRect());
        const wxPoint got = Middle(dialog);
        EXPECT_LE(std::abs(got.x - want.x), 2) << got.x << " vs " << want.x;
        EXPECT_LE(std::abs(got.y - want.y), 2) << got.y << " vs " << want.y;
    }
    wxFrame* frame = nullptr;
    wxPanel* pane = nullptr;
};

} // namespace

TEST_F(DialogPlacement, AWizardAndAWaitPopupOwnedByAPaneOpenCentredOnItsWindow)
{
    {
        ostrel::ui::CWizardSheet wizard(pane, "Import");
        auto* page = new ostrel::ui::CWizardPage(&wizard, 1);
        page->SetSizer(new wxBoxSizer(wxVERTICAL));
        page->GetSizer()->Add(new wxStaticText(page, wxID_ANY, "Select the file to import"), 0, wxALL, 40);
        wizard.AddPage(page);
        wxRect shown;
        // Set up before DoModal(), which blocks until the dialog ends. The rectangle is copied out
        // while the dialog is up, so the check can run after it has closed.
        ExpectModal([&](wxDialog* dialog) {
            shown = dialog->GetScreenRect();
            return wxID_CANCEL;
        });
        wizard.DoModal();
        SCOPED_TRACE("wizard");
        ExpectCentredOnFrame(shown);
    }
    {
        ostrel::ui::CWaitPopup popup(pane, "Remove your finger", [] { return true; }, 1000);
        SCOPED_TRACE("wait popup");
        ExpectCentredOnFrame(popup.GetScreenRect());
    }
}

TEST_F(DialogPlacement, ADialogLargerThanTheRoomLeftStaysOnTheScreen)
{
    // The 900x700 frame now has its middle at (-150, -50). Plain centring would put the 500x400
    // dialog at (-400, -250), so both coordinates must be pulled back to at least 0.
    frame->Move(-600, -400);
    PumpPending();
    wxDialog dialog(pane, wxID_ANY, "Firmware Upgrade", wxDefaultPosition, wxSize(500, 400));
    ostrel::ui::CentreOnOwnerWindow(&dialog);
    EXPECT_GE(dialog.GetPosition().x, 0);
    EXPECT_GE(dialog.GetPosition().y, 0);
}
