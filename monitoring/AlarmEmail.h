#pragma once

// Alarm e-mail: "Email Setting" edits the administrator e-mail entries (a
// recipient with the mail server that serves it) and sends a test mail;
// "Select Admin" picks up to five of them as one alarm e-mail setting;
// "Email Preview" shows how an alarm mail reads.

#include <cstdint>
#include <ctime>

#include <wx/dialog.h>

#include "app/records/AlarmEmailRecords.h"
#include "app/records/ObLinkedList.h"

class wxButton;
class wxCheckListBox;
class wxChoice;
class wxListCtrl;
class wxStaticText;
class wxTextCtrl;

class CAlarmEmail : public wxDialog {
public:
    enum {
        IDD = 366,
        IDC_LIST_EMAIL = 1302,
        IDC_EDIT_SERVER = 2428,
        IDC_EDIT_PORT = 2429,
        IDC_EDIT_PASSWORD = 1821,
        IDC_EDIT_SMTP_ID = 1820,
        IDC_EDIT_SENDER = 1823,
        IDC_EDIT_RECIPIENT = 1822,
        IDC_COMBO_SECURITY = 2626,
        IDC_BUTTON_ADD = 1254,
        IDC_BUTTON_MODIFY = 1301,
        IDC_BUTTON_DELETE = 1255,
        IDC_BUTTON_TEST = 1896,
    };

    explicit CAlarmEmail(wxWindow* pParent = nullptr);

    void OnInitDialog();
    // Rebuilds the rows from the entries, leaving out the deleted ones.
    void ShowList();
    void ReadFields();
    void ClearFields();
    void OnItemChanged(long nRow);
    void OnAdd();
    void OnModify();
    void OnDelete();
    void OnTest();
    void OnOK();

    CObLinkedList m_listEmail; // AdminEmailInfo, owned
    wxString m_strServer, m_strPort, m_strPassword, m_strSmtpID, m_strSender, m_strRecipient;
    int m_nSecurity = 0;

    wxListCtrl* m_lcEmail = nullptr;
    wxTextCtrl* m_edServer = nullptr;
    wxTextCtrl* m_edPort = nullptr;
    wxTextCtrl* m_edPassword = nullptr;
    wxTextCtrl* m_edSmtpID = nullptr;
    wxTextCtrl* m_edSender = nullptr;
    wxTextCtrl* m_edRecipient = nullptr;
    wxChoice* m_cbSecurity = nullptr;
    wxButton* m_btnTest = nullptr;
};

class CSelectAdminEmail : public wxDialog {
public:
    enum {
        IDD = 402,
        IDC_LIST_ADMIN = 1824,
        IDC_BUTTON_PREVIEW = 1825,
        IDC_BUTTON_SETUP = 1826,
        IDC_STATIC_CURRENT = 1833,
    };

    explicit CSelectAdminEmail(wxWindow* pParent = nullptr);

    void OnInitDialog();
    // Reads the setting and the entries again and ticks the setting's entries.
    void Load();
    void OnCheckChange(int nLine);
    void OnSetup();
    void OnPreview();
    void OnOK();
    int CountTicked() const;

    CObLinkedList m_listAdmin;   // AdminEmailInfo, owned
    CObLinkedList m_listSetting; // AlarmEmailInfo, owned
    int32_t m_nSettingID = 0;    // in and out; 0 or less: none yet
    int32_t m_nDoorID = 0;
    int32_t m_nZoneID = 0;
    int32_t m_nEventCode = 0;

    wxCheckListBox* m_lbAdmin = nullptr;
    wxStaticText* m_stCurrent = nullptr;
};

class CEmailPreview : public wxDialog {
public:
    enum { IDD = 403, IDC_EDIT_PREVIEW = 1827 };

    explicit CEmailPreview(wxWindow* pParent = nullptr);

    void OnInitDialog();
    // The alarm mail's text for the inputs below.
    wxString BuildText() const;

    time_t m_tTime = 0; // local wall-clock seconds; 0: now
    uint32_t m_nDeviceID = 0;
    int32_t m_nDoorID = 0;
    int32_t m_nZoneID = 0;
    int32_t m_nEventCode = 0;
    int32_t m_nUserID = 0;

    wxTextCtrl* m_edPreview = nullptr;
};
