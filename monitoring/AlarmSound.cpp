/*
 * Handles alarm sounds in two roles of one class: a dialog that edits the server's sound entries,
 * and a windowless player for events. Rows of the dialog point at records in m_listSound when
 * stored or in m_newEntries when just added; an nID of 0 tells the new ones, an emptied szPath the
 * stored ones to delete, and OnSave carries both out. PlayEventSound reads the entries again,
 * looks up the id and either loops the file or starts a detached worker in AlarmSoundThreadProc.
 * Player and workers share the application's m_bAlarmSoundPlaying flag, and all sound goes through
 * SoundOutput.
 */
#include "monitoring/AlarmSound.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/sound.h>
#include <wx/utils.h>

#include "app/PalisarApp.h"
#include "app/core/ManagerHub.h"
#include "app/core/Paths.h"
#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"

namespace fs = std::filesystem;

namespace ostrel::monitoring {
namespace {

constexpr char kServerSoundFolder[] = "SoundFile";

class WxSoundOutput : public ISoundOutput {
public:
    bool Play(const std::string& path, bool loop) override
    {
        // With wxSOUND_ASYNC the call returns while the sound still plays; AlarmSoundThreadProc
        // then polls IsPlaying to learn when it ends.
        return wxSound::Play(wxString::FromUTF8(path), wxSOUND_ASYNC | (loop ? wxSOUND_LOOP : 0));
    }
    void Stop() override { wxSound::Stop(); }
    bool IsPlaying() override { return wxSound::IsPlaying(); }
};

std::atomic<ISoundOutput*> g_output{nullptr};
// Raised by PlayEventSound before the thread is made and lowered as the worker's last step, so a
// worker that has not begun to run is already counted.
std::atomic<int> g_workers{0};

constexpr size_t kMaxSoundText = sizeof(AlarmSWInfo::szPath) - 1; // the fields' 255 bytes
constexpr char kPathTooLong[] = "The path of the sound file is too long: at most 255 bytes.";

} // namespace

ISoundOutput& SoundOutput()
{
    static WxSoundOutput wxOutput;
    ISoundOutput* output = g_output.load();
    return output ? *output : wxOutput;
}

// The pointer is not owned. Workers ask for the output again on each use, so an output set here
// must live until it is replaced and no worker can still be inside a call to it.
void SetSoundOutput(ISoundOutput* output)
{
    g_output = output;
}

std::string LocalSoundFolder()
{
    return GetExeFolderPath(kServerSoundFolder);
}

std::string LocalSoundPath(const std::string& fileName)
{
    return (fs::path(LocalSoundFolder()) / fileName).string();
}

// Refuses a name first by its text alone, then by where the file system says it leads.
std::optional<std::string> CheckedSoundPath(const std::string& fileName)
{
    // The explicit length 3 keeps the null character in the set of refused characters; without it
    // the string would end after the backslash. The search for ".." is a plain one, so "a..b.wav"
    // is refused too.
    if (fileName.empty() || fileName == "." || fileName.size() > kMaxSoundText ||
        fileName.find_first_of(std::string("/\\\0", 3)) != std::string::npos || fileName.find("..") != std::string::npos)
        return std::nullopt;
    const fs::path folder(LocalSoundFolder());
    std::error_code error;
    // weakly_canonical resolves links in the part of a path that exists and accepts a remainder
    // that does not, so a sound that has yet to be fetched can pass as well.
    const fs::path canonicalFolder = fs::weakly_canonical(folder, error);
    if (error)
        return std::nullopt;
    // A link in the folder that points to /tmp/x.wav resolves to a file whose parent is /tmp,
    // which differs from the folder, and is refused.
    const fs::path file = fs::weakly_canonical(folder / fileName, error);
    if (error || file.parent_path() != canonicalFolder)
        return std::nullopt;
    return (folder / fileName).string();
}

int RunningSoundWorkers()
{
    return g_workers.load();
}

} // namespace ostrel::monitoring

