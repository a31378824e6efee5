/*
 * Lets the operator replace or remove a user's photo and passes the private message and display
 * limits through hidden controls. A chosen file is decoded, flattened onto white at the preview's
 * pixel size, encoded as PNG, checked against the size limit and written to the temporary folder.
 * Just then do the path and checksum change, and LoadPreview reads the written file back, so the
 * preview shows what was stored. Change and Delete alter the members at once, so the caller should
 * take them over only when the dialog ended with wxID_OK.
 */
#include "users/SetupUserPhotoDlg.h"

#include <numeric>
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/ui/Dialog.h"
#include "platform/ui/Images.h"
#include "shell/TempImageFolder.h"
#include "users/UserListText.h"

namespace {

// The position of an entry in its table is also its row in the choice. FillChoice and ChoiceValue
// therefore have to be given the same table.
struct Entry {
    const char* text;
    int value;
};
constexpr Entry kDurations[] = {
    {"No Limit", 0}, {"1 day", 1},   {"2 days", 2},   {"5 days", 5},   {"7 days", 7},
    {"10 days", 10}, {"15 days", 15}, {"20 days", 20}, {"25 days", 25}, {"30 days", 30},
};
constexpr Entry kCounts[] = {
    {"No Limit", 0}, {"Once a day", 1}, {"Twice a day", 2}, {"3 times a day", 3}, {"5 times a day", 5},
};

// A value that isn't in the table selects the first row. With kDurations, 7 selects "7 days",
// while 3 selects "No Limit", which Save then reads back as 0.
template <size_t N>
void FillChoice(wxChoice* choice, const Entry (&entries)[N], int value)
{
    choice->Clear();
    int selection = 0;
    for (size_t i = 0; i < N; ++i) {
        choice->Append(entries[i].text);
        if (entries[i].value == value)
            selection = static_cast<int>(i);
    }
    choice->SetSelection(selection);
}

template <size_t N>
int ChoiceValue(const wxChoice* choice, const Entry (&entries)[N])
{
    const int selection = choice->GetSelection();
    // GetSelection gives -1 when no row is selected, which counts as 0, the value for no limit.
    return selection >= 0 && static_cast<size_t>(selection) < N ? entries[selection].value : 0;
}

// The picture stretched over a white image of `size`, without transparency;
// a white image when the picture is not usable.
wxImage FitToFrame(const wxImage& picture, const wxSize& size)
{
    wxImage photo(size.x, size.y);
    photo.SetRGB(wxRect(size), 255, 255, 255);
    if (!picture.IsOk())
        return photo;
    // InitAlpha turns the mask into an alpha channel, so masked pixels blend to white below. It
    // changes the image, hence the copy of the const picture.
    wxImage source = picture.Copy();
    if (source.HasMask())
        source.InitAlpha();
    const wxImage scaled = source.Scale(size.x, size.y, wxIMAGE_QUALITY_BICUBIC);
    const unsigned char* rgb = scaled.GetData();
    const unsigned char* alpha = scaled.HasAlpha() ? scaled.GetAlpha() : nullptr;
    unsigned char* out = photo.GetData();
    const size_t pixels = static_cast<size_t>(size.x) * static_cast<size_t>(size.y);
    for (size_t i = 0; i < pixels; ++i)
        for (size_t c = 0; c < 3; ++c) {
            const unsigned a = alpha ? alpha[i] : 255u;
            // Blends over white, with 127 added so that the division rounds to the nearest value.
            // A colour of 100 at alpha 128 gives (12800 + 32385 + 127) / 255 = 177; alpha 0 gives
            // 255, and alpha 255 leaves the colour as it was.
            out[3 * i + c] = static_cast<unsigned char>((rgb[3 * i + c] * a + 255u * (255u - a) + 127u) / 255u);
        }
    return photo;
}

} // namespace

CSetupUserPhotoDlg::CSetupUserPhotoDlg(wxWindow* pParent) : wxDialog(pParent, wxID_ANY, "Private Information")
{
    m_editName = new wxTextCtrl(this, IDC_NAME, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    m_wndPreview = new wxWindow(this, IDC_PREVIEW, wxDefaultPosition, wxDefaultSize,
                                wxBORDER_THEME | wxFULL_REPAINT_ON_RESIZE);
    m_wndPreview->SetClientSize(ConvertDialogToPixels(wxSize(kPreviewWidthDU, kPreviewHeightDU)));
    m_wndPreview->SetMinSize(m_wndPreview->GetSize());
    m_wndPreview->SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Taken from the window rather than from the dialog units, as the conversion depends on the
    // font. UseImageFile makes the photo at exactly this size.
    m_sizePreview = m_wndPreview->GetClientSize();
    // Kept with the user but not edited here: hidden.
    m_editMessage = new wxTextCtrl(this, IDC_MESSAGE);
    m_comboDuration = new wxChoice(this, IDC_DISPLAY_DURATION);
    m_comboCount = new wxChoice(this, IDC_DISPLAY_COUNT);
    m_editMessage->Hide();
    m_comboDuration->Hide();
    m_comboCount->Hide();

    auto* change = new wxButton(this, IDC_CHANGE, "Change");
    auto* remove = new wxButton(this, IDC_DELETE, "Delete");
    auto* save = new wxButton(this, IDC_SAVE, "Save");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    save->SetDefault();

    auto* name = new wxBoxSizer(wxHORIZONTAL);
    name->Add(new wxStaticText(this, wxID_ANY, "Name"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    name->Add(m_editName, 1, wxALIGN_CENTER_VERTICAL);

    auto* photoButtons = new wxBoxSizer(wxVERTICAL);
    photoButtons->Add(change, 0, wxEXPAND | wxBOTTOM, 6);
    photoButtons->Add(remove, 0, wxEXPAND);
    auto* photo = new wxBoxSizer(wxHORIZONTAL);
    photo->Add(m_wndPreview, 0, wxRIGHT, 12);
    photo->Add(photoButtons, 0, wxALIGN_BOTTOM);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(save, 0, wxRIGHT, 6);
    buttons->Add(cancel, 0);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(name, 0, wxEXPAND | wxALL, 12);
    top->Add(photo, 0, wxLEFT | wxRIGHT, 12);
    top->Add(buttons, 0, wxEXPAND | wxALL, 12);
    SetSizerAndFit(top);
    CentreOnParent();

    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedChange(); }, IDC_CHANGE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedDelete(); }, IDC_DELETE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedSave(); }, IDC_SAVE);
    m_wndPreview->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaintPreview(); });
}

