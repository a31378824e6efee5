// Locking and unlocking the readers attached to this PC, and the devices'
// T&A event keys supplied when the Monitoring mode is entered.

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/PalisarApp.h"
#include "app/core/LockKey.h"
#include "app/core/ManagerHub.h"
#include "app/core/ResultCodes.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/TimecardOps.h"
#include "platform/ui/MessageBox.h"
#include "shell/CheckPassword.h"
#include "shell/FrameRights.h"
#include "shell/MainFrame.h"

namespace {

constexpr int IDS_LOCK_SERVER_DEVICES = 10663;
constexpr int IDS_LOCKING_ALL = 10664;
constexpr int IDS_UNLOCK_FAILED = 10665;
constexpr int IDS_ALL_UNLOCKED = 10666;
constexpr int IDS_LOCK_FAILED = 10667;
constexpr int IDS_ALL_LOCKED = 10668;
constexpr int IDS_ENTER_LOCK_PASSWORD = 10674;
constexpr int IDS_UNLOCKING_DEVICE = 10679;
constexpr int IDS_RECEIVE_FAILED = 10772;
constexpr int IDS_SAVE_FAILED = 10773;
// The first of four consecutive strings: WriteDefaultEventKeys adds the key index, so 14165 to
// 14168 have to stay together and in order.
constexpr int IDS_CHECK_IN = 14165;

// A reader's answer to an unlock with another password than its own.
constexpr int kWrongLockPassword = -314;

// The size of a reader's T&A key answer the console expects.
constexpr int kTAEventAnswerSize = 1060;

// The records of this PC's readers that have a lock of their own: attached
// directly, listed as local, and of a model with a lock password. Locking and
// unlocking take the same readers, so that a device without a lock (an I/O
// module, an RF card reader) is neither shown locked nor offered for unlocking.
void CollectLocalReaders(std::vector<DeviceListItem*>& withParent, std::vector<DeviceListItem*>& topLevel)
{
    // The vectors receive pointers to the records of the shared device list, not copies, so the
    // list must not drop records while a caller walks them.
    CObLinkedList* devices = TheApp().m_pDeviceList;
    if (!devices)
        return;
    for (DeviceListItem* device : devices->Items<DeviceListItem>()) {
        // The key made from an empty password is thrown away; the call merely tells whether the
        // model has a lock at all, as MakeLockKey returns nothing for the others.
        if (!device->bDirect || !TheApp().IsLocalReader(device->nDeviceID) || !MakeLockKey(device->nModel, {}))
            continue;
        (device->nParentID != 0 ? withParent : topLevel).push_back(device);
    }
}

bool NoDevices()
{
    return !TheApp().m_pDeviceList || TheApp().m_pDeviceList->GetCount() == 0;
}

wxString FormatId(int stringId, uint32_t deviceId)
{
    return wxString::Format(ostrel::ui::LoadString(stringId), DisplayDeviceID(deviceId));
}

// The readers that did not come out as asked, for the closing popup.
wxString NameReaders(const wxString& heading, const std::vector<uint32_t>& ids)
{
    wxString text = heading;
    for (uint32_t id : ids)
        text += wxString::Format("\nDevice[ID:%u]", DisplayDeviceID(id));
    return text;
}

} // namespace

// Locks the local readers one by one and returns how many calls to LockDevice gave 1. That number
// includes readers the user chose to ignore, so the closing message goes by the outcomes instead.
int CMainFrame::LockAllDevices()
{
    if (NoDevices())
        return 0;
    ostrel::ui::MessageBoxId(IDS_LOCK_SERVER_DEVICES, wxOK, this);
    ShowMessageDlgByID(IDS_LOCKING_ALL, 0);

    std::vector<DeviceListItem*> withParent, topLevel;
    CollectLocalReaders(withParent, topLevel);
    int locked = 0;
    std::vector<uint32_t> notLocked;
    // Readers with a parent come first here and last in UnlockAllDevices; the two orders mirror
    // each other.
    for (const auto* group : {&withParent, &topLevel}) {
        for (DeviceListItem* device : *group) {
            LockOutcome outcome = LockOutcome::Failed;
            if (LockDevice(device, &outcome) == 1)
                ++locked;
            if (outcome != LockOutcome::Done)
                notLocked.push_back(device->nDeviceID);
        }
    }
    // "All readers are locked" only when every one of them is.
    if (locked > 0 && notLocked.empty()) {
        ShowMessageDlgByID(IDS_ALL_LOCKED, 2000);
    } else {
        HideMessageDlgs();
        if (!notLocked.empty())
            ostrel::ui::MessageBox(NameReaders("These readers are not locked:", notLocked), wxOK | wxICON_WARNING,
                                   this);
    }
    return locked;
}

