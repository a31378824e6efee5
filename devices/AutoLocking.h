#pragma once

// The operator's side of the readers' lock password: the lock-at-exit option,
// changing the lock password of the attached first-generation readers, and
// the challenge and reply files of a reader whose password is forgotten.

#include <array>
#include <cstdint>
#include <vector>

#include <wx/dialog.h>

#include "app/core/LockKey.h"

struct DeviceListItem;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

// "Auto Locking" (menu Option › Device › Automatic Locking).
class COptionAutoLocking : public wxDialog {
public:
    enum {
        IDD = 410,
        IDC_CHECK_LOCK_AT_EXIT = 1872,
        IDC_CHECK_CHANGE_PASSWORD = 1873,
        IDC_CHECK_INIT_PASSWORD = 1874,
        IDC_EDIT_OLD_PASSWORD = 1875,
        IDC_EDIT_NEW_PASSWORD = 1876,
        IDC_EDIT_RETYPE_PASSWORD = 1877,
        IDC_BUTTON_GET_CHALLENGE = 1878,
        IDC_BUTTON_UNLOCK_DEVICE = 1879,
        IDC_BUTTON_CHANGE_OK = 1890,
        IDC_BUTTON_CHANGE_CANCEL = 1891,
    };
    static constexpr unsigned kMaxPassword = 255;

    explicit COptionAutoLocking(wxWindow* parent);

    int ShowModal() override;
    void OnInitDialog();
    void EnableLockGroups();
    void OnLockAtExit();
    void OnLockGroupCheck();
    void OnGetChallengeCode();
    void OnUnlockDevice();
    void OnChangeLockPassword();
    // 1 done (every eligible reader tried), 0 refused (bad input: nothing sent).
    int ChangeLockPassword();

    // Moves the members into the controls (false) or the controls into the members (true).
    void UpdateData(bool bSaveAndValidate);

    bool m_bLockAtExit = false;
    bool m_bChangePassword = false;
    bool m_bInitPassword = false;
    wxString m_strOldPassword;
    wxString m_strNewPassword;
    wxString m_strRetypePassword;
    LockKey m_OldKey{};
    LockKey m_NewKey{};
    // The readers the last change did not reach or that refused it.
    std::vector<uint32_t> m_notChanged;

    wxCheckBox* m_checkLockAtExit = nullptr;
    wxCheckBox* m_checkChangePassword = nullptr;
    wxCheckBox* m_checkInitPassword = nullptr;
    wxTextCtrl* m_editOldPassword = nullptr;
    wxTextCtrl* m_editNewPassword = nullptr;
    wxTextCtrl* m_editRetypePassword = nullptr;

private:
    // Empties the password members and fields.
    void ForgetPasswords();
};

// What both challenge dialogs share: the device list and the code display.
class CChallengeCodeDialog : public wxDialog {
public:
    enum {
        IDC_LIST_DEVICE = 1880,
        IDC_EDIT_CODE = 1882,
        IDC_STATIC_HINT = 1883,
        IDC_STATIC_DEVICE = 1886,
    };

    // The code as the display shows it: bytes 0-15 and 16-31 as lower-case
    // hexadecimal, CR LF between.
    static wxString FormatCode(const uint8_t code[32]);

    // The device chosen in the list, or null.
    DeviceListItem* SelectedDevice() const;

    wxChoice* m_listDevice = nullptr;
    wxTextCtrl* m_editCode = nullptr;
    wxStaticText* m_staticHint = nullptr;
    wxStaticText* m_staticDevice = nullptr;
    wxString m_strCodeText;

protected:
    CChallengeCodeDialog(wxWindow* parent, const wxString& title, const wxString& hint);
    // Fills the list with the devices that are not attached to a console, or
    // are this PC's readers; RF readers only when `withRfReaders`.
    void FillDeviceList(bool withRfReaders);
    void ShowCode(const uint8_t code[32]);
    wxBoxSizer* m_buttons = nullptr;
};

// "Get Challenge Code": a reader's challenge, saved to a file for the maker.
class CGetChallengeCode : public CChallengeCodeDialog {
public:
    enum { IDD = 411, IDC_BUTTON_GET = 1881, IDC_BUTTON_SAVE = 1580 };

    explicit CGetChallengeCode(wxWindow* parent);
    ~CGetChallengeCode() override;

    int ShowModal() override;
    void OnInitDialog();
    void ReadChallengeCode();
    void SaveChallengeCode();
    // Writes the 32 challenge bytes to the file; false (after a message) when it cannot.
    bool WriteChallengeFile(const wxString& path);

    std::array<uint8_t, 32> m_Challenge{};
    wxString m_strTempFile;
    wxButton* m_buttonGet = nullptr;
    wxButton* m_buttonSave = nullptr;

private:
    void RemoveTempFile();
};

// "Write Challenge Code": the maker's reply, written to the reader.
class CSetChallengeCode : public CChallengeCodeDialog {
public:
    enum { IDD = 412, IDC_BUTTON_OPEN = 1884, IDC_BUTTON_WRITE = 1885 };

    explicit CSetChallengeCode(wxWindow* parent);

    int ShowModal() override;
    void OnInitDialog();
    void OpenCodeFile();
    // Reads the reply file's 32 bytes and shows them; false (after a message,
    // the path emptied) when the file cannot be read or is not 32 bytes long.
    bool LoadCodeFile(const wxString& path);
    void WriteReplyCode();

    std::array<uint8_t, 32> m_Reply{};
    wxString m_strCodeFile;
    wxButton* m_buttonOpen = nullptr;
    wxButton* m_buttonWrite = nullptr;
};

// Registers the automatic locking dialog for its menu command.
void RegisterAutoLockingDialog();
