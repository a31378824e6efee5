// "Alarm Setting": the actions shown for a level, the rules that give them to
// every event of the level, Add and Delete, and Save.

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/VigilOps.h"
#include "monitoring/AlarmEmail.h"
#include "monitoring/AlarmOutputSignal.h"
#include "monitoring/MonitoringDialogs.h"
#include "monitoring/MonitoringEvent.h"
#include "monitoring/MonitoringEventView.h"
#include "monitoring/MonitoringTabs.h"
#include "shell/FrameViews.h"
#include "shell/MainFrame.h"
#include "tests/monitoring/AlarmDialogsTesting.h"

using namespace ostrel::test;

namespace {

// Drives the alarm setting dialog over a small set of stored event settings, checking its
// in-memory records separately from what Save writes. The fixture seeds sounds and events. A test
// then opens the dialog, picks a level, calls handlers and looks at LineRecords for the level
// shown or at m_listEvent for the whole list. Actions belong to a level: a change goes to each of
// its events, and added events take the level's actions. Nested pickers are answered by queued
// replies, which must be in place before the handler that opens them.
EventInfo Setting(int32_t code, const char* name, int32_t level, int32_t ack, uint16_t sound, uint16_t count,
                  int32_t email)
{
    EventInfo info{};
    info.nEventCode = code;
    CopyRecordText(info.szName, name);
    info.nPriority = level;
    info.nAcknowledge = ack;
    info.nSoundID = sound;
    info.nPlayCount = count;
    info.nEmailID = email;
    return info;
}

// Returns copies, so a snapshot taken before a change can later be written back or compared.
std::vector<EventInfo> Stored()
{
    CObLinkedList list;
    EXPECT_GE(OSTREL_CALL(Vigil, SelectEventList, &list), 0);
    std::vector<EventInfo> out;
    for (const EventInfo* info : list.Items<EventInfo>())
        out.push_back(*info);
    return out;
}

// Seeds level 0 with one event, level 1 with two, level 3 with one and leaves level 2 empty, which
// the tests use as the level without settings.
class AlarmSetting : public AlarmDialogsTest {
protected:
    void SetUp() override
    {
        // The base class resets the simulation and creates the folders, so it has to run before
        // anything is inserted.
        AlarmDialogsTest::SetUp();
        for (const char* name : {"siren.wav", "bell.wav"}) {
            AlarmSWInfo sound{};
            CopyRecordText(sound.szFileName, name);
            ASSERT_GT(OSTREL_CALL(Fleet, InsertAlarmSWInfo, &sound), 0);
            // The insert writes the new id into the record. It is narrowed to the 16 bits an event
            // uses for its sound, and soundIDs[n] matches line n of the sound combo.
            soundIDs.push_back(static_cast<uint16_t>(sound.nID));
        }
        CObLinkedList list;
        // Level 1 holds two events whose stored actions differ; the last decides.
        AddRecordCopy(list, Setting(55, "Door Forced Open", 1, 0, 0, 0, 0));
        // The one seeded event with actions: the second sound, played 7 times, e-mail setting 9
        // and acknowledge on. Later tests look for these numbers.
        AddRecordCopy(list, Setting(48, "Alarm", 1, 1, soundIDs[1], 7, 9));
        AddRecordCopy(list, Setting(23, "Verify Success", 0, 0, 0, 0, 0));
        EventInfo kept = Setting(56, "Tamper", 3, 0, 0, 0, 0);
        // A marker in bytes the dialog does not show, used by the save test to prove they are
        // written back unchanged.
        kept.reserved84[10] = 0x5A;
        AddRecordCopy(list, kept);
        ASSERT_EQ(OSTREL_CALL(Vigil, UpdateEventInfo, &list), 4);
    }
    void Open()
    {
        // Replacing the pointer destroys an earlier dialog, so a test can call this again to load
        // afresh from the store.
        dialog = std::make_unique<CMonitoringEvent>();
        dialog->OnInitDialog();
    }
    void ChooseLevel(int level)
    {
        // Selecting from code raises no event, so the handler has to be called to load the level.
        dialog->m_cbPriority->SetSelection(level);
        dialog->OnSelchangePriority();
    }
    // Takes the handler as a member pointer because SetValue on a check box does not notify the
    // dialog.
    void Tick(wxCheckBox* box, bool on, void (CMonitoringEvent::*handler)())
    {
        box->SetValue(on);
        (dialog.get()->*handler)();
    }
    std::vector<int32_t> LevelCodes() const
    {
        std::vector<int32_t> codes;
        for (const EventInfo* info : dialog->LineRecords())
            codes.push_back(info->nEventCode);
        return codes;
    }
    std::vector<uint16_t> soundIDs;
    std::unique_ptr<CMonitoringEvent> dialog;
};

TEST_F(AlarmSetting, ShowsALevelWithTheActionsOfItsLastRecord)
{
    Open();
    EXPECT_EQ(dialog->m_cbPriority->GetCount(), 5u);
    EXPECT_EQ(dialog->m_cbPriority->GetString(4), "Priority 4");
    EXPECT_EQ(dialog->m_cbSound->GetCount(), 2u);
    EXPECT_EQ(dialog->m_lbEvent->GetCount(), 1u) << "level 0 first";
    // The only event on level 0 has sound id 0, which means no sound, so the count has nothing to
    // apply to.
    EXPECT_FALSE(dialog->m_edPlayCount->IsEnabled()) << "no sound on level 0";

    ChooseLevel(1);
    ASSERT_EQ(dialog->m_lbEvent->GetCount(), 2u);
    EXPECT_EQ(dialog->m_lbEvent->GetString(0), "Door Forced Open");
    EXPECT_TRUE(dialog->m_chkProgramSound->GetValue());
    EXPECT_TRUE(dialog->m_chkSendEmail->GetValue());
    EXPECT_TRUE(dialog->m_chkAcknowledge->GetValue());
    // The level shows the second sound, taken from event 48. Event 55 comes first and has none, so
    // reading the first record would leave the boxes empty.
    EXPECT_EQ(dialog->m_cbSound->GetSelection(), 1);
    EXPECT_EQ(dialog->m_edPlayCount->GetValue(), "7");
    EXPECT_TRUE(dialog->m_edPlayCount->IsEnabled());
    SaveHiddenWindowScreenshot(dialog.get(), "alarm-setting.png");

    ChooseLevel(2);
    // A level without events clears the boxes; they must not go on showing level 1's actions.
    EXPECT_EQ(dialog->m_lbEvent->GetCount(), 0u);
    EXPECT_FALSE(dialog->m_chkProgramSound->GetValue());
    EXPECT_FALSE(dialog->m_chkAcknowledge->GetValue());
}

TEST_F(AlarmSetting, TickingABoxGivesItsActionToEveryEventOfTheLevel)
{
    Open();
    ChooseLevel(1);
    struct Case {
        const char* what;
        std::function<void()> act;
        std::function<bool(const EventInfo&)> holds;
    };
    // The cases run in order on one dialog and build on each other. The typed count keeps the
    // sound chosen before it, and the last case expects 9 although the records were just set to 0,
    // so the dialog itself must remember the e-mail setting.
    const Case cases[] = {
        {"acknowledge off", [&] { Tick(dialog->m_chkAcknowledge, false, &CMonitoringEvent::OnAcknowledge); },
         [](const EventInfo& e) { return e.nAcknowledge == 0; }},
        {"acknowledge on", [&] { Tick(dialog->m_chkAcknowledge, true, &CMonitoringEvent::OnAcknowledge); },
         [](const EventInfo& e) { return e.nAcknowledge == 1; }},
        {"first sound, count 3",
         [&] {
             dialog->m_cbSound->SetSelection(0);
             // ChangeValue raises no text event, unlike SetValue, so sound and count are both in
             // place before OnSoundChanged applies them together.
             dialog->m_edPlayCount->ChangeValue("3");
             dialog->OnSoundChanged();
         },
         [&](const EventInfo& e) { return e.nSoundID == soundIDs[0] && e.nPlayCount == 3; }},
        {"play count typed",
         [&] { dialog->m_edPlayCount->SetValue("12"); },
         [&](const EventInfo& e) { return e.nSoundID == soundIDs[0] && e.nPlayCount == 12; }},
        {"sound off", [&] { Tick(dialog->m_chkProgramSound, false, &CMonitoringEvent::OnProgramSound); },
         [](const EventInfo& e) { return e.nSoundID == 0; }},
        {"e-mail off", [&] { Tick(dialog->m_chkSendEmail, false, &CMonitoringEvent::OnSendEmail); },
         [](const EventInfo& e) { return e.nEmailID == 0; }},
        {"e-mail on again, the held setting", [&] { Tick(dialog->m_chkSendEmail, true, &CMonitoringEvent::OnSendEmail); },
         [](const EventInfo& e) { return e.nEmailID == 9; }},
    };
    for (const Case& c : cases) {
        c.act();
        // Both events must agree after each step, including 55, which was stored with no actions.
        for (const EventInfo* info : dialog->LineRecords())
            EXPECT_TRUE(c.holds(*info)) << c.what << ": event " << info->nEventCode;
    }
    EXPECT_FALSE(dialog->m_cbSound->IsEnabled()) << "the sound controls follow Program Sound";
    EXPECT_TRUE(MessageTexts().empty());
    // Other levels keep their actions.
    for (const EventInfo* info : dialog->m_listEvent.Items<EventInfo>())
        if (info->nPriority != 1) {
            // The events on levels 0 and 3 were seeded with acknowledge off, so a 1 here would
            // mean the change spread beyond its level.
            EXPECT_EQ(info->nAcknowledge, 0) << info->nEventCode;
        }
}

TEST_F(AlarmSetting, RefusesActionsOnAnEmptyLevelAndAPlayCountBeyondAHundred)
{
    Open();
    ChooseLevel(2);
    for (wxCheckBox* box : {dialog->m_chkProgramSound, dialog->m_chkSendEmail, dialog->m_chkAcknowledge}) {
        // Each box raises its own message, so an answer is queued on each pass.
        ExpectMessageBox(wxID_OK);
        box->SetValue(true);
        if (box == dialog->m_chkProgramSound)
            dialog->OnProgramSound();
        else if (box == dialog->m_chkSendEmail)
            dialog->OnSendEmail();
        else
            dialog->OnAcknowledge();
        // With no event to carry the action, the handler takes the tick back.
        EXPECT_FALSE(box->GetValue()) << box->GetLabel();
    }
    EXPECT_EQ(MessageTexts(), std::vector<std::string>(3, "No selected data"));

    ClearModals();
    ChooseLevel(1);
    ExpectMessageBox(wxID_OK);
    // SetValue raises the text event, so the check runs without calling a handler. 101 is the
    // first value past the limit.
    dialog->m_edPlayCount->SetValue("101");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Please enter an integer between 0 and 100."});
    ASSERT_EQ(dialog->LineRecords().size(), 2u);
    // Two different counts, 0 and 7, show that the refused value was not spread and that neither
    // record took the other's.
    EXPECT_EQ(dialog->LineRecords()[0]->nPlayCount, 0) << "a refused count changes nothing";
    EXPECT_EQ(dialog->LineRecords()[1]->nPlayCount, 7);
}

TEST_F(AlarmSetting, SendEmailWithoutASettingRunsThePickerAndTakesItsNewSetting)
{
    Open();
    ChooseLevel(0);
    // Level 0 holds no e-mail setting: ticking asks for one.
    int pickedWith = -1;
    // Capturing by reference works because the reply runs inside Tick, while pickedWith is still
    // in scope.
    ExpectModal([&](wxDialog* shown) {
        auto* picker = dynamic_cast<CSelectAdminEmail*>(shown);
        EXPECT_NE(picker, nullptr);
        pickedWith = picker->m_nSettingID;
        // Plays the part of the picker's Save, which hands the new setting's id back through this
        // member.
        picker->m_nSettingID = 31;
        return wxID_OK;
    });
    Tick(dialog->m_chkSendEmail, true, &CMonitoringEvent::OnSendEmail);
    EXPECT_EQ(pickedWith, 0);
    EXPECT_TRUE(dialog->m_chkSendEmail->GetValue());
    ASSERT_EQ(dialog->LineRecords().size(), 1u);
    EXPECT_EQ(dialog->LineRecords()[0]->nEmailID, 31);

    // "..." runs the picker with the held setting; a cancelled picker changes nothing.
    ExpectModal([&](wxDialog* shown) {
        // The picker is given the id taken over above, so it would edit that setting and not start
        // a new one.
        pickedWith = dynamic_cast<CSelectAdminEmail*>(shown)->m_nSettingID;
        return wxID_CANCEL;
    });
    dialog->OnEmailSelect();
    EXPECT_EQ(pickedWith, 31);
    EXPECT_EQ(dialog->LineRecords()[0]->nEmailID, 31);
}

TEST_F(AlarmSetting, AddReplacesTheLevelsEventsWithThePickedOnesCarryingTheLevelsActions)
{
    Open();
    ChooseLevel(1);
    // The sound combo changes before Add: new records keep the sound the level was shown with.
    dialog->m_cbSound->SetSelection(0);
    // This changes the level's records to the first sound, yet the records made by OnAdd are
    // expected with the second. Event 48 is checked too, so even an event that stays on the level
    // is rebuilt with the remembered sound.
    dialog->OnSoundChanged();
    std::vector<int32_t> offered;
    ExpectModal([&](wxDialog* shown) {
        auto* picker = dynamic_cast<CMonitoringEventView*>(shown);
        EXPECT_NE(picker, nullptr);
        // The picker starts with the level's current codes, which lets it show them as already
        // chosen.
        offered = picker->m_arrCodes;
        // One code already on the level, one new to it and one that matches no event.
        picker->m_arrCodes = {48, 40, 999};
        return wxID_OK;
    });
    dialog->OnAdd();
    EXPECT_EQ(offered, (std::vector<int32_t>{55, 48}));
    EXPECT_EQ(LevelCodes(), (std::vector<int32_t>{48, 40})) << "55 dropped; 999 is no device event";
    for (const EventInfo* info : dialog->LineRecords()) {
        EXPECT_EQ(info->nSoundID, soundIDs[1]);
        EXPECT_EQ(info->nPlayCount, 7);
        EXPECT_EQ(info->nEmailID, 9);
        EXPECT_EQ(info->nAcknowledge, 1);
        EXPECT_EQ(info->nPriority, 1);
        EXPECT_STRNE(info->szName, "");
    }
    // Two events leave level 1 and two take their place, so the total stays at 4 and the other
    // levels are untouched.
    EXPECT_EQ(dialog->m_listEvent.GetCount(), 4);
}

TEST_F(AlarmSetting, EventsAddedToALevelShowingNoSoundAndNoEmailCarryNone)
{
    // Level 1 (sound and e-mail) is shown before the level the events are added to.
    struct Case {
        const char* what;
        int level;
        std::function<void()> cleared;
    };
    // Three ways for a level to end up showing no sound and no e-mail after level 1's sound, count
    // 7 and setting 9 were loaded. None of those values may reach the added event.
    const Case cases[] = {
        {"a level never set", 2, [&] { ChooseLevel(2); }},
        {"the level's last line deleted", 1,
         [&] {
             // The later line goes first, so the index of the remaining one does not shift.
             for (int line : {1, 0}) {
                 dialog->m_lbEvent->SetSelection(line);
                 dialog->OnDelete();
             }
         }},
        {"the level's sound and e-mail unticked", 1,
         [&] {
             Tick(dialog->m_chkProgramSound, false, &CMonitoringEvent::OnProgramSound);
             Tick(dialog->m_chkSendEmail, false, &CMonitoringEvent::OnSendEmail);
         }},
    };
    // Taken before the loop because each case saves its own changes, and the next has to start
    // from the seeded settings again.
    const std::vector<EventInfo> stored = Stored();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObLinkedList list; // each case from the fixture's settings
        for (const EventInfo& info : stored)
            AddRecordCopy(list, info);
        ASSERT_GE(OSTREL_CALL(Vigil, UpdateEventInfo, &list), 0);
        Open();
        ChooseLevel(1);
        c.cleared();
        ExpectModal([](wxDialog* shown) {
            auto* picker = dynamic_cast<CMonitoringEventView*>(shown);
            EXPECT_NE(picker, nullptr);
            if (picker)
                picker->m_arrCodes = {40};
            return wxID_OK;
        });
        dialog->OnAdd();
        EXPECT_FALSE(dialog->m_chkProgramSound->GetValue());
        EXPECT_FALSE(dialog->m_chkSendEmail->GetValue());
        dialog->OnOK();
        ASSERT_EQ(dialog->GetReturnCode(), wxID_OK);
        // Without this flag the loop would pass even if the added event were missing from the
        // store.
        bool added = false;
        for (const EventInfo& info : Stored()) {
            // The level is compared as well as the code, so an event 40 on another level would not
            // be mistaken for the added one.
            if (info.nEventCode != 40 || info.nPriority != c.level)
                continue;
            added = true;
            EXPECT_EQ(info.nSoundID, 0);
            EXPECT_EQ(info.nEmailID, 0);
        }
        EXPECT_TRUE(added);
    }
}

