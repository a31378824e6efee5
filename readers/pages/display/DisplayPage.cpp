/*
 * Shows and edits the display and sound settings of a reader, with one page class serving five
 * models through a DisplayProfile that gives the lists, their places in the record and the picture
 * sizes. A read fills m_Config, and ShowResourceConfig then moves it into the lists. A write takes
 * the selected rows back into the same record and adds separate records for the resource file, the
 * pictures and the sounds. Files chosen on the page are held as a shown name and a path until that
 * write. Pictures other than PDFs are first converted into temporary files, which the page owns
 * through m_tempFiles and removes.
 */
#include "readers/pages/display/DisplayPage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/sound.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/FrameServices.h"
#include "app/PalisarApp.h"
#include "app/core/ManagerHub.h"
#include "app/records/DeviceListItem.h"
#include "app/records/ops/FleetOps.h"
#include "devices/SetupNoticeDlg.h"
#include "platform/ui/MessageBox.h"
#include "readers/container/ReaderCalls.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/ReaderPages.h"

using namespace ostrel::readers;
using namespace ostrel::readers::display;

namespace {

constexpr int IDS_NO_SELECTED_DATA = 10542;
constexpr int IDS_CANNOT_OPEN_FILE = 10564; // "Cannot open selected file"
constexpr int IDS_RESTART_FOR_LANGUAGE = 10911;
// The text repeats the limit that CheckChosenFile takes from kMaxDisplayFileSize, so the two have
// to change together.
const char* const kFileTooLarge = "The size of the selected file is bigger than 512KB";
const char* const kPathTooLong = "The path of the selected file is too long for the reader (at most 255 bytes).";

// Drops the folder from a path: "/home/a/logo.png" gives "logo.png". The test for an extension
// keeps a stray dot off names that have none, so "/home/a/logo" gives "logo".
wxString ShownName(const wxString& path)
{
    const wxFileName name(path);
    return name.HasExt() ? name.GetName() + "." + name.GetExt() : name.GetName();
}

// Clears the whole slot first, so no bytes of a longer earlier path remain and the text ends in a
// zero. A path of 255 bytes still fits with its zero; one of 256 or more leaves the slot empty
// instead of being cut to a different path.
void CopySlot(char (&slot)[256], const std::string& path)
{
    std::memset(slot, 0, sizeof slot);
    if (path.size() < sizeof slot)
        std::memcpy(slot, path.data(), path.size());
}

// An empty path is skipped, and the result of unlink is ignored, so a file that has already gone
// causes no trouble.
void RemoveFile(const std::string& path)
{
    if (!path.empty())
        ::unlink(path.c_str());
}

} // namespace

CReaderInfoDisplay::CReaderInfoDisplay(wxWindow* parent, CReaderInfoBasic& container, const DisplayProfile& profile)
    : CSectionPage(parent, container, kKindDisplay), m_profile(profile)
{
    // The controls must exist before anything below runs, since the later calls use m_lists and
    // the group controls without testing them.
    BuildControls();
    // First display: the lists on their first rows, the timeouts on "20 sec"
    // and "2 sec", the volume on 0 %.
    SelectFallbackRows();
    if (m_profile.nVolumeList >= 0)
        m_lists[static_cast<size_t>(m_profile.nVolumeList)]->SetSelection(0);
    // Comes before FillImageList, which decides what to list by the selected type.
    m_comboType->SetSelection(0);
    FillImageList();
    FillSoundList();
    // The page starts disabled, which also sets m_nDeviceID to -1 so that the notice editor cannot
    // open without a device.
    EnableDisplayControls(false);
}

CReaderInfoDisplay::~CReaderInfoDisplay()
{
    // The set also holds pictures whose choices ResetFileChoices has dropped, so their files are
    // removed here at the latest.
    for (const std::string& path : m_tempFiles)
        RemoveFile(path);
}

