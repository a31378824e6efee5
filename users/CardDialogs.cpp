/*
 * Helps dialogs that work with card readers. A choice control carries each reader's device id as
 * client data: the fill puts it there, and the lookup of the chosen entry casts it back. The card
 * buttons follow from the number of entries, so they are to be set after the list is filled. A
 * card operation runs in a loop that asks the operator after each failure, while short status
 * texts go to the frame's message windows. No state is kept here between calls.
 */
#include "users/CardDialogs.h"

#include <cstdint>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/PalisarApp.h"
#include "app/core/ResultCodes.h"
#include "app/FrameServices.h"
#include "app/records/DeviceListItem.h"
#include "platform/cardreader/DesktopCardReader.h"
#include "platform/ui/MessageBox.h"
#include "shell/StatusPopups.h"

namespace ostrel::users {

void FillCardDeviceChoice(wxChoice* choice, bool withDesktopReader,
                          const std::function<bool(const DeviceListItem&)>& accept)
{
    choice->Clear();
    auto append = [choice](const wxString& text, uint32_t id) {
        // The id itself is stored in the pointer, not the address of anything, so there is nothing
        // to free and id 0 becomes a null pointer.
        choice->Append(text, reinterpret_cast<void*>(static_cast<uintptr_t>(id)));
    };
    if (withDesktopReader)
        append("Smart Card Reader", kDesktopReaderID);
    CPalisarApp& app = TheApp();
    if (app.m_pDeviceList)
        for (const DeviceListItem* device : app.m_pDeviceList->Items<DeviceListItem>()) {
            if (device->bDirect && !app.IsLocalReader(device->nDeviceID))
                continue;
            if (accept(*device))
                append(wxString::FromUTF8(device->szName, strnlen(device->szName, sizeof device->szName)),
                       device->nDeviceID);
        }
    if (choice->GetCount() > 0)
        choice->SetSelection(0);
}

bool ChosenDeviceID(const wxChoice* choice, uint32_t& deviceID)
{
    const int row = choice->GetSelection();
    if (row == wxNOT_FOUND)
        return false;
    // Casting back through uintptr_t undoes the fill's cast. A null pointer here is id 0, the
    // desktop reader, which is why failure is told by the return value and not by the id.
    deviceID = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(choice->GetClientData(static_cast<unsigned>(row))));
    return true;
}

void EnableCardButtons(const wxChoice* choice, std::initializer_list<wxButton*> buttons)
{
    const bool offered = choice->GetCount() > 0;
    for (wxButton* button : buttons) {
        button->Enable(offered);
        if (offered)
            button->UnsetToolTip();
        else
            button->SetToolTip("No registered reader reads cards of this type.");
    }
}

wxTextCtrl* MakeReadOnlyField(wxWindow* parent, int id, int width)
{
    auto* field = new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(parent->FromDIP(width), -1),
                                 wxTE_READONLY);
    ShowAsReadOnly(field);
    return field;
}

void ShowAsReadOnly(wxTextCtrl* field)
{
    field->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
}

int ReadDesktopCardNumber(CDesktopCardReader& reader, ostrel::cards::DetectedCardNumber& number)
{
    uint8_t serial[8] = {};
    // Cleared first, so a failed read leaves no earlier card's number with the caller.
    number = {};
    if (reader.m_nModel == 620) {
        if (reader.DetectCard(serial) != 0)
            return 0;
        number = ostrel::cards::DecodeDetectedCard(serial);
        return 1;
    }
    if (reader.m_nModel == 600) {
        if (reader.SelectCard(serial) != 0)
            return 0;
        number.nCardValue = ostrel::cards::DecodeSelectedCard(serial);
        return 1;
    }
    return -1;
}

void ShowCardStatus(const wxString& text, int hideAfterMs)
{
    ShowMessageDlg(text, hideAfterMs);
}

void HideCardStatus()
{
    if (IFrameServices* frame = GetFrameServices())
        frame->HideMessageDlgs();
}

int RunCardOperation(const std::function<int()>& operation, const wxString& failure, wxWindow* parent)
{
    for (;;) {
        int result;
        {
            // The inner scope ends the busy cursor before the message box opens.
            wxBusyCursor wait;
            result = operation();
        }
        if (result >= 0)
            return wxID_OK;
        HideCardStatus();
        const int answer = ostrel::ui::MessageBox(failure + "\r\n" + ostrel::ui::LoadString(GetErrorMessageID(result)),
                                                  ostrel::ui::BoxButtons::AbortRetryIgnore, wxICON_ERROR, parent);
        // An answer other than Retry or Abort, whatever it is, counts as Ignore.
        if (answer != wxID_RETRY)
            return answer == wxID_ABORT ? wxID_ABORT : wxID_IGNORE;
    }
}

} // namespace ostrel::users