TEST_F(AlarmSetting, DeleteRemovesTheRecordBehindTheLineAndTheLastLineClearsTheBoxes)
{
    // The same code on two levels: deleting it on the second level keeps the first's.
    CObLinkedList list;
    AddRecordCopy(list, Setting(55, "Door Forced Open", 0, 1, 0, 0, 0));
    AddRecordCopy(list, Setting(55, "Door Forced Open", 2, 1, 0, 0, 4));
    // The update replaces the stored list and does not add to it: the four seeded events are gone,
    // leaving one record after the deletion below.
    ASSERT_EQ(OSTREL_CALL(Vigil, UpdateEventInfo, &list), 2);
    Open();
    ChooseLevel(2);
    EXPECT_TRUE(dialog->m_chkAcknowledge->GetValue());
    dialog->m_lbEvent->SetSelection(0);
    dialog->OnDelete();
    EXPECT_EQ(dialog->m_lbEvent->GetCount(), 0u);
    EXPECT_FALSE(dialog->m_chkAcknowledge->GetValue());
    EXPECT_FALSE(dialog->m_chkSendEmail->GetValue());
    ASSERT_EQ(dialog->m_listEvent.GetCount(), 1);
    // The remaining record is the one on level 0, which shows that the deletion went by record and
    // not by event code.
    EXPECT_EQ(static_cast<const EventInfo*>(dialog->m_listEvent.GetHead()->pItem)->nPriority, 0);
}

