#pragma once

// What the device dialogs share: choice lists that carry a value per row,
// the reader's number and module texts, and the status-window notice that no
// device can be chosen.

#include <cstdint>

#include <wx/string.h>

class wxChoice;
class CMainFrame;

namespace ostrel::devices {

// Appends a row that stands for `value`.
void AppendValue(wxChoice* choice, const wxString& text, int value);
// The value of the selected row, or -1 when none is selected.
int SelectedValue(const wxChoice* choice);
// The value of a row.
int ValueAt(const wxChoice* choice, unsigned row);
// Selects the first row whose value is `value`; nothing selected when none is.
bool SelectValue(wxChoice* choice, int value);

// The number the operator knows a device by: the low 24 bits of its ID.
wxString DeviceNumberText(uint32_t nDeviceID);
// "ZIO%d" of a Zelk I/O module slot.
wxString ModuleText(int slot);

// The class library's message for a number box outside its range.
wxString RangeMessage(unsigned long long min, unsigned long long max);

// The main frame the dialogs report to (it exists while any dialog is open).
CMainFrame& MainFrame();
// "No device found" in the status window for 2000 ms.
void ShowNoDeviceFound();

} // namespace ostrel::devices
