#pragma once

// The interphone option of the Kavio and the Tarvo: one byte (0 Not Use,
// 1 Use) that the reader keeps apart from its operation-mode record, shown
// in the page's "Interphone" list. What each reader holds is remembered (as
// read, or as written since), so that Apply sends the choice only when it
// differs from it, while a forced write (Apply to Others) always sends the
// choice: every target gets what the operator sees, and the shown reader
// still gets a later change of its own.

#include <cstdint>
#include <map>

#include <wx/string.h>

class wxChoice;
struct DeviceListItem;

class CInterphoneOption {
public:
    // `readFailure`: the text shown for 2000 ms when a reader cannot tell its option.
    CInterphoneOption(wxChoice*& choice, const wxString& readFailure) : m_choice(choice), m_readFailure(readFailure) {}

    // Asks the reader and selects its option; a failure selects "Not Use".
    void Read(DeviceListItem* device);
    // Sends the chosen option (on a forced write always, else only when it
    // differs from what the reader is known to hold). Nothing without a choice.
    void Write(DeviceListItem* device, bool force);

    // What each reader is known to hold; a reader whose option is unknown (never
    // read, or a write failed) is not in it.
    std::map<uint32_t, uint8_t> m_known;

private:
    wxChoice*& m_choice;
    wxString m_readFailure;
};
