#pragma once

// The "Operation Mode" tab of the readers: the clock group and the
// authentication modes with their schedules, then each model's options.
//
// The Orvex, Rundo and Selka pages edit the operation block of their
// container's whole-device record in place and keep a copy of the reader's
// smart-card configuration; so do the Wenlo and Yarrow pages, the card
// readers' one design with a single schedule ("Card Only"). The Lunet and
// Kavio pages read, hold and write their own operation-mode record (never the
// fingerprint matching options that travel in the same call); so do the
// Tarvo, Vimra and Ulvan pages, one design driven by each model's row of
// OPModeModels.h.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "app/records/MifareLayout.h"
#include "app/records/OPModeRecords.h"
#include "readers/container/SectionPage.h"
#include "readers/pages/opmode/DeviceClock.h"
#include "readers/pages/opmode/InterphoneOption.h"
#include "readers/pages/opmode/OPModeModels.h"
#include "readers/pages/opmode/ScheduleRule.h"

class wxCheckBox;
class wxChoice;
class wxButton;
class wxStaticBox;
class wxStaticText;
class wxFlexGridSizer;
class wxSizer;
struct DeviceListItem;

namespace ostrel::readers {

// Registers the operation-mode pages of the Orvex, Rundo, Selka, Wenlo,
// Yarrow, Lunet, Kavio, Tarvo, Vimra and Ulvan.
void RegisterOPModePages();

} // namespace ostrel::readers

// What the Orvex, Rundo, Selka, Wenlo and Yarrow pages share: the operation
// block of the container's whole-device record, edited in place, the card ID
// format lists, and the copy of the reader's smart-card configuration, with
// how block and configuration reach a reader.
class COPModeBlockPage : public CReaderPage {
public:
    // True while the page holds that device: the container then sends the
    // block; a card reader also gets the card configuration now.
    bool SaveToRecord(uint32_t nDeviceID) override;
    // Sends the card configuration to a card reader; mode 1 also sends the
    // operation block alone, mode 2 nothing more (the container copies the block).
    int WriteToDevice(uint32_t nTargetID, int nMode) override;

    // The card kinds the page handles on a reader.
    virtual bool IsCardReader(const DeviceListItem& device) const = 0;
    // The card configuration to a reader, only while it holds a card layout.
    void WriteMifareConfig(DeviceListItem* device);
    // The device the page holds, while the list still has it.
    DeviceListItem* HeldDevice() const;
    // The card ID format lists from the block.
    void ShowCardIDFormat();
    void OnCardIDFormat();

    uint32_t Field(size_t offset) const;
    void SetField(size_t offset, uint32_t value);

    bool m_bSelka;               // the block travels in the Selka's record
    uint8_t* m_pBlock = nullptr; // the container's operation block
    MifareConfig m_MifareConfig{};
    wxChoice* m_comboFormatType = nullptr;
    wxChoice* m_comboByteOrder = nullptr;
    wxChoice* m_comboBitOrder = nullptr;

protected:
    COPModeBlockPage(wxWindow* parent, CReaderInfoBasic& container, bool selka);
};

// Orvex, Rundo and Selka.
class CDeviceInfoOPModePage : public COPModeBlockPage {
public:
    CDeviceInfoOPModePage(wxWindow* parent, CReaderInfoBasic& container);

    int ShowDevice(uint32_t nDeviceID) override;

    void EnableControls(bool enable);
    void FillControls();
    void ResetControls();
    void FillScheduleCombos() { m_modes.Fill(); }
    // False when the card configuration could not be read (the page then holds no device).
    bool ReadCardConfig(DeviceListItem* device);

    // Handlers.
    void OnDoubleMode(int mode);
    void OnPrivateAuth();
    void OnWiegandBypass();
    void OnNotUseCard();
    void OnTemplateOnCard();
    void OnReadingMode();
    void OnSensorMode(int sensor);
    void OnViewCardLayout();

    // The card kinds the page handles on a reader (Orvex, Rundo: Mifare or
    // iCLASS; Selka: Mifare).
    bool IsCardReader(const DeviceListItem& device) const override;

    int m_nModeCount;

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

// Wenlo and Yarrow: the first 100 bytes of the container's whole-device
// record, edited in place; the card-only schedule, double mode, server
// matching, the card ID format and the Wiegand card bypass. The other
// authentication modes' schedules are put at 253 whenever the block is shown.
// Besides the block the page keeps a copy of the reader's smart-card
// configuration, sent to a Mifare reader only while it holds a card layout.
class CWenloOPModePage : public COPModeBlockPage {
public:
    // Offsets in the operation block.
    static constexpr size_t kUnofferedSchedules[] = {0, 4, 12}; // of modes the card readers do not offer
    static constexpr size_t kCardOnly = 8;
    static constexpr size_t kDoubleMode = 28;
    static constexpr size_t kServerMatchingByte = 60;

    CWenloOPModePage(wxWindow* parent, CReaderInfoBasic& container);

    int ShowDevice(uint32_t nDeviceID) override;

    // Mifare readers.
    bool IsCardReader(const DeviceListItem& device) const override;
    void EnableControls(bool enable);
    // Shows the block (and puts the schedules of the modes not offered at 253).
    void FillControls();

