// The output setting dialog over the main frame, its device list, the alarm
// signal list of a fresh store and the caller's rule lists.

#include <gtest/gtest.h>

#include "devices/SetupDeviceOutputDlg.h"
#include "tests/devices/DeviceDialogTesting.h"

using namespace ostrel::test;

namespace {

// Drives the output setting dialog in its two modes: adding, where new rules gather in the
// dialog's m_NewRules, and modifying, where the caller's rule list is edited in place. The choices
// of device type, relay, event, device, signal and priority go in first, and an Add button then
// turns them into a rule for the on or the off group. Two alarm signals are seeded before a dialog
// opens, and their order matters because the first is the default. The lists are compared as their
// rows joined by a bar.
constexpr const char* kEvents = "Auth Success|Auth Fail|Auth Duress|Admin Auth Success|Tamper On|"
                                "Detect Input #0|Detect Input #1|Detect Input #2|Detect Input #3";

// Builds a rule for the caller's list. The key holds the event in its low 16 bits and, for an
// input on a module, the device above them: 97 | 2 << 16 is "Detect Input #1" on ZIO0. The fields
// not set here, among them the times and the signal ID, stay zero.
OutputEventEntry Rule(uint32_t key, uint32_t type, uint32_t relay, bool on, uint32_t priority = 5)
{
    OutputEventEntry rule{};
    rule.nKey = key;
    rule.nDeviceType = type;
    rule.nRelay = relay;
    rule.bAlarmOn = on;
    rule.nPriority = priority;
    return rule;
}

class OutputDialog : public DeviceDialogTest {
protected:
    CObLinkedList rules;  // the page's rules
    CObLinkedList copies; // the page's server copy