void CReaderInfoDisplay::BuildControls()
{
    auto* page = new wxBoxSizer(wxVERTICAL);

    // ---- Display/Sound ----
    auto* settingsBox = new wxStaticBoxSizer(wxVERTICAL, this, "Display/Sound");
    wxWindow* box = settingsBox->GetStaticBox();
    // The four columns hold two pairs of label and list; only the list columns, 1 and 3, take
    // extra width.
    auto* grid = new wxFlexGridSizer(4, 6, 12);
    grid->AddGrowableCol(1, 1);
    grid->AddGrowableCol(3, 1);
    for (size_t i = 0; i < m_profile.lists.size(); ++i) {
        const SettingList& list = m_profile.lists[i];
        auto* choice = new wxChoice(box, wxID_ANY);
        FillChoice(choice, list.table);
        // Each profile list gets its entry here, in profile order, so index i means the same list
        // in m_lists and m_profile.lists. The resource list is added too, although it is placed
        // elsewhere; leaving it out would shift the lists after it.
        m_lists.push_back(choice);
        if (static_cast<int>(i) == m_profile.nResourceList)
            continue; // its own row below
        grid->Add(new wxStaticText(box, wxID_ANY, list.pszLabel), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(choice, 1, wxEXPAND);
    }
    settingsBox->Add(grid, 0, wxEXPAND | wxALL, 6);
    auto* lastRow = new wxBoxSizer(wxHORIZONTAL);
    // Without a resource list the text field and the "..." button are not created, which is why
    // the other methods test both pointers before use.
    if (m_profile.nResourceList >= 0) {
        wxChoice* choice = m_lists[static_cast<size_t>(m_profile.nResourceList)];
        lastRow->Add(new wxStaticText(box, wxID_ANY, "Resource File"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        lastRow->Add(choice, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        m_editResourceFile = new wxTextCtrl(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                            wxTE_READONLY);
        lastRow->Add(m_editResourceFile, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        m_btnResourceFile = new wxButton(box, wxID_ANY, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        lastRow->Add(m_btnResourceFile, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
        choice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnResourceListChange(); });
        m_btnResourceFile->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseResourceFile(); });
    } else {
        lastRow->AddStretchSpacer();
    }
    m_btnNotice = new wxButton(box, wxID_ANY, "Notice");
    lastRow->Add(m_btnNotice, 0, wxALIGN_CENTER_VERTICAL);
    m_btnNotice->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenNoticeEditor(); });
    settingsBox->Add(lastRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    page->Add(settingsBox, 0, wxEXPAND | wxALL, 8);

    auto* groups = new wxBoxSizer(wxHORIZONTAL);

    // ---- Background Image ----
    // Each group's check box heads its box.
    auto* imageBox = new wxStaticBoxSizer(wxVERTICAL, this);
    wxWindow* ibox = imageBox->GetStaticBox();
    m_checkImages = new wxCheckBox(ibox, wxID_ANY, "Background Image");
    imageBox->Add(m_checkImages, 0, wxLEFT | wxRIGHT | wxTOP, 6);
    auto* typeRow = new wxBoxSizer(wxHORIZONTAL);
    m_labelType = new wxStaticText(ibox, wxID_ANY, "Type");
    m_comboType = new wxChoice(ibox, wxID_ANY);
    FillChoice(m_comboType, m_profile.imageKinds);
    typeRow->Add(m_labelType, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    typeRow->Add(m_comboType, 1, wxALIGN_CENTER_VERTICAL);
    imageBox->Add(typeRow, 0, wxEXPAND | wxALL, 6);
    auto* imageRow = new wxBoxSizer(wxHORIZONTAL);
    m_listImages = new wxListBox(ibox, wxID_ANY, wxDefaultPosition, wxSize(150, 150));
    imageRow->Add(m_listImages, 1, wxEXPAND | wxRIGHT, 6);
    m_preview = new wxPanel(ibox, wxID_ANY, wxDefaultPosition, wxSize(120, 150), wxBORDER_SUNKEN);
    // The system then leaves the background alone, and OnPaintPreview has to clear the whole panel
    // itself.
    m_preview->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_preview->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaintPreview(); });
    imageRow->Add(m_preview, 0, wxEXPAND);
    imageBox->Add(imageRow, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);
    auto* imageButtons = new wxBoxSizer(wxHORIZONTAL);
    m_btnAddImage = new wxButton(ibox, wxID_ANY, "Add");
    m_btnDeleteImage = new wxButton(ibox, wxID_ANY, "Delete");
    m_btnUp = new wxButton(ibox, wxID_ANY, "Up");
    m_btnDown = new wxButton(ibox, wxID_ANY, "Down");
    for (wxButton* b : {m_btnAddImage, m_btnDeleteImage, m_btnUp, m_btnDown})
        imageButtons->Add(b, 0, wxRIGHT, 4);
    imageBox->Add(imageButtons, 0, wxALL, 6);
    groups->Add(imageBox, 1, wxEXPAND | wxRIGHT, 8);

    m_checkImages->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { EnableImageGroup(); });
    // The list box is shared by the picture types, so a change of type refills it from the choices
    // held for that type.
    m_comboType->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { FillImageList(); });
    m_listImages->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { SelectSlide(); });
    m_btnAddImage->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddImages(); });
    m_btnDeleteImage->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteImage(); });
    m_btnUp->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveImageUp(); });
    m_btnDown->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveImageDown(); });

    // ---- Sound ----
    auto* soundBox = new wxStaticBoxSizer(wxVERTICAL, this);
    wxWindow* sbox = soundBox->GetStaticBox();
    m_checkSounds = new wxCheckBox(sbox, wxID_ANY, "Sound");
    soundBox->Add(m_checkSounds, 0, wxLEFT | wxRIGHT | wxTOP, 6);
    // Single selection lets SelectedSoundRow stand for the whole selection.
    m_listSounds = new wxListCtrl(sbox, wxID_ANY, wxDefaultPosition, wxSize(280, 180),
                                  wxLC_REPORT | wxLC_SINGLE_SEL);
    m_listSounds->AppendColumn("Status", wxLIST_FORMAT_LEFT, 150);
    m_listSounds->AppendColumn(".wav File", wxLIST_FORMAT_LEFT, 100);
    for (size_t row = 0; row < m_profile.soundEvents.size(); ++row) {
        m_listSounds->InsertItem(static_cast<long>(row), m_profile.soundEvents[row].pszText);
        // The item data is the index into m_sounds, and later of the slot in the sound record.
        // Code must go from row to slot through it, because the profile's row order need not match
        // the slot order.
        m_listSounds->SetItemData(static_cast<long>(row), m_profile.soundEvents[row].nValue);
    }
    soundBox->Add(m_listSounds, 1, wxEXPAND | wxALL, 6);
    auto* soundButtons = new wxBoxSizer(wxHORIZONTAL);
    m_btnAddSound = new wxButton(sbox, wxID_ANY, "Add");
    m_btnDeleteSound = new wxButton(sbox, wxID_ANY, "Delete");
    m_btnPlay = new wxButton(sbox, wxID_ANY, "Play");
    for (wxButton* b : {m_btnAddSound, m_btnDeleteSound, m_btnPlay})
        soundButtons->Add(b, 0, wxRIGHT, 4);
    soundBox->Add(soundButtons, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
    groups->Add(soundBox, 1, wxEXPAND);

    m_checkSounds->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { EnableSoundGroup(); });
    m_listSounds->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateSoundButtons(); });
    // Deselection is handled as well, so that the buttons go off when no row is left selected.
    m_listSounds->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateSoundButtons(); });
    m_btnAddSound->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddSound(); });
    m_btnDeleteSound->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteSound(); });
    m_btnPlay->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PlaySelectedSound(); });

    page->Add(groups, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(page);
}

