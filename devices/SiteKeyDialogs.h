#pragma once

// The site-key dialogs. "Mifare SiteKey" (CSmartCardSiteKey) and "iCLASS
// SiteKey" (CiClassCardSiteKey) change the primary key of chosen readers and
// set or drop their secondary key; "Check Sitekey" (CChangeSiteKey) asks for
// the current primary key and, optionally, a new one before the user card
// dialog works with the desktop card reader. Keys are typed as the decimal
// text of their 48-bit value, in masked fields.

#include <cstdint>
#include <string_view>

#include <wx/dialog.h>

class CObLinkedList;
class wxCheckBox;
class wxRadioButton;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;
struct DeviceListItem;

// What the two site-key dialogs share: fields, layout and behaviour; the card
// kind decides the default key text, the key check and the readers served.
class CSiteKeyDialog : public wxDialog {
public:
    enum {
        IDC_EDIT_CURRENT_PRIMARY = 1855,
        IDC_EDIT_NEW_PRIMARY = 1856,
        IDC_EDIT_RETYPE_PRIMARY = 1857,
        IDC_EDIT_NEW_SECONDARY = 1858,
        IDC_EDIT_RETYPE_SECONDARY = 1859,
        IDC_RADIO_USE_SECONDARY = 1352,
        IDC_RADIO_NOT_USE_SECONDARY = 1353,
        IDC_STATIC_SECONDARY_GROUP = 1860,
        IDC_STATIC_NEW_SECONDARY = 1861,
        IDC_STATIC_RETYPE_SECONDARY = 1862,
    };
    enum { USE_SECONDARY = 0, NOT_USE_SECONDARY = 1 };

    wxString m_strCurrentPrimary;
    wxString m_strNewPrimary;
    wxString m_strRetypePrimary;
    wxString m_strNewSecondary;
    wxString m_strRetypeSecondary;
    int m_nUseSecondary = NOT_USE_SECONDARY;
    // Current primary, new primary and new secondary key, six bytes each.
    uint8_t m_KeyBlock[18] = {};

    wxTextCtrl* m_editCurrentPrimary = nullptr;
    wxTextCtrl* m_editNewPrimary = nullptr;
    wxTextCtrl* m_editRetypePrimary = nullptr;
    wxTextCtrl* m_editNewSecondary = nullptr;
    wxTextCtrl* m_editRetypeSecondary = nullptr;
    wxRadioButton* m_radioUse = nullptr;
    wxRadioButton* m_radioNotUse = nullptr;

    ~CSiteKeyDialog() override;

    void OnInitDialog(wxInitDialogEvent& event);
    void EnableSecondaryKeyControls();
    void OnSecondaryKeyRadio(wxCommandEvent& event);
    // Checks the key texts (status message and focus on the first problem)
    // and builds m_KeyBlock; false when a text is refused.
    bool ValidateKeys();
    // "Apply to Devices": the keys are checked, the readers chosen in the
    // device picker and sent the keys; the dialog closes unless a check fails
    // or the picker is cancelled.
    void OnOK(wxCommandEvent& event);
    // Sends the keys to each reader of the list (DeviceListItem entries) that
    // serves the dialog's card kind; the others are skipped without a word.
    void SendToDevices(CObLinkedList& devices);
    // The site keys to one reader; 0 or the library's negative code.
    int SendSiteKeys(DeviceListItem* pDevice);
    // The reader's secondary-key-in-use field from the radio choice; 0 or negative.
    int SetSecondaryKeyUse(DeviceListItem* pDevice);

    // Moves the members into the controls (false) or back (true).
    void UpdateData(bool bSaveAndValidate);

protected:
    CSiteKeyDialog(const wxString& title, wxWindow* pParent);

    virtual wxString DefaultKeyText() const = 0;
    virtual bool IsValidKeyText(std::string_view text) const = 0;
    virtual int FilterKind() const = 0; // of the device picker
    virtual bool ServesReader(const DeviceListItem& device) const = 0;

private:
    wxStaticBox* m_boxSecondary = nullptr;
    wxStaticText* m_labelNewSecondary = nullptr;
    wxStaticText* m_labelRetypeSecondary = nullptr;
};

class CSmartCardSiteKey : public CSiteKeyDialog {
public:
    explicit CSmartCardSiteKey(wxWindow* pParent = nullptr);

protected:
    wxString DefaultKeyText() const override;
    bool IsValidKeyText(std::string_view text) const override;
    int FilterKind() const override;
    bool ServesReader(const DeviceListItem& device) const override;
};

class CiClassCardSiteKey : public CSiteKeyDialog {
public:
    explicit CiClassCardSiteKey(wxWindow* pParent = nullptr);

protected:
    // The setting [Security] IClassDefaultSiteKey of the settings file, or
    // the built-in default while it names none.
    wxString DefaultKeyText() const override;
    bool IsValidKeyText(std::string_view text) const override;
    int FilterKind() const override;
    bool ServesReader(const DeviceListItem& device) const override;
};

// "Check Sitekey". The caller shows it modally and reads m_bChangeKey,
// m_strCurrentKey and m_strNewKey after OK.
class CChangeSiteKey : public wxDialog {
public:
    enum {
        IDC_CHECK_CHANGE_KEY = 1868,
        IDC_EDIT_CURRENT_KEY = 1869,
        IDC_EDIT_NEW_KEY = 1870,
        IDC_EDIT_RETYPE_KEY = 1871,
    };

    explicit CChangeSiteKey(wxWindow* pParent = nullptr);
    ~CChangeSiteKey() override;

    wxString m_strCurrentKey;
    int m_bChangeKey = 0;
    wxString m_strNewKey;
    wxString m_strRetypeKey;

    wxTextCtrl* m_editCurrentKey = nullptr;
    wxCheckBox* m_checkChangeKey = nullptr;
    wxTextCtrl* m_editNewKey = nullptr;
    wxTextCtrl* m_editRetypeKey = nullptr;

    void OnInitDialog(wxInitDialogEvent& event);
    void OnChangeKeyCheck(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void UpdateData(bool bSaveAndValidate);
};

// What the desktop card reader's refusal to write with the factory key
// (kCardFactoryKeyRefused) tells the operator.
wxString FactoryKeyWriteRefusedText();
