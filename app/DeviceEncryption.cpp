/*
 * Brings readers in line with the console's template format and, for MODEL_KAVIO, with its
 * encryption flag and data key. A change runs in a fixed order: the device is marked disabled, its
 * users are deleted, the new setting is written, and success of both steps marks it enabled again.
 * The list functions hand the devices one by one to the per-device functions until one answers
 * ALIGN_ABORTED. The wanted values are read from TheApp() at the moment of use, so they must be
 * set before these functions run. Deleting users and exchanging encryption settings go through
 * RetryUntilDone, which holds the retry and question logic.
 */
#include "app/DeviceEncryption.h"

#include <chrono>
#include <cstring>
#include <memory>

#include <wx/utils.h>

#include "app/FrameServices.h"
#include "app/PalisarApp.h"
#include "app/core/Digest.h"
#include "app/core/ManagerHub.h"
#include "app/core/ResultCodes.h"
#include "app/records/ops/BastionOps.h"
#include "app/core/DeviceInfoCalls.h"
#include "app/records/ops/FleetOps.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PopupPump.h"

namespace {

constexpr int IDS_FAIL_TO_READ_DEVICE = 10575;
constexpr int IDS_FAIL_TO_WRITE_DEVICE = 10576;
constexpr int IDS_DIFFERENT_ENCRYPTION_FOUND = 10718;
constexpr int IDS_FAIL_TO_CHANGE_DEVICE_ENCRYPTION = 10722;
constexpr int IDS_ENCRYPTION_CHANGE_ABORTED = 10723;
constexpr int IDS_CHANGING_DEVICE_ENCRYPTION = 10733;
constexpr int IDS_DELETING_ALL_TEMPLATES = 10734;
constexpr int IDS_CHANGING_ALL_DEVICE_OPTION = 10736;
constexpr int IDS_FAIL_TO_DELETE_DEVICE_USERS = 10740;
constexpr int IDS_FAIL_TO_CHANGE_DEVICE_FORMAT = 10744;
constexpr int kNoFormat = -307; // a model that keeps no template format

CPalisarApp& App()
{
    return TheApp();
}

// The text of a string with the device number (the low 24 bits of its ID).
wxString DeviceText(int stringId, const DeviceListItem* pDevice)
{
    return wxString::Format(ostrel::ui::LoadString(stringId), DisplayDeviceID(pDevice->nDeviceID));
}

wxString CodeText(int code)
{
    return ostrel::ui::LoadString(GetErrorMessageID(code));
}

// Without frame services the text is dropped and the work goes on.
void ShowMessage(const wxString& text)
{
    if (IFrameServices* frame = GetFrameServices())
        frame->ShowMessageDlg(text, 0);
}

void HideMessages()
{
    if (IFrameServices* frame = GetFrameServices())
        frame->HideMessageDlgs();
}

// Waits while the popups keep painting.
void Pause(int ms)
{
    // The steady clock keeps the length of the wait independent of changes to the system time.
    // With ms = 1000 the loop pumps the popups up to about 100 times, 10 ms apart; with 0 it ends
    // at once.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        ostrel::ui::PumpPopupMessages();
        wxMilliSleep(10);
    }
}

// The tree icon and the status of a device; nothing while there is no Device tree.
void ShowDeviceState(const DeviceListItem* pDevice, int nStatus)
{
    IFrameServices* frame = GetFrameServices();
    if (frame && frame->HasDeviceTree())
        frame->SetDeviceIcon(nStatus, pDevice->nDeviceID);
}

void MarkDisabled(const DeviceListItem* pDevice)
{
    ShowDeviceState(pDevice, DEVICE_STATUS_DISABLED);
}

// Status 0 takes back the disabled mark; call it after both the deletion and the write have
// succeeded.
void MarkEnabled(const DeviceListItem* pDevice)
{
    ShowDeviceState(pDevice, 0);
}

// The console's key check block of its working data key.
void ConsoleKeyBlock(uint8_t block[32])
{
    // The result of the call below is not looked at, so zeroing first gives bytes it leaves
    // unwritten a defined value for the later memcmp.
    std::memset(block, 0, 32);
    OSTREL_CALL(Bastion, GetEncryptBuffer, App().m_WorkKeyA, block, 32);
}