// ---- The settings record ----

int32_t CReaderInfoDisplay::Field(int offset) const
{
    // Copying the bytes works for an offset that is not aligned for a 32-bit value, where reading
    // through a cast pointer might not. The caller must give an offset with four bytes left in the
    // record.
    int32_t value = 0;
    std::memcpy(&value, m_Config.data + offset, sizeof value);
    return value;
}

// The counterpart of Field, with the same demand on the offset; neighbouring bytes of the record
// stay as they were.
void CReaderInfoDisplay::SetField(int offset, int32_t value)
{
    std::memcpy(m_Config.data + offset, &value, sizeof value);
}

// Relies on m_lists and m_profile.lists having the same order and length, as BuildControls makes
// them.
void CReaderInfoDisplay::SelectFallbackRows()
{
    for (size_t i = 0; i < m_lists.size(); ++i)
        m_lists[i]->SetSelection(m_profile.lists[i].nFallbackRow);
}

// Dropping the language flag keeps a pending restart question from passing to the next reader.
// SetValue sends no check-box event, so the group controls keep their state until the enabling
// methods run. The chosen files are not touched here; ResetFileChoices clears those.
void CReaderInfoDisplay::ClearSection()
{
    m_Config = ResourceConfig{};
    m_bLanguageChanged = false;
    m_checkImages->SetValue(false);
    m_checkSounds->SetValue(false);
}

// Only the record is filled; the lists change when ShowResourceConfig runs.
int CReaderInfoDisplay::ReadSection(DeviceListItem* pDevice)
{
    return OSTREL_CALL(Fleet, SelectResourceConfigFromDevice, pDevice, &m_Config);
}

void CReaderInfoDisplay::ShowResourceConfig()
{
    // The lists the record does not decide keep their current rows.
    std::vector<int> kept;
    // The rows must be noted before ResetFileChoices, which puts each list on its fallback row.
    for (wxChoice* list : m_lists)
        kept.push_back(list->GetSelection());
    ResetFileChoices();
    for (size_t i = 0; i < m_lists.size(); ++i) {
        const SettingList& list = m_profile.lists[i];
        // A list without a place in the record stays on the fallback row just set.
        if (list.nOffset < 0)
            continue;
        // A setting takes either one byte or four in the record, and the profile says which;
        // reading four for a one-byte setting would mix in its neighbours.
        const int value = list.bByte ? m_Config.data[list.nOffset] : Field(list.nOffset);
        // The volume goes through VolumeRow instead of the plain table search. If the value has no
        // row, a list with bKeepRow returns to its row from before the read, and the others stay
        // on the fallback row.
        const int row = static_cast<int>(i) == m_profile.nVolumeList ? VolumeRow(value)
                                                                     : FindChoiceRow(list.table, value);
        if (row >= 0)
            m_lists[i]->SetSelection(row);
        else if (list.bKeepRow)
            m_lists[i]->SetSelection(kept[i]);
    }
    // The Vimra and the Ulvan leave "..." as the enabling before the read set it.
    if (m_profile.resourceButton == ResourceButton::FollowsList)
        OnResourceListChange();
    Refresh();
}

void CReaderInfoDisplay::EnableDisplayControls(bool enable)
{
    // The element type is spelled out because the pointers are of different classes, and a bare
    // braced list in a range loop could not settle on one type.
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_checkImages, m_checkSounds})
        w->Enable(enable);
    for (wxChoice* list : m_lists)
        list->Enable(enable);
    if (m_editResourceFile)
        m_editResourceFile->Enable(enable);
    if (m_btnResourceFile) {
        // Row 0 stands for no resource file, so the button normally needs a later row. With
        // OnAfterRead it is enabled together with the page, whatever the row.
        const bool kindChosen = m_lists[static_cast<size_t>(m_profile.nResourceList)]->GetSelection() > 0;
        m_btnResourceFile->Enable(enable && (kindChosen || m_profile.resourceButton == ResourceButton::OnAfterRead));
    }
    // The notice editor sends to the reader: only for an operator who may change readers.
    m_btnNotice->Enable(enable && CReaderInfoBasic::MayModifyDevices());
    // Disabling also forgets the device, which makes OpenNoticeEditor return at once. The group
    // controls are switched off directly, without regard to the check boxes.
    if (!enable) {
        m_nDeviceID = -1;
        for (wxWindow* w : std::initializer_list<wxWindow*>{m_labelType, m_comboType, m_listImages, m_preview,
                                                            m_btnAddImage, m_btnDeleteImage, m_btnUp, m_btnDown,
                                                            m_listSounds, m_btnAddSound, m_btnDeleteSound, m_btnPlay})
            w->Enable(false);
        return;
    }
    // Both calls test whether their check box is enabled, so they must come after the loop that
    // enables the check boxes.
    EnableImageGroup();
    EnableSoundGroup();
}

