#pragma once

// The "Private Information" dialog of the user basic page: the user's name, a
// photo preview and "Change", "Delete", "Save", "Cancel". A new photo is the
// chosen picture stretched to the preview's pixel size and kept as a PNG file
// in the temporary image folder. The private message, display duration and
// display count pass through the dialog's hidden controls.

#include <cstdint>
#include <string>

#include <wx/dialog.h>
#include <wx/image.h>

class wxChoice;
class wxTextCtrl;
class wxWindow;

class CSetupUserPhotoDlg : public wxDialog {
public:
    enum {
        IDD = 210,
        IDC_DELETE = 1255,
        IDC_CHANGE = 1301,
        IDC_DISPLAY_COUNT = 1434,
        IDC_DISPLAY_DURATION = 1435,
        IDC_PREVIEW = 1436,
        IDC_NAME = 1451,
        IDC_MESSAGE = 1452,
        IDC_SAVE = 1890,
    };
    // The preview's size in dialog units.
    static constexpr int kPreviewWidthDU = 83;
    static constexpr int kPreviewHeightDU = 74;
    // The largest photo file taken.
    static constexpr size_t kMaxPhotoBytes = 0x80000;

    explicit CSetupUserPhotoDlg(wxWindow* pParent = nullptr);

    // ---- Values handed in, and back after "Save" ----
    int m_nUserIdn = -1;
    wxString m_strUserID;
    wxString m_strDepartment;
    wxString m_strName;
    wxString m_strMessage;
    int m_nDisplayDays = 0;
    int m_nDisplayCount = 0;
    std::string m_strPhotoPath; // empty: no photo
    uint32_t m_nPhotoChecksum = 0;

    // The preview's size in pixels: a new photo is made at this size.
    wxSize m_sizePreview;

    // Handlers, reachable from tests.
    bool OnInitDialog();
    void OnBnClickedChange();
    void OnBnClickedDelete();
    void OnBnClickedSave();
    // Takes a picture file as the new photo (see the header).
    void UseImageFile(const wxString& path);

    wxTextCtrl* m_editName = nullptr;
    wxTextCtrl* m_editMessage = nullptr;
    wxChoice* m_comboDuration = nullptr;
    wxChoice* m_comboCount = nullptr;
    wxWindow* m_wndPreview = nullptr;
    // The photo on show, read from its file.
    wxImage m_imgPhoto;

protected:
    // Asks for a picture file; empty when the operator cancelled.
    virtual wxString ChoosePictureFile();

private:
    void LoadPreview();
    void OnPaintPreview();
};
