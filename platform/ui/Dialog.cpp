#include "platform/ui/Dialog.h"

#include <wx/dialog.h>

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

} // namespace ostrel::ui