int CReaderInfoDisplay::WriteSection(DeviceListItem* pDevice)
{
    // The Language list against the language last read or written.
    if (m_profile.nLanguageList >= 0) {
        // Has to run before the loop below stores the new rows in m_Config. With 1 in the record
        // and 2 selected the flag is set here; after the loop both would be 2 and the change could
        // not be seen.
        const auto language = SelectedChoiceValue(m_lists[static_cast<size_t>(m_profile.nLanguageList)],
                                                  m_profile.lists[static_cast<size_t>(m_profile.nLanguageList)].table);
        // The flag is only raised here, not lowered. If the write fails, m_Config already holds
        // the new language and the next attempt finds no difference, but the flag still remembers
        // the change.
        if (language && *language != Field(0))
            m_bLanguageChanged = true;
    }
    for (size_t i = 0; i < m_lists.size(); ++i) {
        const SettingList& list = m_profile.lists[i];
        if (list.nOffset < 0)
            continue;
        // A list without a selected value leaves the record as it was read, so a setting the table
        // does not know goes back unchanged.
        const auto value = SelectedChoiceValue(m_lists[i], list.table);
        if (!value)
            continue;
        // One-byte settings are stored as switches: a table value of 5 would be written as 1.
        if (list.bByte)
            m_Config.data[list.nOffset] = *value != 0 ? 1 : 0;
        else
            SetField(list.nOffset, *value);
    }

    // Each of the three file records is passed as a pointer that stays null when there is nothing
    // to send. The records are members, and are emptied before each use so that no path from an
    // earlier write remains.
    ResourceFileRecord* resource = nullptr;
    if (m_profile.nResourceList >= 0) {
        const size_t at = static_cast<size_t>(m_profile.nResourceList);
        const int row = m_lists[at]->GetSelection();
        const auto kind = ChoiceValue(m_profile.lists[at].table, row);
        // Row 0 sends no resource record. Where the profile does not demand a file, a chosen kind
        // goes out alone with an empty path.
        if (row > 0 && kind && (!m_profile.bResourceNeedsFile || !m_resource.empty())) {
            m_ResourceFile = ResourceFileRecord{};
            m_ResourceFile.nKind = *kind;
            CopySlot(m_ResourceFile.szPath, m_resource.path);
            resource = &m_ResourceFile;
        }
    }

    DisplayImageRecord* images = nullptr;
    // The pictures of all types are gathered here, not just those of the type now shown in the
    // list.
    if (m_checkImages->GetValue()) {
        m_Images = DisplayImageRecord{};
        CopySlot(m_Images.szPath[IMAGE_SLOT_LOGO], m_logo.path);
        CopySlot(m_Images.szPath[IMAGE_SLOT_NOTICE], m_notice.path);
        for (int i = 0; i < m_nSlides; ++i)
            CopySlot(m_Images.szPath[IMAGE_SLOT_FIRST_SLIDE + i], m_slides[static_cast<size_t>(i)].path);
        CopySlot(m_Images.szPath[IMAGE_SLOT_PDF], m_pdf.path);
        // A ticked box with nothing chosen leaves the pointer null instead of sending a record of
        // empty paths.
        if (!m_logo.empty() || !m_notice.empty() || m_nSlides > 0 || !m_pdf.empty())
            images = &m_Images;
    }

    DisplaySoundRecord* sounds = nullptr;
    if (m_checkSounds->GetValue()) {
        m_Sounds = DisplaySoundRecord{};
        // The index in m_sounds is also the slot in the record. One chosen sound is enough to send
        // it, and the slots without a file go as empty paths.
        for (size_t slot = 0; slot < m_sounds.size(); ++slot)
            if (!m_sounds[slot].empty()) {
                CopySlot(m_Sounds.szPath[slot], m_sounds[slot].path);
                sounds = &m_Sounds;
            }
    }

    return OSTREL_CALL(Fleet, UpdateResourceConfigToDevice, pDevice, &m_Config, resource, images, sounds);
}

// Adds the restart question to the base class's write. It is asked only for a result of exactly 1
// and only if WriteSection saw a changed language.
int CReaderInfoDisplay::WriteToDevice(uint32_t nDeviceID, int nForce)
{
    const int written = CSectionPage::WriteToDevice(nDeviceID, nForce);
    if (written == 1 && m_bLanguageChanged) {
        // Cleared before asking, so that answering No does not bring the question back after the
        // next write.
        m_bLanguageChanged = false;
        AskRestart(nDeviceID);
    }
    return written;
}

void CReaderInfoDisplay::AskRestart(uint32_t nDeviceID)
{
    if (ostrel::ui::MessageBoxId(IDS_RESTART_FOR_LANGUAGE, wxYES_NO | wxICON_QUESTION, this) != wxID_YES)
        return;
    // Looked up after the answer, since the device list can change while the question is open.
    DeviceListItem* device = TheApp().FindDevice(nDeviceID);
    if (!device)
        return;
    // The reset is tried only when the status call does not return a negative value. A failed
    // status call ends quietly; the message is shown only when the reset itself returns something
    // other than 0.
    if (OSTREL_CALL(Fleet, GetDeviceStatusFromDevice, device) >= 0 &&
        OSTREL_CALL(Fleet, ExecuteResetToDevice, device) != 0)
        if (IFrameServices* frame = GetFrameServices())
            frame->ShowMessageDlgByID(IDS_READER_RESET_FAILED, kFailureShownMs);
}

// ---- Chosen files ----

void CReaderInfoDisplay::ShowRefusal(const wxString& text)
{
    // Without frame services the text is dropped, so callers must act on the refusal itself and
    // not rely on its being seen.
    if (IFrameServices* frame = GetFrameServices())
        frame->ShowMessageDlg(text, kFailureShownMs);
}