using namespace ostrel::monitoring;

// Plays and waits in turn: a count of 3 gives passes 0, 1 and 2. The flag is looked at only
// between passes, so clearing it keeps the next pass from starting but does not cut off the sound
// that is playing.
void AlarmSoundThreadProc(std::string path, int nPlayCount)
{
    CPalisarApp& app = TheApp();
    app.SetAlarmSoundPlaying(1);
    for (int pass = 0; pass < nPlayCount && app.m_bAlarmSoundPlaying; ++pass) {
        if (!SoundOutput().Play(path, false))
            break;
        // Play does not wait, so without this loop the next pass would replace the sound as soon
        // as it had started.
        while (SoundOutput().IsPlaying())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    app.SetAlarmSoundPlaying(0);
    // Must stay last: once lowered, this worker touches neither the application nor the output
    // again.
    --g_workers;
}

// Creates no window and no controls, so m_listCtrl stays null and the methods of the dialog must
// not be called on such an object.
CAlarmSound::CAlarmSound() = default;

CAlarmSound::CAlarmSound(wxWindow* pParent)
    : wxDialog(pParent, IDD, "Sound Setting", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    CreateControls();
    Bind(wxEVT_INIT_DIALOG, &CAlarmSound::OnInitDialog, this);
    Bind(wxEVT_BUTTON, &CAlarmSound::OnBnClickedAdd, this, IDC_BUTTON_ADD);
    Bind(wxEVT_BUTTON, &CAlarmSound::OnBnClickedDelete, this, IDC_BUTTON_DELETE);
    Bind(wxEVT_BUTTON, &CAlarmSound::OnBnClickedPlay, this, IDC_BUTTON_PLAY);
    Bind(wxEVT_BUTTON, &CAlarmSound::OnSave, this, wxID_OK);
}

CAlarmSound::~CAlarmSound()
{
    m_listSound.RemoveAll();
}

void CAlarmSound::CreateControls()
{
    m_listCtrl = new wxListCtrl(this, IDC_LIST_SOUND, wxDefaultPosition, wxSize(270, 220), wxLC_REPORT);
    m_listCtrl->AppendColumn(ostrel::ui::LoadString(IDS_WAV_FILE), wxLIST_FORMAT_LEFT, 250);

    auto* side = new wxBoxSizer(wxVERTICAL);
    side->Add(new wxButton(this, IDC_BUTTON_ADD, "Add"), 0, wxEXPAND | wxBOTTOM, 6);
    side->Add(new wxButton(this, IDC_BUTTON_DELETE, "Delete"), 0, wxEXPAND | wxBOTTOM, 6);
    side->Add(new wxButton(this, IDC_BUTTON_PLAY, "Play"), 0, wxEXPAND);

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(m_listCtrl, 1, wxEXPAND | wxRIGHT, 10);
    body->Add(side, 0);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, "Save"));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Close"));
    buttons->Realize();

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(body, 1, wxEXPAND | wxALL, 12);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(top);
    CentreOnParent();
}

// A file already in the local folder counts as fetched; it is not compared with the server's copy.
bool CAlarmSound::FetchMissingSound(const char* szFileName)
{
    // strnlen stops at the size of the field, so a name that fills it without a closing null is
    // not read past its end.
    const std::string name(szFileName, strnlen(szFileName, sizeof(AlarmSWInfo::szFileName)));
    std::error_code error;
    fs::create_directories(LocalSoundFolder(), error);
    // A name from the server that would lead out of the sound folder is not fetched.
    const std::optional<std::string> checked = CheckedSoundPath(name);
    if (!checked)
        return false;
    const std::string& local = *checked;
    if (fs::exists(local, error))
        return true;
    FileTransferInfo request{};
    // Direction 0 brings a file from the server; OnSave sends one with direction 1.
    request.nDirection = 0;
    CopyRecordText(request.szLocalPath, local);
    CopyRecordText(request.szServerFolder, kServerSoundFolder);
    CopyRecordText(request.szFileName, name);
    return OSTREL_CALL(Fleet, FileTransferCommand, &request) >= 0;
}

