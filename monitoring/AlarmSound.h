#pragma once

// Alarm sounds: the "Sound Setting" dialog in which the operator adds, deletes
// and tries the wave files the server keeps in its folder "SoundFile", and the
// alarm player that realtime monitoring keeps (a CAlarmSound made with the
// default constructor is never shown; it only plays).
//
// Every sound is played from the local sound folder, SoundFile beside the
// executable; a stored sound missing there is fetched from the server.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "app/records/AlarmSWInfo.h"
#include "app/records/ObLinkedList.h"

class wxListCtrl;

namespace ostrel::monitoring {

// Where the console's sounds come out. The default plays through wxSound; a
// test puts its own in to watch the plays. Called from the UI thread and from
// the alarm-sound workers.
class ISoundOutput {
public:
    virtual ~ISoundOutput() = default;
    // Starts the file without waiting, replacing any sound that plays; with
    // `loop` it repeats until stopped. False when it cannot be played.
    virtual bool Play(const std::string& path, bool loop) = 0;
    // Stops whatever plays.
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;
};
ISoundOutput& SoundOutput();
// Null puts the wxSound output back.
void SetSoundOutput(ISoundOutput* output);

// The local sound folder, and the local file of a sound.
std::string LocalSoundFolder();
std::string LocalSoundPath(const std::string& fileName);
// The local path of a sound file name that the console may fetch or play: a
// plain base name (no "/", "\\" or "..", not absolute, at most 255 bytes)
// whose file, links followed, stays inside the local sound folder. Nothing for
// any other name: it is never fetched nor played.
std::optional<std::string> CheckedSoundPath(const std::string& fileName);
// How many alarm-sound workers run now.
int RunningSoundWorkers();

} // namespace ostrel::monitoring

class CAlarmSound : public wxDialog {
public:
    enum {
        IDD = 376,
        IDC_LIST_SOUND = 1246,
        IDC_BUTTON_ADD = 1247,
        IDC_BUTTON_DELETE = 1248,
        IDC_BUTTON_PLAY = 1249,
        IDS_WAV_FILE = 10192,   // ".wav File"
        IDS_RECEIVE_FAIL = 10772,
        IDS_SAVE_FAIL = 10773,
        kSaveFailed = 8,        // what the dialog ends with when Save fails
    };

    // The alarm player: no window.
    CAlarmSound();
    // The "Sound Setting" dialog.
    explicit CAlarmSound(wxWindow* pParent);
    ~CAlarmSound() override;

    // ---- The dialog ----
    void OnInitDialog(wxInitDialogEvent& event);
    void OnBnClickedAdd(wxCommandEvent& event);
    // Appends a new, unsaved entry for the file as the last row.
    void AddSoundFile(const wxString& path);
    void OnBnClickedDelete(wxCommandEvent& event);
    void OnBnClickedPlay(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    // The entry of a row of the list.
    AlarmSWInfo* GetRowEntry(long row) const;

    // ---- The player ----
    // Plays the sound of that id: a play count of 0 loops until stopped, N > 0
    // plays it N times on a worker of its own.
    void PlayEventSound(int nSoundID, int nPlayCount);

    CObLinkedList m_listSound;                             // the entries last read (AlarmSWInfo)
    std::vector<std::unique_ptr<AlarmSWInfo>> m_newEntries; // added in the dialog, not saved yet
    wxListCtrl* m_listCtrl = nullptr;
    std::string m_strPlayPath; // what the next worker plays
    int m_nPlayCount = 0;

private:
    void CreateControls();
    // Fetches the stored file into the local sound folder when it is missing
    // there; false when the fetch failed.
    static bool FetchMissingSound(const char* szFileName);
};

// The worker that plays an alarm sound its number of times; its copies of the
// path and count are taken when it starts.
void AlarmSoundThreadProc(std::string path, int nPlayCount);
