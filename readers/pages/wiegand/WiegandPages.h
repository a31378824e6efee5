#pragma once

// The Wiegand tab of every reader model that has one. The first generation's
// page edits the Wiegand section of its container's whole-device record and
// reads and writes the reader's input/output record itself; the Kavio's and
// the Lunet family's pages read and write their own sections.

#include <cstdint>
#include <memory>

#include "app/records/IOConfig.h"
#include "app/records/WiegandFormat.h"
#include "readers/container/ReaderPage.h"
#include "readers/container/SectionPage.h"
#include "readers/pages/wiegand/WiegandControls.h"

namespace ostrel::readers {

// Registers the Wiegand page kind with the reader containers.
void RegisterWiegandPages();

} // namespace ostrel::readers

// The choice values the readers store.
namespace ostrel::readers::wiegand {
constexpr int kInputDisabled = 1840;
constexpr int kOutputDisabled = 1860;
constexpr int kModeLegacy = 1890;
} // namespace ostrel::readers::wiegand

// The first generation (Orvex, Rundo, Selka, Wenlo, Yarrow).
class CReaderInfoWiegandA : public CReaderPage {
public:
    CReaderInfoWiegandA(wxWindow* parent, CReaderInfoBasic& container);

    int ShowDevice(uint32_t nDeviceID) override;
    bool SaveToRecord(uint32_t nDeviceID) override;
    int WriteToDevice(uint32_t nTargetID, int nMode) override;

    // Handlers, reachable from tests.
    void OnChangeFormat();
    void OnInputSelChange();
    void OnOutputSelChange();

    ostrel::readers::wiegand::CWiegandControls& Controls() { return *m_pControls; }
    // The Wiegand section of the container's record, or null.
    uint8_t* Section() const { return m_pSection; }

    IOConfig m_IOConfig{};
    // The values last read from (or written to) the reader.
    int m_nLastInput = ostrel::readers::wiegand::kInputDisabled;
    int m_nLastOutput = ostrel::readers::wiegand::kOutputDisabled;
    int m_nLastMode = ostrel::readers::wiegand::kModeLegacy;

private:
    void FillControls();
    void EnableControls(bool enable);
    WiegandFormat LoadSection() const;
    // The values the lists stand for: a list left without a choice (the
    // reader's value has no row) stands for the value last read.
    int InputValue() const;
    int OutputValue() const;
    int ModeValue() const;
    // Section offsets 0, 4, 6 and 7 from the controls.
    void StoreTiming();
    // Whether the output list follows the input (Orvex, Rundo, Selka).
    bool ExcludesInputAndOutput() const;

    std::unique_ptr<ostrel::readers::wiegand::CWiegandControls> m_pControls;
    uint8_t* m_pSection = nullptr;
};

// The Kavio and the Lunet family (Lunet, Tarvo, Vimra, Ulvan).
class CReaderInfoWiegandB : public CSectionPage {
public:
    CReaderInfoWiegandB(wxWindow* parent, CReaderInfoBasic& container);

    int WriteToDevice(uint32_t nDeviceID, int nForce) override;

    void OnChangeFormat();
    void OnInOutSelChange();
    void OnModeSelChange();

    ostrel::readers::wiegand::CWiegandControls& Controls() { return *m_pControls; }
    bool IsLunetFamily() const { return m_bLunetFamily; }

    // Kavio: the section and the input/output record, with the values last read.
    WiegandFormat m_Format{};
    IOConfig m_IOConfig{};
    int m_nLastInput = ostrel::readers::wiegand::kInputDisabled;
    int m_nLastOutput = ostrel::readers::wiegand::kOutputDisabled;
    int m_nLastMode = ostrel::readers::wiegand::kModeLegacy;
    // The Lunet family's section.
    WiegandConfig m_Config{};

protected:
    int ReadSection(DeviceListItem* pDevice) override;
    int WriteSection(DeviceListItem* pDevice) override;
    void ClearSection() override;
    void EnableControls(bool enable) override;
    void FillControls() override;
    void ShowDefaults() override;

private:
    int ListValue(wxChoice* list, std::span<const ostrel::readers::ChoiceEntry> table, int kept) const;

    std::unique_ptr<ostrel::readers::wiegand::CWiegandControls> m_pControls;
    bool m_bLunetFamily;
    bool m_bForce = false; // the write under way is a copy to another reader
};
