/*
 * Turns the steps and failures of reader traffic into texts for the user. Progress and device
 * failures go to the main frame's message window, and the two server failures open a message box
 * over the given parent. The frame is looked up on every call, and without one the text is
 * dropped, so these functions can be called before or after the frame exists.
 */
#include "readers/container/ReaderCalls.h"

#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "app/FrameServices.h"
#include "app/records/DeviceListItem.h"
#include "platform/ui/MessageBox.h"

namespace ostrel::readers {

wxString DeviceStatusText(int stringId, uint32_t nDeviceID)
{
    return wxString::Format(ostrel::ui::LoadString(stringId), DisplayDeviceID(nDeviceID));
}

wxString ReadingText(uint32_t nDeviceID)
{
    return wxString::Format("Reading parameters from Device[ID:%u]", DisplayDeviceID(nDeviceID));
}

namespace {

void Show(const wxString& text, int hideAfterMs)
{
    if (IFrameServices* frame = GetFrameServices())
        frame->ShowMessageDlg(text, hideAfterMs);
}

} // namespace

// Passes 0 as the hiding time, unlike the failure texts; ReadDeviceInfo takes the text down with
// HideStatus or replaces it with the failure.
void ShowReading(uint32_t nDeviceID)
{
    Show(ReadingText(nDeviceID), 0);
}

void ShowWriting(uint32_t nDeviceID)
{
    Show(DeviceStatusText(IDS_READER_WRITING, nDeviceID), 0);
}

void ShowReadFailure(uint32_t nDeviceID)
{
    Show(DeviceStatusText(IDS_READER_READ_FAILED, nDeviceID), kFailureShownMs);
}

void ShowWriteFailure(uint32_t nDeviceID)
{
    Show(DeviceStatusText(IDS_READER_WRITE_FAILED, nDeviceID), kFailureShownMs);
}

void HideStatus()
{
    if (IFrameServices* frame = GetFrameServices())
        frame->HideMessageDlgs();
}

void PauseAfterWriteFailure()
{
    wxMilliSleep(kPauseAfterWriteFailureMs);
}

// The code of the failed read goes to the icon as its status; the text is the same for every code.
void ReportReadFailure(int code, uint32_t nDeviceID)
{
    if (IFrameServices* frame = GetFrameServices())
        frame->SetDeviceIcon(code, nDeviceID);
    ShowReadFailure(nDeviceID);
}

void ShowServerReceiveFailure(wxWindow* parent)
{
    ostrel::ui::MessageBoxId(IDS_SERVER_RECEIVE_FAILED, wxOK | wxICON_ERROR, parent);
}

void ShowServerSaveFailure(wxWindow* parent)
{
    ostrel::ui::MessageBoxId(IDS_SERVER_SAVE_FAILED, wxOK | wxICON_ERROR, parent);
}

} // namespace ostrel::readers
