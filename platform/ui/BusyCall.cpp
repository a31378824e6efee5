/*
 * Runs blocking work on its own thread while the UI thread pumps messages, first in a short
 * polling loop and then inside a modal popup. An atomic flag shared with the thread reports the
 * end of the work. Threads left behind by a cancel stay in m_running until a later Run or the
 * destructor joins them.
 */
#include "platform/ui/BusyCall.h"

#include <chrono>
#include <climits>

#include <wx/utils.h>

#include "platform/ui/PopupPump.h"
#include "platform/ui/WaitPopup.h"

namespace ostrel::ui {
namespace {
std::atomic<int> g_nPopupDelayMs{250};
constexpr int kPauseMs = 10;
} // namespace

void CBusyCall::SetPopupDelay(int ms)
{
    g_nPopupDelayMs = ms;
}

int CBusyCall::PopupDelay()
{
    return g_nPopupDelayMs;
}

CBusyCall::~CBusyCall()
{
    for (Running& running : m_running)
        running.thread.join();
}

void CBusyCall::JoinEnded()
{
    for (auto it = m_running.begin(); it != m_running.end();) {
        // The flag is set last in the thread, so joining here hardly waits.
        if (*it->done) {
            it->thread.join();
            it = m_running.erase(it);
        } else {
            ++it;
        }
    }
}

bool CBusyCall::Run(wxWindow* parent, const wxString& text, std::function<void()> work, std::function<void()> cancel)
{
    JoinEnded();
    auto done = std::make_shared<std::atomic<bool>>(false);
    m_running.push_back({std::thread([work = std::move(work), done] {
                             work();
                             *done = true;
                         }),
                         done});
    // A quick answer shows no popup; the windows keep painting meanwhile.
    const auto shown = std::chrono::steady_clock::now() + std::chrono::milliseconds(PopupDelay());
    // Read once per Run; changing the delay affects later calls only.
    while (!*done && std::chrono::steady_clock::now() < shown) {
        PumpPopupMessages();
        wxMilliSleep(kPauseMs);
    }
    if (!*done) {
        CWaitPopup popup(parent, text, [done] { return !*done; }, INT_MAX);
        // Work that ended just as the popup was dismissed counts as finished, and cancel is not
        // called.
        if (popup.ShowModal() != CWaitPopup::kEnded && !*done) {
            cancel();
            return false;
        }
    }
    JoinEnded();
    return true;
}

} // namespace ostrel::ui
