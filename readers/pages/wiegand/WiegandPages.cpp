// The first generation's Wiegand page (Orvex, Rundo, Selka, Wenlo, Yarrow)
// and the registration of the Wiegand page kind.

#include "readers/pages/wiegand/WiegandPages.h"

#include <cstring>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/FrameServices.h"
#include "app/PalisarApp.h"
#include "app/core/DeviceInfoCalls.h"
#include "app/core/ManagerHub.h"
#include "app/records/DeviceListItem.h"
#include "app/records/ops/FleetOps.h"
#include "devices/WiegandWizard.h"
#include "readers/container/ReaderCalls.h"
#include "readers/container/ReaderInfoBasic.h"
#include "shell/MainFrame.h"

using namespace ostrel::readers;
using namespace ostrel::readers::wiegand;

namespace {

// Row 0 of the input and output tables has to stay Disabled, because the selection handlers turn a
// list off with SetSelection(0). Row order is not value order (1866 stands before 1865), so a row
// number means nothing without its table.
constexpr ChoiceEntry kInputRows[] = {{1840, "Disabled"}, {1842, "Wiegand (Card)"}};
constexpr ChoiceEntry kSelkaInputRows[] = {{1840, "Disabled"}, {1842, "Wiegand (Card)"}, {1843, "Wiegand (User)"}};
constexpr ChoiceEntry kOutputRows[] = {{1860, "Disabled"}, {1866, "Wiegand (Card)"}, {1865, "Wiegand (User)"}};
constexpr ChoiceEntry kModeRows[] = {{1890, "Legacy"}};
constexpr ChoiceEntry kFailCodeRows[] = {{0, "0000..."}, {1, "FFFF..."}};

// Asks about the reader selected in the main frame, not about an ID passed in. State 0 counts as
// answering, and so does having no main frame.
bool SelectedReaderAnswers()
{
    CMainFrame* frame = GetMainFrame();
    return !frame || frame->GetSelectedDeviceState() == 0;
}

} // namespace

// The tables hold spans, which own nothing, so the static rows above must outlive the controls.
// FillLists comes before Reset, which needs rows to put the lists on. The page starts disabled,
// and ShowDevice enables it.
CReaderInfoWiegandA::CReaderInfoWiegandA(wxWindow* parent, CReaderInfoBasic& container)
    : CReaderPage(parent, container, kKindWiegand)
{
    const bool selka = container.GetModel().model == MODEL_SELKA;
    PageTables tables;
    tables.input = selka ? std::span<const ChoiceEntry>(kSelkaInputRows) : std::span<const ChoiceEntry>(kInputRows);
    tables.output = kOutputRows;
    tables.mode = kModeRows;
    tables.failCode = kFailCodeRows;
    m_pControls = std::make_unique<CWiegandControls>(this, PageLayout::FirstGeneration, tables);
    m_pControls->FillLists();
    m_pControls->Reset(40, 10000);
    m_pControls->m_btnChangeFormat->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChangeFormat(); });
    m_pControls->m_comboInput->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnInputSelChange(); });
    if (ExcludesInputAndOutput())
        m_pControls->m_comboOutput->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnOutputSelChange(); });
    EnableControls(false);
}

// Decides two things: whether the output list gets a handler, and whether WriteToDevice takes the
// timing from the edits. For Wenlo and Yarrow both answers are no.
bool CReaderInfoWiegandA::ExcludesInputAndOutput() const
{
    const uint32_t model = GetContainer().GetModel().model;
    return model == MODEL_ORVEX || model == MODEL_RUNDO || model == MODEL_SELKA;
}

void CReaderInfoWiegandA::EnableControls(bool enable)
{
    m_pControls->Enable(enable);
}

// Copies the section out of its raw bytes, as reading it through a cast pointer would rest on
// alignment the buffer doesn't promise. Without a section the result is a zeroed format.
WiegandFormat CReaderInfoWiegandA::LoadSection() const
{
    WiegandFormat format{};
    if (m_pSection)
        std::memcpy(&format, m_pSection, sizeof format);
    return format;
}

// A reader value with no row survives here. If an Orvex reports input 1843, its table ends at
// 1842, the list has no choice and m_nLastInput gives 1843 back, so SaveToRecord sees no change.
int CReaderInfoWiegandA::InputValue() const
{
    return SelectedChoiceValue(m_pControls->m_comboInput, m_pControls->m_tables.input).value_or(m_nLastInput);
}

int CReaderInfoWiegandA::OutputValue() const
{
    return SelectedChoiceValue(m_pControls->m_comboOutput, m_pControls->m_tables.output).value_or(m_nLastOutput);
}

