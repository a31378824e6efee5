#pragma once

// Window tests under a window manager: real clicks and keys through the X
// server, and a script of steps run from a timer, so that it goes on while
// modal loops run.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/window.h>

namespace ostrel::test {

// Steps run from a timer while modal loops run: each step acts once, then
// waits until its condition holds. A step that waits in vain fails the test,
// and the windows are closed from the program so that nothing hangs.
class Script {
public:
    struct Step {
        std::string name;
        std::function<void()> act;
        std::function<bool()> done;
        int settleMs = 0; // how long after acting the condition is first looked at
    };

    explicit Script(std::vector<Step> steps, std::function<void()> rescue)
        : m_steps(std::move(steps))
        , m_rescue(std::move(rescue))
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
    }

    void Start() { m_timer.Start(50); }
    bool Finished() const { return m_next == m_steps.size(); }
    const std::string& Failed() const { return m_failed; }

private:
    void Tick()
    {
        if (Finished() || !m_failed.empty())
            return;
        Step& step = m_steps[m_next];
        if (!m_acted) {
            m_acted = true;
            m_settled = wxGetLocalTimeMillis() + step.settleMs;
            m_deadline = m_settled + 5000;
            if (step.act)
                step.act();
            return;
        }
        if (wxGetLocalTimeMillis() < m_settled)
            return;
        if (step.done()) {
            ++m_next;
            m_acted = false;
            if (Finished())
                m_timer.Stop();
            return;
        }
        if (wxGetLocalTimeMillis() > m_deadline) {
            m_failed = step.name;
            m_timer.Stop();
            m_rescue();
        }
    }

    std::vector<Step> m_steps;
    std::function<void()> m_rescue;
    wxTimer m_timer;
    size_t m_next = 0;
    bool m_acted = false;
    wxLongLong m_settled;
    wxLongLong m_deadline;
    std::string m_failed;
};

// A real click, through the X server, at a point of the screen.
inline void ClickAt(const wxPoint& point)
{
    wxUIActionSimulator input;
    input.MouseMove(point);
    input.MouseClick();
}

// A real click in the middle of a window.
inline void Click(wxWindow* window)
{
    const wxRect rect = window->GetScreenRect();
    ClickAt(rect.GetPosition() + rect.GetSize() / 2);
}

} // namespace ostrel::test
