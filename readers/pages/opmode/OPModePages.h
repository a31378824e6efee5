#pragma once

// The "Operation Mode" tab of the readers: the clock group and the
// authentication modes with their schedules, then each model's options.
//
// The Orvex, Rundo and Selka pages edit the operation block of their
// container's whole-device record in place and keep a copy of the reader's
// smart-card configuration. The Lunet and Kavio pages read, hold and write
// their own operation-mode record (never the fingerprint matching options
// that travel in the same call).

#include <cstdint>
#include <map>
#include <memory>

#include "app/records/MifareLayout.h"
#include "app/records/OPModeRecords.h"
#include "readers/container/SectionPage.h"
#include "readers/pages/opmode/DeviceClock.h"
#include "readers/pages/opmode/ScheduleRule.h"

class wxCheckBox;
class wxChoice;
class wxButton;
class wxStaticBox;
class wxStaticText;
struct DeviceListItem;

namespace ostrel::readers {

// Registers the operation-mode pages of the Orvex, Rundo, Selka, Lunet and Kavio.
void RegisterOPModePages();

} // namespace ostrel::readers

// Orvex, Rundo and Selka.
class CDeviceInfoOPModePage : public CReaderPage {
public:
    CDeviceInfoOPModePage(wxWindow* parent, CReaderInfoBasic& container);

    int ShowDevice(uint32_t nDeviceID) override;
    bool SaveToRecord(uint32_t nDeviceID) override;
    // Mode 1: the operation block alone to the target; mode 2: the card
    // options only (the container copies the block).
    int WriteToDevice(uint32_t nTargetID, int nMode) override;

    void EnableControls(bool enable);
    void FillControls();
    void ResetControls();
    void FillScheduleCombos() { m_modes.Fill(); }
    // False when the card configuration could not be read (the page then holds no device).
    bool ReadCardConfig(DeviceListItem* device);
    void WriteMifareConfig(DeviceListItem* device);

    // Handlers.
    void OnDoubleMode(int mode);
    void OnPrivateAuth();
    void OnCardIDFormat();
    void OnWiegandBypass();
    void OnNotUseCard();
    void OnTemplateOnCard();
    void OnReadingMode();
    void OnSensorMode(int sensor);
    void OnViewCardLayout();

    // The card kinds the page handles on a reader (Orvex, Rundo: Mifare or
    // iCLASS; Selka: Mifare).
    bool IsCardReader(const DeviceListItem& device) const;
    uint32_t Field(size_t offset) const;
    void SetField(size_t offset, uint32_t value);

    bool m_bSelka;
    int m_nModeCount;
    uint8_t* m_pBlock = nullptr; // the container's operation block
    MifareConfig m_MifareConfig{};

    std::unique_ptr<CDeviceClock> m_clock;
    CScheduleModes m_modes;
    wxChoice* m_comboMode[5] = {};
    wxCheckBox* m_checkDouble[5] = {};
    wxChoice* m_comboSensor[3] = {}; // Selka: Always On, OK Pressed, ID Entered
    wxChoice* m_comboPrivateAuth = nullptr;
    wxCheckBox* m_checkWiegandBypass = nullptr;
    wxCheckBox* m_checkTemplate = nullptr;
    wxStaticBox* m_groupCard = nullptr;
    wxCheckBox* m_checkNotUseCard = nullptr;
    wxStaticText* m_labelReadingMode = nullptr; // Orvex, Rundo
    wxChoice* m_comboReadingMode = nullptr;     // Orvex, Rundo
    wxButton* m_btnCardLayout = nullptr;
    wxChoice* m_comboFormatType = nullptr;
    wxChoice* m_comboByteOrder = nullptr;
    wxChoice* m_comboBitOrder = nullptr;
    // The reading-mode rows filled for the reader shown (Mifare or iCLASS).
    bool m_bIClassRows = false;
};

class CORXReaderInfoOPMode : public CDeviceInfoOPModePage {
    using CDeviceInfoOPModePage::CDeviceInfoOPModePage;
};
class CRNDReaderInfoOPMode : public CDeviceInfoOPModePage {
    using CDeviceInfoOPModePage::CDeviceInfoOPModePage;
};
class CSLKReaderInfoOPMode : public CDeviceInfoOPModePage {
    using CDeviceInfoOPModePage::CDeviceInfoOPModePage;
};

// Lunet and Kavio.
class CSectionOPModePage : public CSectionPage {
public:
    CSectionOPModePage(wxWindow* parent, CReaderInfoBasic& container);

    int ReadFromDevice(uint32_t nDeviceID) override;
    int WriteToDevice(uint32_t nDeviceID, int nForce) override;

    void EnableControls(bool enable) override;
    void FillControls() override;
    void ShowDefaults() override { ResetControls(); }
    void ResetControls();
    void FillScheduleCombos() { m_modes.Fill(); }
    void ReadCardConfig(DeviceListItem* device);
    void ReadInterphoneOption(DeviceListItem* device);
    // Sends the interphone choice: on a forced write always, else only when
    // it differs from what the reader is known to hold.
    void WriteInterphoneOption(DeviceListItem* device, bool force);

    // Handlers.
    void OnDoubleMode();
    void OnOneToNSchedule();
    void OnChoiceField(wxChoice* choice);
    void OnWiegandBypass();
    void OnNotUseMifare();
    void OnTemplateOnCard();
    void OnViewMifareLayout();

    bool m_bKavio;
    LunetOPModeInfo m_Lunet{};
    KavioOPModeInfo m_Kavio{};
    MifareConfig m_MifareConfig{};
    // The interphone option each Kavio is known to hold (read, or written since).
    std::map<uint32_t, uint8_t> m_interphone;

    std::unique_ptr<CDeviceClock> m_clock;
    CScheduleModes m_modes;
    std::vector<wxChoice*> m_comboMode;
    wxChoice* m_comboDoubleMode = nullptr;
    wxChoice* m_comboOneToNSchedule = nullptr; // Kavio
    wxChoice* m_comboOneToNMode = nullptr;     // Kavio
    wxChoice* m_comboPrivateAuth = nullptr;
    wxChoice* m_comboFastID = nullptr;         // Kavio
    wxChoice* m_comboInterphone = nullptr;     // Kavio
    wxChoice* m_comboDetectFace = nullptr;     // Lunet
    wxChoice* m_comboServerMatching = nullptr; // Lunet
    wxChoice* m_comboMatchingTimeout = nullptr; // Lunet
    wxCheckBox* m_checkWiegandBypass = nullptr;
    wxStaticBox* m_groupMifare = nullptr;
    wxCheckBox* m_checkNotUseMifare = nullptr;
    wxCheckBox* m_checkTemplate = nullptr;
    wxButton* m_btnMifareLayout = nullptr;
    wxChoice* m_comboFormatType = nullptr;
    wxChoice* m_comboByteOrder = nullptr;
    wxChoice* m_comboBitOrder = nullptr;

protected:
    int ReadSection(DeviceListItem* pDevice) override;
    int WriteSection(DeviceListItem* pDevice) override;
    void ClearSection() override;

private:
    // The Lunet's "Server Matching" only for a reader on the LAN through the server.
    void EnableServerMatching(DeviceListItem* device);
    bool m_bReadingToShow = false;
    bool m_bEnabled = false;
};

class CLNTReaderInfoOPMode : public CSectionOPModePage {
    using CSectionOPModePage::CSectionOPModePage;
};
class CKVOReaderInfoOPMode : public CSectionOPModePage {
    using CSectionOPModePage::CSectionOPModePage;
};