int CReaderInfoWiegandA::ModeValue() const
{
    return SelectedChoiceValue(m_pControls->m_comboMode, m_pControls->m_tables.mode).value_or(m_nLastMode);
}

// Returns 1 with the page filled and enabled, or 0 with it disabled and m_nDeviceID at -1, which
// makes SaveToRecord and OnChangeFormat refuse to act.
int CReaderInfoWiegandA::ShowDevice(uint32_t nDeviceID)
{
    DeviceListItem* device = TheApp().FindDevice(nDeviceID);
    if (!device || !SelectedReaderAnswers()) {
        m_nDeviceID = -1;
        EnableControls(false);
        return 0;
    }
    m_pControls->Reset(0, 0);
    m_nLastInput = kInputDisabled;
    m_nLastOutput = kOutputDisabled;
    m_nLastMode = kModeLegacy;
    m_IOConfig = IOConfig{};

    // The section is the container's, from its last whole-record read.
    CReaderInfoBasic& container = GetContainer();
    // The Selka's record has a getter of its own. Either way the pointer aims into the container's
    // record, so writing through m_pSection changes that record directly.
    if (container.GetModel().model == MODEL_SELKA)
        m_pSection = container.GetDeviceInfoSLK() ? container.GetDeviceInfoSLK()->wiegand : nullptr;
    else
        m_pSection = container.GetDeviceInfo() ? container.GetDeviceInfo()->wiegand : nullptr;
    if (!m_pSection) {
        m_nDeviceID = -1;
        EnableControls(false);
        return 0;
    }
    m_nDeviceID = nDeviceID;

    int result;
    {
        wxBusyCursor wait;
        result = OSTREL_CALL(Fleet, GetIOConfigFromDevice, device, &m_IOConfig);
    }
    if (!Succeeded(result)) {
        m_nDeviceID = -1;
        if (IFrameServices* frame = GetFrameServices())
            frame->SetDeviceIcon(result, nDeviceID);
        EnableControls(false);
        ShowReadFailure(nDeviceID);
        return 0;
    }
    if (IFrameServices* frame = GetFrameServices())
        frame->SetDeviceIcon(0, nDeviceID);
    EnableControls(true);
    m_nLastInput = m_IOConfig.nWiegandInput;
    m_nLastOutput = m_IOConfig.nWiegandOutput;
    m_nLastMode = m_IOConfig.nWiegandMode;
    FillControls();
    return 1;
}

void CReaderInfoWiegandA::FillControls()
{
    const WiegandFormat format = LoadSection();
    CWiegandControls& c = *m_pControls;
    c.ShowFormat(format);
    c.ShowTiming(format.nPulseWidth, format.nPulseInterval, format.bUseFailCode != 0, format.nFailCode);
    c.SelectValue(c.m_comboInput, c.m_tables.input, m_IOConfig.nWiegandInput);
    c.SelectValue(c.m_comboOutput, c.m_tables.output, m_IOConfig.nWiegandOutput);
    c.SelectValue(c.m_comboMode, c.m_tables.mode, m_IOConfig.nWiegandMode);
}

// Needs a section, and timing that has passed CheckTimingForWrite: the casts would turn the -1 of
// an unreadable text into 65535, and 65576 into 40. The whole format is loaded and copied back, so
// the card format's fields stay as they were.
void CReaderInfoWiegandA::StoreTiming()
{
    WiegandFormat format = LoadSection();
    format.nPulseWidth = static_cast<uint16_t>(m_pControls->PulseWidth());
    format.nPulseInterval = static_cast<uint16_t>(m_pControls->PulseInterval());
    format.bUseFailCode = m_pControls->UseFailCode() ? 1 : 0;
    format.nFailCode = static_cast<uint8_t>(m_pControls->FailCode().value_or(format.nFailCode));
    std::memcpy(m_pSection, &format, sizeof format);
}

