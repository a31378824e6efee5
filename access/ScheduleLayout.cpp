/*
 * Arranges two captions and the caller's two text fields in a two-column grid and appends it to
 * the caller's box.
 */
#include "access/ScheduleLayout.h"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

void AddNameDescriptionForm(wxWindow* parent, wxStaticBoxSizer* box, wxTextCtrl* name, wxTextCtrl* description)
{
    auto* form = new wxFlexGridSizer(2, 6, 8);
    form->AddGrowableCol(1);
    form->Add(new wxStaticText(parent, wxID_ANY, "Name"), 0, wxALIGN_CENTER_VERTICAL);
    form->Add(name, 1, wxEXPAND);
    form->Add(new wxStaticText(parent, wxID_ANY, "Description"), 0, wxALIGN_CENTER_VERTICAL);
    form->Add(description, 1, wxEXPAND);
    // The box's sizer owns the form from here on.
    box->Add(form, 0, wxEXPAND | wxALL, 6);
}
