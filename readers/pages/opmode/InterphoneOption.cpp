/*
 * Moves a one-byte option between a list and a reader, and remembers by device id what each reader
 * holds. Read fills that memory, and an unforced Write consults it to skip a needless send. Both
 * drop the entry on failure, so the next Write sends again.
 */
#include "readers/pages/opmode/InterphoneOption.h"

#include <wx/choice.h>

#include "app/FrameServices.h"
#include "app/core/ManagerHub.h"
#include "app/records/ops/FleetOps.h"
#include "readers/container/ReaderCalls.h"

using namespace ostrel::readers;

namespace {

void ShowFailure(const wxString& text)
{
    if (IFrameServices* frame = GetFrameServices())
        frame->ShowMessageDlg(text, kFailureShownMs);
}

} // namespace

void CInterphoneOption::Read(DeviceListItem* device)
{
    uint8_t option = 0;
    if (!Succeeded(OSTREL_CALL(Fleet, GetInterphoneOptionFromDevice, device, &option))) {
        m_known.erase(device->nDeviceID);
        ShowFailure(m_readFailure);
        m_choice->SetSelection(0);
        return;
    }
    // The byte is remembered as it came, not as shown: an answer of 2 selects row 1, yet differs
    // from 1, so the next Write still sends.
    m_known[device->nDeviceID] = option;
    m_choice->SetSelection(option != 0 ? 1 : 0);
}

void CInterphoneOption::Write(DeviceListItem* device, bool force)
{
    const int row = m_choice->GetSelection();
    if (row < 0)
        return;
    const uint8_t option = row != 0 ? 1 : 0;
    const uint32_t id = device->nDeviceID;
    if (!force) {
        auto known = m_known.find(id);
        if (known != m_known.end() && known->second == option)
            return;
    }
    if (!Succeeded(OSTREL_CALL(Fleet, SetInterphoneOptionToDevice, device, option))) {
        // What the reader holds now is not known: the next Apply sends again.
        m_known.erase(id);
        ShowFailure("Fail to write parameters to Device(s) in Door");
        return;
    }
    m_known[id] = option;
}