// Tries until the reader is locked or the user gives up. It returns 0 for Abort alone; Ignore
// returns 1 with the outcome Skipped, so a caller that must know whether the reader is really
// locked has to look at pOutcome, which may be null.
int CMainFrame::LockDevice(DeviceListItem* pDevice, LockOutcome* pOutcome)
{
    LockOutcome ignored;
    LockOutcome& outcome = pOutcome ? *pOutcome : ignored;
    for (;;) {
        const int result = OSTREL_CALL(Fleet, ExecuteDisableCommunicationToDevice, pDevice);
        if (result >= 0)
            break;
        // The negative result is passed on as the status to show, before the message box waits for
        // an answer.
        SetDeviceIcon(result, pDevice->nDeviceID);
        switch (ostrel::ui::MessageBox(FormatId(IDS_LOCK_FAILED, pDevice->nDeviceID),
                                       ostrel::ui::BoxButtons::AbortRetryIgnore, wxICON_ERROR, this)) {
        case wxID_ABORT:
            HideMessageDlgs();
            outcome = LockOutcome::Failed;
            return 0;
        case wxID_RETRY: continue;
        default: outcome = LockOutcome::Skipped; return 1;
        }
    }
    // Without a device tree there is no icon to change, so the new status goes straight into the
    // record.
    if (m_pDeviceTree)
        SetDeviceIcon(DEVICE_STATUS_LOCKED, pDevice->nDeviceID);
    else
        pDevice->nStatus = DEVICE_STATUS_LOCKED;
    outcome = LockOutcome::Done;
    return 1;
}

void CMainFrame::UnlockAllDevices()
{
    if (NoDevices())
        return;
    std::vector<DeviceListItem*> withParent, topLevel;
    CollectLocalReaders(withParent, topLevel);
    std::vector<uint32_t> notUnlocked;
    for (const auto* group : {&topLevel, &withParent}) {
        for (DeviceListItem* device : *group) {
            // Each reader starts as Failed, and UnlockDevice overwrites this on its way out.
            LockOutcome outcome = LockOutcome::Failed;
            // A return of 0 means that the user cancelled the prompt or chose Abort. The reader is
            // then still locked, and its icon is set to say so.
            if (UnlockDevice(device, &outcome) == 0 && m_pDeviceTree)
                SetDeviceIcon(DEVICE_STATUS_LOCKED, device->nDeviceID);
            // NotLocked is left out on purpose: a reader that was not locked to begin with needs
            // no mention in the warning.
            if (outcome == LockOutcome::Failed || outcome == LockOutcome::Skipped)
                notUnlocked.push_back(device->nDeviceID);
        }
    }
    // "All readers are unlocked" only when no reader stays locked or skipped.
    if (notUnlocked.empty())
        ShowMessageDlgByID(IDS_ALL_UNLOCKED, 2000);
    else
        ostrel::ui::MessageBox(NameReaders("These readers are not unlocked:", notUnlocked), wxOK | wxICON_WARNING,
                               this);
}

