// Alarm sounds: the player's flag rules (observed through the sound output)
// and the "Sound Setting" dialog's reading, fetching and saving.

#include <filesystem>
#include <fstream>

#include <wx/listctrl.h>

#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "monitoring/AlarmSound.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "tests/monitoring/RealtimeTesting.h"

namespace fs = std::filesystem;
using namespace ostrel::test;
using ostrel::monitoring::LocalSoundFolder;
using ostrel::monitoring::RunningSoundWorkers;

namespace {

// The server's sound folder sits next to whatever Store::Path() names. The transfer tests pass the
// plain folder name "SoundFile" and then look for the result here, so the two must stay the same
// directory.
fs::path ServerSoundFolder()
{
    return fs::path(ostrel::store::Store::Path()).parent_path() / "SoundFile";
}

// An ofstream makes no directories, so the parents are created first. The stream is a temporary
// that closes at the end of its statement, so the bytes are on disk before the caller goes on.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that can't be opened reads as an empty string, so comparing with a non-empty text also
// proves that the file exists.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A sound stored on the server: its entry and its file in the server folder.
int StoreServerSound(const std::string& name, const std::string& bytes = "RIFF")
{
    AlarmSWInfo entry{};
    CopyRecordText(entry.szFileName, name);
    // The insert returns the new entry's ID, which the player tests hand to PlayEventSound.
    const int id = OSTREL_CALL(Fleet, InsertAlarmSWInfo, &entry);
    WriteFile(ServerSoundFolder() / name, bytes);
    return id;
}

std::vector<std::string> StoredSoundNames()
{
    CObLinkedList list;
    EXPECT_GE(OSTREL_CALL(Fleet, SelectAlarmSWInfo, &list), 0);
    std::vector<std::string> names;
    // The names are copied into strings before RemoveAll, because the entries are reached through
    // the list's own pointers.
    for (const AlarmSWInfo* entry : list.Items<AlarmSWInfo>())
        names.emplace_back(entry->szFileName);
    list.RemoveAll();
    return names;
}

// Waits for the number of workers, not for the playing flag: the flag can be cleared while a
// worker is still inside a pass.
bool WaitIdle()
{
    return PumpUntil([] { return RunningSoundWorkers() == 0; });
}

class AlarmPlayer : public RealtimeTest {
protected:
    CAlarmSound player;
};

TEST_F(AlarmPlayer, LoopPlaysUntilStoppedAndCountsPlayOnAWorker)
{
    const int siren = StoreServerSound("siren.wav");
    const int bell = StoreServerSound("bell.wav");

    // Play count 0: looped at once, the flag set and kept.
    player.PlayEventSound(siren, 0);
    // Nothing is pumped before this check, so the loop has to start inside PlayEventSound itself.
    ASSERT_EQ(sound.PlayCount(), 1u);
    EXPECT_TRUE(sound.loops[0]);
    EXPECT_EQ(sound.stops, 1) << "a clear flag purges first";
    EXPECT_EQ(TheApp().m_bAlarmSoundPlaying, 1);
    // The condition never holds, so this just pumps for 200 ms and gives anything that might
    // wrongly clear the flag the time to do so.
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(TheApp().m_bAlarmSoundPlaying, 1);

    // A counted alarm while the loop plays: nothing purged, the worker plays it twice.
    player.PlayEventSound(bell, 2);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(sound.stops, 1);
    // One loop of the siren plus two counted passes of the bell make three; plays[0] is still the
    // siren.
    ASSERT_EQ(sound.PlayCount(), 3u);
    EXPECT_EQ(sound.plays[1], ostrel::monitoring::LocalSoundPath("bell.wav"));
    EXPECT_FALSE(sound.loops[1]);
    EXPECT_EQ(sound.plays[2], sound.plays[1]);
    EXPECT_EQ(TheApp().m_bAlarmSoundPlaying, 0) << "the worker's end clears the flag";

    // An id without a sound plays nothing.
    player.PlayEventSound(999, 1);
    // 999 was never stored. The count stays at the three plays from above and no worker is
    // started.
    EXPECT_EQ(sound.PlayCount(), 3u);
    EXPECT_EQ(RunningSoundWorkers(), 0);
}

TEST_F(AlarmPlayer, ClearingTheFlagEndsTheWorkerAfterItsPass)
{
    const int siren = StoreServerSound("siren.wav");
    // A pass must last long enough for the flag to be cleared while the worker still has passes to
    // go.
    sound.playMs = 300;
    player.PlayEventSound(siren, 5);
    ASSERT_TRUE(PumpUntil([this] { return sound.PlayCount() == 1; }));
    TheApp().SetAlarmSoundPlaying(0); // the operator's stop, between passes
    ASSERT_TRUE(WaitIdle());
    // Counted only after the worker has gone, since a later pass could otherwise still add to it.
    // One play out of the five asked for shows that the other four were dropped.
    EXPECT_EQ(sound.PlayCount(), 1u);
    EXPECT_EQ(TheApp().m_bAlarmSoundPlaying, 0);
}

TEST_F(AlarmPlayer, FailedReadSaysSoAndPlaysNothing)
{
    // The lookup itself fails, so it doesn't matter that no sound with ID 1 was stored. The
    // message box has to be announced before the call that raises it.
    ostrel::sim::FailNext("SelectAlarmSWInfo", -502);
    ExpectMessageBox();
    player.PlayEventSound(1, 0);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Fail to receive data from server"});
    EXPECT_EQ(sound.PlayCount(), 0u);
}

class SoundSetting : public RealtimeTest {
protected:
    // InitDialog fills the dialog without a modal loop, so the test keeps control and can call the
    // button handlers directly.
    void Open(CAlarmSound& dialog) { dialog.InitDialog(); }
    std::vector<std::string> Rows(CAlarmSound& dialog)
    {
        std::vector<std::string> rows;
        for (long row = 0; row < dialog.m_listCtrl->GetItemCount(); ++row)
            rows.push_back(dialog.m_listCtrl->GetItemText(row).utf8_string());
        return rows;
    }
    // Sets the state of every row, so an earlier selection is cleared as well. The last argument
    // of SetItemState is a mask that limits the change to the selected bit. A name that isn't
    // listed leaves nothing selected.
    void SelectOnly(CAlarmSound& dialog, const std::string& name)
    {
        for (long row = 0; row < dialog.m_listCtrl->GetItemCount(); ++row)
            dialog.m_listCtrl->SetItemState(row, dialog.m_listCtrl->GetItemText(row) == name ? wxLIST_STATE_SELECTED : 0,
                                            wxLIST_STATE_SELECTED);
    }
};

TEST_F(SoundSetting, OpeningListsNewestFirstAndFetchesMissingFiles)
{
    StoreServerSound("one.wav", "first");
    StoreServerSound("two.wav", "second");
    // The local folder must not exist yet, or files from elsewhere could pass for fetched ones.
    ASSERT_FALSE(fs::exists(LocalSoundFolder()));
    CAlarmSound dialog(nullptr);
    Open(dialog);
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"two.wav", "one.wav"}));
    // The two sounds have different bytes, so a file fetched under the wrong name would show.
    EXPECT_EQ(ReadFile(fs::path(LocalSoundFolder()) / "one.wav"), "first");
    EXPECT_EQ(ReadFile(fs::path(LocalSoundFolder()) / "two.wav"), "second");
    SaveHiddenWindowScreenshot(&dialog, "sound-setting.png");
}

