/*
 * Runs one piece of work at a time on a thread while the dialog's controls are disabled. The
 * result comes back through the dialog's event queue, so m_running and the controls are touched
 * only on the UI thread. Closing and Cancel are held off until then.
 */
#include "platform/ui/DialogWork.h"

#include <wx/activityindicator.h>
#include <wx/dialog.h>
#include <wx/utils.h>

namespace ostrel::ui {

DialogWork::DialogWork(wxDialog* dialog)
    : m_dialog(dialog), m_indicator(new wxActivityIndicator(dialog, wxID_ANY))
{
    m_dialog->Bind(wxEVT_CLOSE_WINDOW, &DialogWork::OnClose, this);
    m_dialog->Bind(wxEVT_BUTTON, &DialogWork::OnCancel, this, wxID_CANCEL);
}

DialogWork::~DialogWork()
{
    // The thread uses this object and the dialog, so both must outlive it.
    if (m_thread.joinable())
        m_thread.join();
    // The answer was not delivered, so the busy cursor begun in SetBusy is still to be ended.
    if (m_running)
        wxEndBusyCursor();
}

bool DialogWork::Run(std::function<int()> work, std::function<void(int)> done)
{
    if (m_running)
        return false;
    if (m_thread.joinable())
        m_thread.join();
    m_running = true;
    SetBusy(true);
    m_thread = std::thread([this, work = std::move(work), done = std::move(done)] {
        const int result = work();
        // The answer waits in the dialog's queue for the UI thread; a dialog
        // destroyed meanwhile drops it (its destructor joins this thread first).
        m_dialog->CallAfter([this, result, done] {
            if (m_thread.joinable())
                m_thread.join();
            // Cleared before done is called, so done may start the next Run and finds the controls
            // usable.
            m_running = false;
            SetBusy(false);
            done(result);
        });
    });
    return true;
}

void DialogWork::SetBusy(bool busy)
{
    if (busy) {
        // Taken before the children are disabled, since disabling the focused one can move the
        // focus.
        m_focus = wxWindow::FindFocus();
        m_enabled.clear();
        for (wxWindow* child : m_dialog->GetChildren()) {
            // Dialogs the dialog owns are windows of their own.
            if (child == m_indicator || child->IsTopLevel())
                continue;
            // The child's own state is kept, so a control that was already disabled stays so
            // afterwards.
            m_enabled.emplace_back(child, child->IsThisEnabled());
            child->Disable();
        }
        m_indicator->Start();
        wxBeginBusyCursor();
        return;
    }
    wxEndBusyCursor();
    m_indicator->Stop();
    for (auto& [child, enabled] : m_enabled)
        if (child)
            child->Enable(enabled);
    m_enabled.clear();
    if (m_focus && m_focus->IsEnabled() && m_dialog->IsDescendant(m_focus))
        m_focus->SetFocus();
    m_focus.Release();
}

void DialogWork::OnClose(wxCloseEvent& event)
{
    // A close that cannot be vetoed goes through even while work runs.
    if (m_running && event.CanVeto()) {
        event.Veto();
        return;
    }
    event.Skip();
}

void DialogWork::OnCancel(wxCommandEvent& event)
{
    // Escape presses Cancel even while it is disabled.
    if (!m_running)
        event.Skip();
}

} // namespace ostrel::ui