// Asks the reader for its status and, if it is locked, tries passwords until one works or the user
// stops. It returns 0 when the prompt is cancelled or Abort is chosen, and 1 otherwise; pOutcome,
// which may be null, tells Done, NotLocked and Skipped apart behind that 1.
int CMainFrame::UnlockDevice(DeviceListItem* pDevice, LockOutcome* pOutcome)
{
    LockOutcome ignored;
    LockOutcome& outcome = pOutcome ? *pOutcome : ignored;
    outcome = LockOutcome::Done;
    if (OSTREL_CALL(Fleet, GetDeviceStatusFromDevice, pDevice) != DEVICE_STATUS_LOCKED) {
        outcome = LockOutcome::NotLocked;
        return 1;
    }
    ShowMessageDlg(wxString::Format(ostrel::ui::LoadString(IDS_UNLOCKING_DEVICE),
                                    static_cast<int>(DisplayDeviceID(pDevice->nDeviceID))),
                   2000);

    wxString password;
    // The first refusal brings no error box. Usually it is the silent attempt with an empty
    // password that failed, and the prompt that follows says enough.
    bool firstTry = true;
    // The reader refused the empty password: the prompt takes none.
    bool emptyRefused = false;
    for (;;) {
        // The flag is a member and so carries over from one reader to the next. While it is false
        // the loop tries the password it has, empty at first; a refusal sets it, and the next pass
        // prompts. A reader after a cancelled prompt is therefore asked for its password at once.
        if (m_bAskLockPassword) {
            CCheckPassword prompt(this);
            prompt.m_nMode = CCheckPassword::kPasswordMode;
            prompt.m_strCaption = FormatId(IDS_ENTER_LOCK_PASSWORD, pDevice->nDeviceID);
            prompt.m_pOwner = this;
            prompt.m_bPasswordRequired = emptyRefused;
            if (prompt.ShowModal() != wxID_OK) {
                outcome = LockOutcome::Failed;
                return 0;
            }
            password = prompt.m_strPassword;
            prompt.m_strPassword.clear();
            m_bAskLockPassword = false;
        }
        // The buffer has to stay alive while MakeLockKey reads the view into it. Its length counts
        // UTF-8 bytes, not characters: a password of one "é" is two bytes long.
        const wxScopedCharBuffer text = password.utf8_str();
        std::optional<LockKey> key = MakeLockKey(pDevice->nModel, std::string_view(text.data(), text.length()));
        // No key can be made for this model and password, so another pass would change nothing and
        // the reader is skipped.
        if (!key) {
            outcome = LockOutcome::Skipped;
            return 1;
        }
        const int result = OSTREL_CALL(Fleet, ExecuteEnableCommunicationToDevice, pDevice, key->data());
        // The key is wiped before the result is looked at, so that the returns and retries below
        // all come after it.
        key->fill(0);
        if (result >= 0) {
            SetDeviceIcon(result, pDevice->nDeviceID);
            return 1;
        }
        m_bAskLockPassword = true;
        // Once set it stays set for this reader. Example: the empty password gets -314, the flag
        // turns true, and the prompt from then on requires an entry. Another error, such as a
        // failed connection, leaves an empty entry allowed.
        emptyRefused |= password.empty() && result == kWrongLockPassword;
        if (firstTry) {
            firstTry = false;
            continue;
        }
        const wxString text2 = FormatId(IDS_UNLOCK_FAILED, pDevice->nDeviceID) + "\n" +
                               ostrel::ui::LoadString(GetErrorMessageID(result));
        // Retry goes back to the prompt, because m_bAskLockPassword was set above. Ignore leaves
        // the reader as it is and reports Skipped.
        switch (ostrel::ui::MessageBox(text2, ostrel::ui::BoxButtons::AbortRetryIgnore, wxICON_ERROR, this)) {
        case wxID_ABORT:
            ShowMessageDlg(FormatId(IDS_UNLOCK_FAILED, pDevice->nDeviceID), 2000);
            outcome = LockOutcome::Failed;
            return 0;
        case wxID_RETRY: continue;
        default: outcome = LockOutcome::Skipped; return 1;
        }
    }
}

