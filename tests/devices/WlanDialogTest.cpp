// The WLAN preset dialogs of the Kavio and the Tarvo-family readers.

#include <cstring>

#include <gtest/gtest.h>

#include "devices/SetupWLANDlg.h"
#include "tests/devices/DeviceDialogTesting.h"

using namespace ostrel::test;

namespace {

// The tests compare these texts for equality, so the wording and the line breaks have to match the
// dialogs' messages exactly.
constexpr const char* kKeysDiffer = "The network keys do not match.\r\nCheck the network key and try again.";
constexpr const char* kWepLength =
    "The network key must be 40 or 104 bits.\r\n5, 10 ascii characters or 13, 26 hex characters. Try again.";
constexpr const char* kPassphraseLength = "The length of network key must be below 63 bites and above 8 bites.";

class WlanDialog : public UiTest {
protected:
    template <class Dialog>
    std::unique_ptr<Dialog> Open(const WLANPresetInfo& preset, int number = 0)
    {
        auto dialog = std::make_unique<Dialog>();
        // The preset is copied into the dialog, so edits do not reach the caller's record and one
        // preset can serve several dialogs.
        std::memcpy(dialog->m_pPreset, &preset, sizeof preset);
        dialog->m_nPresetIndex = number;
        // A return code of 0 stands for not accepted yet: a refused OK leaves it, an accepted one
        // turns it into wxID_OK. InitDialog comes last because the controls are filled from the
        // preset and number set above.
        dialog->SetReturnCode(0);
        dialog->InitDialog();
        return dialog;
    }
    // Chooses authentication and encryption, types the key twice and presses OK.
    static void Enter(CSetupWLANDlg& dialog, const char* authentication, const char* encryption, const std::string& key,
                      const std::string& confirm)
    {
        // The order matters. A new authentication refills the encryption list and empties the key
        // boxes, so the encryption is chosen after it and the keys are typed last.
        Choose(dialog.m_comboAuthentication, authentication);
        Choose(dialog.m_comboEncryption, encryption);
        Type(dialog.m_editNetworkKey, key);
        Type(dialog.m_editConfirmKey, confirm);
        Click(&dialog, wxID_OK);
    }
};

TEST_F(WlanDialog, WepKeysOfFiveOrThirteenCharactersOrTenOrTwentySixHexDigits)
{
    // Length and content decide the format: 5 or 13 characters at 8 bits make 40 or 104 bits, and
    // 10 or 26 hexadecimal digits at 4 bits make the same. "abcdef" is all hexadecimal but has the
    // wrong length.
    const struct {
        std::string key;
        uint32_t format; // Tarvo family: 0 characters, 1 hexadecimal; 9 refused
    } cases[] = {
        {"abcde", 0},
        {"0123456789", 1},
        {"0123456789ABCDEFABCDEF0123", 1},
        {"13charsecret!", 0},
        {"ghijklmnop", 9}, // ten letters that are not all hexadecimal digits
        {"abcdef", 9},
        {"", 9},
    };
    for (const auto& c : cases) {
        ClearModals();
        WLANPresetInfo preset{};
        // The old key has 26 characters, as many as the longest new one, so storing a key of 5
        // over it would show up any leftover bytes.
        std::strcpy(preset.szWEPKey, "a-much-longer-old-key-text");
        auto dialog = Open<CSetupTRVWLAN>(preset);
        if (c.format == 9)
            ExpectMessageBox();
        Enter(*dialog, "Shared Key", "WEP", c.key, c.key);
        if (c.format == 9) {
            EXPECT_EQ(MessageTexts().back(), kWepLength) << c.key;
            EXPECT_EQ(dialog->GetReturnCode(), 0) << c.key;
            EXPECT_STREQ(dialog->m_pPreset->szWEPKey, "a-much-longer-old-key-text");
            continue;
        }
        EXPECT_EQ(dialog->GetReturnCode(), wxID_OK) << c.key;
        // Hexadecimal keys are kept as text too, not turned into bytes, so nKeyFormat is what
        // tells the two kinds apart.
        EXPECT_EQ(dialog->m_pPreset->nKeyFormat, c.format) << c.key;
        EXPECT_STREQ(dialog->m_pPreset->szWEPKey, c.key.c_str()) << "as typed";
        const size_t end = c.key.size();
        for (size_t i = end; i < sizeof preset.szWEPKey; ++i)
            ASSERT_EQ(dialog->m_pPreset->szWEPKey[i], 0) << "a shorter key replaces the old one completely";
        EXPECT_EQ(dialog->m_pPreset->nAuthentication, 1);
        EXPECT_EQ(dialog->m_pPreset->nEncryption, 1);
    }
}

TEST_F(WlanDialog, PassPhrasesOfEightToSixtyThreeCharactersWithEachWpaEncryption)
{
    // Both limits are tried from either side: 7 is refused and 8 accepted, 63 accepted and 64
    // refused.
    const struct {
        size_t length;
        const char* encryption;
        bool accepted;
    } cases[] = {
        {7, "TKIP/AES", false}, {8, "TKIP/AES", true}, {63, "AES", true}, {64, "TKIP", false}, {20, "TKIP", true},
    };
    for (const auto& c : cases) {
        ClearModals();
        auto dialog = Open<CSetupTRVWLAN>(WLANPresetInfo{});
        const std::string phrase(c.length, 'p');
        if (!c.accepted)
            ExpectMessageBox();
        Enter(*dialog, "WPA_PSK", c.encryption, phrase, phrase);
        if (!c.accepted) {
            EXPECT_EQ(MessageTexts().back(), kPassphraseLength) << c.length;
            EXPECT_EQ(dialog->GetReturnCode(), 0);
            EXPECT_EQ(dialog->FindFocus(), dialog->m_editNetworkKey);
            continue;
        }
        EXPECT_EQ(dialog->GetReturnCode(), wxID_OK) << c.length;
        // The stored phrase is read up to its terminating zero, so the field needs room for 63
        // characters and the terminator.
        EXPECT_EQ(std::string(dialog->m_pPreset->szPassphrase), phrase);
        EXPECT_EQ(dialog->m_pPreset->nAuthentication, 2);
    }
}

TEST_F(WlanDialog, KavioAndTarvoFamilyStoreTheirOwnCodes)
{
    WLANPresetInfo preset{};
    std::strcpy(preset.szPresetName, "Office");
    // The preset number counts from 0 while the dialog shows it from 1, so 2 reads "Preset #3".
    auto kavio = Open<CSetupKVOWLAN>(preset, 2);
    EXPECT_EQ(kavio->m_editPreset->GetValue(), "Preset #3");
    EXPECT_EQ(kavio->m_editPresetName->GetValue(), "Office");
    Type(kavio->m_editESSID, "corp-net");
    Enter(*kavio, "WPA_PSK", "AES", "correct horse", "correct horse");
    // The codes checked in this test differ between the families by a fixed offset: WPA_PSK is
    // 2082 here and 2 for Tarvo, AES is 2093 here and 3 there.
    EXPECT_EQ(kavio->m_pPreset->nAuthentication, 2082);
    EXPECT_EQ(kavio->m_pPreset->nEncryption, 2093);
    EXPECT_EQ(kavio->m_pPreset->nNetworkType, 2060u);
    EXPECT_STREQ(kavio->m_pPreset->szESSID, "corp-net");

    auto tarvo = Open<CSetupTRVWLAN>(preset);
    Enter(*tarvo, "WPA_PSK", "AES", "correct horse", "correct horse");
    EXPECT_EQ(tarvo->m_pPreset->nAuthentication, 2);
    EXPECT_EQ(tarvo->m_pPreset->nEncryption, 3);
    EXPECT_EQ(tarvo->m_pPreset->nNetworkType, 0u);

    // A stored preset opens with its choices and key.
    WLANPresetInfo stored{};
    stored.nAuthentication = 2081;
    stored.nEncryption = 2091;
    std::strcpy(stored.szWEPKey, "abcde");
    auto again = Open<CSetupKVOWLAN>(stored);
    EXPECT_EQ(Selected(again->m_comboAuthentication), "Shared Key");
    // Shared Key offers WEP as its one encryption, whereas Open System also lists "Not Use".
    EXPECT_EQ(Rows(again->m_comboEncryption), "WEP");
    EXPECT_EQ(again->m_editNetworkKey->GetValue(), "abcde");
    EXPECT_EQ(again->m_editConfirmKey->GetValue(), "abcde");
}

TEST_F(WlanDialog, OpenSystemWithoutEncryptionStoresNoKey)
{
    WLANPresetInfo preset{};
    preset.nAuthentication = 2; // WPA_PSK
    preset.nEncryption = 2;
    std::strcpy(preset.szPassphrase, "old pass phrase");
    auto dialog = Open<CSetupTRVWLAN>(preset);
    EXPECT_EQ(dialog->m_editNetworkKey->GetValue(), "old pass phrase");
    Choose(dialog->m_comboAuthentication, "Open System");
    EXPECT_EQ(Rows(dialog->m_comboEncryption), "Not Use|WEP");
    EXPECT_EQ(dialog->m_editNetworkKey->GetValue(), "") << "a new authentication empties the keys";
    EXPECT_FALSE(dialog->m_editNetworkKey->IsEnabled());
    EXPECT_FALSE(dialog->m_editConfirmKey->IsEnabled());
    Choose(dialog->m_comboEncryption, "WEP");
    EXPECT_TRUE(dialog->m_editNetworkKey->IsEnabled());
    Choose(dialog->m_comboEncryption, "Not Use");
    Click(dialog.get(), wxID_OK);
    EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
    EXPECT_EQ(dialog->m_pPreset->nAuthentication, 0);
    EXPECT_EQ(dialog->m_pPreset->nEncryption, 0);
    // Emptying the boxes does not empty the preset: with no encryption chosen, OK changes the two
    // codes and leaves the old phrase in place.
    EXPECT_STREQ(dialog->m_pPreset->szPassphrase, "old pass phrase") << "key fields stay as they were";
}

TEST_F(WlanDialog, KeysThatDifferAndOverlongNamesKeepTheDialogOpen)
{
    auto dialog = Open<CSetupKVOWLAN>(WLANPresetInfo{});
    ExpectMessageBox();
    Enter(*dialog, "WPA_PSK", "TKIP", "first phrase", "other phrase");
    EXPECT_EQ(MessageTexts().back(), kKeysDiffer);
    EXPECT_EQ(dialog->GetReturnCode(), 0);
    EXPECT_EQ(dialog->FindFocus(), dialog->m_editNetworkKey);
    EXPECT_EQ(dialog->m_pPreset->szPassphrase[0], 0);

    // 31 bytes fit; a name of 16 two-byte letters (32 bytes) does not.
    std::string wide;
    // Each of these letters takes two bytes in UTF-8, so 16 of them make 32 bytes and the limit is
    // seen to count bytes.
    for (int i = 0; i < 16; ++i)
        wide += "\xC3\xA9";
    Type(dialog->m_editPresetName, wide);
    ExpectMessageBox();
    // The two keys agree this time, which leaves the name as the one reason for refusal.
    Enter(*dialog, "WPA_PSK", "TKIP", "first phrase", "first phrase");
    EXPECT_EQ(MessageTexts().back(), "The preset name is too long: at most 31 characters.");
    EXPECT_EQ(dialog->GetReturnCode(), 0);
    Type(dialog->m_editPresetName, std::string(31, 'n'));
    // The same dialog goes on after two refusals. Its return code is still 0 here, so the wxID_OK
    // checked next can come from this click alone.
    Enter(*dialog, "WPA_PSK", "TKIP", "first phrase", "first phrase");
    EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
    EXPECT_EQ(std::string(dialog->m_pPreset->szPresetName), std::string(31, 'n'));
}

} // namespace
