/*
 * Drives the option dialog and two challenge dialogs around a reader's lock password. The option
 * dialog stores the lock-at-exit flag in the application and sends a password change, as a pair of
 * derived keys, to the eligible local readers one after another. The two challenge dialogs share a
 * base with the device list and the hex display: one has the reader's challenge put in a temporary
 * file, shows it and saves a copy, the other checks a reply file and hands its path to the device
 * call. Each ShowModal override runs OnInitDialog itself before the modal loop starts.
 */
#include "devices/AutoLocking.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/FrameServices.h"
#include "app/PalisarApp.h"
#include "app/core/CodeFile.h"
#include "app/core/Digest.h"
#include "app/core/ManagerHub.h"
#include "app/core/ResultCodes.h"
#include "app/records/DeviceListItem.h"
#include "app/records/ops/DeployOps.h"
#include "app/records/ops/FleetOps.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "shell/FrameViews.h"
#include "shell/MainFrame.h"

namespace {

constexpr int IDS_PASSWORDS_DIFFER = 10109;
constexpr int IDS_WRITE_CHALLENGE_SUCCESS = 10669;
constexpr int IDS_WRITE_CHALLENGE_FAILED = 10670;
constexpr int IDS_READ_CHALLENGE_SUCCESS = 10671;
constexpr int IDS_CHANGE_LOCK_SUCCESS = 10675;
// This text and IDS_SKIP_LOCKED are used as format strings with one int, the displayed device ID,
// so a changed or translated text must keep exactly one integer placeholder.
constexpr int IDS_CHANGE_LOCK_FAILED = 10676;
constexpr int IDS_SKIP_LOCKED = 10677;
constexpr int IDS_CHANGE_LOCK_OPTION = 10885;
constexpr int IDS_LOCK_PASSWORD_SERVER = 11682;

constexpr char kEmptyLockPassword[] = "Enter the new lock password: a reader cannot be given an empty one.";
constexpr char kReadChallengeFailed[] = "Fail to read challenge code";
constexpr char kCodeFileFilter[] = "*.dat";

void StatusMessage(const wxString& text)
{
    // Without a main frame the text is dropped silently, so nothing may depend on the operator
    // having seen it.
    if (IFrameServices* frame = GetFrameServices())
        frame->ShowMessageDlg(text, 2000);
}

void StatusMessageId(int stringId)
{
    StatusMessage(ostrel::ui::LoadString(stringId));
}

// Derives the key from the password's UTF-8 bytes. The length passed on counts bytes, not
// characters: "é" is one character but two bytes.
LockKey KeyOf(uint32_t model, const wxString& password)
{
    const wxScopedCharBuffer text = password.utf8_str();
    LockKey key = MakeLockKey(model, std::string_view(text.data(), text.length())).value_or(LockKey{});
    // The wipe has to follow MakeLockKey, which reads these bytes through a view that owns no
    // copy. The const_cast is needed because the buffer gives only const access.
    WipeMemory(const_cast<char*>(text.data()), text.length());
    return key;
}

// The name prefix of a model's temporary challenge file; null for a model without a challenge.
const char* ChallengePrefix(uint32_t model)
{
    // ReadChallengeCode stops at a null prefix, so a new model with a challenge must be added here
    // before the Get button does anything for it. Models that share a prefix still get separate
    // files, because mkstemp makes the rest of the name unique.
    switch (model) {
    case MODEL_KAVIO: return "kvch";
    case MODEL_ORVEX:
    case MODEL_WENLO:
    case MODEL_YARROW:
    case MODEL_RUNDO: return "orch";
    case MODEL_SELKA: return "slch";
    case MODEL_TARVO:
    case MODEL_ULVAN:
    case MODEL_LUNET:
    case MODEL_VIMRA: return "tvch";
    default: return nullptr;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Auto Locking

COptionAutoLocking::COptionAutoLocking(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Auto Locking")
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_checkLockAtExit = new wxCheckBox(this, IDC_CHECK_LOCK_AT_EXIT, "Lock all Devices when exit VARNEK_vql");
    top->Add(m_checkLockAtExit, 0, wxALL, 12);

    auto* change = new wxStaticBoxSizer(wxVERTICAL, this);
    // The controls are children of the static box, as wxWidgets advises for a wxStaticBoxSizer,
    // not of the dialog itself. FindWindow in EnableLockGroups still reaches them because it
    // searches all descendants.
    wxWindow* changeBox = change->GetStaticBox();
    m_checkChangePassword = new wxCheckBox(changeBox, IDC_CHECK_CHANGE_PASSWORD, "Change Lock Password");
    change->Add(m_checkChangePassword, 0, wxALL, 6);
    auto* grid = new wxFlexGridSizer(2, wxSize(12, 6));
    grid->AddGrowableCol(1);
    // Each call adds a label and then its field, which fill the two columns of one grid row;
    // adding them in another order would shift all the rows after it.
    auto addField = [&](int id, const char* label) {
        auto* edit = new wxTextCtrl(changeBox, id, wxEmptyString, wxDefaultPosition, wxSize(200, -1), wxTE_PASSWORD);
        edit->SetMaxLength(kMaxPassword);
        grid->Add(new wxStaticText(changeBox, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(edit, 1, wxEXPAND);
        return edit;
    };
    m_editOldPassword = addField(IDC_EDIT_OLD_PASSWORD, "Old Password");
    m_editNewPassword = addField(IDC_EDIT_NEW_PASSWORD, "New Password");
    m_editRetypePassword = addField(IDC_EDIT_RETYPE_PASSWORD, "Retype New Password");
    change->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 24);
    auto* changeButtons = new wxBoxSizer(wxHORIZONTAL);
    changeButtons->AddStretchSpacer();
    changeButtons->Add(new wxButton(changeBox, IDC_BUTTON_CHANGE_OK, "OK"), 0, wxRIGHT, 6);
    changeButtons->Add(new wxButton(changeBox, IDC_BUTTON_CHANGE_CANCEL, "Cancel"));
    change->Add(changeButtons, 0, wxEXPAND | wxALL, 6);
    top->Add(change, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);

    auto* reset = new wxStaticBoxSizer(wxVERTICAL, this);
    wxWindow* resetBox = reset->GetStaticBox();
    m_checkInitPassword = new wxCheckBox(resetBox, IDC_CHECK_INIT_PASSWORD, "Initialize Password ");
    reset->Add(m_checkInitPassword, 0, wxALL, 6);
    auto* resetButtons = new wxBoxSizer(wxHORIZONTAL);
    resetButtons->Add(new wxButton(resetBox, IDC_BUTTON_GET_CHALLENGE, "Get Challenge Code"), 0, wxRIGHT, 6);
    resetButtons->Add(new wxButton(resetBox, IDC_BUTTON_UNLOCK_DEVICE, "Unlock Device and Password to Default"));
    reset->Add(resetButtons, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
    top->Add(reset, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(top);

    m_checkLockAtExit->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnLockAtExit(); });
    m_checkChangePassword->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnLockGroupCheck(); });
    m_checkInitPassword->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnLockGroupCheck(); });
    // Button events travel up from the static boxes to the dialog, so they can be bound here by
    // ID.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnGetChallengeCode(); }, IDC_BUTTON_GET_CHALLENGE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnUnlockDevice(); }, IDC_BUTTON_UNLOCK_DEVICE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChangeLockPassword(); }, IDC_BUTTON_CHANGE_OK);
    // The password group's Cancel closes the dialog, as its title bar's button does.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ostrel::ui::EndDialog(this, wxID_CANCEL); },
         IDC_BUTTON_CHANGE_CANCEL);
    // Both ways of cancelling end the modal loop instead of destroying the window, so ShowModal
    // goes on to ForgetPasswords.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { ostrel::ui::EndDialog(this, wxID_CANCEL); });
}

