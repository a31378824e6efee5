#pragma once

// The two "Card Management" dialogs of template cards: CSmartCardInfo for
// Mifare cards (through a reader or the desktop card reader) and
// CiClassCardInfo for iCLASS cards (through a reader). They write a user's
// identity and first fingerprint templates onto the card presented, read such
// a card back and format it. One design: CTemplateCardDialog holds it, the two
// classes the differences. The card page takes the card's number afterwards.

#include <cstdint>

#include <wx/datetime.h>
#include <wx/dialog.h>

#include "app/records/MifareLayout.h"
#include "app/records/ObLinkedList.h"
#include "app/records/SmartCardHeader.h"
#include "app/records/UserRecords.h"
#include "users/cards/CardImage.h"

class CDesktopCardReader;
class wxButton;
class wxCheckBox;
class wxChoice;
class CDatePicker;
class wxTextCtrl;
struct DeviceListItem;

class CTemplateCardDialog : public wxDialog {
public:
    enum {
        IDC_EDIT_EXPIRY_HOUR = 1016,
        IDC_DATE_EXPIRY = 1017,
        IDC_DATE_START = 1019,
        IDC_CHECK_DURESS1 = 1049,
        IDC_CHECK_DURESS2 = 1050,
        IDC_PREVIEW1 = 1320,
        IDC_PREVIEW2 = 1321,
        IDC_EDIT_SERIAL = 1446,
        IDC_BUTTON_WRITE_CARD = 1448,
        IDC_BUTTON_READ_CARD = 1449,
        IDC_BUTTON_FORMAT_CARD = 1450,
        IDC_EDIT_USER_ID = 1452,
        IDC_EDIT_USER_NAME = 1453,
        IDC_EDIT_SECURITY_LEVEL = 1454,
        IDC_COMBO_DEVICE = 1613,
        IDC_COMBO_ADMIN_LEVEL = 1853,
        IDC_CHECK_BYPASS = 1863,
    };

    ~CTemplateCardDialog() override;

    // ---- Set by the opener ----
    wxString m_strUserName;
    uint32_t m_nUserID = 0;
    int m_nUserIdn = -1;
    int m_bBypass = 0;
    // The user's record as the basic page last stored it: the card header is
    // built from it, not from the fields shown.
    UserBasicInfo m_StoredUser{};

    // ---- State ----
    uint32_t m_nDeviceID = 0;      // the device chosen last; 0 the desktop card reader
    wxString m_strSerialNo;        // "Serial No."
    // iCLASS: the card's two numbers, handed to the card page.
    wxString m_strCardID;
    wxString m_strCustomID;
    wxString m_strCardUserID;      // "User ID"
    wxString m_strCardUserName;    // "User Name"
    wxString m_strSecurityLevel;   // "Security Level"
    int m_nExpiryHour = -1;
    wxDateTime m_StartDate;
    wxDateTime m_ExpiryDate;
    int m_nAdminLevel = 0;         // row of "Admin Level"
    MifareLayout m_Layout{};
    ostrel::cards::CardTemplateSlots m_Slots{};
    int m_nSecurityLevel = 0;      // the user's, 260 to 265
    CObLinkedList m_FingerList;    // UserFingerPrintInfo of the user
    // How long "Remove ... card" stays before the write (tests shorten it).
    int m_nRemoveCardWaitMs = 1500;

    wxChoice* m_comboDevice = nullptr;
    wxTextCtrl* m_editSerialNo = nullptr;
    wxTextCtrl* m_editUserID = nullptr;
    wxTextCtrl* m_editUserName = nullptr;
    wxTextCtrl* m_editSecurityLevel = nullptr;
    wxTextCtrl* m_editExpiryHour = nullptr;
    wxCheckBox* m_checkDuress[2] = {};
    wxCheckBox* m_checkBypass = nullptr;
    CDatePicker* m_dateStart = nullptr;
    CDatePicker* m_dateExpiry = nullptr;
    wxChoice* m_comboAdminLevel = nullptr;
    wxWindow* m_wndPreview[2] = {};
    wxButton* m_btnReadCard = nullptr;
    wxButton* m_btnWriteCard = nullptr;
    wxButton* m_btnFormatCard = nullptr;

    void OnInitDialog(wxInitDialogEvent& event);
    void OnBnClickedReadCard();
    void OnBnClickedWriteCard();
    void OnBnClickedFormatCard();
    void OnOK(wxCommandEvent& event);

