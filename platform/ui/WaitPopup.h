#pragma once

// A popup for a wait on something outside the console (a finger to be lifted
// from a scanner): it says what it waits for, has a Cancel button and ends by
// itself when the wait is over or its time has passed. It is modal, so the
// console keeps painting and nothing else can start meanwhile.

#include <chrono>
#include <functional>

#include <wx/dialog.h>
#include <wx/timer.h>

namespace ostrel::ui {

class CWaitPopup : public wxDialog {
public:
    // What ShowModal answers.
    enum Outcome { kEnded = wxID_OK, kCancelled = wxID_CANCEL, kTimedOut = wxID_ABORT };

    // `waiting` is asked every `pauseMs` while the popup shows; the wait
    // ends when it answers false, after Cancel, Escape or the close box, or
    // `timeoutMs` after the popup was made.
    CWaitPopup(wxWindow* parent, const wxString& text, std::function<bool()> waiting, int timeoutMs,
               int pauseMs = 20);

    // One turn of the wait: 0 while it goes on, else its outcome.
    int Poll();
    // What the Cancel button does.
    void Cancel() { m_bCancelled = true; }

private:
    void OnTimer();

    std::function<bool()> m_waiting;
    std::chrono::steady_clock::time_point m_deadline;
    int m_nPauseMs;
    bool m_bCancelled = false;
    wxTimer m_timer;
};

} // namespace ostrel::ui
