// The site-key dialogs: key checks, the secondary-key group, keys sent to
// simulated readers, and the desktop reader's key prompt.

#include <fstream>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "app/core/SiteKeyText.h"
#include "app/records/ops/FleetOps.h"
#include "devices/SiteKeyDialogs.h"
#include "platform/managers/sim/SmartCardReader.h"
#include "tests/devices/CardDialogTesting.h"

using namespace ostrel::test;

namespace {

// The tests compare these texts with the message boxes word for word, so a change of wording in
// the dialogs has to be made here too.
const std::string kInvalid = "Invalid site key";
const std::string kDifferent = "Two site keys are different";
const std::string kEmpty = "Type the key: an empty key field is not taken as the published default key.";

// One row of input for Fill, in the order used by the brace lists of the test cases. The two
// secondary texts are typed in even when useSecondary is false.
struct KeyFields {
    const char* current;
    const char* newPrimary;
    const char* retypePrimary;
    bool useSecondary;
    const char* newSecondary;
    const char* retypeSecondary;
};

// Types a whole row into the dialog. ChangeValue and the radio button's SetValue send no events,
// so the handler that empties the secondary fields does not run between the steps. UpdateData
// comes last, once every control holds its value.
void Fill(CSiteKeyDialog& dialog, const KeyFields& keys)
{
    dialog.m_editCurrentPrimary->ChangeValue(keys.current);
    dialog.m_editNewPrimary->ChangeValue(keys.newPrimary);
    dialog.m_editRetypePrimary->ChangeValue(keys.retypePrimary);
    (keys.useSecondary ? dialog.m_radioUse : dialog.m_radioNotUse)->SetValue(true);
    dialog.m_editNewSecondary->ChangeValue(keys.newSecondary);
    dialog.m_editRetypeSecondary->ChangeValue(keys.retypeSecondary);
    dialog.UpdateData(true);
}

// The window that has the focus, by id (-1 for none).
int FocusedId()
{
    wxWindow* focus = wxWindow::FindFocus();
    return focus ? focus->GetId() : -1;
}

// Turns six key bytes, least significant first, into a number. The loop starts at byte 5 and
// shifts the sum up by eight bits each time: 01 02 00 00 00 00 gives 0x0201, which is 513. The
// pointer must have six readable bytes.
uint64_t KeyValue(const uint8_t* key)
{
    uint64_t value = 0;
    for (int i = 5; i >= 0; --i)
        value = value << 8 | key[i];
    return value;
}

TEST_F(CardDialogs, SiteKeysAreCheckedFieldByFieldWithTheFocusOnTheFirstProblem)
{
    // The rows also pin the order of the checks. In the row with "5" and "-1" the texts differ
    // too, yet the answer is kInvalid, so the form of a key is judged before the two entries are
    // compared. 281474976710656 is 2^48, the first value that no longer fits in six bytes.
    struct Case {
        KeyFields keys;
        std::string message; // empty: accepted
        int focus;
    } cases[] = {
        // Empty new keys are refused: they would be the published default key.
        {{"", "", "", false, "", ""}, kEmpty, CSiteKeyDialog::IDC_EDIT_NEW_PRIMARY},
        {{"", "5", "", false, "", ""}, kEmpty, CSiteKeyDialog::IDC_EDIT_RETYPE_PRIMARY},
        {{"123a", "5", "5", false, "", ""}, kInvalid, CSiteKeyDialog::IDC_EDIT_CURRENT_PRIMARY},
        {{"", "281474976710656", "5", false, "", ""}, kInvalid, CSiteKeyDialog::IDC_EDIT_NEW_PRIMARY},
        {{"", "5", "-1", false, "", ""}, kInvalid, CSiteKeyDialog::IDC_EDIT_RETYPE_PRIMARY},
        {{"", "5a", "5a", false, "", ""}, kInvalid, CSiteKeyDialog::IDC_EDIT_NEW_PRIMARY},
        {{"", "100", "101", false, "", ""}, kDifferent, CSiteKeyDialog::IDC_EDIT_NEW_PRIMARY},
        {{"", "100", "100", true, "", ""}, kEmpty, CSiteKeyDialog::IDC_EDIT_NEW_SECONDARY},
        {{"", "100", "100", true, "7", "8"}, kDifferent, CSiteKeyDialog::IDC_EDIT_NEW_SECONDARY},
        {{"", "100", "100", true, "7", "7b"}, kInvalid, CSiteKeyDialog::IDC_EDIT_RETYPE_SECONDARY},
        {{"", "100", "100", false, "", ""}, "", -1},
        {{" 9", "100", "100", true, "7", "7"}, "", -1},
    };
    for (const Case& c : cases) {
        // Drops the messages of the row before; otherwise the comparison with a single expected
        // text would fail from the second refusal on.
        ClearModals();
        // A refusal opens a message box. The answer has to be set up before ValidateKeys, as
        // nobody is there to press OK.
        AnswerAllMessageBoxes(wxID_OK);
        CSmartCardSiteKey dialog;
        // The dialog is shown without being modal, because a control in a hidden window cannot be
        // relied on to take the focus that is checked below.
        dialog.Show();
        dialog.InitDialog();
        Fill(dialog, c.keys);
        const bool accepted = dialog.ValidateKeys();
        EXPECT_EQ(accepted, c.message.empty()) << c.keys.newPrimary;
        if (!accepted) {
            // The list must hold exactly one text, which shows that checking stops at the first
            // problem instead of reporting every bad field.
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.message}) << c.keys.newPrimary;
            EXPECT_EQ(FocusedId(), c.focus) << c.keys.newPrimary;
        }
        // An empty current key takes the factory default key text.
        if (std::string(c.keys.current).empty()) {
            // This is checked for refused rows as well: the default text is put in the field even
            // when a later field then fails.
            EXPECT_EQ(dialog.m_editCurrentPrimary->GetValue(), kMifareFactoryKeyText);
        }
    }
}