    // Handlers.
    void OnCardOnly();
    void OnServerMatching();
    void OnDoubleMode();
    void OnWiegandBypass();
    void OnNotUseMifare();
    void OnUseDataCard();
    void OnViewMifareLayout();

    int m_nCardOnlyRow = -1; // the "Card Only" row last shown or chosen

    std::unique_ptr<CDeviceClock> m_clock;
    CScheduleModes m_modes;
    wxChoice* m_comboCardOnly = nullptr;
    wxChoice* m_comboServerMatching = nullptr;
    wxCheckBox* m_checkDouble = nullptr;
    wxCheckBox* m_checkWiegandBypass = nullptr;
    wxStaticBox* m_groupMifare = nullptr;
    wxCheckBox* m_checkNotUseMifare = nullptr;
    wxCheckBox* m_checkDataCard = nullptr;
    wxButton* m_btnMifareLayout = nullptr;
};

class CWenloReaderInfoOPMode : public CWenloOPModePage {
    using CWenloOPModePage::CWenloOPModePage;
};
class CYarrowReaderInfoOPMode : public CWenloOPModePage {
    using CWenloOPModePage::CWenloOPModePage;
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
    // The Kavio's interphone option.
    CInterphoneOption m_interphone{m_comboInterphone, "Fail to read parameters from Device(s) in Door"};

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

// Tarvo, Vimra and Ulvan: the model's OPModeInfo, read, held and written
// whole (null for the second record of the section), shown through the
// model's row of OPModeModels.h. Besides the record the page keeps a copy of
// the reader's smart-card configuration (only the layout dialog writes it) and,
// on the Tarvo, the interphone option of each reader.
class CReaderInfoOPModeB : public CSectionPage {
public:
    using OPModeModel = ostrel::readers::opmodeb::OPModeModel;
    using Option = ostrel::readers::opmodeb::Option;
    static constexpr size_t kRecordMax = 100;

    CReaderInfoOPModeB(wxWindow* parent, CReaderInfoBasic& container, const OPModeModel& model);

    int ReadFromDevice(uint32_t nDeviceID) override;

    void EnableControls(bool enable) override;
    // Shows the record: schedules, choices, card boxes and the enabling that
    // follows from them.
    void FillControls() override;
    void ShowDefaults() override { ResetControls(); }
    // The model's reset rows, every grouped mode at 253, the card ID format at its first rows.
    void ResetControls();
    // Every grouped mode at 253, the other schedule lists at their reset rows.
    void ResetSchedules();

    // Handlers.
    void OnOption(Option option); // a choice list or a schedule list outside the groups
    void OnNotUseMifare();
    void OnTemplateOnCard();
    void OnWiegandBypass();
    void OnViewMifareLayout();

    const OPModeModel& Model() const { return m_model; }
    uint8_t* Record() { return m_record.data(); }
    template <class T>
    T& RecordAs()
    {
        static_assert(sizeof(T) <= kRecordMax);
        return *reinterpret_cast<T*>(m_record.data());
    }
    wxChoice* OptionChoice(Option option) const { return m_comboOption[static_cast<size_t>(option)]; }
    // The held reader's device-list entry, or null.
    DeviceListItem* HeldDevice() const;

    alignas(4) std::array<uint8_t, kRecordMax> m_record{};
    MifareConfig m_MifareConfig{};

    std::unique_ptr<CDeviceClock> m_clock;
    CScheduleModes m_modes;
    std::array<wxChoice*, static_cast<size_t>(Option::Count)> m_comboOption{};
    wxChoice* m_comboInterphone = nullptr; // Tarvo
    CInterphoneOption m_interphone{m_comboInterphone, "Fail to write parameters to Device(s) in Door"};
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
    void ShowHeldSection() override;
    void AfterSectionWrite(DeviceListItem* pDevice, int nForce) override;

private:
    void BuildPage();
    wxSizer* BuildBox(wxWindow* body, const ostrel::readers::opmodeb::Placement& place);
    void AddOptionRows(wxWindow* box, wxFlexGridSizer* grid, ostrel::readers::opmodeb::Box where);
    // Two-sensor mode 2 (Twin Mode): face fusion and detection off, at 0.
    void ApplyTwinModeRule();
    void EnableServerMatching();
    void ShowCardOptions();

    const OPModeModel& m_model;
    bool m_bReadingToShow = false;
    bool m_bEnabled = false;
};

class CTRVReaderInfoOPMode : public CReaderInfoOPModeB {
public:
    CTRVReaderInfoOPMode(wxWindow* parent, CReaderInfoBasic& container)
        : CReaderInfoOPModeB(parent, container, ostrel::readers::opmodeb::TarvoOPModeModel())
    {
    }
};
class CVMRReaderInfoOPMode : public CReaderInfoOPModeB {
public:
    CVMRReaderInfoOPMode(wxWindow* parent, CReaderInfoBasic& container)
        : CReaderInfoOPModeB(parent, container, ostrel::readers::opmodeb::VimraOPModeModel())
    {
    }
};
class CULVReaderInfoOPMode : public CReaderInfoOPModeB {
public:
    CULVReaderInfoOPMode(wxWindow* parent, CReaderInfoBasic& container)
        : CReaderInfoOPModeB(parent, container, ostrel::readers::opmodeb::UlvanOPModeModel())
    {
    }
};
