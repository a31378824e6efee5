// "Output Setting": the output signal patterns listed newest first, edited in
// "New Output Signal", deleted but never the last, and written at Save.

#include <string>
#include <vector>

#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "monitoring/AlarmOutputSignal.h"
#include "tests/monitoring/AlarmDialogsTesting.h"

using namespace ostrel::test;

namespace {

// Drives the output signal list and its pattern editor against the store, checking what is held in
// the dialog apart from what Save writes. StoreWave seeds patterns and StoredWaves reads them back
// as Wave values, whose defaulted equality lets a test compare a whole pattern at once.
// AnswerNewSignal queues the reply to the nested editor, so it has to run before the OnAdd or
// OnModify that opens it. Select sets the rows those handlers work on.
struct Wave {
    int id;
    std::string name;
    uint32_t delay, count, on, off;
    bool operator==(const Wave&) const = default;
};

std::vector<Wave> StoredWaves()
{
    CObLinkedList list;
    EXPECT_GE(OSTREL_CALL(Fleet, SelectAlarmWaveInfo, &list), 0);
    std::vector<Wave> out;
    // The name becomes a std::string here, so nothing in the result points into the list once it
    // is destroyed.
    for (const AlarmWaveInfo* w : list.Items<AlarmWaveInfo>())
        out.push_back({w->nID, w->szName, w->nDelay, w->nCount, w->nOnTime, w->nOffTime});
    return out;
}

int StoreWave(const char* name, uint32_t delay, uint32_t count)
{
    AlarmWaveInfo wave{};
    CopyRecordText(wave.szName, name);
    wave.nDelay = delay;
    wave.nCount = count;
    // Fixed, differing on and off times; the tests vary only the values they look at.
    wave.nOnTime = 100;
    wave.nOffTime = 200;
    const int id = OSTREL_CALL(Fleet, InsertAlarmWaveInfo, &wave);
    EXPECT_GT(id, 0);
    return id;
}

// Answers the next "New Output Signal" with the texts typed into its fields.
void AnswerNewSignal(const char* name, const char* delay, const char* count, const char* on, const char* off,
                     wxString* shownName = nullptr)
{
    // The reply runs later, inside OnAdd or OnModify, when this function has already returned.
    // Capturing by copy keeps the pointers valid; a reference to a parameter would dangle.
    ExpectModal([=](wxDialog* shown) {
        auto* dialog = dynamic_cast<CAlarmNewOutputSignal*>(shown);
        EXPECT_NE(dialog, nullptr);
        // The hook stands in for the modal loop, so the dialog is initialised by hand. This must
        // come before the name is read, because it fills the fields from the pattern.
        dialog->OnInitDialog();
        if (shownName)
            *shownName = dialog->m_edName->GetValue();
        dialog->m_edName->ChangeValue(name);
        dialog->m_edDelay->ChangeValue(delay);
        dialog->m_edCount->ChangeValue(count);
        dialog->m_edOn->ChangeValue(on);
        dialog->m_edOff->ChangeValue(off);
        dialog->OnOK();
        // An OnOK that refuses its input does not set wxID_OK, and the caller then sees a cancel.
        return dialog->GetReturnCode() == wxID_OK ? wxID_OK : wxID_CANCEL;
    });
}

// Clears each row before selecting, so the selection is exactly the given rows whatever the dialog
// had chosen itself.
void Select(wxListCtrl* list, const std::vector<long>& rows)
{
    for (long row = 0; row < list->GetItemCount(); ++row)
        list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
    for (long row : rows)
        list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

using OutputSignals = AlarmDialogsTest;

TEST_F(OutputSignals, EditsRoundTripThroughTheServerAtSave)
{
    const int first = StoreWave("Short", 0, 3);
    const int second = StoreWave("Long", 500, 10);
    CAlarmOutputSignal dialog;
    dialog.OnInitDialog();
    ASSERT_EQ(dialog.m_lcSignal->GetItemCount(), 2);
    EXPECT_EQ(dialog.m_lcSignal->GetItemText(0), "Long") << "newest first";
    EXPECT_EQ(dialog.m_lcSignal->GetItemText(0, 1), "500");

    AnswerNewSignal("Siren", "250", "4", "30", "70");
    dialog.OnAdd();
    ASSERT_EQ(dialog.m_lcSignal->GetItemCount(), 3);
    EXPECT_EQ(dialog.m_lcSignal->GetItemText(0), "Siren");

    wxString shown;
    // With Siren added on top the rows are Siren, Long, Short, so row 2 is the oldest pattern and
    // row 1, deleted below, is Long.
    Select(dialog.m_lcSignal, {2});
    AnswerNewSignal("Short blink", "5", "6", "7", "8", &shown);
    dialog.OnModify();
    EXPECT_EQ(shown, "Short") << "the pattern's own values are offered";
    Select(dialog.m_lcSignal, {1});
    dialog.OnDelete();
    EXPECT_EQ(StoredWaves().size(), 2u) << "nothing written before Save";

    dialog.OnOK();
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    const std::vector<Wave> stored = StoredWaves();
    ASSERT_EQ(stored.size(), 2u);
    // The store lists the oldest first, the reverse of the dialog, and the modified pattern keeps
    // its id.
    EXPECT_EQ(stored[0], (Wave{first, "Short blink", 5, 6, 7, 8}));
    EXPECT_NE(stored[1].id, second);
    EXPECT_EQ(stored[1].name, "Siren");
    EXPECT_EQ(stored[1].count, 4u);
    SaveHiddenWindowScreenshot(&dialog, "output-setting.png");
}

TEST_F(OutputSignals, TheLastPatternStaysAndAnAddedOneDeletedBeforeSaveIsNeverStored)
{
    StoreWave("Only", 0, 1);
    CAlarmOutputSignal dialog;
    dialog.OnInitDialog();
    AnswerNewSignal("Brief", "1", "1", "1", "1");
    dialog.OnAdd();
    // Both rows chosen: the first goes, the last one left is refused.
    Select(dialog.m_lcSignal, {0, 1});
    // The rows are Brief, then Only. Deleting Brief raises no box, so one answer is enough for the
    // refusal on Only.
    ExpectMessageBox(wxID_OK);
    dialog.OnDelete();
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Cannot delete last one"});
    ASSERT_EQ(dialog.m_lcSignal->GetItemCount(), 1);
    EXPECT_EQ(dialog.m_lcSignal->GetItemText(0), "Only");

    // Clears the call counts so the insert that seeded the store is not taken for one made by
    // Save.
    ostrel::sim::Reset();
    dialog.OnOK();
    EXPECT_EQ(ostrel::sim::CallCount("InsertAlarmWaveInfo"), 0);
    // Brief never reached the store, so its removal needs no delete call either.
    EXPECT_EQ(ostrel::sim::CallCount("DeleteAlarmWaveInfo"), 0);
    ASSERT_EQ(StoredWaves().size(), 1u);
}

TEST_F(OutputSignals, NewSignalRefusesNumbersThatAreNotUnsigned)
{
    struct Case {
        const char* delay;
        const char* count;
        const char* box; // empty: accepted
    };
    // The limits differ by field. 4294967296 is 2^32 and does not fit 32 bits, so it counts as no
    // valid number. 4294967295 does fit and is accepted as a delay, but a count may go no higher
    // than 4294967294 and gets the range message.
    const Case cases[] = {
        {"10", "3", ""},
        {"-1", "3", "Please enter a positive integer."},
        {"ten", "3", "Please enter a positive integer."},
        {"10", "4294967296", "Please enter a positive integer."},
        {"10", "4294967295", "Please enter an integer between 0 and 4294967294."},
        {"4294967295", "0", ""},
    };
    for (const Case& c : cases) {
        ClearModals();
        CAlarmNewOutputSignal dialog;
        dialog.OnInitDialog();
        dialog.m_edName->ChangeValue("Pattern");
        dialog.m_edDelay->ChangeValue(c.delay);
        dialog.m_edCount->ChangeValue(c.count);
        if (*c.box)
            ExpectMessageBox(wxID_OK);
        dialog.OnOK();
        // An empty box text marks an accepted case, so success is expected exactly when the first
        // character is the terminator.
        EXPECT_EQ(dialog.GetReturnCode() == wxID_OK, !*c.box) << c.delay << " " << c.count;
        EXPECT_EQ(MessageTexts(), *c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    }
    CAlarmNewOutputSignal shown;
    shown.m_strName = "Siren";
    shown.m_nDelay = 250;
    SaveHiddenWindowScreenshot(&shown, "new-output-signal.png");
}

} // namespace