// Copies the handed-in members into the controls. They have to be set before the dialog is shown.
bool CSetupUserPhotoDlg::OnInitDialog()
{
    m_editName->ChangeValue(m_strName);
    m_editMessage->ChangeValue(m_strMessage);
    FillChoice(m_comboDuration, kDurations, m_nDisplayDays);
    FillChoice(m_comboCount, kCounts, m_nDisplayCount);
    LoadPreview();
    return true;
}

wxString CSetupUserPhotoDlg::ChoosePictureFile()
{
    wxFileDialog dialog(this, wxFileSelectorPromptStr, wxEmptyString, wxEmptyString,
                        "Picture Files|*.bmp;*.jpg;*.gif;*.tga;*.png;*.pgm;*.tif|All Files(*.*)|*.*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return {};
    return dialog.GetPath();
}

void CSetupUserPhotoDlg::OnBnClickedChange()
{
    m_strMessage = m_editMessage->GetValue();
    const wxString path = ChoosePictureFile();
    if (path.empty())
        return;
    UseImageFile(path);
}

// Each early return comes before the path and checksum are touched, so a failure leaves the
// current photo as it was.
void CSetupUserPhotoDlg::UseImageFile(const wxString& path)
{
    wxImage picture;
    {
        // A file that is no picture gives a white photo, without a message.
        wxLogNull quiet;
        picture.LoadFile(path, wxBITMAP_TYPE_ANY);
    }
    const wxImage photo = FitToFrame(picture, m_sizePreview);
    wxMemoryOutputStream png;
    if (!photo.SaveFile(png, wxBITMAP_TYPE_PNG))
        return;
    std::vector<unsigned char> bytes(png.GetSize());
    png.CopyTo(bytes.data(), bytes.size());
    // A photo above the limit is not taken, and its file is not written: the
    // photo on show may be the file of that name.
    if (bytes.size() > kMaxPhotoBytes)
        return;
    // The number is padded to ten digits: 42 gives "0000000042_new.png". The name depends on the
    // user alone, so a second change for the same user goes to the same file name.
    const std::string name =
        wxString::Format("%010u_new.png", static_cast<unsigned>(UserIDNumber(m_strUserID.utf8_string())))
            .utf8_string();
    const std::string written = ostrel::shell::WriteTempImageFile(name, bytes.data(), bytes.size());
    if (written.empty())
        return;
    // The checksum is the plain sum of the PNG file's bytes: 1, 2 and 250 give 253. At the size
    // limit it is at most 524288 * 255 = 133693440, so 32 bits are enough.
    m_nPhotoChecksum = std::accumulate(bytes.begin(), bytes.end(), uint32_t{0},
                                       [](uint32_t sum, unsigned char b) { return sum + b; });
    m_strPhotoPath = written;
    LoadPreview();
}

// Forgets the photo without removing its file from the disk. An empty path is what marks a user as
// having no photo.
void CSetupUserPhotoDlg::OnBnClickedDelete()
{
    m_strPhotoPath.clear();
    m_nPhotoChecksum = 0;
    LoadPreview();
}

void CSetupUserPhotoDlg::OnBnClickedSave()
{
    m_nDisplayDays = ChoiceValue(m_comboDuration, kDurations);
    m_nDisplayCount = ChoiceValue(m_comboCount, kCounts);
    m_strMessage = m_editMessage->GetValue();
    ostrel::ui::EndDialog(this, wxID_OK);
}

void CSetupUserPhotoDlg::LoadPreview()
{
    // Reset first, so that a missing or unreadable file leaves an invalid image and not the
    // previous photo.
    m_imgPhoto = wxImage();
    if (!m_strPhotoPath.empty()) {
        wxLogNull quiet;
        m_imgPhoto.LoadFile(wxString::FromUTF8(m_strPhotoPath), wxBITMAP_TYPE_ANY);
    }
    m_wndPreview->Refresh();
}

void CSetupUserPhotoDlg::OnPaintPreview()
{
    wxPaintDC dc(m_wndPreview);
    const wxSize size = m_wndPreview->GetClientSize();
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    if (!m_strPhotoPath.empty()) {
        if (m_imgPhoto.IsOk() && size.x > 0 && size.y > 0)
            dc.DrawBitmap(wxBitmap(m_imgPhoto.Scale(size.x, size.y, wxIMAGE_QUALITY_BICUBIC)), 0, 0);
        // A path whose file couldn't be loaded leaves the area white. The placeholder is kept for
        // users without a photo.
        return;
    }
    const wxBitmap empty = ostrel::ui::LoadEmbeddedBitmap("photo_empty.png");
    // Half the spare space goes on each side. A placeholder larger than the window gets negative
    // offsets and is cropped evenly.
    if (empty.IsOk())
        dc.DrawBitmap(empty, (size.x - empty.GetWidth()) / 2, (size.y - empty.GetHeight()) / 2, true);
}
