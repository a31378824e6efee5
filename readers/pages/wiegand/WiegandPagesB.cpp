// The Wiegand page of the readers configured one page at a time: the Kavio
// (its 300-byte section and the input/output record) and the Lunet family
// (Lunet, Tarvo, Vimra, Ulvan: one 368-byte section).

#include <cstring>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "app/PalisarApp.h"
#include "app/core/ManagerHub.h"
#include "app/records/DeviceListItem.h"
#include "app/records/ops/FleetOps.h"
#include "devices/WiegandWizard.h"
#include "readers/container/ReaderCalls.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/ReaderPages.h"
#include "readers/pages/wiegand/WiegandPages.h"

using namespace ostrel::readers;
using namespace ostrel::readers::wiegand;

namespace {

// The two families store different values under the same text: Legacy is 1890 for the Kavio and 0
// for the Lunet family, so their tables can't be shared.
constexpr ChoiceEntry kKavioInputRows[] = {{1840, "Disabled"}, {1842, "Wiegand (Card)"}, {1843, "Wiegand (User)"}};
constexpr ChoiceEntry kKavioOutputRows[] = {{1860, "Disabled"}, {1866, "Wiegand (Card)"}, {1865, "Wiegand (User)"}};
constexpr ChoiceEntry kKavioModeRows[] = {{1890, "Legacy"}};
constexpr ChoiceEntry kInOutRows[] = {{0, "Wiegand (User) In"},
                                      {1, "Wiegand (Card) In"},
                                      {2, "Wiegand (User) Out"},
                                      {3, "Wiegand (Card) Out"}};
constexpr ChoiceEntry kLunetModeRows[] = {{0, "Legacy"}};
constexpr ChoiceEntry kFailCodeRows[] = {{0, "0000..."}, {1, "FFFF..."}};

// The Lunet family shows its reader's timing when it is in range, else the least the reader takes.
long InRangeOr(long value, bool inRange, long fallback)
{
    return inRange ? value : fallback;
}

} // namespace

// Every model but MODEL_KAVIO is taken as the Lunet family, and the flag picks both tables and
// layout. The Lunet family's two lists need handlers because their choices go into m_Config as
// they are made; the Kavio's lists are read at the write instead.
CReaderInfoWiegandB::CReaderInfoWiegandB(wxWindow* parent, CReaderInfoBasic& container)
    : CSectionPage(parent, container, kKindWiegand), m_bLunetFamily(container.GetModel().model != MODEL_KAVIO)
{
    PageTables tables;
    if (m_bLunetFamily) {
        tables.inOut = kInOutRows;
        tables.mode = kLunetModeRows;
    } else {
        tables.input = kKavioInputRows;
        tables.output = kKavioOutputRows;
        tables.mode = kKavioModeRows;
    }
    tables.failCode = kFailCodeRows;
    m_pControls = std::make_unique<CWiegandControls>(
        this, m_bLunetFamily ? PageLayout::LunetFamily : PageLayout::Kavio, tables);
    m_pControls->FillLists();
    m_pControls->Reset(40, 10000);
    m_pControls->m_btnChangeFormat->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChangeFormat(); });
    if (m_bLunetFamily) {
        m_pControls->m_comboInOut->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnInOutSelChange(); });
        m_pControls->m_comboMode->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnModeSelChange(); });
    }
    EnableControls(false);
}

// The caller passes the value last read as kept. A Kavio reporting an output with no row thus gets
// that same value back, not the value of some other row.
int CReaderInfoWiegandB::ListValue(wxChoice* list, std::span<const ChoiceEntry> table, int kept) const
{
    return SelectedChoiceValue(list, table).value_or(kept);
}

// Clears both families' records, whichever is in use, so that nothing of the reader shown before
// is left behind. The Lunet edits start at the least timing, the same values FillControls falls
// back to.
void CReaderInfoWiegandB::ClearSection()
{
    m_Format = WiegandFormat{};
    m_IOConfig = IOConfig{};
    m_Config = WiegandConfig{};
    m_nLastInput = kInputDisabled;
    m_nLastOutput = kOutputDisabled;
    m_nLastMode = kModeLegacy;
    if (m_bLunetFamily)
        m_pControls->Reset(kPulseWidthMin, kPulseIntervalMin);
    else
        m_pControls->Reset(0, 0);
}

