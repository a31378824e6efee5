// The data key and the encryption modes: loading them at start-up, storing a
// new key, and bringing every stored template and reader in line after an
// installation-wide change.

#include <cstring>
#include <string>

#include <wx/utils.h>

#include "app/ChangeEncryptionPasswd.h"
#include "app/DeviceEncryption.h"
#include "app/FrameServices.h"
#include "app/PalisarApp.h"
#include "app/Settings.h"
#include "app/core/Digest.h"
#include "app/core/KeyText.h"
#include "app/core/TextUtil.h"
#include "app/records/UserRecords.h"
#include "app/records/ops/BastionOps.h"
#include "app/records/ops/RosterOps.h"
#include "platform/ui/MessageBox.h"

namespace {

constexpr int IDS_FAIL_TO_READ_ENCRYPTION = 10726;
constexpr int IDS_FAIL_TO_SAVE_PARAMETER = 10727;
constexpr int IDS_ENCRYPTION_ROLLBACK = 10731;
constexpr int IDS_ENCRYPTION_CHANGED = 10732;
constexpr int IDS_DELETING_ALL_TEMPLATES = 10734;
constexpr int IDS_ALL_TEMPLATES_DELETED = 10735;
constexpr int IDS_FAIL_TO_DELETE_TEMPLATES = 10737;
constexpr int IDS_FAIL_TO_CHANGE_DEVICE_OPTION = 10738;
constexpr int IDS_CHANGING_USER_ENCRYPTION = 10739;
constexpr int IDS_FAIL_TO_RECEIVE = 10772;

// The administrator options, read into `options`; false after saying they
// could not be read.
bool ReadAdminOptions(CObLinkedList& options)
{
    if (OSTREL_CALL(Bastion, SelectAdminOption, &options) >= 0)
        return true;
    // Callers get an empty list together with false and can simply return.
    options.RemoveAll();
    ostrel::ui::MessageBoxId(IDS_FAIL_TO_READ_ENCRYPTION, wxOK);
    return false;
}

bool SameKey(const uint8_t* a, const uint8_t* b)
{
    return std::memcmp(a, b, 32) == 0;
}

// The last stored value of the option type ("" when none).
std::string OptionValue(const CObLinkedList& options, int32_t type)
{
    // Later entries replace earlier ones, so with two options of the same type the second one
    // counts. The length is bounded by the array because a value may fill it without a terminating
    // zero.
    std::string value;
    for (const AdminOptionInfo* option : options.Items<AdminOptionInfo>())
        if (option->nType == type)
            value.assign(option->szValue, strnlen(option->szValue, sizeof option->szValue));
    return value;
}

// The current key is state shared by the cipher calls: they work with whichever key was set last.
// Code that switches to a default or saved key therefore has to set the working key again
// afterwards.
bool SetCurrentKey(const uint8_t key[32])
{
    return OSTREL_CALL(Bastion, SetKey, key) >= 0;
}

} // namespace

bool WriteAdminOption(int32_t type, const std::string& value)
{
    AdminOptionInfo* option = NewRecord<AdminOptionInfo>();
    if (!option)
        return false;
    option->nType = type;
    // At most size - 1 bytes are copied; a longer value is cut and the last byte stays as
    // NewRecord left it.
    std::strncpy(option->szValue, value.c_str(), sizeof option->szValue - 1);
    const int result = OSTREL_CALL(Bastion, UpdateAdminOption, option);
    // The value may be a wrapped key, so it is wiped before the record goes back, whether or not
    // the update succeeded.
    WipeMemory(option->szValue, sizeof option->szValue);
    FreeRecord(option);
    return result >= 0;
}

void CPalisarApp::LoadPersonalEncryptionOption()
{
    CObLinkedList options;
    if (!ReadAdminOptions(options))
        return;
    // The current and the saved flag get the same value, so nothing counts as changed after
    // loading. When the options cannot be read or lack this type, both keep what they had.
    for (const AdminOptionInfo* option : options.Items<AdminOptionInfo>())
        if (option->nType == ADMIN_OPTION_PERSONAL_ENCRYPTION)
            m_bPersonalEncryption = m_bPersonalEncryptionSaved =
                IniTextToInt(std::string(option->szValue, strnlen(option->szValue, sizeof option->szValue)));
}

