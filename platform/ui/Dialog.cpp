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

void EndDialogFromInit(wxDialog* dialog, int code)
{
    dialog->SetReturnCode(code);
    if (!dialog->IsModal()) {
        dialog->Hide();
        return;
    }
    dialog->CallAfter([dialog, code] {
        if (dialog->IsModal())
            dialog->EndModal(code);
    });
}

} // namespace ostrel::ui