TEST_F(SoundSetting, SaveInsertsUploadsAndDeletes)
{
    StoreServerSound("old.wav");
    StoreServerSound("keep.wav");
    TempDir picked;
    const std::string chosen = picked.File("door chime.wav");
    WriteFile(chosen, "chime");
    CAlarmSound dialog(nullptr);
    Open(dialog);
    dialog.AddSoundFile(wxString::FromUTF8(chosen));
    // This file is never written to disk; only its name enters the list. If deleting the row left
    // it pending, the insert count at the end would be 2.
    dialog.AddSoundFile(wxString::FromUTF8(picked.File("never.wav"))); // added and deleted before Save
    SelectOnly(dialog, "never.wav");
    wxCommandEvent click;
    dialog.OnBnClickedDelete(click);
    SelectOnly(dialog, "old.wav");
    dialog.OnBnClickedDelete(click);
    // Opening gave keep.wav, old.wav (newest first). The added sound went to the end and old.wav
    // was taken out.
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"keep.wav", "door chime.wav"}));

    // Clears the call counts, which already hold the two inserts made by StoreServerSound. The
    // stored sounds survive it, as the next checks show.
    ostrel::sim::Reset();
    dialog.OnSave(click);
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    EXPECT_EQ(StoredSoundNames(), (std::vector<std::string>{"keep.wav", "door chime.wav"}));
    EXPECT_EQ(ReadFile(ServerSoundFolder() / "door chime.wav"), "chime");
    EXPECT_EQ(ReadFile(fs::path(LocalSoundFolder()) / "door chime.wav"), "chime");
    EXPECT_EQ(ostrel::sim::CallCount("InsertAlarmSWInfo"), 1);
    // The one deletion is old.wav; never.wav had no entry on the server to delete.
    EXPECT_EQ(ostrel::sim::CallCount("DeleteAlarmSWInfo"), 1);
}

