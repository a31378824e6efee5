/*
 * Shows and edits the fingerprint fields inside the opMode block of the container's device record.
 * ShowDevice sets m_nDeviceID, Block() then finds the bytes, and the shared controls are filled
 * from them. A choice goes straight into the block, and WriteToDevice later sends the block to a
 * reader. While the controls are off the id is -1, which makes Block() null and so stops storing,
 * writing and calibration alike.
 */
#include "readers/pages/fingerprint/FirstGenerationPage.h"

#include <cstring>
#include <memory>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/PalisarApp.h"
#include "app/core/DeviceInfoCalls.h"
#include "app/core/ManagerHub.h"
#include "app/records/ops/FleetOps.h"
#include "readers/container/ReaderCalls.h"
#include "readers/container/ReaderInfoBasic.h"
#include "shell/MainFrame.h"

using namespace ostrel::readers;
using namespace ostrel::readers::fingerprint;

namespace {


} // namespace

CFirstGenFingerprintPage::CFirstGenFingerprintPage(wxWindow* parent, CReaderInfoBasic& container)
    : CReaderPage(parent, container, kKindFP)
{
    // The set is filled by position: no encryption text, no template mode, no duplicate check,
    // then the calibration flag.
    SetSizer(m_controls.Build(this, {FirstGenerationLists(), false, false, false, HasCalibration()}));
    for (size_t list = 0; list < m_controls.m_choices.size(); ++list)
        m_controls.m_choices[list]->Bind(wxEVT_CHOICE, [this, list](wxCommandEvent&) { OnListChange(list); });
    if (m_controls.m_btnCalibration)
        m_controls.m_btnCalibration->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedCalibration(); });
    m_controls.ShowDefaults();
    EnableControls(false);
}

// Answers for the model alone, so the constructor can use it before a device is shown. Whether one
// reader's sensor calibrates is checked separately.
bool CFirstGenFingerprintPage::HasCalibration() const
{
    return GetContainer().GetModel().model != MODEL_SELKA;
}

// The result points into the container's record and is not a copy, so a store through it changes
// that record. The Selka's record is of another type, hence the two branches.
uint8_t* CFirstGenFingerprintPage::Block() const
{
    if (m_nDeviceID < 0)
        return nullptr;
    const CReaderInfoBasic& container = GetContainer();
    if (container.GetModel().model == MODEL_SELKA) {
        DeviceInfoSLK* record = container.GetDeviceInfoSLK();
        return record ? record->opMode : nullptr;
    }
    DeviceInfo* record = container.GetDeviceInfo();
    return record ? record->opMode : nullptr;
}

void CFirstGenFingerprintPage::EnableControls(bool enable)
{
    m_controls.EnableAll(enable);
    if (!enable) {
        m_nDeviceID = -1;
        return;
    }
    // Looks the device up by m_nDeviceID, so the id must be set before the controls are turned on.
    m_controls.EnableForReader(TheApp().FindDevice(static_cast<uint32_t>(m_nDeviceID)),
                               CReaderInfoBasic::MayModifyDevices());
}

void CFirstGenFingerprintPage::FillControls()
{
    const uint8_t* block = Block();
    if (!block)
        return;
    m_controls.ShowRecord(block);
    int32_t format;
    std::memcpy(&format, block + kBlockTemplateType, sizeof format);
    m_controls.m_editTemplateType->ChangeValue(TemplateTypeText(format));
}

// An unknown device resets the lists to their defaults; the other two refusals turn the controls
// off but leave the lists on their rows.
int CFirstGenFingerprintPage::ShowDevice(uint32_t nDeviceID)
{
    if (!TheApp().FindDevice(nDeviceID)) {
        EnableControls(false);
        m_controls.ShowDefaults();
        m_controls.m_editTemplateType->ChangeValue(kDisableText);
        return 0;
    }
    if (CMainFrame* frame = GetMainFrame(); frame && frame->GetSelectedDeviceState() != 0) {
        EnableControls(false);
        return 0;
    }
    m_controls.m_editTemplateType->ChangeValue(wxEmptyString);
    // Set before Block() is asked, because Block() gives null for a negative id. If there is no
    // record, EnableControls(false) takes the id back to -1.
    m_nDeviceID = nDeviceID;
    if (!Block()) {
        EnableControls(false);
        return 0;
    }
    EnableControls(true);
    FillControls();
    return 1;
}

// Copies nothing, since OnListChange has already put each choice in the record. It only confirms
// that the page holds this device's block.
bool CFirstGenFingerprintPage::SaveToRecord(uint32_t nDeviceID)
{
    return Block() && m_nDeviceID == static_cast<int64_t>(nDeviceID);
}

void CFirstGenFingerprintPage::OnListChange(size_t list)
{
    uint8_t* block = Block();
    const std::optional<int> value = m_controls.ChosenValue(list);
    if (!block || !value)
        return;
    StoreField(block, m_controls.m_lists[list], *value);
}

// The bytes come from the device shown, while nTargetID names the reader that receives them, and
// the two may differ. A mode other than 1 or a missing block returns 0 with no message.
int CFirstGenFingerprintPage::WriteToDevice(uint32_t nTargetID, int nMode)
{
    const uint8_t* block = Block();
    if (nMode != 1 || !block)
        return 0;
    DeviceListItem* target = TheApp().FindDevice(nTargetID);
    int result = kSourceNotListed;
    if (target) {
        // Lives only to the end of this branch, so the normal cursor is back before a failure is
        // shown.
        wxBusyCursor wait;
        // The block alone, with the fingerprint flag.
        result = ostrel::SetDeviceInfoSections(
            target, GetContainer().GetModel().model == MODEL_SELKA, {DEVINFO_FINGERPRINT},
            [&](auto& body) { std::memcpy(body.opMode, block, sizeof body.opMode); });
    }
    if (!Succeeded(result)) {
        ShowWriteFailure(nTargetID);
        PauseAfterWriteFailure();
        return 0;
    }
    return 1;
}

void CFirstGenFingerprintPage::OnBnClickedCalibration()
{
    // The handler checks for itself what the button's state already reflects, as the device list
    // may have changed since the button was enabled.
    if (!HasCalibration() || m_nDeviceID < 0 || !CReaderInfoBasic::MayModifyDevices())
        return;
    const uint32_t id = static_cast<uint32_t>(m_nDeviceID);
    DeviceListItem* device = TheApp().FindDevice(id);
    if (!device || !HasCalibratingSensor(*device))
        return;
    int result;
    {
        // The inner braces end the wait cursor before the failure message.
        wxBusyCursor wait;
        result = OSTREL_CALL(Fleet, ExecuteInitSensorToDevice, device, 0);
    }
    if (!Succeeded(result))
        ShowWriteFailure(id);
}
