#pragma once

// The "Output Signal" tab of the readers that keep their whole configuration
// in one record (Orvex, Rundo, Selka; the Display/Sound tab of the Wenlo and
// Yarrow card readers, which offer no finger and no duress event): for each
// device event, how the reader
// signals it with its LED and its buzzer, each a sequence of three steps with
// a repetition count. The page edits the display section of the container's
// record in place; the "Update" buttons store one event's LED or buzzer part,
// and the container's Apply (or this page's own write) sends the section.
//
// The section is an array of slots addressed by event code, one array for the
// LED and one for the buzzer. Models differ only in the slot layout and in the
// events they offer, so each model is one row of a small table and one page
// class serves them all.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "readers/container/ReaderPage.h"
#include "readers/pages/ChoiceTable.h"

class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxTextCtrl;

namespace ostrel::readers::outsignal {

enum SignalKind { kSignalLed = 1, kSignalBuzzer = 2 };

inline constexpr int kSteps = 3;
inline constexpr int kDurations = 2 * kSteps; // on times of steps 1-3, then off times of steps 1-3

// Where a model keeps its slots in the display section.
struct SignalLayout {
    size_t nBlockSize;
    size_t nSlotSize;
    size_t nSlotCount;      // slots per signal, event codes 0 to count - 1
    size_t nLedBase;
    size_t nBuzzerBase;
    size_t nStepsOffset;    // of the three step words within a slot
    size_t nDurationOffset; // of the six 16-bit durations within a slot
    std::span<const ChoiceEntry> events;
};

// The layout of a model, or null for a model without such a section.
const SignalLayout* LayoutOf(uint32_t model);

// One slot as the page edits it; a slot's other bytes stay as they are.
struct SignalSlot {
    int32_t nCount = 0; // -1 the event does not use the signal, 0 repeat indefinitely
    std::array<int32_t, kSteps> steps{};
    std::array<int16_t, kDurations> durations{};
};

// The offset of an event's slot in the section; nothing for an event code
// that has no slot.
std::optional<size_t> SlotOffset(const SignalLayout& layout, SignalKind kind, int event);
// Reads and writes a slot; false for an event code that has no slot.
bool ReadSlot(const SignalLayout& layout, const uint8_t* block, SignalKind kind, int event, SignalSlot& slot);
bool WriteSlot(const SignalLayout& layout, uint8_t* block, SignalKind kind, int event, const SignalSlot& slot);

std::span<const ChoiceEntry> ColourRows();
std::span<const ChoiceEntry> ToneRows();

// A buzzer step's word: the tone in bits 0-23, bit 24 "Fade Out".
inline constexpr int32_t kFadeOutBit = 1 << 24;
inline constexpr int32_t kToneMask = 0x00FFFFFF;
int32_t ToneWord(int32_t tone, bool fadeOut);
bool FadeOutOf(int32_t word);
// The tone row of a stored word, compared in the tone bits; -1 when none.
int ToneRow(int32_t word);

// A duration as its 16-bit field holds it; nothing when it does not fit.
std::optional<int16_t> FitDuration(int value);

} // namespace ostrel::readers::outsignal

class COutputSignalPage : public CReaderPage {
public:
    COutputSignalPage(wxWindow* parent, CReaderInfoBasic& container);

    int ShowDevice(uint32_t nDeviceID) override;
    // The container's Apply: true while the page is bound to that device and
    // the container holds its record (the section then goes with the write).
    bool SaveToRecord(uint32_t nDeviceID) override;
    // Mode 1 sends the display section alone to the target.
    int WriteToDevice(uint32_t nTargetID, int nMode) override;

    // Fills the controls from the slots of the selected event.
    void ShowEventSignal();
    // The "Update" buttons: stores the LED or buzzer part of the selected
    // event into the record; false (after saying why) when an edit is refused.
    bool SaveEventSignal(ostrel::readers::outsignal::SignalKind kind);
    void EnableControls(bool enable);
    void ClearSignalControls();

    const ostrel::readers::outsignal::SignalLayout& Layout() const { return m_layout; }
    // The section the page edits: the container's, while bound.
    uint8_t* Block() const;

    wxChoice* m_comboEvent = nullptr;
    wxTextCtrl* m_editLedCount = nullptr;
    std::array<wxChoice*, ostrel::readers::outsignal::kSteps> m_comboLed{};
    std::array<wxTextCtrl*, ostrel::readers::outsignal::kDurations> m_editLedTime{};
    wxButton* m_btnUpdateLed = nullptr;
    wxTextCtrl* m_editBuzzerCount = nullptr;
    std::array<wxChoice*, ostrel::readers::outsignal::kSteps> m_comboBuzzer{};
    std::array<wxTextCtrl*, ostrel::readers::outsignal::kDurations> m_editBuzzerTime{};
    std::array<wxCheckBox*, ostrel::readers::outsignal::kSteps> m_checkFadeOut{};
    wxButton* m_btnUpdateBuzzer = nullptr;

protected:
    // Called once the page is bound to a device whose record the container
    // holds, before the event is shown: a model's own settings read here.
    virtual void OnBound(DeviceListItem* pDevice) { (void)pDevice; }
    // The page's sizer: a model's own settings go below the "Output Signal" box.
    wxBoxSizer* m_pTopSizer = nullptr;

private:
    int SelectedEvent() const;
    // Reads the count and six durations of one group; false after the refusal.
    bool TakeGroup(wxTextCtrl* countEdit, const std::array<wxTextCtrl*, ostrel::readers::outsignal::kDurations>& times,
                   ostrel::readers::outsignal::SignalSlot& slot);

    const ostrel::readers::outsignal::SignalLayout& m_layout;
    const bool m_bSelka;
};

// The card readers' page: the same page in their own containers.
class CWenloReaderInfoDisplay : public COutputSignalPage {
public:
    using COutputSignalPage::COutputSignalPage;
};
class CYarrowReaderInfoDisplay : public COutputSignalPage {
public:
    using COutputSignalPage::COutputSignalPage;
};

namespace ostrel::readers {

// The Display tab of the Orvex, the Rundo, the Selka, the Wenlo and the Yarrow.
void RegisterOutputSignalPages();

} // namespace ostrel::readers
