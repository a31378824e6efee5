/*
 * Runs the dialog for template encryption, its key and the template format. Clicks change the
 * dialog's own members after a warning has been accepted; the application's flag and format are
 * changed when Save is pressed. The key is different: the key button works on the application at
 * once, so the other ways out must copy m_SavedKeyA back over m_WorkKeyA. Save deals with the
 * format first and the encryption second, each with its own question, and puts the old value back
 * when the option cannot be written.
 */
#include "app/FingerprintOption.h"

#include <cstring>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "app/FrameServices.h"
#include "app/PalisarApp.h"
#include "app/records/EncryptionRecords.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"

namespace {

constexpr int IDS_ENCRYPTION_CHANGED_QUESTION = 10724;
constexpr int IDS_ENCRYPTION_CHANGE_CANCELED = 10725;
constexpr int IDS_FAIL_TO_SAVE_PARAMETER = 10727;
constexpr int IDS_SECURITY_WARNING = 10729;
constexpr int IDS_TEMPLATE_FORMAT_WARNING = 10730;
constexpr int IDS_TEMPLATE_FORMAT_QUESTION = 10742;
constexpr int IDS_TEMPLATE_FORMAT_CANCELED = 10743;
constexpr int kMessageMs = 2000;

void ShowMessage(int stringId)
{
    if (IFrameServices* frame = GetFrameServices())
        frame->ShowMessageDlgByID(stringId, kMessageMs);
}

bool AskYesNo(int stringId, long icon, wxWindow* parent)
{
    return ostrel::ui::MessageBoxId(stringId, wxYES_NO | icon, parent) == wxID_YES;
}

} // namespace

// Builds the controls and binds the handlers; the boxes get their values later, in OnInitDialog.
CFingerprintOption::CFingerprintOption(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "Fingerprint")
{
    auto* security = new wxStaticBoxSizer(wxVERTICAL, this, "Security Option");
    m_checkUseEncryption = new wxCheckBox(security->GetStaticBox(), IDC_CHECK_USE_ENCRYPTION,
                                          "Use Fingerprint Template Encryption");
    m_btnChangeKey = new wxButton(security->GetStaticBox(), IDC_BUTTON_CHANGE_KEY, "Change Encryption Key");
    security->Add(m_checkUseEncryption, 0, wxALL, 10);
    security->Add(m_btnChangeKey, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);

    auto* format = new wxStaticBoxSizer(wxVERTICAL, this, "Template Format Option");
    m_checkUseIso = new wxCheckBox(format->GetStaticBox(), IDC_CHECK_USE_ISO, "Use ISO Format Template ");
    m_checkUseAnsi = new wxCheckBox(format->GetStaticBox(), IDC_CHECK_USE_ANSI, "Use ANSI378 Format Template");
    format->Add(m_checkUseIso, 0, wxALL, 10);
    format->Add(m_checkUseAnsi, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);

    auto* buttons = new wxStdDialogButtonSizer;
    auto* save = new wxButton(this, wxID_OK, "Save");
    save->SetDefault();
    buttons->AddButton(save);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(security, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);
    top->Add(format, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);
    top->Add(buttons, 0, wxEXPAND | wxALL, 12);
    SetSizerAndFit(top);
    CentreOnParent();

    Bind(wxEVT_INIT_DIALOG, &CFingerprintOption::OnInitDialog, this);
    Bind(wxEVT_BUTTON, &CFingerprintOption::OnBnClickedChangeKey, this, IDC_BUTTON_CHANGE_KEY);
    Bind(wxEVT_CHECKBOX, &CFingerprintOption::OnBnClickedUseEncryption, this, IDC_CHECK_USE_ENCRYPTION);
    Bind(wxEVT_CHECKBOX, &CFingerprintOption::OnBnClickedUseIso, this, IDC_CHECK_USE_ISO);
    Bind(wxEVT_CHECKBOX, &CFingerprintOption::OnBnClickedUseAnsi, this, IDC_CHECK_USE_ANSI);
    Bind(wxEVT_BUTTON, &CFingerprintOption::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CFingerprintOption::OnCancel, this, wxID_CANCEL);
    // Closing the window is turned into a Cancel click, so that the working key is restored on
    // this path too.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
        OnCancel(cancel);
    });
}

void CFingerprintOption::OnInitDialog(wxInitDialogEvent&)
{
    const CPalisarApp& app = TheApp();
    // The flag is brought to 0 or 1, which OnOK later compares and stores as text. Format 1 checks
    // the ISO box, 2 the ANSI box, and another value such as 0 leaves both clear.
    m_bUseEncryption = app.m_bTemplateEncryption ? 1 : 0;
    m_bUseIso = app.m_nTemplateFormat == 1;
    m_bUseAnsi = app.m_nTemplateFormat == 2;
    // SetValue sends no check-box event, so filling the boxes does not raise the warnings.
    m_checkUseEncryption->SetValue(m_bUseEncryption);
    m_checkUseIso->SetValue(m_bUseIso);
    m_checkUseAnsi->SetValue(m_bUseAnsi);
    m_btnChangeKey->Enable(m_bUseEncryption);
}

// A Yes is remembered through the reference for as long as the dialog object lives; after a No the
// next click asks again. The key button and the encryption box share one flag, so one Yes covers
// both.
bool CFingerprintOption::Warned(int& warned, int warningId)
{
    if (!warned) {
        if (!AskYesNo(warningId, wxICON_WARNING, this))
            return false;
        warned = 1;
    }
    return true;
}

void CFingerprintOption::OnBnClickedChangeKey(wxCommandEvent&)
{
    if (!Warned(m_bSecurityWarned, IDS_SECURITY_WARNING))
        return;
    TheApp().ChangeDataKey();
}