int COptionAutoLocking::ShowModal()
{
    // The setup runs here, before the window appears, so the boxes and the enabled state are right
    // from the first paint. ForgetPasswords follows the modal loop for every result, so typed
    // passwords do not stay in the dialog after Cancel either.
    OnInitDialog();
    CentreOnParent();
    const int result = wxDialog::ShowModal();
    ForgetPasswords();
    return result;
}

void COptionAutoLocking::OnInitDialog()
{
    // Only the lock-at-exit box reflects a stored option. The other two start unticked at each
    // opening, which leaves their fields and buttons disabled until the operator ticks the group.
    m_bLockAtExit = TheApp().m_nLockDevice != 0;
    m_bChangePassword = false;
    m_bInitPassword = false;
    UpdateData(false);
    EnableLockGroups();
}

void COptionAutoLocking::UpdateData(bool bSaveAndValidate)
{
    if (bSaveAndValidate) {
        m_bLockAtExit = m_checkLockAtExit->GetValue();
        m_bChangePassword = m_checkChangePassword->GetValue();
        m_bInitPassword = m_checkInitPassword->GetValue();
        m_strOldPassword = m_editOldPassword->GetValue();
        m_strNewPassword = m_editNewPassword->GetValue();
        m_strRetypePassword = m_editRetypePassword->GetValue();
    } else {
        // Neither SetValue on a check box nor ChangeValue on a text field sends an event, so
        // restoring the controls does not call OnLockAtExit again and repeat its question.
        m_checkLockAtExit->SetValue(m_bLockAtExit);
        m_checkChangePassword->SetValue(m_bChangePassword);
        m_checkInitPassword->SetValue(m_bInitPassword);
        m_editOldPassword->ChangeValue(m_strOldPassword);
        m_editNewPassword->ChangeValue(m_strNewPassword);
        m_editRetypePassword->ChangeValue(m_strRetypePassword);
    }
}