// Runs `call` until it succeeds: the first failure is tried again at once
// without a word, every later one asks Retry or Cancel with `failureText`
// (the code's text is added on its own line). `beforeBox` runs before each
// question. True when the call succeeded.
template <class Call, class FailureText, class BeforeBox>
bool RetryUntilDone(Call call, FailureText failureText, BeforeBox beforeBox)
{
    // The silent retry is spent once per run, not once per question. With results -5, -5, 0 the
    // first failure loops at once, the second one asks, and after Retry the third call returns
    // true. Cancel at the question would have returned false.
    bool retriedSilently = false;
    for (;;) {
        const int code = call();
        if (code >= 0)
            return true;
        if (!retriedSilently) {
            retriedSilently = true;
            continue;
        }
        // The hook lets the caller take down its progress message, so that it does not stand
        // beside the question.
        beforeBox();
        const int answer = ostrel::ui::MessageBox(failureText(code), ostrel::ui::BoxButtons::RetryCancel, wxICON_ERROR);
        if (answer != wxID_RETRY)
            return false;
    }
}

// The model's operations on its template format.
int SelectMatchingOption(DeviceListItem* pDevice, MatchingOptionInfo* pOption)
{
    // Callers come here after FormatPlaceOf answered MatchingOption, so the default branch serves
    // MODEL_LUNET. A model newly added to that group needs its own case here and in
    // UpdateMatchingOption, or it gets the LNT call.
    switch (pDevice->nModel) {
    case MODEL_KAVIO: return OSTREL_CALL(Fleet, SelectOPModeInfoFromKVO, pDevice, nullptr, pOption);
    case MODEL_TARVO: return OSTREL_CALL(Fleet, SelectOPModeInfoFromTRV, pDevice, nullptr, pOption);
    default: return OSTREL_CALL(Fleet, SelectOPModeInfoFromLNT, pDevice, nullptr, pOption);
    }
}

int UpdateMatchingOption(DeviceListItem* pDevice, MatchingOptionInfo* pOption)
{
    switch (pDevice->nModel) {
    case MODEL_KAVIO: return OSTREL_CALL(Fleet, UpdateOPModeInfoToKVO, pDevice, nullptr, pOption);
    case MODEL_TARVO: return OSTREL_CALL(Fleet, UpdateOPModeInfoToTRV, pDevice, nullptr, pOption);
    default: return OSTREL_CALL(Fleet, UpdateOPModeInfoToLNT, pDevice, nullptr, pOption);
    }
}

using ostrel::GetDeviceInfo;
using ostrel::SetDeviceInfo;

// Where a model keeps its template format: the matching options of the newer
// readers or the whole-device record of the first generation.
enum class FormatPlace { None, MatchingOption, DeviceInfo, DeviceInfoSLK };

// This decides which models take part at all: for one that ends in None, CheckDeviceTemplateFormat
// answers true and ApplyTemplateFormatToDevice answers ALIGN_DONE, both without touching the
// device. Reading and writing share this choice, so they use the same record.
FormatPlace FormatPlaceOf(uint32_t model)
{
    switch (model) {
    case MODEL_KAVIO:
    case MODEL_TARVO:
    case MODEL_LUNET: return FormatPlace::MatchingOption;
    case MODEL_ORVEX:
    case MODEL_RUNDO: return FormatPlace::DeviceInfo;
    case MODEL_SELKA: return FormatPlace::DeviceInfoSLK;
    default: return FormatPlace::None;
    }
}

// Reads the whole-device record into a zeroed update; 0 or the read's code.
template <class Update>
int ReadDeviceInfo(DeviceListItem* pDevice, Update& update)
{
    // Success codes above 0 are folded into 0, so callers can test for a negative result alone.
    const int result = GetDeviceInfo(pDevice, &update.body);
    return result < 0 ? result : 0;
}

// Reads the reader's template format: 0 or the read's code.
int ReadTemplateFormat(DeviceListItem* pDevice, int& format)
{
    // The format is assigned even when the read failed, so a caller must check the result before
    // using it.
    switch (FormatPlaceOf(pDevice->nModel)) {
    case FormatPlace::MatchingOption: {
        MatchingOptionInfo option{};
        const int result = SelectMatchingOption(pDevice, &option);
        format = option.nTemplateFormat;
        return result < 0 ? result : 0;
    }
    case FormatPlace::DeviceInfo: {
        auto update = std::make_unique<DeviceInfoUpdate>();
        const int result = ReadDeviceInfo(pDevice, *update);
        format = update->body.TemplateFormat();
        return result;
    }
    case FormatPlace::DeviceInfoSLK: {
        auto update = std::make_unique<DeviceInfoUpdateSLK>();
        const int result = ReadDeviceInfo(pDevice, *update);
        format = update->body.TemplateFormat();
        return result;
    }
    default: return kNoFormat;
    }
}

