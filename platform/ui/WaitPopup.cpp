/*
 * Runs a modal wait by polling: showing the dialog starts a timer, each tick takes one turn
 * through Poll, and the first non-zero outcome stops the timer and becomes the answer of
 * ShowModal. Cancel, Escape and the close box only set a flag, so they take effect on the next
 * tick.
 */
#include "platform/ui/WaitPopup.h"

#include "platform/ui/MessageBox.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace ostrel::ui {

namespace {
constexpr int kProgramTitle = 57344; // the caption of the console's message boxes
} // namespace

// A pause of zero or less becomes 1 ms, so the timer gets a positive interval.
CWaitPopup::CWaitPopup(wxWindow* parent, const wxString& text, std::function<bool()> waiting, int timeoutMs,
                       int pauseMs)
    : wxDialog(parent, wxID_ANY, LoadString(kProgramTitle), wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX),
      m_waiting(std::move(waiting)),
      m_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs)),
      m_nPauseMs(pauseMs > 0 ? pauseMs : 1),
      m_timer(this)
{
    auto* label = new wxStaticText(this, wxID_ANY, text);
    label->SetFont(label->GetFont().Larger());
    auto* cancel = new wxButton(this, wxID_CANCEL);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(label, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 20);
    top->Add(cancel, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxALIGN_CENTER_HORIZONTAL, 12);
    SetSizer(top);
    SetMinSize(wxSize(FromDIP(280), -1));
    Fit();
    CentreOnParent();
    SetEscapeId(wxID_CANCEL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Cancel(); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Cancel(); });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTimer(); });
    // The turns start when the popup shows.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        if (event.IsShown()) {
            // The larger font's width is known only once the window is real:
            // the popup fits its text again.
            if (GetBestSize().GetWidth() > GetSize().GetWidth()) {
                Fit();
                CentreOnParent();
            }
            m_timer.Start(m_nPauseMs);
        } else {
            m_timer.Stop();
        }
        event.Skip();
    });
}

// The order decides ties: a cancel wins over a wait that has ended, and an ended wait wins over a
// deadline passed in the same turn.
int CWaitPopup::Poll()
{
    if (m_bCancelled)
        return kCancelled;
    if (!m_waiting())
        return kEnded;
    if (std::chrono::steady_clock::now() >= m_deadline)
        return kTimedOut;
    return 0;
}

void CWaitPopup::OnTimer()
{
    // EndModal needs a running modal loop, so ticks of a popup opened with Show do nothing here.
    if (!IsModal())
        return;
    if (const int outcome = Poll()) {
        m_timer.Stop();
        EndModal(outcome);
    }
}

} // namespace ostrel::ui