// Works from the members, not from the boxes, so UpdateData(true) has to run first after a click.
// The password group's Cancel is disabled along with its group; the title bar still closes the
// dialog then.
void COptionAutoLocking::EnableLockGroups()
{
    for (int id : {IDC_EDIT_OLD_PASSWORD, IDC_EDIT_NEW_PASSWORD, IDC_EDIT_RETYPE_PASSWORD, IDC_BUTTON_CHANGE_OK,
                   IDC_BUTTON_CHANGE_CANCEL})
        FindWindow(id)->Enable(m_bChangePassword);
    for (int id : {IDC_BUTTON_GET_CHALLENGE, IDC_BUTTON_UNLOCK_DEVICE})
        FindWindow(id)->Enable(m_bInitPassword);
}

void COptionAutoLocking::OnLockAtExit()
{
    // The box has already flipped when the question appears, but m_bLockAtExit still has the old
    // value. With the option off, ticking the box and answering No copies false back, and the box
    // is unticked again.
    if (ostrel::ui::MessageBoxId(IDS_CHANGE_LOCK_OPTION, wxYES_NO | wxICON_WARNING, this) != wxID_YES) {
        UpdateData(false); // the box goes back as it was
        return;
    }
    UpdateData(true);
    // Any non-zero m_nLockDevice counts as on, so the comparison is made between booleans. The
    // option is saved only when it really changes.
    if (m_bLockAtExit != (TheApp().m_nLockDevice != 0)) {
        TheApp().m_nLockDevice = m_bLockAtExit ? 1 : 0;
        TheApp().SaveLockDeviceOption();
    }
    EnableLockGroups();
}

void COptionAutoLocking::OnLockGroupCheck()
{
    // The new ticks must be in the members before EnableLockGroups reads them.
    UpdateData(true);
    EnableLockGroups();
}