// Tests in turn that the file opens and is a regular file, that its size is within the limit and
// that its path fits a slot. The first failure is shown to the operator and ends the check.
bool CReaderInfoDisplay::CheckChosenFile(const std::string& path)
{
    // Opening at the end lets tellg give the size without reading the file.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    struct stat st {};
    // Opening alone is not enough, because a directory can also be opened for reading on some
    // systems; S_ISREG turns it away.
    if (!file || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        ShowRefusal(ostrel::ui::LoadString(IDS_CANNOT_OPEN_FILE));
        return false;
    }
    // A file of exactly the limit passes.
    if (static_cast<long long>(file.tellg()) > kMaxDisplayFileSize) {
        ShowRefusal(kFileTooLarge);
        return false;
    }
    // The limit matches CopySlot, which needs one of the 256 bytes for the closing zero. Bytes are
    // counted, not characters: 200 characters of which 60 take two bytes in UTF-8 make 260 bytes
    // and are refused.
    if (path.size() > 255) {
        ShowRefusal(kPathTooLong);
        return false;
    }
    return true;
}

void CReaderInfoDisplay::ForgetTempFile(FileChoice& choice)
{
    // The erase succeeds only for a path the page made itself, so a file chosen by the operator is
    // not deleted. This must come before the choice is emptied, which clears the path.
    if (m_tempFiles.erase(choice.path))
        RemoveFile(choice.path);
    choice = FileChoice{};
}

void CReaderInfoDisplay::ResetFileChoices()
{
    SelectFallbackRows();
    // Forgotten pictures stay in the folder until the page goes.
    m_logo = m_notice = m_pdf = m_resource = FileChoice{};
    m_slides.fill(FileChoice{});
    m_nSlides = 0;
    m_nCurrentSlide = 0;
    m_strPreviewFile.clear();
    // ChangeValue sets the text without sending a text event, unlike SetValue.
    if (m_editResourceFile)
        m_editResourceFile->ChangeValue(wxEmptyString);
    // Profiles without this flag keep the chosen sounds through a read, so they can be written
    // again afterwards.
    if (m_profile.bForgetSoundsOnRead)
        m_sounds.fill(FileChoice{});
    FillImageList();
    FillSoundList();
}

// ---- Pictures ----

ImageKind CReaderInfoDisplay::SelectedKind() const
{
    // With no row selected the result is the kind whose value is 0, so callers get a kind in that
    // case too.
    return static_cast<ImageKind>(SelectedChoiceValue(m_comboType, m_profile.imageKinds).value_or(0));
}

void CReaderInfoDisplay::SelectKind(ImageKind kind)
{
    // A selection made by code sends no choice event, so the list has to be refilled explicitly.
    SelectChoiceValue(m_comboType, m_profile.imageKinds, static_cast<int>(kind));
    FillImageList();
}

void CReaderInfoDisplay::EnableImageGroup()
{
    // Both tests are needed: a box can be ticked while the page is disabled, and the controls must
    // then stay off.
    const bool on = m_checkImages->IsEnabled() && m_checkImages->GetValue();
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_labelType, m_comboType, m_listImages, m_btnAddImage,
                                                        m_btnDeleteImage, m_btnUp, m_btnDown, m_preview})
        w->Enable(on);
    // The loop has switched Up and Down on regardless of the selection; this corrects them.
    if (on)
        UpdateMoveButtons();
}

// Rebuilds the list from the held choices, then brings the move buttons and the preview into line.
// It is called after each change to the choices, since list changes made by code send no selection
// event.
void CReaderInfoDisplay::FillImageList()
{
    m_listImages->Clear();
    switch (SelectedKind()) {
    case ImageKind::Logo:
    case ImageKind::Notice:
    case ImageKind::Pdf: {
        const FileChoice& choice = SelectedKind() == ImageKind::Logo     ? m_logo
                                   : SelectedKind() == ImageKind::Notice ? m_notice
                                                                         : m_pdf;
        if (!choice.empty()) {
            m_listImages->Append(choice.name);
            m_listImages->SetSelection(0);
        }
        break;
    }
    case ImageKind::Slides:
        for (int i = 0; i < m_nSlides; ++i)
            m_listImages->Append(m_slides[static_cast<size_t>(i)].name);
        // The remembered slide is brought into range: with 3 slides and a remembered 5, row 2 is
        // selected. The test for more than zero is needed because the upper bound would otherwise
        // be -1, below the lower one.
        if (m_nSlides > 0)
            m_listImages->SetSelection(std::clamp(m_nCurrentSlide, 0, m_nSlides - 1));
        break;
    }
    UpdateMoveButtons();
    ShowPreview();
}

void CReaderInfoDisplay::UpdateMoveButtons()
{
    const int selected = m_listImages->GetSelection();
    const bool slides = SelectedKind() == ImageKind::Slides && m_nSlides > 1 && m_checkImages->GetValue() &&
                        m_checkImages->IsEnabled();
    // With three slides, row 0 allows only Down, row 1 both and row 2 only Up. A single slide or
    // another picture type allows neither.
    m_btnDown->Enable(slides && selected != wxNOT_FOUND && selected < m_nSlides - 1);
    m_btnUp->Enable(slides && selected != wxNOT_FOUND && selected > 0);
}

// Only notes which file to show and asks for a repaint; OnPaintPreview loads it. A PDF clears the
// path, which leaves the panel blank.
void CReaderInfoDisplay::ShowPreview()
{
    switch (SelectedKind()) {
    case ImageKind::Logo: m_strPreviewFile = m_logo.path; break;
    case ImageKind::Notice: m_strPreviewFile = m_notice.path; break;
    case ImageKind::Slides: {
        int selected = m_listImages->GetSelection();
        // With slides present but none selected, the first is selected, so that the list and the
        // preview agree.
        if (selected == wxNOT_FOUND && m_nSlides > 0) {
            selected = 0;
            m_listImages->SetSelection(0);
        }
        m_strPreviewFile = selected == wxNOT_FOUND ? std::string() : m_slides[static_cast<size_t>(selected)].path;
        break;
    }
    case ImageKind::Pdf: m_strPreviewFile.clear(); break;
    }
    m_preview->Refresh();
}

