#pragma once

// What the user card dialogs share: the device list they offer, the status
// messages they show, and the Abort/Retry/Ignore loop around a card
// operation at a reader.

#include <cstdint>
#include <functional>

#include <wx/string.h>

class wxChoice;
class wxWindow;
struct DeviceListItem;

namespace ostrel::users {

// How long a short result stays in the message window.
constexpr int kStatusMs = 2000;
// The device id the desktop card reader stands for in the device lists.
constexpr uint32_t kDesktopReaderID = 0;

// Fills the device list: "Smart Card Reader" first when `withDesktopReader`,
// then every device of the frame's device list that `accept` takes, in list
// order, by name; a device attached to a console PC only when the settings
// file lists it as this PC's. The first entry is selected.
void FillCardDeviceChoice(wxChoice* choice, bool withDesktopReader,
                          const std::function<bool(const DeviceListItem&)>& accept);
// The device id of the chosen entry; false when none is chosen.
bool ChosenDeviceID(const wxChoice* choice, uint32_t& deviceID);

// A short text in the message window (2000 ms, or until hidden with 0).
void ShowCardStatus(const wxString& text, int hideAfterMs = kStatusMs);
void HideCardStatus();

// Runs `operation` (which shows its own prompt) until it succeeds (>= 0) or
// the operator gives up: each failure hides the message windows and asks
// `failure` + "\r\n" + the code's text with Abort, Retry and Ignore; Retry
// runs it again. The answer that ended the loop: wxID_OK after a success,
// wxID_ABORT or wxID_IGNORE.
int RunCardOperation(const std::function<int()>& operation, const wxString& failure, wxWindow* parent);

} // namespace ostrel::users