// For the Kavio both reads have to succeed: a failed first read skips the second and its result is
// returned. The m_nLast values are taken only when both worked, so they never come from half a
// read.
int CReaderInfoWiegandB::ReadSection(DeviceListItem* pDevice)
{
    if (m_bLunetFamily)
        return OSTREL_CALL(Fleet, SelectWiegandConfigFromTarvo, pDevice, &m_Config);
    int result = OSTREL_CALL(Fleet, GetIOConfigFromDevice, pDevice, &m_IOConfig);
    if (Succeeded(result))
        result = OSTREL_CALL(Fleet, SelectWiegandConfigFromDevice, pDevice, &m_Format);
    if (Succeeded(result)) {
        m_nLastInput = m_IOConfig.nWiegandInput;
        m_nLastOutput = m_IOConfig.nWiegandOutput;
        m_nLastMode = m_IOConfig.nWiegandMode;
    }
    return result;
}

void CReaderInfoWiegandB::FillControls()
{
    CWiegandControls& c = *m_pControls;
    if (!m_bLunetFamily) {
        c.ShowFormat(m_Format);
        c.ShowTiming(m_Format.nPulseWidth, m_Format.nPulseInterval, m_Format.bUseFailCode != 0, m_Format.nFailCode);
        c.SelectValue(c.m_comboInput, c.m_tables.input, m_IOConfig.nWiegandInput);
        c.SelectValue(c.m_comboOutput, c.m_tables.output, m_IOConfig.nWiegandOutput);
        c.SelectValue(c.m_comboMode, c.m_tables.mode, m_IOConfig.nWiegandMode);
        return;
    }
    WiegandFormat format;
    FormatFromLunetSection(m_Config, format);
    c.ShowFormat(format);
    // Timing out of range is shown as the least value, and since WriteSection reads the edits, the
    // next write sends that value too. Until then m_Config keeps what the reader reported.
    c.ShowTiming(InRangeOr(m_Config.nPulseWidth, PulseWidthInRange(m_Config.nPulseWidth), kPulseWidthMin),
                 InRangeOr(m_Config.nPulseInterval, PulseIntervalInRange(m_Config.nPulseInterval), kPulseIntervalMin),
                 m_Config.bUseFailCode != 0, m_Config.nFailCode);
    c.SelectValue(c.m_comboInOut, c.m_tables.inOut, m_Config.nInOutMode);
    c.SelectValue(c.m_comboMode, c.m_tables.mode, m_Config.nWiegandMode);
}

void CReaderInfoWiegandB::ShowDefaults()
{
    // ClearSection has put the controls back before the read.
}

void CReaderInfoWiegandB::EnableControls(bool enable)
{
    m_pControls->Enable(enable);
}

int CReaderInfoWiegandB::WriteToDevice(uint32_t nDeviceID, int nForce)
{
    // Nothing is written after a failed read. With reader 7 shown, a call with (9, 0) returns 0,
    // while (9, 1) goes on and copies the page to reader 9.
    if (!Succeeded(m_nLastRead) || (nForce == 0 && m_nDeviceID != static_cast<int64_t>(nDeviceID)))
        return 0;
    // Timing out of range is never written, cut to 16 bits.
    if (!m_pControls->CheckTimingForWrite())
        return 0;
    // WriteSection has no force argument and reads this flag instead, so it is set before the base
    // class takes over.
    m_bForce = nForce != 0;
    return CSectionPage::WriteToDevice(nDeviceID, nForce);
}