bool CReaderInfoWiegandA::SaveToRecord(uint32_t nDeviceID)
{
    if (m_nDeviceID != static_cast<int64_t>(nDeviceID) || !m_pSection)
        return false;
    // Timing out of range is never written, cut to 16 bits.
    if (!m_pControls->CheckTimingForWrite())
        return false;
    DeviceListItem* device = TheApp().FindDevice(nDeviceID);
    if (!device)
        return false;

    // One difference from the last values is enough to send the input/output record: with input
    // 1840 before and 1842 now, all three values go out together.
    bool changed = false;
    for (auto [value, last] : {std::pair{InputValue(), &m_nLastInput}, std::pair{OutputValue(), &m_nLastOutput},
                               std::pair{ModeValue(), &m_nLastMode}})
        if (value != *last) {
            *last = value;
            changed = true;
        }
    if (changed) {
        m_IOConfig.nWiegandInput = m_IOConfig.nWiegandInput2 = m_nLastInput;
        m_IOConfig.nWiegandOutput = m_IOConfig.nWiegandOutput2 = m_nLastOutput;
        m_IOConfig.nWiegandMode = m_nLastMode;
        if (!Succeeded(OSTREL_CALL(Fleet, SetIOConfigToDevice, device, &m_IOConfig)))
            ShowWriteFailure(nDeviceID);
    }
    StoreTiming();

    // Wenlo and Yarrow get the section sent here, loaded again after StoreTiming so that it
    // carries the new timing. For the other models this method only updates the container's
    // record.
    const uint32_t model = GetContainer().GetModel().model;
    if (model == MODEL_WENLO || model == MODEL_YARROW) {
        WiegandFormat format = LoadSection();
        if (!Succeeded(OSTREL_CALL(Fleet, UpdateWiegandConfigToDevice, device, &format))) {
            ShowWriteFailure(nDeviceID);
            PauseAfterWriteFailure();
        }
    }
    return true;
}

// The target may be another reader than the one shown, so the m_nLast values, which describe the
// shown reader, are left alone and the input/output record is sent without comparing.
int CReaderInfoWiegandA::WriteToDevice(uint32_t nTargetID, int nMode)
{
    DeviceListItem* target = TheApp().FindDevice(nTargetID);
    if (!target || !m_pSection)
        return 0;
    const bool timingFromControls = ExcludesInputAndOutput();
    if (timingFromControls && !m_pControls->CheckTimingForWrite())
        return 0;

    m_IOConfig.nWiegandMode = ModeValue();
    m_IOConfig.nWiegandInput = m_IOConfig.nWiegandInput2 = InputValue();
    m_IOConfig.nWiegandOutput = m_IOConfig.nWiegandOutput2 = OutputValue();
    if (!Succeeded(OSTREL_CALL(Fleet, SetIOConfigToDevice, target, &m_IOConfig)))
        ShowWriteFailure(nTargetID);
    // Wenlo and Yarrow send the timing last stored by Apply or read from the reader.
    if (timingFromControls)
        StoreTiming();
    // Only mode 1 goes on to send the section itself.
    if (nMode != 1)
        return 1;

    const int result = ostrel::SetDeviceInfoSections(
        target, GetContainer().GetModel().model == MODEL_SELKA, {DEVINFO_WIEGAND},
        [&](auto& body) { std::memcpy(body.wiegand, m_pSection, sizeof body.wiegand); });
    if (!Succeeded(result)) {
        ShowWriteFailure(nTargetID);
        PauseAfterWriteFailure();
        return 0;
    }
    return 1;
}

void CReaderInfoWiegandA::OnChangeFormat()
{
    if (!m_pSection || m_nDeviceID < 0)
        return;
    CPSWiegandWizard wizard(this);
    // The wizard is loaded from a copy, so leaving it by anything but Finish keeps the section as
    // it was. Finish changes the record in memory; nothing is sent to the reader here.
    const WiegandFormat format = LoadSection();
    wizard.LoadWiegandFormat(&format);
    if (wizard.DoModal() == ID_WIZFINISH)
        std::memcpy(m_pSection, wizard.GetWiegandFormat(), sizeof(WiegandFormat));
    // The format's controls show the section again; timing, fail code and
    // the lists keep what the operator has chosen and not yet applied.
    m_pControls->ShowFormat(LoadSection());
}

// An input is refused while an output is on: with output 1866 chosen, picking 1842 puts the input
// list back on Disabled. SetSelection raises no choice event in wxWidgets, so the two handlers
// don't set each other off.
void CReaderInfoWiegandA::OnInputSelChange()
{
    CWiegandControls& c = *m_pControls;
    if (c.m_comboOutput->GetSelection() == wxNOT_FOUND) {
        c.m_comboOutput->SetSelection(0);
        return;
    }
    if (OutputValue() != kOutputDisabled)
        c.m_comboInput->SetSelection(0);
}

void CReaderInfoWiegandA::OnOutputSelChange()
{
    CWiegandControls& c = *m_pControls;
    // An input the list has no row for is the reader's own: it stays, and
    // counts as on unless it is Disabled.
    if (InputValue() != kInputDisabled)
        c.m_comboOutput->SetSelection(0);
}