    void SetUp() override
    {
        DeviceDialogTest::SetUp();
        // Seeded in this order on a fresh store, so "Short beep" is the first signal and "Long
        // siren" gets ID 2, which the modify test relies on.
        SeedAlarmSignal("Short beep", 0, 3, 200, 100);
        SeedAlarmSignal("Long siren", 65537, 1, 5000, 0);
    }
    void TearDown() override
    {
        // The lists are emptied before the base class takes its part down.
        rules.RemoveAll();
        copies.RemoveAll();
        DeviceDialogTest::TearDown();
    }
    // Opens the dialog for adding. The return code is zeroed before InitDialog, so a wxID_CANCEL
    // found afterwards was set by the initialisation itself, as happens for a reader that has no
    // relay to offer.
    std::unique_ptr<CSetupDeviceOutputDlg> Open(int model, uint32_t deviceId)
    {
        auto dialog = std::make_unique<CSetupDeviceOutputDlg>(model, frame->frame);
        dialog->m_nDeviceID = static_cast<int>(deviceId);
        dialog->SetReturnCode(0);
        dialog->InitDialog();
        return dialog;
    }
    // Opens the dialog on the rules of one relay. The dialog gets pointers to the fixture's lists,
    // not copies, so they must outlive it and show its edits at once. A type and relay of -1 leave
    // the choice to the dialog.
    std::unique_ptr<CSetupDeviceOutputDlg> Modify(int model, uint32_t deviceId, int type, int relay)
    {
        auto dialog = std::make_unique<CSetupDeviceOutputDlg>(model, frame->frame);
        dialog->m_nDeviceID = static_cast<int>(deviceId);
        dialog->m_bModify = 1;
        dialog->m_nDeviceType = type;
        dialog->m_nRelay = relay;
        dialog->m_pRuleList = &rules;
        dialog->m_pSecondRuleList = &copies;
        dialog->SetReturnCode(0);
        dialog->InitDialog();
        return dialog;
    }
    // The event is chosen before the device, because choosing an event rebuilds the group's device
    // list. Without a device name the dialog's own selection stands. The group's bOn decides which
    // of the two Add buttons is pressed.
    static void Add(CSetupDeviceOutputDlg& dialog, CSetupDeviceOutputDlg::Group& group, const char* event,
                    const char* device = nullptr)
    {
        Choose(group.event, event);
        if (device)
            Choose(group.device, device);
        Click(&dialog, group.bOn ? CSetupDeviceOutputDlg::IDC_ON_ADD : CSetupDeviceOutputDlg::IDC_OFF_ADD);
    }
    // Packs each rule into one number, so a whole list compares in one line: key in the low 24
    // bits, relay from bit 24, on flag at bit 28. "Tamper On", key 48, for relay 1 of the on group
    // gives 0x11000030. This holds while keys stay below 1 << 24 and relays below 16.
    static std::vector<uint32_t> Keys(const CObLinkedList& list)
    {
        std::vector<uint32_t> keys;
        for (const OutputEventEntry* rule : list.Items<OutputEventEntry>())
            keys.push_back(rule->nKey | rule->nRelay << 24 | static_cast<uint32_t>(rule->bAlarmOn) << 28);
        return keys;
    }
};

TEST_F(OutputDialog, EventsOfferedFollowTheModel)
{
    // A null event list means the exact rows are not compared for that model; the checks on "Auth
    // Duress" and on the off group still run.
    const struct {
        int model;
        uint32_t device;
        const char* events;
    } cases[] = {
        {MODEL_TARVO, kTarvo, "Auth Success|Auth Fail|Auth Duress|Admin Auth Success|Left Auth Success|"
                              "Right Auth Success|Tamper On|Detect Input #0|Detect Input #1|Detect Input #2|"
                              "Detect Input #3"},
        {MODEL_WENLO, kWenlo, "Auth Success|Auth Fail|Admin Auth Success|Tamper On|Detect Input #0|"
                              "Detect Input #1|Detect Input #2|Detect Input #3"},
        {MODEL_ULVAN, kUlvan, nullptr},
        {MODEL_YARROW, kYarrow, nullptr},
        {-1, kTarvo, kEvents},
        {MODEL_LUNET, kBareLunet, kEvents},
    };
    for (const auto& c : cases) {
        auto dialog = Open(c.model, c.device);
        const std::string events = Rows(dialog->m_on.event);
        if (c.events) {
            EXPECT_EQ(events, c.events) << c.model;
        }
        // Compares two truth values, so "Auth Duress" must be missing for these three models and
        // present for the others.
        EXPECT_EQ(events.find("Auth Duress") == std::string::npos,
                  c.model == MODEL_WENLO || c.model == MODEL_ULVAN || c.model == MODEL_YARROW)
            << c.model;
        EXPECT_EQ(Rows(dialog->m_off.event), events);
    }
}

TEST_F(OutputDialog, ModulesComeFirstAndHaveTwoRelays)
{
    auto kavio = Open(-1, kKavio);
    EXPECT_EQ(Rows(kavio->m_comboDeviceType), "ZIO1|500");
    EXPECT_EQ(Selected(kavio->m_comboDeviceType), "ZIO1");
    // ZIO1 is device type 3; the reader itself is 0, as the add test shows, and ZIO0 appears as 2
    // in the keys.
    EXPECT_EQ(kavio->m_nDeviceType, 3);
    EXPECT_EQ(Rows(kavio->m_comboRelay), "Relay 0|Relay 1");
    EXPECT_EQ(Rows(kavio->m_comboSignal), "Short beep|Long siren");
    Choose(kavio->m_comboDeviceType, "500");
    EXPECT_EQ(Rows(kavio->m_comboRelay), "Relay 0") << "a Kavio itself has one relay";

    auto rf = Open(-1, kRfReader);
    // An RF reader can report events but offers no relay, so it is absent from the relay's device
    // types while it still heads the event's device list.
    EXPECT_EQ(Rows(rf->m_comboDeviceType), "ZIO1");
    EXPECT_EQ(Rows(rf->m_on.device), "503|ZIO1") << "the RF reader's own events";
    Choose(rf->m_on.event, "Detect Input #1");
    // An input event narrows the list to the module; the reader itself is no longer offered.
    EXPECT_EQ(Rows(rf->m_on.device), "ZIO1");

    auto lunet = Open(MODEL_LUNET, kBareLunet);
    EXPECT_EQ(Rows(lunet->m_comboDeviceType), "513");
    EXPECT_EQ(Rows(lunet->m_comboRelay), "Relay 0|Relay 1");

    auto lone = Open(-1, kLoneRfReader);
    // With no module beside it, an RF reader leaves nothing to set: the dialog cancels itself
    // while initialising and reports it in the status bar, without a message box.
    EXPECT_EQ(lone->GetReturnCode(), wxID_CANCEL);
    EXPECT_EQ(StatusMessage(), "No device found");
}

TEST_F(OutputDialog, AddBuildsRulesWithTheGroupsChoicesAndSignal)
{
    auto dialog = Open(MODEL_TARVO, kTarvo);
    EXPECT_EQ(Rows(dialog->m_comboDeviceType), "ZIO0|510");
    // The module comes first and is preselected, so the reader has to be chosen before rules are
    // added; a later change would discard them.
    Choose(dialog->m_comboDeviceType, "510");
    Choose(dialog->m_comboRelay, "Relay 1");

    // Events below 96 are the reader's own: the device list is forced to it.
    Choose(dialog->m_on.event, "Auth Fail");
    EXPECT_FALSE(dialog->m_on.device->IsEnabled());
    EXPECT_EQ(Selected(dialog->m_on.device), "510");
    Choose(dialog->m_comboSignal, "Long siren");
    // Signal and priority are in place before Add, since the rule takes the values that stand in
    // the fields at that moment.
    Type(dialog->m_on.priority, "7");
    Add(*dialog, dialog->m_on, "Auth Fail");
    Add(*dialog, dialog->m_on, "Detect Input #2", "ZIO0");
    Add(*dialog, dialog->m_on, "Detect Input #2", "ZIO0"); // the same again: stored once
    Add(*dialog, dialog->m_off, "Auth Success");
    // The row shows where the event comes from: brackets for the reader itself, parentheses for a
    // module.
    EXPECT_EQ(Rows(dialog->m_on.rules), "Auth Fail[510]|Detect Input #2(ZIO0)");
    EXPECT_EQ(Rows(dialog->m_off.rules), "Auth Success[510]");
    // Fatal, because the iterator below is dereferenced for three rules. Three, not four: the
    // repeated input rule was not stored again.
    ASSERT_EQ(dialog->m_NewRules.GetCount(), 3);

    // The rules come in the order they were added. The iterator yields a pointer to a rule, hence
    // the double dereference.
    auto it = dialog->m_NewRules.Items<OutputEventEntry>().begin();
    const OutputEventEntry& fail = **it;
    EXPECT_EQ(fail.nKey, 2u);
    EXPECT_EQ(fail.nDeviceType, 0u);
    EXPECT_EQ(fail.nRelay, 1u);
    EXPECT_EQ(fail.bAlarmOn, 1);
    EXPECT_EQ(fail.nPriority, 7u);
    EXPECT_EQ(fail.nDelay, 1) << "the low 16 bits of 65537";
    EXPECT_EQ(fail.nOnTime, 5000);
    EXPECT_EQ(fail.nCount, 1);
    EXPECT_NE(fail.nSignalID, 0u);
    const OutputEventEntry& input = **++it;
    // Event 98 in the low half and 2 for ZIO0 above it, 131170 in all; the key of "Auth Fail" is a
    // bare 2 because the event is the reader's own.
    EXPECT_EQ(input.nKey, 98u | 2u << 16);
    const OutputEventEntry& off = **++it;
    EXPECT_EQ(off.bAlarmOn, 0);
    // The 7 typed for the on group does not carry over; the off group keeps its untouched priority
    // of 1.
    EXPECT_EQ(off.nPriority, 1u);
    EXPECT_EQ(off.nOnTime, 200) << "the off group takes the first signal";

    // A priority outside 1 to 99 is refused with the range message.
    Type(dialog->m_off.priority, "0");
    ExpectMessageBox();
    Add(*dialog, dialog->m_off, "Auth Fail");
    EXPECT_EQ(MessageTexts().back(), "Enter an integer between 1 and 99.");
    EXPECT_EQ(dialog->m_NewRules.GetCount(), 3);

    // Delete All of the on group leaves the off group alone.
    Click(dialog.get(), CSetupDeviceOutputDlg::IDC_ON_DELETE_ALL);
    EXPECT_EQ(Rows(dialog->m_on.rules), "");
    EXPECT_EQ(Rows(dialog->m_off.rules), "Auth Success[510]");
    // Two rules of the on group go, and one of the off group remains of the three.
    EXPECT_EQ(dialog->m_NewRules.GetCount(), 1);

    // Another device type throws the rules added so far away.
    Choose(dialog->m_comboDeviceType, "ZIO0");
    EXPECT_EQ(dialog->m_NewRules.GetCount(), 0);
    EXPECT_EQ(Rows(dialog->m_off.rules), "");
    EXPECT_EQ(Rows(dialog->m_comboRelay), "Relay 0|Relay 1");
}

TEST_F(OutputDialog, ModifyShowsOneRelaysRulesAndEditsTheCallersListInPlace)
{
    // Relay 0 and relay 1 of the reader carry a rule with the same key.
    AddRecordCopy(rules, Rule(1, 0, 0, true, 4));
    // Same key as the rule above but another relay and priority, so the 9 expected below proves
    // that relay 1's rule was read and not relay 0's.
    AddRecordCopy(rules, Rule(1, 0, 1, true, 9));
    AddRecordCopy(rules, Rule(97 | 2u << 16, 0, 1, false, 3));
    AddRecordCopy(rules, Rule(120, 0, 1, true)); // not the dialog's
    // Relay 1's rule matches no signal's times: the server copy names its signal.
    OutputEventEntry copy = Rule(1, 0, 1, true);
    copy.nSignalID = 2; // "Long siren"
    AddRecordCopy(copies, copy);

    auto dialog = Modify(MODEL_TARVO, kTarvo, 0, 1);
    EXPECT_FALSE(dialog->m_comboDeviceType->IsShown());
    EXPECT_EQ(dialog->m_staticDeviceType->GetLabel(), "510");
    EXPECT_EQ(dialog->m_staticRelay->GetLabel(), "Relay 1");
    EXPECT_EQ(Rows(dialog->m_on.rules), "Auth Success[510]");
    EXPECT_EQ(Rows(dialog->m_off.rules), "Detect Input #1(ZIO0)");
    EXPECT_EQ(dialog->m_on.priority->GetValue(), "9");
    EXPECT_EQ(dialog->m_off.priority->GetValue(), "3");
    EXPECT_EQ(Selected(dialog->m_comboSignal), "Long siren");
    EXPECT_EQ(Selected(dialog->m_off.event), "Detect Input #1");
    EXPECT_EQ(Selected(dialog->m_off.device), "ZIO0");
    EXPECT_TRUE(dialog->m_off.device->IsEnabled());

    // Delete removes this relay's rule only; Add lands in the caller's list at once.
    Choose(dialog->m_on.rules, 0);
    Click(dialog.get(), CSetupDeviceOutputDlg::IDC_ON_DELETE);
    Add(*dialog, dialog->m_on, "Tamper On");
    const uint32_t relay0 = 1u | 0u << 24 | 1u << 28;
    const uint32_t offInput = (97u | 2u << 16) | 1u << 24;
    const uint32_t foreign = 120u | 1u << 24 | 1u << 28;
    const uint32_t tamper = 48u | 1u << 24 | 1u << 28;
    // The remaining rules keep their places and the new one goes to the end. Relay 0's rule with
    // the same key survives, so Delete looks at the relay as well as the key.
    EXPECT_EQ(Keys(rules), (std::vector<uint32_t>{relay0, offInput, foreign, tamper}));
    dialog.reset(); // Cancel: the changes stay
    EXPECT_EQ(rules.GetCount(), 4);

    // The caller gave no relay: the first rule's device type and relay.
    auto first = Modify(-1, kTarvo, -1, -1);
    EXPECT_EQ(first->m_nRelay, 0);
    EXPECT_EQ(Rows(first->m_on.rules), "Auth Success[510]");
}

TEST_F(OutputDialog, UnreadableSignalListIsReportedAndTheListStaysEmpty)
{
    ostrel::sim::FailNext("SelectAlarmWaveInfo", -502);
    // Queued before Open, because the signal list is read during the initialisation.
    ExpectMessageBox();
    auto dialog = Open(-1, kKavio);
    EXPECT_EQ(MessageTexts().back(), "Fail to receive data from server");
    EXPECT_EQ(dialog->m_comboSignal->GetCount(), 0u);
    // Unlike a reader without relays, a missing signal list does not close the dialog.
    EXPECT_EQ(dialog->GetReturnCode(), 0);
}

} // namespace
