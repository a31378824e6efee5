#pragma once

// The Display/Sound tab of the readers with a screen of their own (Kavio,
// Lunet, Tarvo, Vimra, Ulvan): the display and sound settings record of the
// reader, and the pictures, PDF, sounds and resource file that go to the
// reader with it. Pictures are redrawn onto the model's screen size and saved
// as PNG or JPEG in the console's private temporary image folder; the write
// hands the library the paths of those files, and of the chosen PDF, sounds
// and resource file themselves.
//
// One class serves every model; a model is a profile (its lists, canvas sizes,
// picture format, sound events and the few rules that tell the models apart).
// The Vimra has the Lunet's lists with a Custom theme; the Ulvan a smaller
// screen, no PDF and no voice guidance.

#include <array>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/string.h>

#include "app/records/SectionRecords.h"
#include "readers/container/SectionPage.h"
#include "readers/pages/ChoiceTable.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxListBox;
class wxListCtrl;
class wxPanel;
class wxStaticText;
class wxTextCtrl;

namespace ostrel::readers::display {

// A list of the "Display/Sound" group and where its value lives in the
// settings record (offset -1: no field, the Resource File list).
struct SettingList {
    const char* pszLabel;
    std::span<const ChoiceEntry> table;
    int nOffset;          // of the i32 (or byte) field in ResourceConfig
    int nFallbackRow;     // the row a read falls back to
    bool bByte = false;   // a one-byte field holding 1 or 0
    bool bKeepRow = false; // a value with no row keeps the list's current row
};

enum class ImageKind { Logo = 0, Notice = 1, Slides = 2, Pdf = 4 };

struct Canvas {
    int width = 0, height = 0;
};

// The "..." button of the resource file after a good read of the reader.
enum class ResourceButton {
    FollowsList,   // enabled while the Resource File list is off "No Change"
    OnAfterRead,   // enabled; a change of the list then decides
    KeptAfterRead, // as the list stood when the read began; a change of the list then decides
};

struct DisplayProfile {
    uint32_t model;
    std::vector<SettingList> lists; // in the group's order
    int nLanguageList = -1;         // the Language list's index, -1: none
    int nVolumeList = -1;           // the Volume list's index
    int nResourceList = -1;         // the Resource File list's index, -1: none
    std::span<const ChoiceEntry> imageKinds;
    Canvas logo, notice, slide;
    bool bJpeg;                      // PNG otherwise
    std::span<const ChoiceEntry> soundEvents;
    bool bForgetSoundsOnRead;
    bool bResourceNeedsFile;         // the resource file goes only with a chosen file
    ResourceButton resourceButton = ResourceButton::FollowsList;
    bool bFirstSoundRow = false;     // a refresh with no sound row selected selects the first
};

const DisplayProfile& KavioProfile();
const DisplayProfile& LunetProfile();
const DisplayProfile& TarvoProfile();
const DisplayProfile& VimraProfile();
const DisplayProfile& UlvanProfile();

// The rows of the Volume list and the row of a stored volume (0-10), or -1
// when the volume is outside 0-109.
std::span<const ChoiceEntry> VolumeRows();
int VolumeRow(int volume);

// Redraws the picture at `source` stretched onto a white canvas of the given
// size and saves it at `target` as PNG or JPEG. False when the picture cannot
// be read or the file cannot be written.
bool ConvertDisplayImage(const wxString& source, const std::string& target, Canvas canvas, bool jpeg);

// A fresh file for a converted picture in the private temporary image folder,
// named "psimg" and a unique part; empty when none could be made.
std::string MakeTempImageFile(bool jpeg);

} // namespace ostrel::readers::display

class CReaderInfoDisplay : public CSectionPage {
public:
    // A file chosen on the page: the name shown and the path that goes to the reader.
    struct FileChoice {
        wxString name;
        std::string path;
        bool empty() const { return path.empty(); }
    };

    CReaderInfoDisplay(wxWindow* parent, CReaderInfoBasic& container,
                       const ostrel::readers::display::DisplayProfile& profile);
    ~CReaderInfoDisplay() override;

    int WriteToDevice(uint32_t nDeviceID, int nForce) override;

    // Settings.
    void ShowResourceConfig();
    void EnableDisplayControls(bool enable);
    const ResourceConfig& Config() const { return m_Config; }
    bool LanguageChanged() const { return m_bLanguageChanged; }

    // Pictures.
    void EnableImageGroup();
    void FillImageList();
    void ShowPreview();
    void UpdateMoveButtons();
    void SelectSlide();
    void AddImages();                                  // with the file dialog
    void AddImageFiles(const std::vector<wxString>& files); // the chosen files, in order
    void DeleteImage();
    void MoveImageUp();
    void MoveImageDown();
    ostrel::readers::display::ImageKind SelectedKind() const;
    void SelectKind(ostrel::readers::display::ImageKind kind);

