#include "platform/ui/PopupPump.h"

#include <memory>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/thread.h>

namespace ostrel::ui {
namespace {
bool g_bPumping = false;
}

bool IsPumpingPopupMessages()
{
    return g_bPumping;
}

void PumpPopupMessages()
{
    if (g_bPumping || !wxTheApp || !wxThread::IsMain())
        return;
    g_bPumping = true;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop) {
        if (!loop->IsYielding())
            loop->YieldFor(wxEVT_CATEGORY_UI);
    } else {
        // Before the main loop runs (the frame builds itself during start-up)
        // a loop of the moment does the dispatching.
        std::unique_ptr<wxEventLoopBase> temporary(wxTheApp->GetTraits()->CreateEventLoop());
        if (temporary) {
            wxEventLoopActivator activate(temporary.get());
            temporary->YieldFor(wxEVT_CATEGORY_UI);
        }
    }
    g_bPumping = false;
}

} // namespace ostrel::ui
