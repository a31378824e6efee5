#pragma once

// The button rows of the monitoring dialogs that edit a list in their own
// copy until "Save".

class wxSizer;
class wxStdDialogButtonSizer;
class wxWindow;

namespace ostrel::monitoring {

// "Add", "Modify" and "Delete", pushed to the right end of `row`.
void AddEditButtons(wxWindow* dialog, wxSizer* row, int addId, int modifyId, int deleteId);

// "Save" (wxID_OK) and "Cancel" (wxID_CANCEL), laid out.
wxStdDialogButtonSizer* MakeSaveCancelButtons(wxWindow* dialog);

} // namespace ostrel::monitoring