void COptionAutoLocking::OnGetChallengeCode()
{
    // The dialog lives on the stack, so its destructor removes the temporary challenge file as
    // soon as this handler returns.
    CGetChallengeCode dialog(this);
    dialog.ShowModal();
}

void COptionAutoLocking::OnUnlockDevice()
{
    CSetChallengeCode dialog(this);
    dialog.ShowModal();
}

void COptionAutoLocking::OnChangeLockPassword()
{
    // This message comes before the input is checked, so it also appears when the passwords are
    // then refused.
    ostrel::ui::MessageBoxId(IDS_LOCK_PASSWORD_SERVER, wxOK, this);
    if (ChangeLockPassword() != 1)
        return; // the input is kept to be corrected
    // Readers that failed do not hold the dialog open: they are listed by their displayed ID, and
    // the dialog then closes with wxID_OK as after a full success.
    if (m_notChanged.empty()) {
        StatusMessageId(IDS_CHANGE_LOCK_SUCCESS);
    } else {
        wxString text = "The locking password is not changed on these readers:";
        for (uint32_t id : m_notChanged)
            text += wxString::Format("\nDevice[ID:%u]", DisplayDeviceID(id));
        ostrel::ui::MessageBox(text, wxOK | wxICON_WARNING, this);
    }
    ForgetPasswords();
    ostrel::ui::EndDialog(this, wxID_OK);
}

int COptionAutoLocking::ChangeLockPassword()
{
    UpdateData(true);
    // Cleared before the input checks, so a refused attempt leaves no readers listed from an
    // earlier run.
    m_notChanged.clear();
    // Tested before the comparison below, because an empty password and an empty retype would
    // match each other.
    if (m_strNewPassword.empty()) {
        ostrel::ui::MessageBox(kEmptyLockPassword, wxOK | wxICON_EXCLAMATION, this);
        m_editNewPassword->SetFocus();
        return 0;
    }
    // The readers compare the key exactly: letter case counts.
    if (m_strNewPassword != m_strRetypePassword) {
        ostrel::ui::MessageBoxId(IDS_PASSWORDS_DIFFER, wxOK | wxICON_EXCLAMATION, this);
        m_editRetypePassword->SetFocus();
        return 0;
    }
    // One pair of keys serves the whole loop. Both are made for MODEL_ORVEX, and the loop admits
    // only models that pass IsFirstGenerationLockModel.
    m_OldKey = KeyOf(MODEL_ORVEX, m_strOldPassword);
    m_NewKey = KeyOf(MODEL_ORVEX, m_strNewPassword);

    if (CObLinkedList* devices = TheApp().m_pDeviceList) {
        for (DeviceListItem* device : devices->Items<DeviceListItem>()) {
            // A reader must pass all three tests: lock model, direct attachment, and being local
            // to this PC. Those skipped here do not enter m_notChanged, so the closing list names
            // only readers that were really tried.
            if (!IsFirstGenerationLockModel(device->nModel) || !device->bDirect ||
                !TheApp().IsLocalReader(device->nDeviceID))
                continue;
            // The status is asked first, so a reader that does not answer properly is never sent
            // the keys. Any negative status closes its socket and lists it; DEVICE_STATUS_LOCKED
            // also gets a message of its own.
            const int status = OSTREL_CALL(Fleet, GetDeviceStatusFromDevice, device);
            if (status < 0) {
                OSTREL_CALL(Deploy, CloseFromDeviceSocket, device);
                if (status == DEVICE_STATUS_LOCKED)
                    ostrel::ui::MessageBox(wxString::Format(ostrel::ui::LoadString(IDS_SKIP_LOCKED),
                                                            static_cast<int>(DisplayDeviceID(device->nDeviceID))),
                                           wxOK, this);
                m_notChanged.push_back(device->nDeviceID);
                continue;
            }
            // A refusal does not stop the loop, and nothing is rolled back. If the second of three
            // readers refuses, the first and third have the new password, the second is listed in
            // m_notChanged, and the method still returns 1.
            if (OSTREL_CALL(Fleet, ExecuteChangeLockPasswordORVXToDevice, device, m_OldKey.data(), m_NewKey.data()) < 0) {
                StatusMessage(wxString::Format(ostrel::ui::LoadString(IDS_CHANGE_LOCK_FAILED),
                                               static_cast<int>(DisplayDeviceID(device->nDeviceID))));
                m_notChanged.push_back(device->nDeviceID);
            }
        }
    }
    // The keys are members and would otherwise live as long as the dialog. They can be zeroed only
    // after the loop, since each device call reads them.
    m_OldKey.fill(0);
    m_NewKey.fill(0);
    return 1;
}