void CPalisarApp::LoadTemplateOptions()
{
    CObLinkedList options;
    if (!ReadAdminOptions(options))
        return;
    for (const AdminOptionInfo* option : options.Items<AdminOptionInfo>()) {
        const int value = IniTextToInt(std::string(option->szValue, strnlen(option->szValue, sizeof option->szValue)));
        if (option->nType == ADMIN_OPTION_TEMPLATE_ENCRYPTION)
            m_bTemplateEncryption = m_bTemplateEncryptionSaved = value;
        else if (option->nType == ADMIN_OPTION_TEMPLATE_FORMAT)
            m_nTemplateFormat = m_nTemplateFormatSaved = value;
    }
}

namespace {

// The two keys that the start-up loads: the data key and the personal-information key.
struct KeyLoad {
    int32_t optionType;
    // Wraps and unwraps the stored key; it does not encipher the data itself.
    uint8_t* defaultKey;
    uint8_t* workKey;
    // Copy of the working key as last loaded or applied. For the data key, a difference between
    // the two means a change still to be carried out.
    uint8_t* savedKey;
    // Points at the application's own flag, so LoadKey can switch encryption off directly.
    int* encryptionFlag;
    int* encryptionFlagSaved;
};

// Loads the key of `load`; `wrap` wraps the working key into a buffer. The
// result: 1 read from the server, 0 made and stored, -1 made but not stored,
// -2 nothing made (the options could not be read or no key could be made).
template <class Wrap>
int LoadKey(const KeyLoad& load, Wrap wrap)
{
    CObLinkedList options;
    if (!ReadAdminOptions(options))
        return -2;
    std::string text = OptionValue(options, load.optionType);
    options.RemoveAll();

    int result;
    if (!text.empty()) {
        uint8_t wrapped[32];
        HexToKey(text, wrapped);
        WipeMemory(text.data(), text.size());
        // The stored key was wrapped under the default key, so that one must be current before
        // SetDecryptKey unwraps it into the working key.
        if (!SetCurrentKey(load.defaultKey) || OSTREL_CALL(Bastion, SetDecryptKey, wrapped, load.workKey) < 0) {
            ostrel::ui::MessageBoxId(IDS_FAIL_TO_READ_ENCRYPTION, wxOK);
            return -2;
        }
        std::memcpy(load.savedKey, load.workKey, 32);
        result = 1;
    } else {
        // No key on the server yet: a new one, stored wrapped. Encryption
        // cannot have been on without a key; only 1 stays on.
        if (!FillRandomBytes(load.workKey, 32)) {
            ostrel::ui::MessageBoxId(IDS_FAIL_TO_SAVE_PARAMETER, wxOK | wxICON_ERROR);
            return -2;
        }
        uint8_t wrapped[32] = {};
        // The wrapper sets the default key, enciphers the working key into the buffer and makes
        // the working key current again.
        wrap(wrapped);
        std::memcpy(load.savedKey, load.workKey, 32);
        text = KeyToHex(wrapped);
        // A flag of 2, for example, becomes 0 in both the current and the saved field, while 1
        // leaves both as they are.
        if (*load.encryptionFlag != 1)
            *load.encryptionFlag = *load.encryptionFlagSaved = 0;
        if (!WriteAdminOption(load.optionType, text)) {
            if (IFrameServices* frame = GetFrameServices())
                frame->ShowMessageDlgByID(IDS_FAIL_TO_SAVE_PARAMETER, 2000);
            // The new key stays in use in memory although the server does not have it; for the
            // data key, EnsureDataKeyStored can store it later.
            return -1;
        }
        result = 0;
    }
    WipeMemory(text.data(), text.size());
    // Needed above all after reading a stored key, which left the default key current.
    SetCurrentKey(load.workKey);
    return result;
}

} // namespace

void CPalisarApp::LoadPersonalKey()
{
    const KeyLoad load{ADMIN_OPTION_PERSONAL_KEY, m_DefaultKeyB, m_WorkKeyB, m_SavedKeyB,
                       &m_bPersonalEncryption, &m_bPersonalEncryptionSaved};
    LoadKey(load, [this](uint8_t* out) { WrapPersonalKey(out); });
}