// The key block is three keys of six bytes: the current primary key at 0, the new primary key at 6
// and the new secondary key at 12.
TEST_F(CardDialogs, AcceptedKeysMakeTheKeyBlock)
{
    CSmartCardSiteKey dialog;
    dialog.InitDialog();
    // 20015998343868 is 0x123456789ABC and 513 is 0x0201, numbers whose bytes differ, so a
    // reversed byte order or a wrong offset would be seen.
    Fill(dialog, {"", "20015998343868", "20015998343868", true, "513", "513"});
    ASSERT_TRUE(dialog.ValidateKeys());
    // The current key was left empty, so the factory key text stands in for it and reads as six
    // 0xFF bytes.
    EXPECT_EQ(KeyValue(dialog.m_KeyBlock), 0xFFFFFFFFFFFFull);
    EXPECT_EQ(KeyValue(dialog.m_KeyBlock + 6), 0x123456789ABCull);
    EXPECT_EQ(KeyValue(dialog.m_KeyBlock + 12), 513u);

    // Without a secondary key its six bytes are zero.
    Fill(dialog, {"77", "5", "5", false, "", ""});
    // The same dialog is checked a second time, with 513 still in the block from the first round,
    // so this also shows that old secondary bytes are cleared.
    ASSERT_TRUE(dialog.ValidateKeys());
    EXPECT_EQ(KeyValue(dialog.m_KeyBlock), 77u);
    EXPECT_EQ(KeyValue(dialog.m_KeyBlock + 12), 0u);
}

TEST_F(CardDialogs, IClassKeysReadTheirLeadingDigitsAndDefaultToTheSetting)
{
    {
        CiClassCardSiteKey dialog;
        dialog.InitDialog();
        Fill(dialog, {"", "123a", "123A", false, "", ""}); // the same without regard to letter case
        ASSERT_TRUE(dialog.ValidateKeys());
        EXPECT_EQ(dialog.m_editCurrentPrimary->GetValue(), kIClassDefaultKeyText);
        // The letter ends the number, so "123a" is stored as 123. The Mifare dialog refuses such a
        // text.
        EXPECT_EQ(KeyValue(dialog.m_KeyBlock + 6), 123u);
    }
    // The stream is a temporary object: it is closed, and the text written out, at the end of this
    // statement, before the next dialog is made.
    std::ofstream(folder.File("VARNEK_vql.ini")) << "[Security]\nIClassDefaultSiteKey=246813579\n";
    // A new dialog is made after the setting is written, so the result does not depend on whether
    // a dialog reads it when built or when checking keys.
    CiClassCardSiteKey dialog;
    dialog.InitDialog();
    Fill(dialog, {"", "1", "1", false, "", ""});
    ASSERT_TRUE(dialog.ValidateKeys());
    EXPECT_EQ(dialog.m_editCurrentPrimary->GetValue(), "246813579");
    EXPECT_EQ(KeyValue(dialog.m_KeyBlock), 246813579u);
    // Reading leading digits does not lift the upper limit: 2^48 is still refused.
    Fill(dialog, {"", "281474976710656", "281474976710656", false, "", ""});
    EXPECT_FALSE(dialog.ValidateKeys());
}