// Members and fields are emptied together: with only the fields cleared, the next
// UpdateData(false) would copy the old passwords back into them.
void COptionAutoLocking::ForgetPasswords()
{
    m_strOldPassword.clear();
    m_strNewPassword.clear();
    m_strRetypePassword.clear();
    m_editOldPassword->ChangeValue(wxEmptyString);
    m_editNewPassword->ChangeValue(wxEmptyString);
    m_editRetypePassword->ChangeValue(wxEmptyString);
}

// ---------------------------------------------------------------------------
// Challenge codes

CChallengeCodeDialog::CChallengeCodeDialog(wxWindow* parent, const wxString& title, const wxString& hint)
    : wxDialog(parent, wxID_ANY, title)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_staticDevice = new wxStaticText(this, IDC_STATIC_DEVICE, "Device ID");
    m_listDevice = new wxChoice(this, IDC_LIST_DEVICE, wxDefaultPosition, wxSize(260, -1));
    row->Add(m_staticDevice, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    row->Add(m_listDevice, 1, wxEXPAND);
    top->Add(row, 0, wxEXPAND | wxALL, 12);

    m_editCode = new wxTextCtrl(this, IDC_EDIT_CODE, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    wxFont font(wxFontInfo(12).Family(wxFONTFAMILY_TELETYPE));
    m_editCode->SetFont(font);
    // The font must be set before this measurement. One row of the code is 16 bytes, which is 32
    // hex digits, and in a fixed-pitch font 32 zeros are exactly as wide; two such rows give the
    // height, and the added pixels leave room around the text.
    const wxSize cell = m_editCode->GetTextExtent(wxString('0', 32));
    m_editCode->SetMinSize(wxSize(cell.x + 24, cell.y * 2 + 20));
    top->Add(m_editCode, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
    m_staticHint = new wxStaticText(this, IDC_STATIC_HINT, hint);
    top->Add(m_staticHint, 0, wxALL, 12);
    // The row starts with only a stretch spacer, which pushes to the right the buttons that the
    // derived constructors append. The dialog is therefore not fitted here but at the end of those
    // constructors.
    m_buttons = new wxBoxSizer(wxHORIZONTAL);
    m_buttons->AddStretchSpacer();
    top->Add(m_buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizer(top);
}

wxString CChallengeCodeDialog::FormatCode(const uint8_t code[32])
{
    wxString text;
    for (size_t i = 0; i < kCodeFileSize; ++i) {
        // Breaks the text after the 16th byte. For bytes 00 to 1f the result is "000102...0f", CR
        // LF, "1011...1f": 32 + 2 + 32 = 66 characters. The width in %02x keeps the leading zero,
        // so the columns stay aligned.
        if (i == 16)
            text += "\r\n";
        text += wxString::Format("%02x", code[i]);
    }
    return text;
}

void CChallengeCodeDialog::FillDeviceList(bool withRfReaders)
{
    m_listDevice->Clear();
    if (CObLinkedList* devices = TheApp().m_pDeviceList) {
        for (DeviceListItem* device : devices->Items<DeviceListItem>()) {
            // Only a directly attached device has to be local; one that is not direct passes this
            // test whatever its ID.
            if (device->bDirect && !TheApp().IsLocalReader(device->nDeviceID))
                continue;
            if (!withRfReaders && device->nModel == MODEL_RF_READER)
                continue;
            // The entry carries the device's own pointer as client data, which the wxChoice does
            // not own or delete, so the device must outlive the entry. strnlen bounds the name to
            // its array, so a name that fills szName without a terminator is not read past its
            // end.
            m_listDevice->Append(wxString::Format("[%d] %s", static_cast<int>(DisplayDeviceID(device->nDeviceID)),
                                                  wxString::FromUTF8(device->szName, strnlen(device->szName,
                                                                                             sizeof device->szName))),
                                 device);
        }
    }
    // The first device is chosen at once, so a filled list has a selection before the operator
    // touches it, and SelectedDevice returns null for an empty one.
    if (!m_listDevice->IsEmpty())
        m_listDevice->SetSelection(0);
    const bool any = !m_listDevice->IsEmpty();
    m_staticDevice->Enable(any);
    m_listDevice->Enable(any);
}

DeviceListItem* CChallengeCodeDialog::SelectedDevice() const
{
    const int selection = m_listDevice->GetSelection();
    if (selection == wxNOT_FOUND)
        return nullptr;
    // Client data is an untyped pointer; this cast holds only while FillDeviceList stores
    // DeviceListItem pointers and nothing else.
    return static_cast<DeviceListItem*>(m_listDevice->GetClientData(static_cast<unsigned>(selection)));
}

void CChallengeCodeDialog::ShowCode(const uint8_t code[32])
{
    // The member keeps the exact text with its CR LF, while a multi-line wxTextCtrl may return
    // other line ends.
    m_strCodeText = FormatCode(code);
    m_editCode->ChangeValue(m_strCodeText);
}

CGetChallengeCode::CGetChallengeCode(wxWindow* parent)
    : CChallengeCodeDialog(parent, "Get Challenge Code", "Click 'Save as File' and e-mail us with the file.")
{
    m_buttonGet = new wxButton(this, IDC_BUTTON_GET, "Get");
    m_buttonSave = new wxButton(this, IDC_BUTTON_SAVE, "Save as File");
    m_buttons->Add(m_buttonGet, 0, wxRIGHT, 6);
    m_buttons->Add(m_buttonSave, 0, wxRIGHT, 6);
    m_buttons->Add(new wxButton(this, wxID_CANCEL, "Close"));
    // Comes after the buttons are added, so that they count in the dialog's smallest size.
    GetSizer()->SetSizeHints(this);
    SetEscapeId(wxID_CANCEL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ReadChallengeCode(); }, IDC_BUTTON_GET);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SaveChallengeCode(); }, IDC_BUTTON_SAVE);
}

