#pragma once

// "Card Management" for the card types whose number is read from the card
// itself (Mifare Secure, Mifare CSN, EM 4100, HID Prox, iCLASS CSN): the
// operator picks a reader (or, for Mifare CSN, the desktop card reader),
// presents the card and takes its number, or takes the user's ID as the card
// number. Nothing is written here: the card page keeps the result and stores
// it when the user is saved.

#include <cstdint>

#include <wx/dialog.h>

class wxButton;
class wxChoice;
class wxStaticText;
class wxTextCtrl;
struct DeviceListItem;

class CRFCardInfo : public wxDialog {
public:
    enum {
        IDC_EDIT_CUSTOM_ID = 1445,
        IDC_EDIT_CARD_ID = 1446,
        IDC_EDIT_VERSION = 1447,
        IDC_EDIT_COUNTRY = 1448,
        IDC_BUTTON_READ_CARD = 1449,
        IDC_EDIT_USER_ID = 1452,
        IDC_COMBO_DEVICE = 1613,
        IDC_STATIC_CUSTOM_ID = 1614,
        IDC_BUTTON_USE_USER_ID = 1615,
        IDC_STATIC_CARD_ID = 1707,
    };

    explicit CRFCardInfo(wxWindow* pParent = nullptr);

    // ---- Set by the opener ----
    int m_nCardType = 0;   // 1, 2, 4, 5 or 6
    uint32_t m_nUserID = 0;

    // ---- The result ----
    uint32_t m_nDeviceID = 0;     // the device chosen last; 0 the desktop card reader
    uint32_t m_nCardID = 0;       // card value
    uint32_t m_nCustomID = 0;     // custom value
    wxString m_strResultCardID;   // "%u" of the card value, handed to the card page

    // ---- The fields shown ----
    wxString m_strUserID;
    wxString m_strCardID;
    wxString m_strCustomID;
    wxString m_strVersion;
    wxString m_strCountry;

    wxChoice* m_comboDevice = nullptr;
    wxTextCtrl* m_editUserID = nullptr;
    wxTextCtrl* m_editCardID = nullptr;
    wxTextCtrl* m_editCustomID = nullptr;
    wxTextCtrl* m_editVersion = nullptr;
    wxTextCtrl* m_editCountry = nullptr;
    wxStaticText* m_labelCustomID = nullptr;
    wxStaticText* m_labelCardID = nullptr;
    wxButton* m_btnReadCard = nullptr;
    wxButton* m_btnUseUserID = nullptr;

    void OnInitDialog(wxInitDialogEvent& event);
    void OnBnClickedReadCard();
    void OnBnClickedUseUserId();
    void OnOK(wxCommandEvent& event);

    // Members into the controls (false) or back (true).
    void UpdateData(bool bSaveAndValidate);

    // Whether the device list offers a device for the card type.
    static bool OffersDevice(int nCardType, const DeviceListItem& device);

private:
    // The card's number through the desktop card reader; false after saying it failed.
    bool ReadFromDesktopReader();
    // The same through a reader of the device list.
    bool ReadFromDevice(DeviceListItem& device);
    // Shows the two values by the card type.
    void ShowCardValues(uint32_t nCard, uint32_t nCustom);
};
