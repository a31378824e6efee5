#pragma once

// Layout pieces the schedule window and the holiday editor share.

class wxStaticBoxSizer;
class wxTextCtrl;
class wxWindow;

// The "Name" and "Description" rows of a "Basic Information" box, the fields
// growing with the box.
void AddNameDescriptionForm(wxWindow* parent, wxStaticBoxSizer* box, wxTextCtrl* name, wxTextCtrl* description);
