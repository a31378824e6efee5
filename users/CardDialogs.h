#pragma once

// What the user card dialogs share: the device list they offer, the status
// messages they show, and the Abort/Retry/Ignore loop around a card
// operation at a reader.

#include <cstdint>
#include <functional>
#include <initializer_list>

#include <wx/string.h>

#include "users/cards/CardImage.h"

class CDesktopCardReader;
class wxButton;
class wxChoice;
class wxTextCtrl;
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
// The card buttons work with the reader chosen in the list: with none listed
// they are disabled, and their tooltip says why.
void EnableCardButtons(const wxChoice* choice, std::initializer_list<wxButton*> buttons);

// A read-only field of a card dialog, `width` pixels (at 96 dpi) wide, drawn
// as a field that takes no typing.
wxTextCtrl* MakeReadOnlyField(wxWindow* parent, int id, int width);
// Gives a read-only text field the look of one (the window's face, not the
// white of a field to type in).
void ShowAsReadOnly(wxTextCtrl* field);

// The number of the card on the desktop card reader, which needs no site
// key: model 620 detects it (card value and custom value), model 600 selects
// it (card value only). 1 when read, 0 when no card answered, -1 for a reader
// of another model (it reads nothing).
int ReadDesktopCardNumber(CDesktopCardReader& reader, ostrel::cards::DetectedCardNumber& number);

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
