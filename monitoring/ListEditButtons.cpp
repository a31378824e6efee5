/*
 * Builds two button rows that hosts place in their own sizers; the passed dialog is the parent
 * window, so it destroys the buttons.
 */
#include "monitoring/ListEditButtons.h"

#include <wx/button.h>
#include <wx/sizer.h>

namespace ostrel::monitoring {

void AddEditButtons(wxWindow* dialog, wxSizer* row, int addId, int modifyId, int deleteId)
{
    row->AddStretchSpacer();
    row->Add(new wxButton(dialog, addId, "Add"), 0, wxRIGHT, 6);
    row->Add(new wxButton(dialog, modifyId, "Modify"), 0, wxRIGHT, 6);
    row->Add(new wxButton(dialog, deleteId, "Delete"), 0);
}

wxStdDialogButtonSizer* MakeSaveCancelButtons(wxWindow* dialog)
{
    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(dialog, wxID_OK, "Save"));
    buttons->AddButton(new wxButton(dialog, wxID_CANCEL, "Cancel"));
    // Realize puts the added buttons into the platform's order, so it has to follow the last
    // AddButton.
    buttons->Realize();
    return buttons;
}

} // namespace ostrel::monitoring
