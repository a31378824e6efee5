#pragma once

// Slow work of a dialog (a password digest, a connection) that must not hold
// the UI thread: it runs on a thread of its own while the dialog shows that it
// is busy, and its answer comes back on the UI thread.
//
// While the work runs, every control of the dialog is disabled (Cancel and the
// close box do nothing either), an activity indicator spins and the busy
// cursor shows; the dialog keeps painting and a second click starts nothing.
// The work must not touch a window; it gets copies of what it needs.

#include <functional>
#include <utility>
#include <thread>
#include <vector>

#include <wx/activityindicator.h>
#include <wx/weakref.h>
#include <wx/window.h>

class wxCloseEvent;
class wxCommandEvent;
class wxDialog;

namespace ostrel::ui {

class DialogWork {
public:
    // `dialog` owns this object (as a member), so that the dialog outlives it.
    explicit DialogWork(wxDialog* dialog);
    // Waits for work still running; its answer is then dropped.
    ~DialogWork();
    DialogWork(const DialogWork&) = delete;
    DialogWork& operator=(const DialogWork&) = delete;

    // The indicator that spins while work runs, for the dialog's layout
    // (hidden otherwise, its room kept).
    wxActivityIndicator* Indicator() const { return m_indicator; }

    // Starts `work` on a thread of its own; `done` then receives its result on
    // the UI thread, after the dialog's controls are back. False, with nothing
    // started, while other work runs.
    bool Run(std::function<int()> work, std::function<void(int)> done);
    bool IsRunning() const { return m_running; }

private:
    void SetBusy(bool busy);
    void OnClose(wxCloseEvent& event);
    void OnCancel(wxCommandEvent& event);

    wxDialog* m_dialog;
    wxActivityIndicator* m_indicator;
    std::thread m_thread;
    bool m_running = false;
    std::vector<std::pair<wxWeakRef<wxWindow>, bool>> m_enabled; // the controls' states before the work
    wxWeakRef<wxWindow> m_focus;
};

} // namespace ostrel::ui
