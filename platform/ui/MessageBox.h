#pragma once

// Every message box of the console goes through these helpers: the caption is
// the program's title, the answer is the id of the button pressed (wxID_OK,
// wxID_YES, wxID_NO, wxID_CANCEL). Tests answer and read them through the
// modal dialog hook.

#include <wx/defs.h>
#include <wx/string.h>

class wxWindow;

namespace ostrel::ui {

int MessageBox(const wxString& text, long style = wxOK, wxWindow* parent = nullptr);
int MessageBoxId(int stringId, long style = wxOK, wxWindow* parent = nullptr);

// The platform's other button sets. wx has Yes, No, OK and Cancel only, so
// these are wx's buttons relabelled: Abort/Retry/Ignore are Yes/No/Cancel,
// Retry/Cancel is OK/Cancel. The answer is wxID_ABORT, wxID_RETRY, wxID_IGNORE
// or wxID_CANCEL; closing an Abort/Retry/Ignore box answers Ignore.
enum class BoxButtons { AbortRetryIgnore, RetryCancel };
int MessageBox(const wxString& text, BoxButtons buttons, long icon, wxWindow* parent = nullptr);

// The string-table text of an id as a wx text.
wxString LoadString(int id);

// A plain-text sink for code below the windows (the hub, for instance).
void MessageBoxUtf8(const char* text);

} // namespace ostrel::ui
