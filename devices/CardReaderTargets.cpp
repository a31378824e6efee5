#include "devices/CardReaderTargets.h"

// The device picker is not in this build yet: the buttons that send layouts
// and site keys to readers stay disabled with the reason below until it is.

bool IsCardReaderPickerAvailable()
{
    return false;
}

wxString CardReaderTargetsUnavailableReason()
{
    return "Choosing the readers needs the device picker, which this version of the console does not have yet.";
}

bool ChooseCardReaders(wxWindow*, int, CObLinkedList&)
{
    return false;
}
