#pragma once

// A call to something outside the console (a camera, a recorder) that may
// take long: it runs on a thread of its own while the UI thread waits for it
// and keeps painting. When it takes more than a moment a popup says what the
// console waits for and offers Cancel, so nothing holds the console without
// a word and a way out.
//
// The work must not touch a window, and keeps what it finds in state of its
// own (shared with the caller, who reads it only after Run answered true):
// after a Cancel the work may still run a little while, until `cancel` has
// made it end.

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <wx/string.h>

class wxWindow;

namespace ostrel::ui {

class CBusyCall {
public:
    CBusyCall() = default;
    // Waits for work that a Cancel left running.
    ~CBusyCall();
    CBusyCall(const CBusyCall&) = delete;
    CBusyCall& operator=(const CBusyCall&) = delete;

    // Runs `work` and waits for it. True when it ended; false when the
    // operator cancelled: `cancel` was then called (on the UI thread) to
    // make the work end soon, and Run answers without waiting for it.
    bool Run(wxWindow* parent, const wxString& text, std::function<void()> work, std::function<void()> cancel);

    // How long the UI thread waits before the popup shows (250 ms).
    static void SetPopupDelay(int ms);
    static int PopupDelay();

private:
    struct Running {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void JoinEnded();
    std::vector<Running> m_running;
};

} // namespace ostrel::ui
