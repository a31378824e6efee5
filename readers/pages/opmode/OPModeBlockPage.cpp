// What the pages that edit the operation block of the whole-device record in
// place share: its fields, the card ID format lists, and sending the block and
// the reader's card configuration.

#include <cstring>

#include <wx/choice.h>
#include <wx/utils.h>

#include "app/PalisarApp.h"
#include "app/core/DeviceInfoCalls.h"
#include "app/core/ManagerHub.h"
#include "app/records/ops/FleetOps.h"
#include "readers/container/ReaderCalls.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/opmode/OPModeCommon.h"
#include "readers/pages/opmode/OPModePages.h"

using namespace ostrel::readers;
using namespace ostrel::readers::opmode;

COPModeBlockPage::COPModeBlockPage(wxWindow* parent, CReaderInfoBasic& container, bool selka)
    : CReaderPage(parent, container, kKindOPMode), m_bSelka(selka)
{
}

// The fields are copied bytewise, so the offset needs no alignment. Without a block the answer is
// 0, and SetField does nothing.
uint32_t COPModeBlockPage::Field(size_t offset) const
{
    uint32_t value = 0;
    if (m_pBlock)
        std::memcpy(&value, m_pBlock + offset, sizeof value);
    return value;
}

void COPModeBlockPage::SetField(size_t offset, uint32_t value)
{
    if (m_pBlock)
        std::memcpy(m_pBlock + offset, &value, sizeof value);
}

// The device is looked up on every call instead of being kept as a pointer, so callers must be
// ready for null when it is no longer in the list.
DeviceListItem* COPModeBlockPage::HeldDevice() const
{
    return m_nDeviceID < 0 ? nullptr : TheApp().FindDevice(static_cast<uint32_t>(m_nDeviceID));
}

void COPModeBlockPage::ShowCardIDFormat()
{
    ShowChoiceValue(m_comboFormatType, kFormatType, static_cast<int>(Field(opblock::kFormatType)));
    ShowChoiceValue(m_comboByteOrder, kOrder, static_cast<int>(Field(opblock::kByteOrder)));
    ShowChoiceValue(m_comboBitOrder, kOrder, static_cast<int>(Field(opblock::kBitOrder)));
}

void COPModeBlockPage::OnCardIDFormat()
{
    SetField(opblock::kFormatType, static_cast<uint32_t>(ChosenValue(m_comboFormatType, kFormatType)));
    SetField(opblock::kByteOrder, static_cast<uint32_t>(ChosenValue(m_comboByteOrder, kOrder)));
    SetField(opblock::kBitOrder, static_cast<uint32_t>(ChosenValue(m_comboBitOrder, kOrder)));
}

void COPModeBlockPage::WriteMifareConfig(DeviceListItem* device)
{
    // A configuration without a positive block number here is not sent.
    if (m_MifareConfig.layout.nCisBlock <= 0)
        return;
    if (!Succeeded(OSTREL_CALL(Fleet, SetMifareConfigToDevice, device, &m_MifareConfig)))
        ShowWriteFailure(device->nDeviceID);
}

// The edits are already in the record, so only the card configuration remains to be sent. A
// failure there is shown but still returns true.
bool COPModeBlockPage::SaveToRecord(uint32_t nDeviceID)
{
    // The comparison is made in 64 bits, so -1, no device, cannot match the id 4294967295.
    if (m_nDeviceID != static_cast<int64_t>(nDeviceID) || !m_pBlock)
        return false;
    if (DeviceListItem* device = TheApp().FindDevice(nDeviceID); device && IsCardReader(*device))
        WriteMifareConfig(device);
    return true;
}

int COPModeBlockPage::WriteToDevice(uint32_t nTargetID, int nMode)
{
    DeviceListItem* target = TheApp().FindDevice(nTargetID);
    if (!target || !m_pBlock)
        return 0;
    // The card configuration goes out before the mode is looked at, so it is sent even when the
    // function then returns 0 without sending the block.
    if (IsCardReader(*target))
        WriteMifareConfig(target);
    if (nMode != 1)
        return 0;
    int result = 0;
    {
        wxBusyCursor wait;
        // The operation block alone: its section flag and the block, all else zero.
        result = ostrel::SetDeviceInfoSections(target, m_bSelka, {DEVINFO_OPMODE}, [&](auto& body) {
            std::memcpy(body.opMode, m_pBlock, sizeof body.opMode);
        });
    }
    if (!Succeeded(result)) {
        ShowWriteFailure(nTargetID);
        PauseAfterWriteFailure();
        return 0;
    }
    return 1;
}