    // Members into the controls (false) or back (true).
    void UpdateData(bool bSaveAndValidate);
    // The fields from a card's header.
    void ShowCardHeader(const SmartCardHeader& header);
    // The header and templates of a write; false after saying what stops it.
    bool PrepareCardImage(SmartCardHeader& header, uint8_t (&buffer)[kCardTemplateBufferBytes]);

    // What each card kind has of its own: its layout and its prompts.
    struct Kind {
        int nLayoutKind;
        MifareLayout defaultLayout;
        const char* placeCard;
        const char* removeCard;
        const char* placeCardAgain;
    };

protected:
    CTemplateCardDialog(const Kind& kind, wxWindow* pParent);

    // Whether the device list offers a device.
    virtual bool OffersDevice(const DeviceListItem& device) const = 0;
    // Whether the desktop card reader is among the devices and ready.
    virtual bool HasDesktopReader() const { return false; }
    // The card's numbers from a read header, and after a card number was read for a write.
    virtual void TakeReadNumbers(const SmartCardHeader& header) = 0;
    virtual void TakeWriteNumbers(uint32_t nCard, uint32_t nSecond) = 0;
    // The holder lookup's second number for a write.
    virtual uint32_t HolderSecondNumber(uint32_t nSecond) const = 0;
    // After a format that counts as done.
    virtual void ClearCardNumbers() = 0;
    // Before the card number is read for a write.
    virtual void ResetWriteNumbers() {}
    // The device library's write and format of the card kind.
    virtual int WriteCardToDevice(DeviceListItem& device, const SmartCardHeader& header, const uint8_t* templates,
                                  int length) = 0;
    virtual int FormatCardAtDevice(DeviceListItem& device) = 0;
    // The desktop card reader's work (Mifare only).
    virtual bool WriteThroughDesktopReader() { return false; }
    virtual void ReadThroughDesktopReader() {}
    virtual void FormatThroughDesktopReader() {}
    // The card's serial number, read at the desktop card reader before a write.
    virtual bool ReadDesktopSerial(uint32_t& /*serial*/) { return false; }

    bool IsoFlag() const;
    void LoadLayout();
    void LoadTemplates();
    void LoadUser();
    void PaintPreview(int index);
    // True when the card was written.
    bool WriteThroughDevice(DeviceListItem& device);
    void ReadThroughDevice(DeviceListItem& device);
    void FormatThroughDevice(DeviceListItem& device);
    // Waits while the popups keep painting.
    void Wait(int ms);

    const Kind& m_Kind;
};

// Mifare template cards (dialog 367).
class CSmartCardInfo : public CTemplateCardDialog {
public:
    explicit CSmartCardInfo(wxWindow* pParent = nullptr);

    // Clear when the dialog opens: the first desktop-reader action asks for
    // the site key; a failed one clears it again.
    int m_bSiteKeyKnown = 0;
    CDesktopCardReader* m_pCardReader = nullptr;

    // "Check Sitekey", then the keys into the desktop card reader; true when
    // the reader took them.
    bool AskSiteKey();

protected:
    bool OffersDevice(const DeviceListItem& device) const override;
    bool HasDesktopReader() const override;
    void TakeReadNumbers(const SmartCardHeader& header) override;
    void TakeWriteNumbers(uint32_t nCard, uint32_t nSecond) override;
    uint32_t HolderSecondNumber(uint32_t nSecond) const override;
    void ClearCardNumbers() override;
    int WriteCardToDevice(DeviceListItem& device, const SmartCardHeader& header, const uint8_t* templates,
                          int length) override;
    int FormatCardAtDevice(DeviceListItem& device) override;
    bool WriteThroughDesktopReader() override;
    void ReadThroughDesktopReader() override;
    void FormatThroughDesktopReader() override;
    bool ReadDesktopSerial(uint32_t& serial) override;

private:
    // The message of a failed desktop-reader action, by its code.
    void ShowDesktopFailure(int code);
};

// iCLASS template cards (dialog 630).
class CiClassCardInfo : public CTemplateCardDialog {
public:
    explicit CiClassCardInfo(wxWindow* pParent = nullptr);

protected:
    bool OffersDevice(const DeviceListItem& device) const override;
    void TakeReadNumbers(const SmartCardHeader& header) override;
    void TakeWriteNumbers(uint32_t nCard, uint32_t nSecond) override;
    uint32_t HolderSecondNumber(uint32_t nSecond) const override;
    void ClearCardNumbers() override;
    void ResetWriteNumbers() override;
    int WriteCardToDevice(DeviceListItem& device, const SmartCardHeader& header, const uint8_t* templates,
                          int length) override;
    int FormatCardAtDevice(DeviceListItem& device) override;
};