TEST_F(CardDialogs, SwitchingTheSecondaryKeyOnAndOffEmptiesItsFields)
{
    CSmartCardSiteKey dialog;
    dialog.InitDialog();
    EXPECT_FALSE(dialog.m_editNewSecondary->IsEnabled()); // "Not Use" at first
    // Use, Not Use and Use again covers switching in both directions, including a return to a
    // choice made before.
    for (wxRadioButton* radio : {dialog.m_radioUse, dialog.m_radioNotUse, dialog.m_radioUse}) {
        // Text goes in before each switch, so that the empty fields afterwards are the handler's
        // work and not simply their first state.
        dialog.m_editNewSecondary->ChangeValue("11");
        dialog.m_editRetypeSecondary->ChangeValue("11");
        radio->SetValue(true);
        wxCommandEvent clicked(wxEVT_RADIOBUTTON, radio->GetId());
        // SetValue on a radio button sends no event, so the handler is called directly with the
        // event a click would bring.
        dialog.OnSecondaryKeyRadio(clicked);
        EXPECT_EQ(dialog.m_editNewSecondary->IsEnabled(), radio == dialog.m_radioUse);
        EXPECT_EQ(dialog.m_editNewSecondary->GetValue(), "");
        EXPECT_EQ(dialog.m_editRetypeSecondary->GetValue(), "");
    }
}

// SendToDevices gets three readers at once, and each shows another outcome: the lobby reader takes
// the key, the garage reader is of the other card kind and is passed over, and the hall reader
// refuses the key but takes the configuration.
TEST_F(CardDialogs, KeysGoOnlyToReadersOfTheDialogsCardKind)
{
    DeviceListItem* lobby = AddReader(0x02000041, MODEL_ORVEX, "ORVX-MF");
    DeviceListItem* garage = AddReader(0x02000042, MODEL_ORVEX, "ORVX-I");
    DeviceListItem* hall = AddReader(0x02000043, MODEL_KAVIO, "KAV-MN");
    // The hall reader was given another key before: it refuses the change,
    // and still takes the secondary-key choice.
    SiteKeyBlock earlier{};
    // Six 0xFF bytes are the key a fresh reader holds, so this first change is accepted and leaves
    // the hall reader with the new key 9.
    std::memset(earlier.byCurrentPrimary, 0xFF, 6);
    earlier.byNewPrimary[0] = 9;
    ASSERT_EQ(OSTREL_CALL(Fleet, SetMifareKeyToDevice, hall, &earlier), 0);

    CSmartCardSiteKey dialog;
    dialog.InitDialog();
    // The empty current key becomes the factory key. That fits the lobby reader, but no longer the
    // hall reader, which now holds 9.
    Fill(dialog, {"", "20015998343868", "20015998343868", true, "513", "513"});
    ASSERT_TRUE(dialog.ValidateKeys());
    dialog.SendToDevices(devices);

    uint8_t primary[6], secondary[6];
    ASSERT_EQ(ostrel::sim::GetSiteKeys(lobby->nDeviceID, primary, secondary), 0);
    EXPECT_EQ(KeyValue(primary), 0x123456789ABCull);
    // The secondary key travels in the same block as the primary one and arrives with it.
    EXPECT_EQ(KeyValue(secondary), 513u);
    ASSERT_EQ(ostrel::sim::GetSiteKeys(garage->nDeviceID, primary, secondary), 0);
    EXPECT_EQ(KeyValue(primary), ostrel::sim::kIClassDefaultSiteKey); // not a Mifare reader: untouched
    ASSERT_EQ(ostrel::sim::GetSiteKeys(hall->nDeviceID, primary, secondary), 0);
    EXPECT_EQ(KeyValue(primary), 9u);

    MifareConfig config{};
    ASSERT_EQ(OSTREL_CALL(Fleet, GetMifareConfigFromDevice, lobby, &config), 0);
    EXPECT_EQ(config.bSecondaryKey, 1);
    ASSERT_EQ(OSTREL_CALL(Fleet, GetMifareConfigFromDevice, hall, &config), 0);
    // The refused key does not stop the configuration write, so the secondary-key choice is on
    // although the primary key is still 9.
    EXPECT_EQ(config.bSecondaryKey, 1);
    ASSERT_EQ(OSTREL_CALL(Fleet, GetMifareConfigFromDevice, garage, &config), 0);
    EXPECT_EQ(config.bSecondaryKey, 0);
    // The order counts: one line per Mifare reader as it is written, the failure after its own
    // reader's line, and nothing for the garage reader. The text shows the low part of the ID, so
    // 0x02000041 appears as 65 and 0x02000043 as 67.
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Writing parameters to Device[ID:65]",
                                                         "Writing parameters to Device[ID:67]",
                                                         "Fail to change site key from DeviceID[67]"}));
    EXPECT_EQ(ostrel::sim::GetControl(hall->nDeviceID), 1);
}