void CReaderInfoDisplay::OnPaintPreview()
{
    // A paint handler must create a wxPaintDC even when it draws nothing; on some platforms the
    // paint event would otherwise keep coming back.
    wxPaintDC dc(m_preview);
    dc.SetBackground(wxBrush(m_preview->GetBackgroundColour()));
    dc.Clear();
    if (m_strPreviewFile.empty())
        return;
    // The loaded picture is kept until the path changes, so a repaint does not read the file
    // again. The path is noted even after a failed load, which stops a bad file from being retried
    // on each repaint.
    if (m_strPreviewShown != m_strPreviewFile) {
        wxLogNull quiet;
        wxImage picture(wxString::FromUTF8(m_strPreviewFile));
        m_previewBitmap = picture.IsOk() ? wxBitmap(picture) : wxBitmap();
        m_strPreviewShown = m_strPreviewFile;
    }
    if (!m_previewBitmap.IsOk())
        return;
    const wxSize size = m_preview->GetClientSize();
    // Scaling needs a width and height above zero, which a panel squeezed by the layout may not
    // have.
    if (size.x <= 0 || size.y <= 0)
        return;
    // The picture is stretched to the whole panel, so its proportions are not kept in the preview.
    const wxImage scaled = m_previewBitmap.ConvertToImage().Scale(size.x, size.y, wxIMAGE_QUALITY_NORMAL);
    dc.DrawBitmap(wxBitmap(scaled), 0, 0);
}

void CReaderInfoDisplay::SelectSlide()
{
    ShowPreview();
    UpdateMoveButtons();
    // Remembered so that FillImageList can return to this slide after the list is rebuilt.
    if (SelectedKind() == ImageKind::Slides && m_listImages->GetSelection() != wxNOT_FOUND)
        m_nCurrentSlide = m_listImages->GetSelection();
}

void CReaderInfoDisplay::AddImages()
{
    const ImageKind kind = SelectedKind();
    const bool pdf = kind == ImageKind::Pdf;
    long style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    // Only slides accept several files at once; the other types hold one file each.
    if (kind == ImageKind::Slides)
        style |= wxFD_MULTIPLE;
    wxFileDialog dialog(this, wxFileSelectorPromptStr, wxEmptyString, pdf ? "*.pdf" : "*.png",
                        pdf ? "pdf Files|*.pdf|All Files(*.*)|*.*"
                            : "Picture Files|*.bmp;*.jpg;*.gif;*.tga;*.png;*.pgm;*.tif|All Files(*.*)|*.*",
                        style);
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxArrayString paths;
    dialog.GetPaths(paths);
    AddImageFiles(std::vector<wxString>(paths.begin(), paths.end()));
}

// Takes files for the selected type and stops at the first one that fails. If the second of three
// slides is refused, the first stays and the third is not tried.
void CReaderInfoDisplay::AddImageFiles(const std::vector<wxString>& files)
{
    const ImageKind kind = SelectedKind();
    if (files.empty())
        return;
    // New slides replace the old set instead of adding to it, and the old ones go before the new
    // files are checked. The empty-list test above keeps a call without files from wiping the set.
    if (kind == ImageKind::Slides) {
        for (FileChoice& slide : m_slides)
            ForgetTempFile(slide);
        m_nSlides = 0;
    }
    m_nCurrentSlide = 0;
    const Canvas canvas = kind == ImageKind::Logo ? m_profile.logo
                          : kind == ImageKind::Notice ? m_profile.notice
                                                      : m_profile.slide;
    for (const wxString& file : files) {
        if (kind == ImageKind::Slides && m_nSlides >= kMaxSlides)
            break; // further files are ignored
        std::string target;
        if (kind == ImageKind::Pdf) {
            // A PDF is used where it lies, with no copy or conversion, so it is not entered in
            // m_tempFiles.
            target = file.utf8_string();
        } else {
            target = MakeTempImageFile(m_profile.bJpeg);
            if (target.empty()) {
                ShowRefusal(ostrel::ui::LoadString(IDS_CANNOT_OPEN_FILE));
                break;
            }
            // Entered before the conversion, so that the destructor knows of the file from the
            // moment it may exist.
            m_tempFiles.insert(target);
            wxBusyCursor wait;
            if (!ConvertDisplayImage(file, target, canvas, m_profile.bJpeg)) {
                // Not a picture the console reads: nothing is made of it.
                m_tempFiles.erase(target);
                RemoveFile(target);
                ShowRefusal(ostrel::ui::LoadString(IDS_CANNOT_OPEN_FILE));
                break;
            }
        }
        // For pictures the converted file is checked, not the original: a photo of 3 MB passes if
        // its converted form is within the limit.
        if (!CheckChosenFile(target)) {
            // A refused PDF is not in the set, so the operator's own file is left alone.
            if (m_tempFiles.erase(target))
                RemoveFile(target);
            break;
        }
        // The name comes from the operator's file and the path from the one to send, so the list
        // does not show the temporary name.
        const FileChoice choice{ShownName(file), target};
        switch (kind) {
        case ImageKind::Logo:
            // The old picture is dropped only now that the new one has passed, so a refused file
            // leaves the former logo in place. The notice works the same way.
            ForgetTempFile(m_logo);
            m_logo = choice;
            break;
        case ImageKind::Notice:
            ForgetTempFile(m_notice);
            m_notice = choice;
            break;
        // The slide goes in at the old count, which then rises: with two slides held it lands at
        // index 2 and the count becomes 3. The test at the top of the loop keeps the index below
        // kMaxSlides.
        case ImageKind::Slides: m_slides[static_cast<size_t>(m_nSlides++)] = choice; break;
        case ImageKind::Pdf: m_pdf = choice; break;
        }
    }
    FillImageList();
}