TEST_F(SoundSetting, SaveWithOnlyDeletionsTransfersNothing)
{
    StoreServerSound("old.wav");
    CAlarmSound dialog(nullptr);
    Open(dialog);
    SelectOnly(dialog, "old.wav");
    wxCommandEvent click;
    dialog.OnBnClickedDelete(click);
    // Counting starts after opening, so only the calls made by OnSave are measured.
    ostrel::sim::Reset();
    dialog.OnSave(click);
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    EXPECT_TRUE(StoredSoundNames().empty());
    EXPECT_EQ(ostrel::sim::CallCount("InsertAlarmSWInfo"), 0);
    EXPECT_EQ(ostrel::sim::CallCount("FileTransferCommand"), 0);
}

TEST_F(SoundSetting, FailedStepOfSaveEndsWithCodeEight)
{
    // The dialog below has one addition and one deletion pending, so a save has a reason to call
    // each of these three operations.
    for (const char* operation : {"InsertAlarmSWInfo", "FileTransferCommand", "DeleteAlarmSWInfo"}) {
        SCOPED_TRACE(operation);
        // Drops the message of the round before, as the texts are compared with exactly one entry.
        ClearModals();
        StoreServerSound("old.wav");
        TempDir picked;
        WriteFile(picked.File("new.wav"), "new");
        CAlarmSound dialog(nullptr);
        Open(dialog);
        dialog.AddSoundFile(wxString::FromUTF8(picked.File("new.wav")));
        SelectOnly(dialog, "old.wav");
        wxCommandEvent click;
        dialog.OnBnClickedDelete(click);
        // Set only now so that the failure hits a call made by OnSave. Set earlier, the one for
        // InsertAlarmSWInfo would be used up by StoreServerSound.
        ostrel::sim::FailNext(operation, -502);
        ExpectMessageBox();
        dialog.OnSave(click);
        EXPECT_EQ(dialog.GetReturnCode(), CAlarmSound::kSaveFailed);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Fail to save data to server"});
        // Clean slate for the next operation.
        CObLinkedList list;
        // What is left in the store depends on which step failed, so whatever is found gets
        // deleted instead of a fixed name.
        OSTREL_CALL(Fleet, SelectAlarmSWInfo, &list);
        for (const AlarmSWInfo* entry : list.Items<AlarmSWInfo>())
            OSTREL_CALL(Fleet, DeleteAlarmSWInfo, entry->nID);
        list.RemoveAll();
        ostrel::sim::Reset();
    }
}