TEST_F(CardDialogs, FactoryKeysAndNoSecondaryKeyReachTheReaderAsTheChoiceSays)
{
    // Typed out, the factory key is a key like any other; "Not Use" sends six
    // zero bytes and clears the reader's secondary-key field.
    DeviceListItem* lobby = AddReader(0x02000051, MODEL_ORVEX, "ORVX-MF");
    MifareConfig config{};
    // The choice is switched on in the reader first. Without this, the zero read at the end could
    // be the reader's initial state rather than something the dialog sent.
    config.bSecondaryKey = 1;
    ASSERT_EQ(OSTREL_CALL(Fleet, SetMifareConfigToDevice, lobby, &config), 0);
    CSmartCardSiteKey dialog;
    dialog.InitDialog();
    Fill(dialog, {"", kMifareFactoryKeyText, kMifareFactoryKeyText, false, "", ""});
    ASSERT_TRUE(dialog.ValidateKeys());
    dialog.SendToDevices(devices);
    uint8_t primary[6], secondary[6];
    ASSERT_EQ(ostrel::sim::GetSiteKeys(lobby->nDeviceID, primary, secondary), 0);
    EXPECT_EQ(KeyValue(primary), 0xFFFFFFFFFFFFull);
    EXPECT_EQ(KeyValue(secondary), 0u);
    ASSERT_EQ(OSTREL_CALL(Fleet, GetMifareConfigFromDevice, lobby, &config), 0);
    EXPECT_EQ(config.bSecondaryKey, 0);
}

TEST_F(CardDialogs, ApplyToDevicesChecksTheKeysThenAsksForTheReadersAndClosesWhenSent)
{
    DeviceListItem* garage = AddReader(0x02000071, MODEL_ORVEX, "ORVX-I");
    CiClassCardSiteKey dialog;
    dialog.InitDialog();
    // OnOK is called directly with this event, so the test needs no modal loop and can press OK
    // three times on one dialog.
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);

    // Keys refused: no picker, the dialog stays open.
    dialog.SetReturnCode(0);
    // An empty new key is refused at the first check, which puts kEmpty into the message list
    // compared at the end.
    Fill(dialog, {"", "", "", false, "", ""});
    dialog.OnOK(ok);
    EXPECT_EQ(dialog.GetReturnCode(), 0);
    // The picker cancelled: the dialog stays open and nothing is sent.
    dialog.m_editNewPrimary->ChangeValue("31337");
    // Here the controls are changed without UpdateData, so OnOK has to read them itself; with the
    // earlier empty values it would refuse again.
    dialog.m_editRetypePrimary->ChangeValue("31337");
    // The expected picker, its filter, the readers chosen and the button are queued before OnOK,
    // which opens the picker during the call.
    ExpectDevicePicker(DEVICE_FILTER_ICLASS, {garage}, wxID_CANCEL);
    dialog.OnOK(ok);
    EXPECT_EQ(dialog.GetReturnCode(), 0);
    // The count is taken from the simulator, so it shows that no key call was made at all, not
    // merely that none succeeded.
    EXPECT_EQ(ostrel::sim::CallCount("SetMifareKeyToDevice"), 0);
    // Chosen: sent, and the dialog closes.
    ExpectDevicePicker(DEVICE_FILTER_ICLASS, {garage});
    dialog.OnOK(ok);
    // The return code was set to 0 at the start and was still 0 after both earlier tries, so
    // wxID_OK can only come from this one.
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    uint8_t primary[6], secondary[6];
    ASSERT_EQ(ostrel::sim::GetSiteKeys(garage->nDeviceID, primary, secondary), 0);
    EXPECT_EQ(KeyValue(primary), 31337u);
    // Three presses leave two messages: the refusal of the first and the sending line of the
    // third. The cancelled picker adds none.
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{kEmpty, "Writing parameters to Device[ID:113]"}));
}