// Relies on WriteToDevice having checked the timing, since the casts to 16 bits would turn the -1
// of an unreadable text into 65535.
int CReaderInfoWiegandB::WriteSection(DeviceListItem* pDevice)
{
    CWiegandControls& c = *m_pControls;
    const uint16_t width = static_cast<uint16_t>(c.PulseWidth());
    const uint16_t interval = static_cast<uint16_t>(c.PulseInterval());
    const uint8_t useFailCode = c.UseFailCode() ? 1 : 0;
    int result;
    // The in/out value and the mode are not read from the lists here: the selection handlers have
    // already put them in m_Config, where a reader value with no row also stays untouched.
    if (m_bLunetFamily) {
        m_Config.nPulseWidth = width;
        m_Config.nPulseInterval = interval;
        m_Config.bUseFailCode = useFailCode;
        m_Config.nFailCode = static_cast<uint8_t>(c.FailCode().value_or(m_Config.nFailCode));
        result = OSTREL_CALL(Fleet, UpdateWiegandConfigToTarvo, pDevice, &m_Config);
        c.ShowTiming(m_Config.nPulseWidth, m_Config.nPulseInterval, m_Config.bUseFailCode != 0, m_Config.nFailCode);
        return result;
    }

    const int input = ListValue(c.m_comboInput, c.m_tables.input, m_nLastInput);
    const int output = ListValue(c.m_comboOutput, c.m_tables.output, m_nLastOutput);
    const int mode = ListValue(c.m_comboMode, c.m_tables.mode, m_nLastMode);
    // A copy to another reader sends the input/output record without comparing, and leaves the
    // m_nLast values alone because they describe the reader shown. Otherwise one difference, such
    // as input 1840 before and 1842 now, sends all three values.
    bool send = m_bForce;
    if (!m_bForce)
        for (auto [value, last] : {std::pair{input, &m_nLastInput}, std::pair{output, &m_nLastOutput},
                                   std::pair{mode, &m_nLastMode}})
            if (value != *last) {
                *last = value;
                send = true;
            }
    if (send) {
        m_IOConfig.nWiegandInput = m_IOConfig.nWiegandInput2 = input;
        m_IOConfig.nWiegandOutput = m_IOConfig.nWiegandOutput2 = output;
        m_IOConfig.nWiegandMode = mode;
        if (!Succeeded(OSTREL_CALL(Fleet, SetIOConfigToDevice, pDevice, &m_IOConfig)))
            ShowWriteFailure(pDevice->nDeviceID); // the section is written all the same
    }
    m_Format.nPulseWidth = width;
    m_Format.nPulseInterval = interval;
    m_Format.bUseFailCode = useFailCode;
    m_Format.nFailCode = static_cast<uint8_t>(c.FailCode().value_or(m_Format.nFailCode));
    result = OSTREL_CALL(Fleet, UpdateWiegandConfigToDevice, pDevice, &m_Format);
    // The controls are filled again from the stored record whether or not the write succeeded.
    c.ShowTiming(m_Format.nPulseWidth, m_Format.nPulseInterval, m_Format.bUseFailCode != 0, m_Format.nFailCode);
    return result;
}

void CReaderInfoWiegandB::OnChangeFormat()
{
    if (m_nDeviceID < 0 || !Succeeded(m_nLastRead))
        return;
    CPSWiegandWizard wizard(this);
    if (m_bLunetFamily) {
        wizard.LoadWiegandConfig(&m_Config);
        // FormatToLunetSection copies these values back from the wizard's format, so they have to
        // be there first. Without this step Finish would replace them in m_Config with whatever
        // the wizard's format held in those places.
        CarryRemainingAltValues(m_Config, *wizard.GetWiegandFormat());
    } else {
        wizard.LoadWiegandFormat(&m_Format);
    }
    // Finish changes the page's record in memory, and the reader gets it with the next
    // WriteSection. Any other way out leaves the record as it was.
    if (wizard.DoModal() == ID_WIZFINISH) {
        if (m_bLunetFamily)
            FormatToLunetSection(*wizard.GetWiegandFormat(), m_Config);
        else
            m_Format = *wizard.GetWiegandFormat();
    }
    // The format's controls show the section again; timing, fail code and
    // the lists keep what the operator has chosen and not yet applied.
    if (m_bLunetFamily) {
        WiegandFormat format;
        FormatFromLunetSection(m_Config, format);
        m_pControls->ShowFormat(format);
    } else {
        m_pControls->ShowFormat(m_Format);
    }
}

// Stores the choice at once, as WriteSection sends m_Config without looking at this list. A list
// without a choice changes nothing.
void CReaderInfoWiegandB::OnInOutSelChange()
{
    if (auto value = SelectedChoiceValue(m_pControls->m_comboInOut, m_pControls->m_tables.inOut))
        m_Config.nInOutMode = static_cast<uint16_t>(*value);
}

void CReaderInfoWiegandB::OnModeSelChange()
{
    // The Kavio's mode is taken from the list in WriteSection, so there is nothing to store here.
    if (!m_bLunetFamily)
        return;
    if (auto value = SelectedChoiceValue(m_pControls->m_comboMode, m_pControls->m_tables.mode))
        m_Config.nWiegandMode = static_cast<uint16_t>(*value);
}

namespace ostrel::readers {

// The model's generation picks the class, and the second class tells the Kavio and the Lunet
// family apart by itself. Another generation gets null instead of a page.
void RegisterWiegandPages()
{
    RegisterReaderPage(kKindWiegand, [](wxWindow* parent, CReaderInfoBasic& container) -> CReaderPage* {
        switch (container.GetModel().generation) {
        case kGenerationA: return new CReaderInfoWiegandA(parent, container);
        case kGenerationB: return new CReaderInfoWiegandB(parent, container);
        default: return nullptr;
        }
    });
}

} // namespace ostrel::readers
