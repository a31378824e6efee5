#pragma once

// Helpers of the data-key, alignment and option-dialog tests: the
// application object's encryption state put back to its start, the
// administrator options as the server holds them, keys and templates, the
// key dialog, and a main frame over a fresh store.

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/ChangeEncryptionPasswd.h"
#include "app/DeviceEncryption.h"
#include "app/PalisarApp.h"
#include "app/core/KeyText.h"
#include "app/core/ManagerHub.h"
#include "app/core/TextUtil.h"
#include "app/records/UserRecords.h"
#include "app/records/ops/BastionOps.h"
#include "app/records/ops/RosterOps.h"
#include "tests/shell/ShellTestApp.h"
#include "tests/shell/ShellTesting.h"

#include <wx/textctrl.h>

namespace ostrel::test {

using Key = std::array<uint8_t, 32>;

inline Key TextKey(const char* text)
{
    Key key;
    KeyFromText(text, key.data());
    return key;
}

inline Key AsKey(const uint8_t* bytes)
{
    Key key;
    std::memcpy(key.data(), bytes, key.size());
    return key;
}

// Flags, formats and keys as the application object's constructor leaves them.
inline void ResetEncryptionState()
{
    CPalisarApp& app = TheApp();
    app.m_nTemplateFormat = app.m_nTemplateFormatSaved = 0;
    app.m_bTemplateEncryption = app.m_bTemplateEncryptionSaved = 0;
    app.m_bPersonalEncryption = app.m_bPersonalEncryptionSaved = 0;
    for (uint8_t* key : {app.m_WorkKeyA, app.m_SavedKeyA, app.m_WorkKeyB, app.m_SavedKeyB})
        std::memset(key, 0, 32);
    KeyFromText(kDefaultKeyText, app.m_DefaultKeyA);
    KeyFromText(kDefaultKeyText, app.m_DefaultKeyB);
    app.m_nDataKeyState = CPalisarApp::kDataKeyUnknown;
    app.m_pDeviceList = nullptr;
}

// The administrator options by type.
inline std::map<int, std::string> StoredOptions()
{
    CObLinkedList list;
    EXPECT_GE(OSTREL_CALL(Bastion, SelectAdminOption, &list), 0);
    std::map<int, std::string> options;
    for (const AdminOptionInfo* option : list.Items<AdminOptionInfo>())
        options[option->nType] = option->szValue;
    return options;
}

inline void StoreOption(int type, const std::string& value)
{
    AdminOptionInfo option{};
    option.nType = type;
    std::strncpy(option.szValue, value.c_str(), sizeof option.szValue - 1);
    ASSERT_EQ(OSTREL_CALL(Bastion, UpdateAdminOption, &option), 0);
}

// The key a stored wrapped-key text unwraps to with `wrapping`.
inline Key Unwrap(const std::string& hex, const Key& wrapping)
{
    Key wrapped, key{};
    HexToKey(hex, wrapped.data());
    OSTREL_CALL(Bastion, SetKey, wrapping.data());
    OSTREL_CALL(Bastion, SetDecryptKey, wrapped.data(), key.data());
    return key;
}

inline std::string Wrap(const Key& key, const Key& wrapping)
{
    Key wrapped{};
    OSTREL_CALL(Bastion, SetKey, wrapping.data());
    OSTREL_CALL(Bastion, SetEncryptKey, key.data(), wrapped.data());
    return KeyToHex(wrapped.data());
}

inline Key CheckBlock(const Key& key)
{
    Key block{};
    OSTREL_CALL(Bastion, GetEncryptBuffer, key.data(), block.data(), 32);
    return block;
}

// A template of plain bytes `fill`, `fill` + 1, ...
inline UserFingerPrintInfo PlainTemplate(uint32_t user, int finger, uint8_t fill)
{
    UserFingerPrintInfo record{};
    record.nReserved = static_cast<int32_t>(user);
    record.nFinger = finger;
    for (size_t i = 0; i < sizeof record.bTemplate; ++i)
        record.bTemplate[i] = static_cast<uint8_t>(fill + i);
    record.nChecksum = TemplateChecksum(record.bTemplate);
    return record;
}

inline void Encipher(UserFingerPrintInfo& record, const Key& key)
{
    OSTREL_CALL(Bastion, SetKey, key.data());
    OSTREL_CALL(Bastion, SetEncryptTemplate, record.bTemplate);
    record.bEncrypted = 1;
    record.nChecksum = TemplateChecksum(record.bTemplate);
}

// Drives the "Change Encryption Key" dialog that ChangeDataKey opens: each
// attempt typed and Change pressed; the dialog answers OK after an accepted
// key, `finalAnswer` otherwise.
inline void ExpectKeyDialog(std::vector<std::pair<std::string, std::string>> attempts, int finalAnswer)
{
    ExpectModal([attempts, finalAnswer](wxDialog* dialog) -> int {
        auto* keys = dynamic_cast<CChangeEncryptionPasswd*>(dialog);
        EXPECT_NE(keys, nullptr);
        if (!keys)
            return wxID_CANCEL;
        for (const auto& [typed, confirmed] : attempts) {
            keys->m_editNewKey->ChangeValue(wxString::FromUTF8(typed));
            keys->m_editConfirmKey->ChangeValue(wxString::FromUTF8(confirmed));
            keys->SetReturnCode(0);
            wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
            keys->OnOK(press);
        }
        return keys->GetReturnCode() == wxID_OK ? wxID_OK : finalAnswer;
    });
}

// An Administrator logged in over a fresh store, the encryption state and the
// readers' alignment pauses reset; `frame` is made by the test.
class EncryptionFrameTest : public UiTest {
protected:
    ScopedConsoleFolders folders;
    CPalisarApp& app = TheApp();
    std::unique_ptr<FrameHolder<>> frame;

    void SetUp() override
    {
        UiTest::SetUp();
        ResetEncryptionState();
        AlignmentDelays() = {0, 0};
        LogInAs(ADMIN_LEVEL_ADMINISTRATOR);
    }
    void TearDown() override
    {
        frame.reset();
        ResetEncryptionState();
        AlignmentDelays() = {};
        LogInAs(-1);
        UiTest::TearDown();
    }
};

} // namespace ostrel::test