// The whole-device record with the format set, sent with the fingerprint flag alone.
template <class Update>
bool WriteDeviceInfoFormat(DeviceListItem* pDevice, int format)
{
    auto update = std::make_unique<Update>();
    // The read comes first because the whole record goes back: the fields other than the format
    // keep the reader's own values. After a failed read nothing is sent.
    if (ReadDeviceInfo(pDevice, *update) < 0)
        return false;
    update->body.SetTemplateFormat(format);
    update->flags[DEVINFO_FINGERPRINT] = 1;
    return SetDeviceInfo(pDevice, update.get()) >= 0;
}

// Reads the reader's record, sets the format and writes it back. True when both succeeded.
bool WriteTemplateFormat(DeviceListItem* pDevice, int format)
{
    switch (FormatPlaceOf(pDevice->nModel)) {
    case FormatPlace::MatchingOption: {
        MatchingOptionInfo option{};
        // The options are read first for the same reason: the update carries the whole structure,
        // and just the format in it may change.
        if (SelectMatchingOption(pDevice, &option) < 0)
            return false;
        option.nTemplateFormat = format;
        return UpdateMatchingOption(pDevice, &option) >= 0;
    }
    case FormatPlace::DeviceInfo: return WriteDeviceInfoFormat<DeviceInfoUpdate>(pDevice, format);
    case FormatPlace::DeviceInfoSLK: return WriteDeviceInfoFormat<DeviceInfoUpdateSLK>(pDevice, format);
    default: return false;
    }
}

// Whether the terminal's setting matches the console's: the same flag and,
// with encryption on, the same key check block.
bool SameSetting(int flag, const uint8_t block[32])
{
    // The flags are compared first. With encryption off on both sides the key blocks are ignored,
    // so a terminal holding another key still counts as matching; SyncEncryptionToDevice therefore
    // checks for a changed key itself.
    if (flag != App().m_bTemplateEncryption)
        return false;
    if (!App().m_bTemplateEncryption)
        return true;
    uint8_t console[32];
    ConsoleKeyBlock(console);
    return std::memcmp(block, console, 32) == 0;
}

// The devices of the device list in list order.
template <class Each>
bool ForEachDevice(Each each)
{
    // A missing list counts as success, as there is nothing to bring in line.
    CObLinkedList* devices = App().m_pDeviceList;
    if (!devices)
        return true;
    for (DeviceListItem* device : devices->Items<DeviceListItem>()) {
        // ALIGN_ABORTED alone stops the walk. ALIGN_IGNORED lets it go on to the next device, so a
        // true result does not mean that every device was changed.
        if (each(device) == ALIGN_ABORTED) {
            ostrel::ui::MessageBoxId(IDS_ENCRYPTION_CHANGE_ABORTED, wxOK);
            return false;
        }
    }
    return true;
}

} // namespace

AlignmentDelayTimes& AlignmentDelays()
{
    // One instance, built at the first call, is shared by all callers; a change made through the
    // reference holds for later pauses.
    static AlignmentDelayTimes delays;
    return delays;
}

bool ApplyTemplateFormatToAllDevices()
{
    return ForEachDevice(ApplyTemplateFormatToDevice);
}

bool SyncEncryptionToAllDevices()
{
    return ForEachDevice(SyncEncryptionToDevice);
}

int ApplyTemplateFormatToDevice(DeviceListItem* pDevice)
{
    if (FormatPlaceOf(pDevice->nModel) == FormatPlace::None)
        return ALIGN_DONE;
    // The mark is set before the first attempt, so a device left by Abort or Ignore stays disabled
    // without further work.
    MarkDisabled(pDevice);
    for (;;) {
        // A reader that still holds users keeps its format: no write without the deletion.
        if (DeleteAllUsersOnDevice(pDevice) && WriteTemplateFormatToDevice(pDevice)) {
            MarkEnabled(pDevice);
            return ALIGN_DONE;
        }
        switch (ostrel::ui::MessageBox(DeviceText(IDS_FAIL_TO_CHANGE_DEVICE_FORMAT, pDevice),
                                       ostrel::ui::BoxButtons::AbortRetryIgnore, wxICON_ERROR)) {
        case wxID_ABORT: return ALIGN_ABORTED;
        // Inside the switch, continue goes on with the enclosing for loop: Retry deletes the users
        // again and then writes again.
        case wxID_RETRY: continue;
        default: return ALIGN_IGNORED;
        }
    }
}