CGetChallengeCode::~CGetChallengeCode()
{
    // The temporary file lasts until the next read or the end of the dialog, whichever comes
    // first.
    RemoveTempFile();
    m_Challenge.fill(0);
}

int CGetChallengeCode::ShowModal()
{
    OnInitDialog();
    CentreOnParent();
    return wxDialog::ShowModal();
}

void CGetChallengeCode::OnInitDialog()
{
    // The hint and the Save button wait until ReadChallengeCode has a complete challenge, so there
    // is nothing to save before that. RF readers are left out of this list, and without any device
    // Get stays disabled too.
    m_staticHint->Hide();
    m_buttonSave->Disable();
    FillDeviceList(false);
    m_buttonGet->Enable(!m_listDevice->IsEmpty());
    Layout();
}

void CGetChallengeCode::RemoveTempFile()
{
    // An empty path means that no file exists. Since the path is cleared after the removal, a
    // second call, such as the destructor's, does nothing.
    if (!m_strTempFile.empty())
        wxRemoveFile(m_strTempFile);
    m_strTempFile.clear();
}

void CGetChallengeCode::ReadChallengeCode()
{
    DeviceListItem* device = SelectedDevice();
    if (!device)
        return;
    m_Challenge.fill(0);
    const char* prefix = ChallengePrefix(device->nModel);
    if (!prefix)
        return;
    // The previous file goes first, because m_strTempFile holds only one path and a new one would
    // leave the old file behind.
    RemoveTempFile();
    // mkstemp creates the file and overwrites the six X's in place, so the pattern must be a
    // writable string. For MODEL_SELKA and a temporary directory of /tmp it starts as
    // "/tmp/slchXXXXXX" and ends as a unique name with the same first part.
    std::string pattern = (wxFileName::GetTempDir() + "/" + prefix + "XXXXXX").utf8_string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        StatusMessage(kReadChallengeFailed);
        return;
    }
    ::close(fd);
    // The path is recorded before the device is asked, so every failure below still leaves the
    // file to RemoveTempFile. The descriptor is already closed, since the device call takes the
    // path.
    m_strTempFile = wxString::FromUTF8(pattern);

    int result;
    {
        wxBusyCursor wait;
        // The two EnableDeviceControl calls frame the device call. A return added between them
        // would skip the second one and leave the control switched off.
        EnableDeviceControl(device, 0);
        result = OSTREL_CALL(Fleet, GetChallengeCodeFromDevice, device, pattern.c_str());
        EnableDeviceControl(device, 1);
    }
    // A negative result is an error code, and GetErrorMessageID finds the text for it; zero and
    // above go on to read the file.
    if (result < 0) {
        StatusMessageId(GetErrorMessageID(result));
        return;
    }
    // The file is read into a local array first, so a failed read cannot leave part of a code in
    // m_Challenge.
    std::array<uint8_t, 32> challenge{};
    if (!ReadCodeFile(m_strTempFile.fn_str(), challenge.data())) {
        StatusMessage(kReadChallengeFailed);
        return;
    }
    m_Challenge = challenge;
    ShowCode(m_Challenge.data());
    StatusMessageId(IDS_READ_CHALLENGE_SUCCESS);
    m_staticHint->Show();
    m_buttonSave->Enable();
    Layout();
}