void CAlarmSound::OnInitDialog(wxInitDialogEvent&)
{
    m_listSound.RemoveAll();
    if (OSTREL_CALL(Fleet, SelectAlarmSWInfo, &m_listSound) < 0) {
        m_listSound.RemoveAll();
        ostrel::ui::MessageBoxId(IDS_RECEIVE_FAIL, wxOK | wxICON_ERROR, this);
    }
    m_listCtrl->DeleteAllItems();
    for (AlarmSWInfo* entry : m_listSound.Items<AlarmSWInfo>()) {
        // Each entry goes in at the top, so the last one read is shown first, while AddSoundFile
        // appends at the bottom.
        const long row = m_listCtrl->InsertItem(0, wxString::FromUTF8(entry->szFileName));
        m_listCtrl->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(entry));
    }
    // The first failed fetch ends the fetching, without a word.
    for (const AlarmSWInfo* entry : m_listSound.Items<AlarmSWInfo>())
        if (!FetchMissingSound(entry->szFileName))
            break;
}

AlarmSWInfo* CAlarmSound::GetRowEntry(long row) const
{
    return reinterpret_cast<AlarmSWInfo*>(m_listCtrl->GetItemData(row));
}

void CAlarmSound::OnBnClickedAdd(wxCommandEvent&)
{
    wxFileDialog open(this, wxFileSelectorPromptStr, wxEmptyString, wxEmptyString,
                      "Wave File (*.wav)|*.wav|All Files (*.*)|*.*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (open.ShowModal() != wxID_OK)
        return;
    wxString path = open.GetPath();
    if (!path.Contains('.'))
        path += ".wav";
    AddSoundFile(path);
}

void CAlarmSound::AddSoundFile(const wxString& path)
{
    // Stored whole or not at all: a cut path would name another file.
    if (path.utf8_string().size() > kMaxSoundText) {
        ostrel::ui::MessageBox(kPathTooLong, wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    // The zeroed record has an nID of 0, by which Play, Delete and Save know an entry that is not
    // stored yet.
    auto entry = std::make_unique<AlarmSWInfo>();
    std::memset(entry.get(), 0, sizeof(AlarmSWInfo));
    CopyRecordText(entry->szFileName, fs::path(path.utf8_string()).filename().string());
    CopyRecordText(entry->szPath, path.utf8_string());
    const long row = m_listCtrl->InsertItem(m_listCtrl->GetItemCount(), wxString::FromUTF8(entry->szFileName));
    // The row keeps the raw pointer. Moving the unique_ptr into m_newEntries, or a later growth of
    // that vector, does not move the record itself, so the pointer stays good.
    m_listCtrl->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(entry.get()));
    m_newEntries.push_back(std::move(entry));
}

void CAlarmSound::OnBnClickedDelete(wxCommandEvent&)
{
    // Goes from the last row up, so that a deletion shifts only rows already looked at.
    for (long row = m_listCtrl->GetItemCount() - 1; row >= 0; --row) {
        if (!(m_listCtrl->GetItemState(row, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED))
            continue;
        AlarmSWInfo* entry = GetRowEntry(row);
        m_listCtrl->DeleteItem(row);
        // A stored entry stays in m_listSound because OnSave still needs its nID. A new one is
        // unknown to the server and is freed at once, after the row that pointed to it is gone.
        if (entry->nID != 0) {
            entry->szPath[0] = '\0'; // deleted from the server at Save
            continue;
        }
        std::erase_if(m_newEntries, [entry](const std::unique_ptr<AlarmSWInfo>& added) { return added.get() == entry; });
    }
}

void CAlarmSound::OnBnClickedPlay(wxCommandEvent&)
{
    const long row = m_listCtrl->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0)
        return;
    const AlarmSWInfo* entry = GetRowEntry(row);
    wxBusyCursor wait;
    // A file chosen here plays from where it was chosen; a stored one only
    // from the sound folder, under a name that stays there.
    std::optional<std::string> path;
    if (entry->nID == 0)
        path = std::string(RecordTextOf(entry->szPath));
    else
        path = CheckedSoundPath(std::string(RecordTextOf(entry->szFileName)));
    // A refused name leaves path empty, and then nothing plays and no message is shown.
    if (path && !path->empty())
        SoundOutput().Play(*path, false);
}

// Stops at the first failure and ends the dialog with kSaveFailed. Entries inserted before that
// point are not taken back.
void CAlarmSound::OnSave(wxCommandEvent&)
{
    auto fail = [this] {
        ostrel::ui::MessageBoxId(IDS_SAVE_FAIL, wxOK | wxICON_ERROR, this);
        ostrel::ui::EndDialog(this, kSaveFailed);
    };
    for (long row = 0; row < m_listCtrl->GetItemCount(); ++row) {
        AlarmSWInfo* entry = GetRowEntry(row);
        if (entry->nID != 0)
            continue;
        if (OSTREL_CALL(Fleet, InsertAlarmSWInfo, entry) < 0)
            return fail();
        FileTransferInfo upload{};
        upload.nDirection = 1;
        CopyRecordText(upload.szLocalPath, RecordTextOf(entry->szPath));
        CopyRecordText(upload.szServerFolder, kServerSoundFolder);
        CopyRecordText(upload.szFileName, RecordTextOf(entry->szFileName));
        if (OSTREL_CALL(Fleet, FileTransferCommand, &upload) < 0)
            return fail();
        // Puts the sound into the local folder, where PlayEventSound looks for it. The file comes
        // from the server, so this has to follow the upload.
        if (!FetchMissingSound(entry->szFileName))
            return fail();
    }
    for (const AlarmSWInfo* entry : m_listSound.Items<AlarmSWInfo>())
        if (entry->szPath[0] == '\0' && OSTREL_CALL(Fleet, DeleteAlarmSWInfo, entry->nID) < 0)
            return fail();
    ostrel::ui::EndDialog(this, wxID_OK);
}

// Reads the entries anew for each event, so sounds saved since the last one are found. An unknown
// id or a refused name plays nothing.
void CAlarmSound::PlayEventSound(int nSoundID, int nPlayCount)
{
    CPalisarApp& app = TheApp();
    m_listSound.RemoveAll();
    if (OSTREL_CALL(Fleet, SelectAlarmSWInfo, &m_listSound) < 0) {
        m_listSound.RemoveAll();
        ostrel::ui::MessageBoxId(IDS_RECEIVE_FAIL, wxOK | wxICON_ERROR);
        return;
    }
    for (const AlarmSWInfo* entry : m_listSound.Items<AlarmSWInfo>()) {
        if (entry->nID != nSoundID)
            continue;
        const std::optional<std::string> path = CheckedSoundPath(std::string(RecordTextOf(entry->szFileName)));
        if (!path)
            continue;
        m_strPlayPath = *path;
        m_nPlayCount = nPlayCount;
        if (!app.m_bAlarmSoundPlaying) {
            SoundOutput().Stop();
            app.SetAlarmSoundPlaying(0);
        }
        // Looping needs no worker, since the output repeats the file by itself until it is
        // stopped.
        if (nPlayCount == 0) {
            SoundOutput().Play(m_strPlayPath, true);
            app.SetAlarmSoundPlaying(1);
        } else {
            ++g_workers;
            // The thread gets its own copies of the path and the count, so it does not depend on
            // this object, which may play another sound or be destroyed before the worker ends.
            std::thread(AlarmSoundThreadProc, m_strPlayPath, m_nPlayCount).detach();
        }
    }
    m_listSound.RemoveAll();
}