TEST_F(SoundSetting, FileTransferKeepsToTheServerFolder)
{
    TempDir local;
    WriteFile(local.File("a.wav"), "a");
    struct Case {
        const char* what;
        // 1 copies from the local path to the server folder, 0 the other way.
        uint8_t direction;
        const char* folder;
        const char* name;
        int result;
    };
    const Case cases[] = {
        {"upload", 1, "SoundFile", "a.wav", 0},
        {"name with a folder", 1, "SoundFile", "../a.wav", -307},
        {"dot-dot", 0, "SoundFile", "..", -307},
        {"other server folder", 1, "Firmware", "a.wav", -307},
        {"missing server file", 0, "SoundFile", "none.wav", -306},
    };
    for (const Case& c : cases) {
        FileTransferInfo request{};
        request.nDirection = c.direction;
        CopyRecordText(request.szLocalPath, local.File("a.wav"));
        CopyRecordText(request.szServerFolder, c.folder);
        CopyRecordText(request.szFileName, c.name);
        EXPECT_EQ(OSTREL_CALL(Fleet, FileTransferCommand, &request), c.result) << c.what;
    }
    EXPECT_EQ(ReadFile(ServerSoundFolder() / "a.wav"), "a");
    // From the sound folder, "../a.wav" leads to this parent, so a half-made copy of the refused
    // upload would lie here.
    EXPECT_FALSE(fs::exists(ServerSoundFolder().parent_path() / "a.wav.part"));
}

// A link planted where the copy is written (the target, or the ".part" name
// a careless copy would write first) is never followed: the file outside the
// sound folders keeps its bytes and the target becomes a file of its own.
TEST_F(SoundSetting, FileTransferNeverFollowsALinkPlantedBesideItsTarget)
{
    TempDir local;
    TempDir outside;
    const fs::path victim = outside.File("victim");
    fs::create_directories(ServerSoundFolder());
    struct Case {
        const char* what;
        uint8_t direction;
        const char* plantedSuffix; // the link's name after the target's
    };
    const Case cases[] = {
        {"upload, link at the target", 1, ""},
        {"upload, link at the part file", 1, ".part"},
        {"download, link at the target", 0, ""},
        {"download, link at the part file", 0, ".part"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, so that damage done in one wouldn't show up as a failure of
        // the next.
        WriteFile(victim.string(), "victim");
        WriteFile(local.File("up.wav"), "uploaded");
        WriteFile((ServerSoundFolder() / "down.wav").string(), "downloaded");
        // The target is the file being written: on the server for an upload, in the local folder
        // for a download.
        const fs::path target = c.direction == 1 ? ServerSoundFolder() / "up.wav" : fs::path(local.File("down.wav"));
        fs::remove(target);
        // With an empty suffix the link takes the target's own path; otherwise it lies beside it
        // as, for example, "up.wav.part".
        const fs::path link = target.string() + c.plantedSuffix;
        // create_symlink throws if the path is taken. fs::remove deletes a link and not the file
        // it points to, and finding nothing is no error.
        fs::remove(link);
        fs::create_symlink(victim, link);

        FileTransferInfo request{};
        request.nDirection = c.direction;
        CopyRecordText(request.szLocalPath, local.File(c.direction == 1 ? "up.wav" : "down.wav"));
        CopyRecordText(request.szServerFolder, "SoundFile");
        CopyRecordText(request.szFileName, c.direction == 1 ? "up.wav" : "down.wav");
        EXPECT_EQ(OSTREL_CALL(Fleet, FileTransferCommand, &request), 0);
        EXPECT_EQ(ReadFile(victim), "victim");
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_EQ(ReadFile(target), c.direction == 1 ? "uploaded" : "downloaded");
        // Only the ".part" cases can ask this. With an empty suffix the link's path now holds the
        // copied file.
        if (*c.plantedSuffix) {
            EXPECT_TRUE(fs::is_symlink(link)) << "the planted link is left alone";
        }
        fs::remove(link);
        fs::remove(target);
    }
}

} // namespace