void CGetChallengeCode::SaveChallengeCode()
{
    wxFileDialog dialog(this, "Save as File", wxEmptyString, kCodeFileFilter, kCodeFileFilter,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxFileName name(dialog.GetPath());
    // A name typed without an extension gets one: "code" becomes "code.dat", while "code.bin"
    // stays as it is.
    if (!name.HasExt())
        name.SetExt("dat");
    // The result can be ignored here, because WriteChallengeFile has already told the operator
    // about a failure.
    WriteChallengeFile(name.GetFullPath());
}

bool CGetChallengeCode::WriteChallengeFile(const wxString& path)
{
    // Written whole or not at all: the operator sends the file on.
    FILE* file = std::fopen(path.fn_str(), "wb");
    bool written = file && std::fwrite(m_Challenge.data(), 1, m_Challenge.size(), file) == m_Challenge.size();
    // The 32 bytes may sit in the stream's buffer until fclose writes them, so a full disk can
    // show up only here; a failed close therefore counts as a failed write. A file that could not
    // be opened is not closed.
    if (file && std::fclose(file) != 0)
        written = false;
    if (!written) {
        ostrel::ui::MessageBox(wxString::Format("The challenge code cannot be saved: %s cannot be written.", path),
                               wxOK | wxICON_ERROR, this);
        return false;
    }
    return true;
}

CSetChallengeCode::CSetChallengeCode(wxWindow* parent)
    : CChallengeCodeDialog(parent, "Write Challenge Code", "Click 'Write' to unlock the device.")
{
    m_buttonOpen = new wxButton(this, IDC_BUTTON_OPEN, "Open Code File");
    m_buttonWrite = new wxButton(this, IDC_BUTTON_WRITE, "Write");
    m_buttons->Add(m_buttonOpen, 0, wxRIGHT, 6);
    m_buttons->Add(m_buttonWrite, 0, wxRIGHT, 6);
    m_buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    GetSizer()->SetSizeHints(this);
    SetEscapeId(wxID_CANCEL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenCodeFile(); }, IDC_BUTTON_OPEN);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { WriteReplyCode(); }, IDC_BUTTON_WRITE);
}

