#pragma once

// The readers that card layouts and site keys are sent to, as the operator
// chooses them in the device picker (filter kind 1: Mifare readers, 2: iCLASS
// readers; no prompt).

#include <wx/string.h>

class CObLinkedList;
class wxWindow;

enum CardReaderFilterKind {
    CARD_READER_FILTER_MIFARE = 1,
    CARD_READER_FILTER_ICLASS = 2,
};

// Whether the console has the device picker; without it, the buttons that
// send to readers stay disabled and say why (CardReaderTargetsUnavailableReason).
bool IsCardReaderPickerAvailable();
wxString CardReaderTargetsUnavailableReason();

// Shows the device picker: true after OK, with the chosen DeviceListItem
// entries (the main frame's own, not owned by `chosen`) appended to `chosen`.
bool ChooseCardReaders(wxWindow* parent, int filterKind, CObLinkedList& chosen);