TEST_F(AlarmSetting, SaveWritesTheWholeListAndTellsTheRealtimePage)
{
    int reloads = 0;
    // Counts the notifications. The listener refers to a local variable, so it is taken off again
    // before the test ends.
    ostrel::monitoring::SetEventSettingsListener([&] { ++reloads; });
    Open();
    ChooseLevel(1);
    Tick(dialog->m_chkAcknowledge, false, &CMonitoringEvent::OnAcknowledge);

    // A failed write: the message, the dialog stays open, nothing reloads.
    ostrel::sim::FailNext("UpdateEventInfo", -502);
    ExpectMessageBox(wxID_OK);
    dialog->OnOK();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Fail to save data to server"});
    EXPECT_EQ(reloads, 0);
    EXPECT_NE(dialog->GetReturnCode(), wxID_OK);

    // The same dialog is saved again without redoing the edit, so the failed attempt must have
    // kept the change in memory.
    dialog->OnOK();
    EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
    EXPECT_EQ(reloads, 1);
    ostrel::monitoring::SetEventSettingsListener(nullptr);
    const std::vector<EventInfo> stored = Stored();
    ASSERT_EQ(stored.size(), 4u);
    for (const EventInfo& info : stored) {
        if (info.nPriority == 1) {
            EXPECT_EQ(info.nAcknowledge, 0) << info.nEventCode;
        }
        if (info.nEventCode == 56) {
            // The marker byte sits on an event of level 3, which was never shown, so the record
            // passed through the dialog untouched.
            EXPECT_EQ(info.reserved84[10], 0x5A) << "bytes the dialog does not show go back as read";
        }
    }
}