// Finds the devices that have no T&A event keys stored and supplies them one at a time. A failure
// at one device does not keep the following ones from their turn.
void CMainFrame::SyncDeviceEventKeys()
{
    const int level = ostrel::shell::LoggedInLevel();
    if (level == ADMIN_LEVEL_USER)
        return;
    // Built-in levels other than the plain user pass without this test; custom levels need at
    // least some permission on the device feature.
    if (level >= ADMIN_LEVEL_CUSTOM_FIRST && ostrel::shell::FeatureAuthority(FEATURE_DEVICE) == PERMISSION_NONE)
        return;
    CObLinkedList missing;
    if (OSTREL_CALL(Timecard, SelectDeviceNoExistEventKey, &missing) < 0) {
        ostrel::ui::MessageBoxId(IDS_RECEIVE_FAILED, wxOK | wxICON_ERROR, this);
        return;
    }
    for (const TAEventConfig* entry : missing.Items<TAEventConfig>())
        SyncDeviceEventKeysOfDevice(entry->nDeviceID);
}

// Chooses the source of the keys by model: fixed defaults, nothing at all, the list inside the
// device's information, or the device's own key answer. Where the device is asked and the request
// fails, the defaults are written instead, so that it still ends up with keys.
void CMainFrame::SyncDeviceEventKeysOfDevice(uint32_t nDeviceID)
{
    DeviceListItem* device = TheApp().FindDevice(nDeviceID);
    if (!device)
        return;
    switch (device->nModel) {
    case MODEL_ORVEX:
    case MODEL_WENLO:
    case MODEL_YARROW:
    case MODEL_RUNDO: WriteDefaultEventKeys(device); return;
    case MODEL_ZELK_IO:
    case MODEL_MORVIO: return;
    case MODEL_SELKA: {
        auto info = std::make_unique<DeviceInfoSLK>();
        if (OSTREL_CALL(Fleet, GetDeviceInfoFromSLK, device, info.get()) < 0) {
            WriteDefaultEventKeys(device);
            return;
        }
        // The list is part of info, which therefore has to live until the update is done.
        if (OSTREL_CALL(Fleet, UpdateTAEventConfig, device, &info->taList) < 0)
            ostrel::ui::MessageBoxId(IDS_SAVE_FAILED, wxOK | wxICON_ERROR, this);
        return;
    }
    default: {
        CObLinkedList keys;
        // The size goes in by address, holding the expected answer size before the call.
        int size = kTAEventAnswerSize;
        if (OSTREL_CALL(Fleet, SelectTAEventConfigFromDevice, device, &size, &keys) < 0) {
            WriteDefaultEventKeys(device);
            return;
        }
        if (OSTREL_CALL(Fleet, UpdateTAEventConfig, device, &keys) < 0)
            ostrel::ui::MessageBoxId(IDS_SAVE_FAILED, wxOK | wxICON_ERROR, this);
        return;
    }
    }
}

void CMainFrame::WriteDefaultEventKeys(DeviceListItem* pDevice)
{
    // Check-In 3 and Check-Out 4; In 5 and Out 6 for all but the first generation's
    // models without a T&A list of their own.
    const bool twoKeys = pDevice->nModel == MODEL_ORVEX || pDevice->nModel == MODEL_WENLO ||
                         pDevice->nModel == MODEL_YARROW || pDevice->nModel == MODEL_RUNDO;
    // The keys are collected first and stored in one update, so a failure brings one message
    // rather than one for each key.
    CObLinkedList keys;
    for (int index = 0; index < (twoKeys ? 2 : 4); ++index) {
        // The braces zero the whole record, so the fields not set below go out as zero instead of
        // leftovers from the stack.
        TAEventConfig key{};
        key.nDeviceID = pDevice->nDeviceID;
        key.nKeyCode = index;
        const wxString caption = ostrel::ui::LoadString(IDS_CHECK_IN + index);
        const wxScopedCharBuffer name = caption.utf8_str();
        std::strncpy(key.szCaption, name.data(), sizeof key.szCaption);
        // Key code, caption and event type all follow the index: index 2 gives key code 2, string
        // 14167 and event type 5. Changing the order of the captions would put wrong names to the
        // event types.
        key.nEventType = 3 + index;
        AddRecordCopy(keys, key);
    }
    if (OSTREL_CALL(Fleet, UpdateTAEventConfig, pDevice, &keys) < 0)
        ostrel::ui::MessageBoxId(IDS_SAVE_FAILED, wxOK | wxICON_ERROR, this);
}