bool CFingerprintOption::ClickedAfterWarning(wxCheckBox* box, int& warned, int warningId)
{
    if (Warned(warned, warningId))
        return true;
    // The click has already toggled the box, so toggling it again restores the old state. This
    // sends no event and does not come back here.
    box->SetValue(!box->GetValue());
    return false;
}

void CFingerprintOption::OnBnClickedUseEncryption(wxCommandEvent&)
{
    if (!ClickedAfterWarning(m_checkUseEncryption, m_bSecurityWarned, IDS_SECURITY_WARNING))
        return;
    m_bUseEncryption = m_checkUseEncryption->GetValue();
    m_btnChangeKey->Enable(m_bUseEncryption);
}

// Checking one box clears the other, while unchecking leaves both clear, which means format 0.
// Example: with ISO checked, a click on ANSI gives m_bUseAnsi = 1 and m_bUseIso = 0, and Save then
// chooses format 2.
void CFingerprintOption::ClickedFormat(wxCheckBox* box, int& use, int& warned, wxCheckBox* other, int& otherUse)
{
    if (!ClickedAfterWarning(box, warned, IDS_TEMPLATE_FORMAT_WARNING))
        return;
    use = box->GetValue();
    if (use) {
        other->SetValue(false);
        otherUse = 0;
    }
}

void CFingerprintOption::OnBnClickedUseIso(wxCommandEvent&)
{
    ClickedFormat(m_checkUseIso, m_bUseIso, m_bIsoWarned, m_checkUseAnsi, m_bUseAnsi);
}

void CFingerprintOption::OnBnClickedUseAnsi(wxCommandEvent&)
{
    ClickedFormat(m_checkUseAnsi, m_bUseAnsi, m_bAnsiWarned, m_checkUseIso, m_bUseIso);
}

bool CFingerprintOption::SaveTemplateFormat()
{
    // With neither format warning accepted, ClickedFormat has put each click back, so the format
    // cannot have changed.
    if (!m_bIsoWarned && !m_bAnsiWarned)
        return true;
    CPalisarApp& app = TheApp();
    const int chosen = m_bUseIso ? 1 : m_bUseAnsi ? 2 : 0;
    if (chosen == app.m_nTemplateFormat)
        return true;
    if (!AskYesNo(IDS_TEMPLATE_FORMAT_QUESTION, wxICON_QUESTION, this)) {
        ShowMessage(IDS_TEMPLATE_FORMAT_CANCELED);
        // Declining the format is no failure: true lets OnOK go on with the encryption part, and
        // the stored format stays as it was.
        return true;
    }
    const int previous = app.m_nTemplateFormat;
    app.m_nTemplateFormat = chosen;
    if (!WriteAdminOption(ADMIN_OPTION_TEMPLATE_FORMAT, std::to_string(chosen))) {
        // Nothing changed: a second Save asks and writes again.
        app.m_nTemplateFormat = previous;
        ShowMessage(IDS_FAIL_TO_SAVE_PARAMETER);
        return false;
    }
    // Runs after the option is stored, with m_nTemplateFormat already holding the new format.
    app.ApplyTemplateFormatChange();
    return true;
}

void CFingerprintOption::OnOK(wxCommandEvent&)
{
    // A failed format write keeps the dialog open and leaves the encryption untouched. If the
    // format succeeds and the encryption write below fails, a second Save finds the format equal
    // and does not ask about it again.
    if (!SaveTemplateFormat())
        return;

    CPalisarApp& app = TheApp();
    // Both the flag and the key must equal their saved values to skip the change. With encryption
    // still on but a new key in m_WorkKeyA, the memcmp is nonzero and the question is asked.
    if (m_bUseEncryption == app.m_bTemplateEncryptionSaved &&
        std::memcmp(app.m_WorkKeyA, app.m_SavedKeyA, sizeof app.m_WorkKeyA) == 0) {
        ostrel::ui::EndDialog(this, wxID_OK);
        return;
    }
    if (!AskYesNo(IDS_ENCRYPTION_CHANGED_QUESTION, wxICON_QUESTION, this)) {
        // After No the new key is dropped, but the dialog still closes with wxID_OK; a format
        // saved a moment ago stays in force.
        std::memcpy(app.m_WorkKeyA, app.m_SavedKeyA, sizeof app.m_WorkKeyA);
        ShowMessage(IDS_ENCRYPTION_CHANGE_CANCELED);
        ostrel::ui::EndDialog(this, wxID_OK);
        return;
    }
    const int previous = app.m_bTemplateEncryption;
    app.m_bTemplateEncryption = m_bUseEncryption;
    if (!WriteAdminOption(ADMIN_OPTION_TEMPLATE_ENCRYPTION, std::to_string(m_bUseEncryption))) {
        // The old flag returns, but the new working key is kept and the dialog stays open: another
        // Save can try again, and Cancel drops the key.
        app.m_bTemplateEncryption = previous;
        ShowMessage(IDS_FAIL_TO_SAVE_PARAMETER);
        return;
    }
    app.ApplyTemplateEncryptionChange();
    if (IFrameServices* frame = GetFrameServices())
        frame->ReloadSelection();
    ostrel::ui::EndDialog(this, wxID_OK);
}

void CFingerprintOption::OnCancel(wxCommandEvent&)
{
    CPalisarApp& app = TheApp();
    // Only the key needs restoring, since the choices made in the boxes live in the dialog's
    // members until Save.
    std::memcpy(app.m_WorkKeyA, app.m_SavedKeyA, sizeof app.m_WorkKeyA);
    ostrel::ui::EndDialog(this, wxID_CANCEL);
}