void CReaderInfoDisplay::DeleteImage()
{
    switch (SelectedKind()) {
    case ImageKind::Logo: ForgetTempFile(m_logo); break;
    case ImageKind::Notice: ForgetTempFile(m_notice); break;
    case ImageKind::Pdf: m_pdf = FileChoice{}; break; // the chosen file itself stays
    case ImageKind::Slides: {
        const int selected = m_listImages->GetSelection();
        if (selected == wxNOT_FOUND || selected >= m_nSlides)
            return;
        // The file is removed while the choice still stands at its index; the rotation below moves
        // it.
        ForgetTempFile(m_slides[static_cast<size_t>(selected)]);
        // Closes the gap and keeps the order: deleting row 1 of A, B, C gives A, empty, C and then
        // A, C, empty.
        std::rotate(m_slides.begin() + selected, m_slides.begin() + selected + 1, m_slides.begin() + m_nSlides);
        m_slides[static_cast<size_t>(m_nSlides - 1)] = FileChoice{};
        --m_nSlides;
        // The selection stays on the same row, or moves to the new last one. Deleting row 2 of
        // three selects row 1; deleting the only slide gives 0.
        m_nCurrentSlide = std::min(selected, std::max(m_nSlides - 1, 0));
        break;
    }
    }
    FillImageList();
}

void CReaderInfoDisplay::MoveImageUp()
{
    const int selected = m_listImages->GetSelection();
    if (SelectedKind() != ImageKind::Slides || selected == wxNOT_FOUND || selected <= 0 || selected >= m_nSlides)
        return;
    // The whole choice is swapped, so the name and path stay together, and the order in m_slides
    // is the order in which the slides are written.
    std::swap(m_slides[static_cast<size_t>(selected)], m_slides[static_cast<size_t>(selected - 1)]);
    // The selection follows the moved slide, so repeated presses carry the same slide further.
    m_nCurrentSlide = selected - 1;
    FillImageList();
}

void CReaderInfoDisplay::MoveImageDown()
{
    const int selected = m_listImages->GetSelection();
    // Refusing the last row keeps selected + 1 within the slides in use; beyond them the array
    // holds empty choices.
    if (SelectedKind() != ImageKind::Slides || selected == wxNOT_FOUND || selected >= m_nSlides - 1)
        return;
    std::swap(m_slides[static_cast<size_t>(selected)], m_slides[static_cast<size_t>(selected + 1)]);
    m_nCurrentSlide = selected + 1;
    FillImageList();
}

// ---- Sounds ----

void CReaderInfoDisplay::EnableSoundGroup()
{
    const bool on = m_checkSounds->IsEnabled() && m_checkSounds->GetValue();
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_listSounds, m_btnAddSound, m_btnDeleteSound, m_btnPlay})
        w->Enable(on);
    // Delete and Play also depend on whether the selected row has a file, so the general enabling
    // above is narrowed here.
    if (on)
        UpdateSoundButtons();
}