int SyncEncryptionToDevice(DeviceListItem* pDevice)
{
    if (pDevice->nModel != MODEL_KAVIO)
        return ALIGN_DONE;
    CPalisarApp& app = App();
    ShowMessage(DeviceText(IDS_CHANGING_DEVICE_ENCRYPTION, pDevice));
    for (;;) {
        int flag = 0;
        uint8_t block[32];
        // A nonzero answer means the setting was not read from the terminal; the flag and block
        // are then not used and the operator is asked below.
        if (ReadDeviceEncryption(pDevice, &flag, block) == 0) {
            // A changed key is sent even when SameSetting is true. Example: encryption is off on
            // both sides, so SameSetting is true, but the working and saved keys differ;
            // keyChanged then still leads to the deletion and the write. This needs m_SavedKeyA to
            // hold the old key while the devices are visited.
            const bool keyChanged = std::memcmp(app.m_WorkKeyA, app.m_SavedKeyA, 32) != 0;
            if (SameSetting(flag, block) && !keyChanged) {
                HideMessages();
                return ALIGN_DONE;
            }
            MarkDisabled(pDevice);
            // The short circuit matters: when the deletion fails, no new key or flag reaches a
            // terminal that may still hold users.
            if (DeleteAllUsersOnDevice(pDevice) && WriteEncryptionToDevice(pDevice)) {
                MarkEnabled(pDevice);
                HideMessages();
                return ALIGN_DONE;
            }
        }
        switch (ostrel::ui::MessageBox(DeviceText(IDS_FAIL_TO_CHANGE_DEVICE_ENCRYPTION, pDevice),
                                       ostrel::ui::BoxButtons::AbortRetryIgnore, wxICON_ERROR)) {
        case wxID_ABORT: HideMessages(); return ALIGN_ABORTED;
        case wxID_RETRY: continue;
        // Ignore answers ALIGN_DONE here, not ALIGN_IGNORED, so the caller cannot tell it from
        // success; a device already marked disabled keeps that mark.
        default: HideMessages(); return ALIGN_DONE;
        }
    }
}

bool SyncDeviceEncryption(DeviceListItem* pDevice)
{
    if (pDevice->nModel != MODEL_KAVIO)
        return true;
    int flag = 0;
    uint8_t block[32];
    // A terminal that could not be read gives no ground for a question and passes as being in
    // line.
    if (ReadDeviceEncryption(pDevice, &flag, block) != 0)
        return true;
    if (SameSetting(flag, block))
        return true;
    // The mark is set before the question, so answering No leaves the device disabled.
    MarkDisabled(pDevice);
    const wxString question = wxString::Format(ostrel::ui::LoadString(IDS_DIFFERENT_ENCRYPTION_FOUND),
                                               static_cast<int>(DisplayDeviceID(pDevice->nDeviceID)));
    if (ostrel::ui::MessageBox(question, wxYES_NO | wxICON_QUESTION) != wxID_YES)
        return false;
    // After Yes the result is true even when the deletion or the write fails; the disabled mark
    // that then remains is what shows the failure.
    if (DeleteAllUsersOnDevice(pDevice) && WriteEncryptionToDevice(pDevice))
        MarkEnabled(pDevice);
    return true;
}

bool CheckDeviceTemplateFormat(DeviceListItem* pDevice)
{
    if (FormatPlaceOf(pDevice->nModel) == FormatPlace::None)
        return true;
    wxBusyCursor wait;
    int format = 0;
    // A failed read shows its own code as the icon and returns true, because a format that was not
    // read cannot be called different.
    if (int result = ReadTemplateFormat(pDevice, format); result < 0) {
        if (IFrameServices* frame = GetFrameServices())
            frame->SetDeviceIcon(result, pDevice->nDeviceID);
        return true;
    }
    if (format == App().m_nTemplateFormat)
        return true;
    MarkDisabled(pDevice);
    return false;
}