// The rows without a tick leave the new key fields empty and are still accepted, so those fields
// are judged only when the change is ticked. The current key is judged in both cases: 2^48 is
// refused without a tick.
TEST_F(CardDialogs, CheckSitekeyTakesTheCurrentKeyAndANewOneOnlyWhenTicked)
{
    struct Case {
        const char* current;
        bool change;
        const char* newKey;
        const char* retype;
        std::string message; // empty: closes with OK
        int focus;
    } cases[] = {
        {"", false, "", "", "", -1},                 // fresh cards: the factory key reads them
        {"123abc", false, "", "", "", -1},           // letters after the digits are read past
        {"281474976710656", false, "", "", kInvalid, CChangeSiteKey::IDC_EDIT_CURRENT_KEY},
        {"", true, "", "", kEmpty, CChangeSiteKey::IDC_EDIT_NEW_KEY},
        {"", true, "42", "", kEmpty, CChangeSiteKey::IDC_EDIT_RETYPE_KEY},
        {"", true, "-5", "-5", kInvalid, CChangeSiteKey::IDC_EDIT_NEW_KEY},
        {"", true, "42", "43", kDifferent, CChangeSiteKey::IDC_EDIT_NEW_KEY},
        {"7", true, "42", "42", "", -1},
    };
    for (const Case& c : cases) {
        ClearModals();
        AnswerAllMessageBoxes(wxID_OK);
        CChangeSiteKey dialog;
        dialog.Show();
        dialog.InitDialog();
        // The new key field must start disabled, as the box is not ticked in a fresh dialog.
        EXPECT_FALSE(dialog.m_editNewKey->IsEnabled());
        dialog.m_editCurrentKey->ChangeValue(c.current);
        dialog.m_checkChangeKey->SetValue(c.change);
        wxCommandEvent ticked(wxEVT_CHECKBOX, CChangeSiteKey::IDC_CHECK_CHANGE_KEY);
        // Setting the check box from code sends no event, so the handler that enables the two
        // fields is called by hand.
        dialog.OnChangeKeyCheck(ticked);
        EXPECT_EQ(dialog.m_editNewKey->IsEnabled(), c.change);
        EXPECT_EQ(dialog.m_editRetypeKey->IsEnabled(), c.change);
        // The new texts are typed after the handler has run, so whatever it does to the fields
        // cannot disturb the row's input.
        dialog.m_editNewKey->ChangeValue(c.newKey);
        dialog.m_editRetypeKey->ChangeValue(c.retype);
        // Zero marks the dialog as still open; a row that closes it replaces this with wxID_OK.
        dialog.SetReturnCode(0);
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        dialog.OnOK(ok);
        if (c.message.empty()) {
            EXPECT_EQ(dialog.GetReturnCode(), wxID_OK) << c.current << "/" << c.newKey;
            EXPECT_TRUE(MessageTexts().empty());
        } else {
            EXPECT_EQ(dialog.GetReturnCode(), 0) << c.current << "/" << c.newKey;
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.message});
            EXPECT_EQ(FocusedId(), c.focus) << c.current << "/" << c.newKey;
        }
        if (std::string(c.current).empty()) {
            // The stored member is checked here, not the control: callers that take the key from
            // it get the factory text for an empty entry.
            EXPECT_EQ(dialog.m_strCurrentKey, kMifareFactoryKeyText);
        }
    }
}

} // namespace