int CReaderInfoDisplay::SelectedSoundRow() const
{
    // Starting at -1 searches from the first row; the result is -1 when nothing is selected, and
    // callers must test for it before using the row.
    return static_cast<int>(m_listSounds->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

void CReaderInfoDisplay::FillSoundList()
{
    // The rows stand; only the second column follows the slots.
    for (long row = 0; row < m_listSounds->GetItemCount(); ++row) {
        const auto slot = static_cast<size_t>(m_listSounds->GetItemData(row));
        m_listSounds->SetItem(row, 1, slot < m_sounds.size() ? m_sounds[slot].name : wxString());
    }
    // Some profiles want a row selected from the start. The first is taken only when none is
    // selected, so a refill does not move the operator's selection.
    if (m_profile.bFirstSoundRow && SelectedSoundRow() < 0 && m_listSounds->GetItemCount() > 0)
        m_listSounds->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                   wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    // Needed even when the selection stands, because a change in a slot alone sends no event.
    UpdateSoundButtons();
}

void CReaderInfoDisplay::UpdateSoundButtons()
{
    const bool on = m_checkSounds->IsEnabled() && m_checkSounds->GetValue();
    const int row = SelectedSoundRow();
    // The row is tested first, since -1 has no item data to look up a slot with.
    const bool hasFile = row >= 0 && !m_sounds[static_cast<size_t>(m_listSounds->GetItemData(row))].empty();
    m_btnAddSound->Enable(on && row >= 0);
    m_btnDeleteSound->Enable(on && hasFile);
    m_btnPlay->Enable(on && hasFile);
}

void CReaderInfoDisplay::AddSound()
{
    // Asked before the dialog opens, so that the operator does not pick a file that has no row to
    // go to. AddSoundFile makes the same test for itself.
    if (SelectedSoundRow() < 0) {
        ShowRefusal(ostrel::ui::LoadString(IDS_NO_SELECTED_DATA));
        return;
    }
    wxFileDialog dialog(this, wxFileSelectorPromptStr, wxEmptyString, "*.wav",
                        "Wave File (*.wav)|*.wav|All Files (*.*)|*.*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    AddSoundFile(dialog.GetPath());
}

void CReaderInfoDisplay::AddSoundFile(const wxString& path)
{
    const int row = SelectedSoundRow();
    if (row < 0) {
        ShowRefusal(ostrel::ui::LoadString(IDS_NO_SELECTED_DATA));
        return;
    }
    const std::string full = path.utf8_string();
    if (!CheckChosenFile(full))
        return;
    // Replaces any earlier sound of that row. The path is the operator's own file, not a copy, so
    // the file must still be there when the sound is played or written.
    m_sounds[static_cast<size_t>(m_listSounds->GetItemData(row))] = FileChoice{ShownName(path), full};
    FillSoundList();
}

void CReaderInfoDisplay::DeleteSound()
{
    const int row = SelectedSoundRow();
    if (row < 0)
        return;
    // Only the choice is emptied; the sound file itself stays on disk.
    m_sounds[static_cast<size_t>(m_listSounds->GetItemData(row))] = FileChoice{};
    FillSoundList();
}

void CReaderInfoDisplay::PlaySelectedSound()
{
    const int row = SelectedSoundRow();
    if (row < 0) {
        ShowRefusal(ostrel::ui::LoadString(IDS_NO_SELECTED_DATA));
        return;
    }
    const FileChoice& sound = m_sounds[static_cast<size_t>(m_listSounds->GetItemData(row))];
    if (sound.empty())
        return;
    wxBusyCursor wait;
    // Keeps the library from reporting a file it cannot play; such a file simply stays silent.
    wxLogNull quiet;
    wxSound player(wxString::FromUTF8(sound.path));
    // Play returns only when the sound has ended. The page is blocked meanwhile, but the local
    // player also lives long enough for the sound to finish.
    if (player.IsOk())
        player.Play(wxSOUND_SYNC);
}

// ---- Resource file and notice ----

void CReaderInfoDisplay::OnResourceListChange()
{
    // Follows the same rule as the enabling of the page: row 0 needs no file. The pointer test
    // covers profiles without a resource list, where the index would be -1.
    if (m_btnResourceFile)
        m_btnResourceFile->Enable(m_lists[static_cast<size_t>(m_profile.nResourceList)]->IsEnabled() &&
                                  m_lists[static_cast<size_t>(m_profile.nResourceList)]->GetSelection() > 0);
}

void CReaderInfoDisplay::ChooseResourceFile()
{
    if (m_profile.nResourceList < 0)
        return;
    wxFileDialog dialog(this, wxFileSelectorPromptStr, wxEmptyString, "*.rc",
                        "Resource File (*.rc)|*.rc|All Files (*.*)|*.*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    UseResourceFile(dialog.GetPath());
}

void CReaderInfoDisplay::UseResourceFile(const wxString& path)
{
    const std::string full = path.utf8_string();
    // A refused file leaves the earlier choice and its shown name as they were.
    if (!CheckChosenFile(full))
        return;
    m_resource = FileChoice{ShownName(path), full};
    if (m_editResourceFile)
        m_editResourceFile->ChangeValue(m_resource.name);
}

void CReaderInfoDisplay::OpenNoticeEditor()
{
    // The id is -1 after the page has been disabled. The right to change readers is tested again
    // here, not only when the button is enabled.
    if (m_nDeviceID < 0 || !CReaderInfoBasic::MayModifyDevices())
        return;
    CSetupNoticeDlg dialog(this);
    dialog.m_nDeviceID = static_cast<int>(m_nDeviceID);
    dialog.ShowModal();
}

// ---- The pages by model ----

CKVOReaderInfoDisplay::CKVOReaderInfoDisplay(wxWindow* parent, CReaderInfoBasic& container)
    : CReaderInfoDisplay(parent, container, KavioProfile())
{
    // The name lets wxWindow::FindWindowByName find the page. Otherwise this constructor only
    // picks the profile, as do the four below.
    SetName("CKVOReaderInfoDisplay");
}

CLNTReaderInfoDisplay::CLNTReaderInfoDisplay(wxWindow* parent, CReaderInfoBasic& container)
    : CReaderInfoDisplay(parent, container, LunetProfile())
{
    SetName("CLNTReaderInfoDisplay");
}

CTRVReaderInfoDisplay::CTRVReaderInfoDisplay(wxWindow* parent, CReaderInfoBasic& container)
    : CReaderInfoDisplay(parent, container, TarvoProfile())
{
    SetName("CTRVReaderInfoDisplay");
}

CVMRReaderInfoDisplay::CVMRReaderInfoDisplay(wxWindow* parent, CReaderInfoBasic& container)
    : CReaderInfoDisplay(parent, container, VimraProfile())
{
    SetName("CVMRReaderInfoDisplay");
}

CULVReaderInfoDisplay::CULVReaderInfoDisplay(wxWindow* parent, CReaderInfoBasic& container)
    : CReaderInfoDisplay(parent, container, UlvanProfile())
{
    SetName("CULVReaderInfoDisplay");
}

namespace ostrel::readers {

void RegisterDisplayPages()
{
    // The page registered before serves the other models.
    ReaderPageFactory before;
    // The earlier factory is copied, not kept as a pointer, because the registration below is made
    // under the same kind.
    if (const ReaderPageFactory* found = FindReaderPage(kKindDisplay))
        before = *found;
    // The function object outlives this call, so it holds its own copy of the earlier factory.
    // Each page is created as a child of parent, which destroys it in the usual way of wxWidgets
    // windows.
    RegisterReaderPage(kKindDisplay, [before](wxWindow* parent, CReaderInfoBasic& container) -> CReaderPage* {
        switch (container.GetModel().model) {
        case MODEL_KAVIO: return new CKVOReaderInfoDisplay(parent, container);
        case MODEL_LUNET: return new CLNTReaderInfoDisplay(parent, container);
        case MODEL_TARVO: return new CTRVReaderInfoDisplay(parent, container);
        case MODEL_VIMRA: return new CVMRReaderInfoDisplay(parent, container);
        case MODEL_ULVAN: return new CULVReaderInfoDisplay(parent, container);
        // Without an earlier page the result is null, so the caller must be ready for a model that
        // has no display page.
        default: return before ? before(parent, container) : nullptr;
        }
    });
}

} // namespace ostrel::readers