void CPalisarApp::LoadDataKey()
{
    const KeyLoad load{ADMIN_OPTION_DATA_KEY, m_DefaultKeyA, m_WorkKeyA, m_SavedKeyA,
                       &m_bTemplateEncryption, &m_bTemplateEncryptionSaved};
    // A key read from the server and one just made and stored are equal from here on: in both
    // cases the server holds it.
    switch (LoadKey(load, [this](uint8_t* out) { WrapDataKey(out); })) {
    case 1:
    case 0: m_nDataKeyState = kDataKeyStored; break;
    case -1: m_nDataKeyState = kDataKeyUnstored; break;
    default: m_nDataKeyState = kDataKeyUnknown; break;
    }
}

void CPalisarApp::WrapDataKey(uint8_t out[32])
{
    SetCurrentKey(m_DefaultKeyA);
    OSTREL_CALL(Bastion, SetEncryptKey, m_WorkKeyA, out);
    SetCurrentKey(m_WorkKeyA);
}

void CPalisarApp::WrapPersonalKey(uint8_t out[32])
{
    SetCurrentKey(m_DefaultKeyB);
    OSTREL_CALL(Bastion, SetEncryptKey, m_WorkKeyB, out);
    SetCurrentKey(m_WorkKeyB);
}

// The state moves to stored only after the write succeeded; a failure leaves it as it was, so an
// unstored key can be tried again.
bool CPalisarApp::StoreDataKey()
{
    uint8_t wrapped[32] = {};
    WrapDataKey(wrapped);
    if (!WriteAdminOption(ADMIN_OPTION_DATA_KEY, KeyToHex(wrapped))) {
        if (IFrameServices* frame = GetFrameServices())
            frame->ShowMessageDlgByID(IDS_FAIL_TO_SAVE_PARAMETER, 2000);
        return false;
    }
    m_nDataKeyState = kDataKeyStored;
    return true;
}

bool CPalisarApp::EnsureDataKeyStored()
{
    switch (m_nDataKeyState) {
    case kDataKeyStored: return true;
    case kDataKeyUnstored: return StoreDataKey();
    // With an unknown state the server may hold a key that merely could not be read or unwrapped.
    // Storing now could replace it, so the answer is false.
    default: return false;
    }
}

// Changes only the working key in memory. m_SavedKeyA keeps the old one, and
// ApplyTemplateEncryptionChange sees the difference and does the storing and re-enciphering. The
// result is 1 even when the dialog is cancelled.
int CPalisarApp::ChangeDataKey()
{
    CChangeEncryptionPasswd dialog(GetTopWindow());
    if (dialog.ShowModal() == wxID_OK) {
        // The buffer is a named variable because the string_view below only points into it.
        const wxScopedCharBuffer text = dialog.m_strNewKey.utf8_str();
        KeyFromText(std::string_view(text.data(), text.length()), m_WorkKeyA);
    }
    return 1;
}

bool CPalisarApp::DeleteAllUserTemplates()
{
    CObLinkedList none;
    // This is the call that ReencipherAllTemplates uses to write the templates back; an empty list
    // leaves none stored.
    if (OSTREL_CALL(Roster, UpdateUserFingerPrintInfo, 0, &none) < 0) {
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_DELETE_TEMPLATES, wxOK);
        return false;
    }
    return true;
}

bool CPalisarApp::ApplyTemplateFormatChange()
{
    if (m_nTemplateFormatSaved == m_nTemplateFormat)
        return true;
    IFrameServices* frame = GetFrameServices();
    if (frame)
        frame->ShowMessageDlgByID(IDS_DELETING_ALL_TEMPLATES, 0);
    if (!DeleteAllUserTemplates())
        return false;
    if (!ApplyTemplateFormatToAllDevices()) {
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_CHANGE_DEVICE_OPTION, wxOK);
        return false;
    }
    // Recorded only after both the deletion and the devices succeeded. After a failure the two
    // formats still differ, so the next call runs all the steps again.
    m_nTemplateFormatSaved = m_nTemplateFormat;
    if (frame)
        frame->ShowMessageDlgByID(IDS_ALL_TEMPLATES_DELETED, 2000);
    return true;
}