int ReadDeviceEncryption(DeviceListItem* pDevice, int* pFlag, uint8_t block[32])
{
    CPalisarApp& app = App();
    // Fills the outputs with the console's own values, for the cases where the terminal has no
    // setting to give.
    auto consoleSetting = [&] {
        *pFlag = app.m_bTemplateEncryption;
        ConsoleKeyBlock(block);
    };
    if (pDevice->nModel != MODEL_KAVIO) {
        consoleSetting();
        return 1;
    }
    DeviceEncryptionConfig config{};
    // The raw code is kept beside the helper's result, because the lambda turns the locked code
    // into 0 and RetryUntilDone then reports success.
    int lastCode = 0;
    const bool read = RetryUntilDone(
        [&] {
            // Each attempt starts from an empty structure, so a failed read leaves nothing behind
            // for the next one. The busy cursor lives inside the lambda and is gone before a
            // question box opens.
            config = DeviceEncryptionConfig{};
            wxBusyCursor wait;
            lastCode = OSTREL_CALL(Bastion, GetEncryptionConfigFromDevice, pDevice, &config);
            // A locked terminal is answered at once, without a retry.
            return lastCode == DEVICE_STATUS_LOCKED ? 0 : lastCode;
        },
        [&](int code) { return DeviceText(IDS_FAIL_TO_READ_DEVICE, pDevice) + "\r\n" + CodeText(code); }, [] {});
    // This test must come before the one on `read`, which is true for a locked terminal.
    if (lastCode == DEVICE_STATUS_LOCKED) {
        if (IFrameServices* frame = GetFrameServices())
            frame->SetDeviceIcon(DEVICE_STATUS_LOCKED, pDevice->nDeviceID);
        return 1;
    }
    if (!read) {
        // After Cancel the last failure code becomes the device's status.
        pDevice->nStatus = lastCode;
        return 1;
    }
    // Just 0 and 1 are taken as a reported flag. A value such as 2 falls to the else branch, and 0
    // is returned all the same.
    if (config.bEncryption == 0 || config.bEncryption == 1) {
        *pFlag = config.bEncryption;
        std::memcpy(block, config.key, 32);
    } else {
        consoleSetting(); // the terminal reports no setting: in line with the console
    }
    return 0;
}

bool WriteTemplateFormatToDevice(DeviceListItem* pDevice)
{
    ShowMessage(ostrel::ui::LoadString(IDS_CHANGING_ALL_DEVICE_OPTION));
    // The inner block ends the busy cursor before the message is hidden.
    // EnableDeviceControl(pDevice, 1) follows the write whatever its result, so a failed write
    // does not leave the device at 0.
    bool written;
    {
        wxBusyCursor wait;
        EnableDeviceControl(pDevice, 0);
        written = WriteTemplateFormat(pDevice, App().m_nTemplateFormat);
        EnableDeviceControl(pDevice, 1);
    }
    HideMessages();
    return written;
}

bool WriteEncryptionToDevice(DeviceListItem* pDevice)
{
    CPalisarApp& app = App();
    // A terminal never enciphers with a key the server does not hold.
    if (app.m_bTemplateEncryption && !app.EnsureDataKeyStored())
        return false;
    DeviceEncryptionConfig config{};
    config.bEncryption = app.m_bTemplateEncryption ? 1 : 0;
    // The working key is copied in even when the flag is 0, so a key change reaches terminals with
    // encryption off too.
    std::memcpy(config.key, app.m_WorkKeyA, 32);
    const bool written = RetryUntilDone(
        [&] {
            wxBusyCursor wait;
            // The pair of calls surrounds each single attempt, so control is given back before the
            // operator is asked.
            EnableDeviceControl(pDevice, 0);
            const int result = OSTREL_CALL(Bastion, SetEncryptionConfigToDevice, pDevice, &config);
            EnableDeviceControl(pDevice, 1);
            return result;
        },
        [&](int code) { return DeviceText(IDS_FAIL_TO_WRITE_DEVICE, pDevice) + "\r\n" + CodeText(code); }, [] {});
    // The local copy of the key is wiped after success and after Cancel alike; a new early return
    // between the copy and this line would skip that.
    WipeMemory(config.key, sizeof config.key);
    return written;
}

bool DeleteAllUsersOnDevice(DeviceListItem* pDevice)
{
    ShowMessage(ostrel::ui::LoadString(IDS_DELETING_ALL_TEMPLATES));
    // With the default settleMs of 1000, the pauses here and after the deletion add at least two
    // seconds per device.
    Pause(AlignmentDelays().settleMs);
    const bool deleted = RetryUntilDone(
        [&] {
            wxBusyCursor wait;
            EnableDeviceControl(pDevice, 0);
            const int result = OSTREL_CALL(Fleet, DeleteUserAllToDevice, pDevice);
            EnableDeviceControl(pDevice, 1);
            return result;
        },
        [&](int code) { return DeviceText(IDS_FAIL_TO_DELETE_DEVICE_USERS, pDevice) + "\r\n" + CodeText(code); },
        [] { HideMessages(); });
    // This pause also runs after a failed deletion.
    Pause(AlignmentDelays().settleMs);
    // After a failure the message is already down, since the hook ran before the question that was
    // answered with Cancel.
    if (deleted)
        HideMessages();
    return deleted;
}