    // Sounds.
    void EnableSoundGroup();
    void FillSoundList();
    void UpdateSoundButtons();
    void AddSound();                         // with the file dialog
    void AddSoundFile(const wxString& path); // the chosen file
    void DeleteSound();
    void PlaySelectedSound();
    // Resource file.
    void ChooseResourceFile();                  // with the file dialog
    void UseResourceFile(const wxString& path); // the chosen file
    void OnResourceListChange();
    // The notice editor for the reader the page holds.
    void OpenNoticeEditor();

    void ResetFileChoices();

    const ostrel::readers::display::DisplayProfile& Profile() const { return m_profile; }
    const FileChoice& Logo() const { return m_logo; }
    const FileChoice& Notice() const { return m_notice; }
    const FileChoice& Pdf() const { return m_pdf; }
    const FileChoice& Slide(int i) const { return m_slides[static_cast<size_t>(i)]; }
    int SlideCount() const { return m_nSlides; }
    int CurrentSlide() const { return m_nCurrentSlide; }
    const FileChoice& Sound(int slot) const { return m_sounds[static_cast<size_t>(slot)]; }
    const FileChoice& ResourceFile() const { return m_resource; }
    const std::string& PreviewFile() const { return m_strPreviewFile; }

    // Controls, reachable from tests.
    std::vector<wxChoice*> m_lists; // the profile's lists, in order
    wxTextCtrl* m_editResourceFile = nullptr;
    wxButton* m_btnResourceFile = nullptr;
    wxButton* m_btnNotice = nullptr;
    wxCheckBox* m_checkImages = nullptr;
    wxStaticText* m_labelType = nullptr;
    wxChoice* m_comboType = nullptr;
    wxListBox* m_listImages = nullptr;
    wxPanel* m_preview = nullptr;
    wxButton* m_btnAddImage = nullptr;
    wxButton* m_btnDeleteImage = nullptr;
    wxButton* m_btnUp = nullptr;
    wxButton* m_btnDown = nullptr;
    wxCheckBox* m_checkSounds = nullptr;
    wxListCtrl* m_listSounds = nullptr;
    wxButton* m_btnAddSound = nullptr;
    wxButton* m_btnDeleteSound = nullptr;
    wxButton* m_btnPlay = nullptr;

protected:
    int ReadSection(DeviceListItem* pDevice) override;
    int WriteSection(DeviceListItem* pDevice) override;
    void ClearSection() override;
    void EnableControls(bool enable) override { EnableDisplayControls(enable); }
    void FillControls() override { ShowResourceConfig(); }
    // Shown again for the reader it holds: the page stands as it was left.
    void ShowHeldSection() override {}

private:
    void BuildControls();
    int32_t Field(int offset) const;
    void SetField(int offset, int32_t value);
    // Selects each list's fallback row.
    void SelectFallbackRows();
    // Shows a refusal for 2000 ms.
    static void ShowRefusal(const wxString& text);
    // Whether a chosen file can go: readable, at most 512 KB, its path fits its slot.
    static bool CheckChosenFile(const std::string& path);
    void ForgetTempFile(FileChoice& choice);
    void OnPaintPreview();
    int SelectedSoundRow() const;
    void AskRestart(uint32_t nDeviceID);

    const ostrel::readers::display::DisplayProfile& m_profile;
    ResourceConfig m_Config{};
    ResourceFileRecord m_ResourceFile{};
    DisplayImageRecord m_Images{};
    DisplaySoundRecord m_Sounds{};
    bool m_bLanguageChanged = false;

    FileChoice m_logo, m_notice, m_pdf, m_resource;
    std::array<FileChoice, kMaxSlides> m_slides;
    int m_nSlides = 0;
    int m_nCurrentSlide = 0;
    std::array<FileChoice, kSoundSlots> m_sounds;
    std::string m_strPreviewFile;
    wxBitmap m_previewBitmap;
    std::string m_strPreviewShown;
    // Every temporary file this page made and has not deleted yet.
    std::set<std::string> m_tempFiles;
};

// The pages by their model.
class CKVOReaderInfoDisplay : public CReaderInfoDisplay {
public:
    CKVOReaderInfoDisplay(wxWindow* parent, CReaderInfoBasic& container);
};
class CLNTReaderInfoDisplay : public CReaderInfoDisplay {
public:
    CLNTReaderInfoDisplay(wxWindow* parent, CReaderInfoBasic& container);
};
class CTRVReaderInfoDisplay : public CReaderInfoDisplay {
public:
    CTRVReaderInfoDisplay(wxWindow* parent, CReaderInfoBasic& container);
};
class CVMRReaderInfoDisplay : public CReaderInfoDisplay {
public:
    CVMRReaderInfoDisplay(wxWindow* parent, CReaderInfoBasic& container);
};
class CULVReaderInfoDisplay : public CReaderInfoDisplay {
public:
    CULVReaderInfoDisplay(wxWindow* parent, CReaderInfoBasic& container);
};

namespace ostrel::readers {

// The Display/Sound page of the Kavio, Lunet, Tarvo, Vimra and Ulvan; other
// models keep the page registered before (or their held section or placeholder).
void RegisterDisplayPages();

} // namespace ostrel::readers
