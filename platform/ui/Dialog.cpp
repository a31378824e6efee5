/*
 * Ends dialogs with or without a modal loop and places windows over their owner's top-level
 * window.
 */
#include "platform/ui/Dialog.h"

#include <algorithm>

#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/toplevel.h>

namespace ostrel::ui {

void EndDialog(wxDialog* dialog, int code)
{
    if (dialog->IsModal()) {
        dialog->EndModal(code);
        return;
    }
    dialog->SetReturnCode(code);
    dialog->Hide();
}

void EndDialogFromInit(wxDialog* dialog, int code)
{
    dialog->SetReturnCode(code);
    if (!dialog->IsModal()) {
        dialog->Hide();
        return;
    }
    // Posted, so it runs from the event loop after the init handler has returned. The state is
    // tested again because the loop may have ended by then.
    dialog->CallAfter([dialog, code] {
        if (dialog->IsModal())
            dialog->EndModal(code);
    });
}

void CentreOnOwnerWindow(wxTopLevelWindow* window)
{
    wxWindow* owner = window->GetParent() ? wxGetTopLevelParent(window->GetParent()) : nullptr;
    if (!owner || owner == window || !owner->IsShown()) {
        window->Centre();
        return;
    }
    const int display = wxDisplay::GetFromWindow(owner);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    const wxRect rect = window->GetRect().CentreIn(owner->GetScreenRect());
    // Wholly on the screen where it fits; its top left corner always.
    const int x = std::max(area.x, std::min(rect.x, area.GetRight() + 1 - rect.width));
    // On an area from 0 to 1079, a window 300 high gets y at most 780. One 1200 high would get
    // -120, which the outer max lifts to 0.
    const int y = std::max(area.y, std::min(rect.y, area.GetBottom() + 1 - rect.height));
    window->Move(x, y);
}

} // namespace ostrel::ui