// Converts all templates in memory and writes them back in one call at the end, so a cipher
// failure halfway leaves the stored ones untouched. Enciphered records are opened with the saved
// key and, when encryption is on, closed with the working key. A key change thus does both steps,
// switching encryption off only the first, switching it on only the second.
bool CPalisarApp::ReencipherAllTemplates()
{
    CObLinkedList templates;
    if (OSTREL_CALL(Roster, SelectUserFingerPrintInfo, 0, &templates) < 0) {
        templates.RemoveAll();
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR);
        return false;
    }
    const int count = templates.GetCount();
    if (count == 0)
        return true;

    IFrameServices* frame = GetFrameServices();
    int index = 0;
    bool ciphered = true;
    for (UserFingerPrintInfo* item : templates.Items<UserFingerPrintInfo>()) {
        // The percentage counts finished templates: three of them show 0, 33 and 66, and 100
        // appears only after the write.
        if (frame)
            frame->ShowProgressDlgByID(IDS_CHANGING_USER_ENCRYPTION, index * 100 / count);
        ++index;
        // A cipher that fails leaves the bytes as they were: nothing is written then.
        if (item->bEncrypted) {
            ciphered = SetCurrentKey(m_SavedKeyA) && OSTREL_CALL(Bastion, SetDecryptTemplate, item->bTemplate) >= 0;
            item->bEncrypted = 0;
        }
        // Skipped when deciphering failed, because the bytes would then be enciphered twice.
        if (ciphered && m_bTemplateEncryption) {
            ciphered = SetCurrentKey(m_WorkKeyA) && OSTREL_CALL(Bastion, SetEncryptTemplate, item->bTemplate) >= 0;
            item->bEncrypted = 1;
        }
        if (!ciphered)
            break;
        // The checksum covers the bytes as they will be stored, so it is computed after the last
        // cipher step.
        item->nChecksum = TemplateChecksum(item->bTemplate);
    }
    // The loop may end with the saved key current, for instance when encryption was switched off.
    SetCurrentKey(m_WorkKeyA);

    // After a cipher failure, -1 stands in for the write result, so both kinds of failure share
    // the wiping and the message below.
    const int written = ciphered ? OSTREL_CALL(Roster, UpdateUserFingerPrintInfo, 0, &templates) : -1;
    for (UserFingerPrintInfo* item : templates.Items<UserFingerPrintInfo>())
        WipeMemory(item->bTemplate, sizeof item->bTemplate);
    templates.RemoveAll();
    if (written < 0) {
        if (frame)
            frame->ShowMessageDlgByID(IDS_FAIL_TO_SAVE_PARAMETER, 2000);
        return false;
    }
    if (frame)
        frame->ShowProgressDlgByID(IDS_CHANGING_USER_ENCRYPTION, 100);
    return true;
}

void CPalisarApp::ApplyTemplateEncryptionChange()
{
    // A new key counts as a change even when the encryption flag stays the same.
    if (m_bTemplateEncryption == m_bTemplateEncryptionSaved && SameKey(m_WorkKeyA, m_SavedKeyA))
        return;
    SetCurrentKey(m_WorkKeyA);

    // Nothing is enciphered with a key the server does not hold.
    const bool keyStored = StoreDataKey();
    if (!keyStored || !ReencipherAllTemplates()) {
        ostrel::ui::MessageBoxId(IDS_ENCRYPTION_ROLLBACK, wxOK);
        // Flag and key go back first, because the option written next and the key wrapped by
        // StoreDataKey are taken from these members.
        m_bTemplateEncryption = m_bTemplateEncryptionSaved;
        std::memcpy(m_WorkKeyA, m_SavedKeyA, 32);
        // The stored options describe the stored templates again.
        WriteAdminOption(ADMIN_OPTION_TEMPLATE_ENCRYPTION, std::to_string(m_bTemplateEncryption));
        // The server holds the new key only if the first store succeeded; then the old one must
        // replace it, or the stored templates could not be opened after the next start.
        if (keyStored)
            StoreDataKey();
        // When the store failed, the rejected key is still current, so the restored one is set
        // here in any case.
        SetCurrentKey(m_WorkKeyA);
        return;
    }

    wxMilliSleep(AlignmentDelays().keySwitchMs);
    SyncEncryptionToAllDevices();

    // The saved key and flag follow only now: ReencipherAllTemplates needed the old key to open
    // the templates, and the rollback needed both.
    std::memcpy(m_SavedKeyA, m_WorkKeyA, 32);
    m_bTemplateEncryptionSaved = m_bTemplateEncryption;
    if (IFrameServices* frame = GetFrameServices())
        frame->ShowMessageDlgByID(IDS_ENCRYPTION_CHANGED, 2000);
}