int CSetChallengeCode::ShowModal()
{
    OnInitDialog();
    CentreOnParent();
    const int result = wxDialog::ShowModal();
    // The reply bytes are zeroed once the modal loop ends, so a caller finds m_Reply empty after
    // ShowModal.
    m_Reply.fill(0);
    return result;
}

void CSetChallengeCode::OnInitDialog()
{
    m_staticHint->Hide();
    // Unlike the list for reading a challenge, this one includes RF readers.
    FillDeviceList(true);
    m_buttonOpen->Enable(!m_listDevice->IsEmpty());
    // Write is enabled even with no device or file, because WriteReplyCode tests for both itself.
    m_buttonWrite->Enable();
    Layout();
}

void CSetChallengeCode::OpenCodeFile()
{
    // Choosing again drops the earlier choice at once: cancelling the file dialog also empties the
    // path, and Write then reports a failure until a file is opened.
    m_Reply.fill(0);
    wxFileDialog dialog(this, "Open Code File", wxEmptyString, kCodeFileFilter, kCodeFileFilter,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) {
        m_strCodeFile.clear();
        return;
    }
    LoadCodeFile(dialog.GetPath());
}

bool CSetChallengeCode::LoadCodeFile(const wxString& path)
{
    m_Reply.fill(0);
    // m_strCodeFile doubles as the mark that a checked file is loaded. It is emptied on failure
    // and set only after the read succeeds, so Write cannot fall back on a file chosen before.
    if (!ReadCodeFile(path.fn_str(), m_Reply.data())) {
        m_strCodeFile.clear();
        ostrel::ui::MessageBox(wxString::Format("%s is no code file: a code file holds exactly 32 bytes.", path),
                               wxOK | wxICON_EXCLAMATION, this);
        return false;
    }
    m_strCodeFile = path;
    ShowCode(m_Reply.data());
    m_staticHint->Show();
    Layout();
    return true;
}

void CSetChallengeCode::WriteReplyCode()
{
    DeviceListItem* device = SelectedDevice();
    if (!device)
        return;
    // An empty path means no reply file has passed the check, so the reader is not contacted.
    if (m_strCodeFile.empty()) {
        StatusMessageId(IDS_WRITE_CHALLENGE_FAILED);
        return;
    }
    int result;
    {
        wxBusyCursor wait;
        EnableDeviceControl(device, 0);
        // The device call gets the path, not m_Reply, which serves only the display. The file must
        // therefore still be in place when Write is pressed, not just when it was opened.
        result = OSTREL_CALL(Fleet, SetChallengeCodeToDevice, device, m_strCodeFile.utf8_str().data());
        EnableDeviceControl(device, 1);
    }
    // Zero counts as success. Any negative result gives the same general failure text; the code
    // itself is not translated as it is when a challenge is read.
    StatusMessageId(result >= 0 ? IDS_WRITE_CHALLENGE_SUCCESS : IDS_WRITE_CHALLENGE_FAILED);
}

void RegisterAutoLockingDialog()
{
    // Each menu command builds a new dialog, so no typed password or tick carries over from the
    // last one. The result of ShowModal is not needed, as the dialog has applied its changes
    // itself.
    ostrel::shell::RegisterCommandDialog(ID_OPTION_AUTO_LOCKING, [](wxWindow* owner) {
        COptionAutoLocking dialog(owner);
        dialog.ShowModal();
    });
}
