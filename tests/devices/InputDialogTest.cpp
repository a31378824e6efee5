// The input setting dialog over the main frame, its device list and a fresh store.

#include <gtest/gtest.h>

#include "devices/SetupDeviceInputDlg.h"
#include "tests/devices/DeviceDialogTesting.h"

using namespace ostrel::test;

namespace {

// Rows are joined with "|", so one comparison covers wording, order and number of rows. The same
// nine rows are there even when the dialog has no reader.
constexpr const char* kAllFunctions = "Not Use|Generic Input|Restart Device|Disable Device|LED Green Input|"
                                      "LED Red Input|Buzzer Input|Access Granted Input|Access Denied Input";
// These are the first four rows of the full list in the same order; a tamper input loses the LED,
// buzzer and access functions.
constexpr const char* kTamperFunctions = "Not Use|Generic Input|Restart Device|Disable Device";

// The dialogs are initialised directly and never run a modal loop. A test changes the controls
// through the helpers, clicks OK and then inspects the entry, the lists and the return code. The
// object survives OK, so a test can go on using it afterwards.
class InputDialog : public DeviceDialogTest {
protected:
    // An opened dialog in add mode (modify mode with an entry).
    std::unique_ptr<CSetupDeviceInputDlg> Open(uint32_t deviceId, InputConfigEntry* entry = nullptr)
    {
        auto dialog = std::make_unique<CSetupDeviceInputDlg>(frame->frame);
        // The id, mode and entry must be in place before InitDialog, which fills the controls from
        // them. The return code is zeroed before it as well, because initialisation itself can
        // cancel the dialog; a zero afterwards means it stayed open.
        dialog->m_nDeviceID = static_cast<int>(deviceId);
        dialog->m_bModify = entry != nullptr;
        dialog->m_pEntry = entry;
        dialog->SetReturnCode(0);
        dialog->InitDialog();
        return dialog;
    }
};

TEST_F(InputDialog, ReaderPortsFollowTheModelAndModulesOfferTheirFourInputs)
{
    // The number of inputs follows the reader: four for kTarvo and kBareLunet, two for kKavio and
    // kWenlo. Tamper belongs to the reader itself, so kRfReader, which lists only a module, has no
    // such row.
    const struct {
        uint32_t device;
        const char* devices;
        const char* ports;
    } cases[] = {
        {kTarvo, "510|ZIO0", "Input 0|Input 1|Input 2|Input 3|Tamper"},
        {kKavio, "500|ZIO1", "Input 0|Input 1|Tamper"},
        {kBareLunet, "513", "Input 0|Input 1|Input 2|Input 3|Tamper"},
        {kWenlo, "520", "Input 0|Input 1|Tamper"},
        {kRfReader, "ZIO1", "Input 0|Input 1|Input 2|Input 3"},
    };
    for (const auto& c : cases) {
        auto dialog = Open(c.device);
        EXPECT_EQ(Rows(dialog->m_comboDevice), c.devices) << c.device;
        EXPECT_EQ(Rows(dialog->m_comboPort), c.ports) << c.device;
        EXPECT_EQ(Rows(dialog->m_comboFunction), kAllFunctions);
        EXPECT_EQ(Rows(dialog->m_comboSchedule), "Office hours|Night shift|No Time|Always");
        EXPECT_EQ(Selected(dialog->m_comboPort), "Input 0");
        EXPECT_EQ(dialog->GetReturnCode(), 0) << "stays open";
    }

    // The module and back: the reader's own list again.
    auto tarvo = Open(kTarvo);
    // ZIO0 is module 0, so its Input 3 is stored as 0 x 4 + 3 = 3.
    Choose(tarvo->m_comboDevice, "ZIO0");
    Choose(tarvo->m_comboPort, "Input 3");
    Click(tarvo.get(), wxID_OK);
    EXPECT_EQ(tarvo->m_pNewEntry->nPort, 3u);
    Choose(tarvo->m_comboDevice, "510");
    EXPECT_EQ(Rows(tarvo->m_comboPort), "Input 0|Input 1|Input 2|Input 3|Tamper");

    // An RF reader's ports are its host's module inputs: module x 4 + input.
    auto rf = Open(kRfReader);
    Choose(rf->m_comboPort, "Input 2");
    Click(rf.get(), wxID_OK);
    EXPECT_EQ(rf->m_pNewEntry->nPort, 1u * 4 + 2);
}

TEST_F(InputDialog, TamperOffersFourFunctionsAndAlwaysStoresScheduleAndDuration)
{
    auto dialog = Open(kTarvo);
    // Schedule and duration are set before Tamper is chosen. Night shift would be stored as 2 and
    // the duration as 750, so the 254 and 100 found after OK can only come from the tamper rule.
    Choose(dialog->m_comboSchedule, "Night shift");
    Type(dialog->m_editDuration, "750");
    Choose(dialog->m_comboPort, "Tamper");
    EXPECT_EQ(Rows(dialog->m_comboFunction), kTamperFunctions);
    EXPECT_FALSE(dialog->m_comboSchedule->IsEnabled());
    EXPECT_FALSE(dialog->m_editDuration->IsEnabled());
    EXPECT_FALSE(dialog->m_radioNC->IsEnabled());
    Choose(dialog->m_comboFunction, "Restart Device");
    Click(dialog.get(), wxID_OK);
    EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
    const InputConfigEntry& entry = *dialog->m_pNewEntry;
    EXPECT_EQ(entry.nPort, kInputPortTamper);
    // The entry holds a function code and not the row: Restart Device is row 2 counted from zero,
    // but is stored as 4.
    EXPECT_EQ(entry.nFunction, 4u);
    EXPECT_EQ(entry.nSchedule, 254u);
    EXPECT_EQ(entry.nDuration, 100);

    // Another device's first port gives the controls and functions back.
    auto other = Open(kTarvo);
    Choose(other->m_comboPort, "Tamper");
    Choose(other->m_comboDevice, "ZIO0");
    EXPECT_TRUE(other->m_comboSchedule->IsEnabled());
    EXPECT_EQ(Rows(other->m_comboFunction), kAllFunctions);
}

TEST_F(InputDialog, AddModeFillsAFreshEntryFromTheChoices)
{
    auto dialog = Open(kKavio);
    Choose(dialog->m_comboPort, "Input 1");
    Choose(dialog->m_comboFunction, "Buzzer Input");
    Choose(dialog->m_comboSchedule, "Office hours");
    Pick(dialog->m_radioNC);
    Type(dialog->m_editDuration, "65535");
    Click(dialog.get(), wxID_OK);
    const InputConfigEntry& entry = *dialog->m_pNewEntry;
    // The reader's own inputs are numbered apart from the modules': its Input 1 is 21, while Input
    // 1 of ZIO0 would be 0 x 4 + 1 = 1.
    EXPECT_EQ(entry.nPort, 21u);
    EXPECT_EQ(entry.nFunction, 13u);
    EXPECT_EQ(entry.nSchedule, 1u);
    EXPECT_EQ(entry.nSwitch, 1);
    EXPECT_EQ(entry.nDuration, 65535);

    // A duration beyond 16 bits is refused with the range message; nothing changes.
    auto second = Open(kKavio);
    Type(second->m_editDuration, "65536");
    // The answer has to be registered before the click, because the box opens while OK is being
    // handled.
    ExpectMessageBox();
    Click(second.get(), wxID_OK);
    EXPECT_EQ(MessageTexts().back(), "Enter an integer between 0 and 65535.");
    EXPECT_EQ(second->GetReturnCode(), 0);
    EXPECT_EQ(second->m_pNewEntry->nPort, 0u);
}

TEST_F(InputDialog, ModifyingAModuleInputShowsTheModuleAndItsInput)
{
    InputConfigEntry entry{};
    // Port 6 is 1 x 4 + 2, which the dialog has to take apart again into module ZIO1 and Input 2.
    entry.nPort = 6;
    entry.nFunction = 11;
    entry.nSchedule = 2;
    entry.nDuration = 300;
    entry.nSwitch = 1;
    auto dialog = Open(kTarvo, &entry);
    // An existing entry cannot be moved to another device, so the choice is hidden and the label
    // names the device instead.
    EXPECT_FALSE(dialog->m_comboDevice->IsShown());
    EXPECT_EQ(dialog->m_staticDevice->GetLabel(), "ZIO1");
    EXPECT_EQ(Rows(dialog->m_comboPort), "Input 0|Input 1|Input 2|Input 3");
    EXPECT_EQ(Selected(dialog->m_comboPort), "Input 2");
    EXPECT_EQ(Selected(dialog->m_comboFunction), "LED Green Input");
    EXPECT_EQ(Selected(dialog->m_comboSchedule), "Night shift");
    EXPECT_TRUE(dialog->m_radioNC->GetValue());
    EXPECT_EQ(dialog->m_editDuration->GetValue(), "300");

    InputConfigEntry own{};
    // Tamper is a port of the reader, so the label shows 500 and not a module. The shorter
    // function list and the disabled duration must apply on opening too, not just after a choice.
    own.nPort = kInputPortTamper;
    own.nFunction = 1;
    own.nSchedule = 254;
    auto tamper = Open(kKavio, &own);
    EXPECT_EQ(tamper->m_staticDevice->GetLabel(), "500");
    EXPECT_EQ(Selected(tamper->m_comboPort), "Tamper");
    EXPECT_EQ(Rows(tamper->m_comboFunction), kTamperFunctions);
    EXPECT_FALSE(tamper->m_editDuration->IsEnabled());
}

// Modify mode edits the caller's entry as the operator chooses; Cancel keeps
// what was stored, and N/C only arrives with OK.
TEST_F(InputDialog, ModifyStoresAtOnceAndCancelDoesNotUndo)
{
    // The dialog works on this object through a plain pointer, so the entry has to outlive it.
    InputConfigEntry entry{};
    entry.nPort = 20;
    entry.nFunction = 12;
    entry.nSchedule = 1;
    entry.nDuration = 500;
    auto dialog = Open(kTarvo, &entry);
    Choose(dialog->m_comboPort, "Tamper");
    EXPECT_EQ(entry.nPort, kInputPortTamper);
    // Choosing Tamper moves only the port here. Function, schedule and duration keep their old
    // values, as the fixed 254 and 100 are not stored by the choice alone.
    EXPECT_EQ(entry.nFunction, 12u);
    EXPECT_EQ(entry.nSchedule, 1u);
    EXPECT_EQ(entry.nDuration, 500);
    // Cancel: nothing more happens to the entry.
    dialog.reset();
    EXPECT_EQ(entry.nPort, kInputPortTamper);

    InputConfigEntry second{};
    second.nPort = 21;
    second.nSchedule = 1;
    auto edit = Open(kTarvo, &second);
    Choose(edit->m_comboFunction, "Generic Input");
    Choose(edit->m_comboSchedule, "Night shift");
    Type(edit->m_editDuration, "1200");
    Pick(edit->m_radioNC);
    EXPECT_EQ(second.nFunction, 1u);
    EXPECT_EQ(second.nSchedule, 2u);
    EXPECT_EQ(second.nDuration, 1200);
    EXPECT_EQ(second.nSwitch, 0) << "N/C reaches the entry only through OK";
    Click(edit.get(), wxID_OK);
    EXPECT_EQ(second.nSwitch, 1);
    EXPECT_EQ(edit->GetReturnCode(), wxID_OK);
}

TEST_F(InputDialog, ReaderMissingOrWithoutAnyDeviceIsCancelledWithNoDeviceFound)
{
    for (uint32_t id : {999u, static_cast<uint32_t>(kLoneRfReader)}) {
        auto dialog = Open(id);
        EXPECT_EQ(dialog->GetReturnCode(), wxID_CANCEL) << id;
        EXPECT_EQ(StatusMessage(), "No device found") << id;
        // The message is hidden between rounds so that the second id has to bring it up itself.
        frame->frame->HideMessageDlgs();
    }
    // Without a reader the lists are only partly filled and OK does nothing.
    auto none = Open(static_cast<uint32_t>(-1));
    EXPECT_EQ(none->m_comboPort->GetCount(), 0u);
    EXPECT_EQ(none->m_comboFunction->GetCount(), 9u);
    Click(none.get(), wxID_OK);
    EXPECT_EQ(none->GetReturnCode(), 0);
}

} // namespace
