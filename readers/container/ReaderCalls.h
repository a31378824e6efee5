#pragma once

// What every reader page shares when it calls the device and installation
// libraries: the result convention, the status texts it shows in the main
// frame's status windows and the two server error boxes.

#include <cstdint>

#include <wx/string.h>

class wxWindow;

namespace ostrel::readers {

enum ReaderStringId {
    IDS_READER_WRITING = 10572,        // "Writing parameters to Device[ID:%u]"
    IDS_READER_READ_FAILED = 10575,    // "Fail to read parameters from Device[ID:%u]"
    IDS_READER_WRITE_FAILED = 10576,   // "Fail to write parameters to Device[ID:%u]"
    IDS_READER_RESET_FAILED = 10570,   // "Fail to reset device"
    IDS_SERVER_RECEIVE_FAILED = 10772, // "Fail to receive data from server"
    IDS_SERVER_SAVE_FAILED = 10773,    // "Fail to save data to server"
    IDS_APPLY_TO_OTHERS_NOTICE = 10829,
    IDS_RF_DEVICE_TYPE = 11601,        // "RF-Device"
};

// How long a failure stays shown, and the pause after a refused page write.
constexpr int kFailureShownMs = 2000;
constexpr int kPauseAfterWriteFailureMs = 1000;

// The result a page keeps when the reader it should read is not in the device list.
constexpr int kSourceNotListed = -401;

// 0 or more is success; the few operations whose non-zero result is a failure
// say so at their call.
constexpr bool Succeeded(int result)
{
    return result >= 0;
}

// A status text with the device's number (the low 24 bits of its ID).
wxString DeviceStatusText(int stringId, uint32_t nDeviceID);
wxString ReadingText(uint32_t nDeviceID); // "Reading parameters from Device[ID:%u]"

// The status windows; each is painted before it returns, so that it shows
// during the blocking call that follows.
void ShowReading(uint32_t nDeviceID);
void ShowWriting(uint32_t nDeviceID);
void ShowReadFailure(uint32_t nDeviceID);
void ShowWriteFailure(uint32_t nDeviceID);
void HideStatus();
// After a refused page write: the failure text stays while the console waits.
void PauseAfterWriteFailure();
// A device read failed: the device's tree item shows the code, then the failure text.
void ReportReadFailure(int code, uint32_t nDeviceID);

// The server error boxes (error icon).
void ShowServerReceiveFailure(wxWindow* parent);
void ShowServerSaveFailure(wxWindow* parent);

} // namespace ostrel::readers