TEST_F(AlarmSetting, TheEventMenuOpensTheAlarmAndOutputDialogs)
{
    // Adds the openers that the lookup by command id below depends on.
    RegisterMonitoringDialogs();
    struct Case {
        int command;
        const char* className;
    };
    const Case cases[] = {{ID_OPTION_ALARM_SETTING, "CMonitoringEvent"},
                          {ID_OPTION_OUTPUT_PORT_SETTING, "CAlarmOutputSignal"}};
    for (const Case& c : cases) {
        const ostrel::shell::CommandDialogOpener* open = ostrel::shell::FindCommandDialog(c.command);
        ASSERT_NE(open, nullptr) << c.className;
        std::string shown;
        ExpectModal([&](wxDialog* dialog) {
            // The dialogs are told apart by their C++ type, so an opener bound to the wrong
            // command shows up as the other class name.
            shown = (dynamic_cast<CMonitoringEvent*>(dialog) ? "CMonitoringEvent"
                     : dynamic_cast<CAlarmOutputSignal*>(dialog) ? "CAlarmOutputSignal"
                                                                  : "other");
            return wxID_CANCEL;
        });
        (*open)(nullptr);
        EXPECT_EQ(shown, c.className);
        // Takes the opener out of the shared registry so that later tests do not inherit it. The
        // open pointer must not be used after this.
        ostrel::shell::RegisterCommandDialog(c.command, nullptr);
    }
}

TEST_F(AlarmSetting, AFailedReadShowsTheMessageAndNoEvents)
{
    // The list is read in OnInitDialog, so both the failure and the answer to its message have to
    // be set up before Open.
    ostrel::sim::FailNext("SelectEventList", -502);
    ExpectMessageBox(wxID_OK);
    Open();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Fail to receive data from server"});
    // The store still holds the four seeded events, so the empty list comes from the failed read.
    EXPECT_EQ(dialog->m_listEvent.GetCount(), 0);
    EXPECT_EQ(dialog->m_lbEvent->GetCount(), 0u);
}

} // namespace
