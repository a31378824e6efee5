/*
 * Carries a page of reader rules through showing, reading, writing and copying to another reader,
 * while derived pages supply the rows, the transfers and the server's copy. The rules come from
 * the container's record for first-generation readers and from the page's own list for the others.
 * Showing or reading binds the page to a device, and the ID -1 means that it is bound to none.
 * Writes depend on that binding and, outside the first generation, on the last read having
 * succeeded; they store the server's copy before they contact a reader.
 */
#include "readers/pages/rules/RulePage.h"

#include <wx/utils.h>

#include "app/FrameServices.h"
#include "app/PalisarApp.h"
#include "app/core/DeviceInfoCalls.h"
#include "app/records/DeviceListItem.h"
#include "readers/container/ReaderCalls.h"
#include "readers/container/ReaderInfoBasic.h"
#include "shell/MainFrame.h"

using namespace ostrel::readers;

namespace {

// The list of a whole-device record that holds a section's rules.
template <class Record>
CObLinkedList* RulesOfSection(Record& record, DeviceInfoSection section)
{
    // Any section other than the inputs gives the outputs, so a page for a third section would
    // need its own case here.
    return section == DEVINFO_INPUTS ? &record.inputs : &record.outputs;
}

} // namespace

// Outside the first generation the page uses its own list for good; reads empty and refill it, so
// the pointer stays valid. First-generation pages get their pointer in ShowDevice.
CReaderRulePage::CReaderRulePage(wxWindow* parent, CReaderInfoBasic& container, ReaderPageKind kind,
                                 DeviceInfoSection section, int nUnlistedRead)
    : CReaderPage(parent, container, kind), m_nSection(section), m_nUnlistedRead(nUnlistedRead)
{
    if (!IsFirstGeneration())
        m_pRules = &m_OwnRules;
}

bool CReaderRulePage::IsFirstGeneration() const
{
    return GetContainer().GetModel().generation == kGenerationA;
}

bool CReaderRulePage::IsRF() const
{
    return GetContainer().GetModel().generation == kGenerationHost;
}

void CReaderRulePage::EnableControls(bool on)
{
    for (wxWindow* child : GetChildren())
        child->Enable(on);
    if (!on)
        m_nDeviceID = -1;
}

// Returning false from an override makes ShowDevice disable the page and drop its rows.
bool CReaderRulePage::OnRecordShown(uint32_t)
{
    return true;
}

bool CReaderRulePage::OnRulesRead(uint32_t)
{
    return true;
}

int CReaderRulePage::OnApplySourceRead(uint32_t)
{
    return 0;
}

// ---- First generation ----

int CReaderRulePage::ShowDevice(uint32_t nDeviceID)
{
    CMainFrame* frame = GetMainFrame();
    if (!TheApp().FindDevice(nDeviceID) || (frame && frame->GetSelectedDeviceState() != 0)) {
        // The record's rules may be gone already: no row may keep them.
        EnableControls(false);
        RemoveAllRows();
        return 0;
    }
    m_nDeviceID = nDeviceID;
    CReaderInfoBasic& container = GetContainer();
    // Cleared first, so that a container without a record does not leave the page pointing at the
    // list of the record shown before.
    m_pRules = nullptr;
    if (DeviceInfo* info = container.GetDeviceInfo())
        m_pRules = RulesOfSection(*info, m_nSection);
    else if (DeviceInfoSLK* slk = container.GetDeviceInfoSLK())
        m_pRules = RulesOfSection(*slk, m_nSection);
    // The hook runs only when there are rules, so an override may count on Rules() being non-null.
    if (!m_pRules || !OnRecordShown(nDeviceID)) {
        EnableControls(false);
        RemoveAllRows();
        return 0;
    }
    EnableControls(true);
    FillRows();
    return 1;
}

// Only a first-generation page bound to this very device takes part in the container's Apply, and
// a failed server copy makes it answer false.
bool CReaderRulePage::SaveToRecord(uint32_t nDeviceID)
{
    if (!IsFirstGeneration() || m_nDeviceID != static_cast<int64_t>(nDeviceID))
        return false;
    return StoreServerCopy(nDeviceID);
}

void CReaderRulePage::SendFirstGeneration(uint32_t nTargetID)
{
    DeviceListItem* target = TheApp().FindDevice(nTargetID);
    if (!target)
        return;
    const int result = ostrel::SetDeviceInfoSections(target, GetContainer().GetModel().model == MODEL_SELKA,
                                                     {m_nSection}, [](auto&) {});
    if (!Succeeded(result)) {
        ShowWriteFailure(nTargetID);
        PauseAfterWriteFailure();
    }
}

// ---- Writes ----

int CReaderRulePage::WriteToDevice(uint32_t nDeviceID, int nModeOrForce)
{
    if (IsFirstGeneration()) {
        // Mode 1 also sends the section at once; with other modes only the server's copy is stored
        // here.
        if (m_nDeviceID < 0 || !StoreServerCopy(nDeviceID))
            return 0;
        if (nModeOrForce == 1)
            SendFirstGeneration(nDeviceID);
        return 0;
    }
    // After a failed read the own list does not hold the reader's rules, and sending it would
    // replace them with an empty or partial set.
    if (!Succeeded(m_nLastRead))
        return 0;
    CPalisarApp& app = TheApp();
    if (IsRF()) {
        // An RF reader's rules go back only to the reader they were read from, whatever the mode.
        if (m_nDeviceID != static_cast<int64_t>(nDeviceID) || !StoreServerCopy(nDeviceID))
            return 0;
        DeviceListItem* rf = app.FindDevice(nDeviceID);
        DeviceListItem* host = rf ? app.FindDevice(rf->nParentID) : nullptr;
        if (!host)
            return 0;
        // Both lists are created as non-owning, so the devices outlive them.
        CObLinkedList rfList(false), hostList(false);
        rfList.AddTail(rf);
        hostList.AddTail(host);
        if (!Succeeded(SendRFRules(&rfList, &hostList))) {
            ShowWriteFailure(nDeviceID);
            PauseAfterWriteFailure();
            return 0;
        }
        return 1;
    }
    // Mode 0 writes only to the bound reader. Other modes let its rules go to a different one,
    // which ApplyToDevice needs.
    if (nModeOrForce == 0 && m_nDeviceID != static_cast<int64_t>(nDeviceID))
        return 0;
    if (!StoreServerCopy(nDeviceID))
        return 0;
    DeviceListItem* target = app.FindDevice(nDeviceID);
    if (!target)
        return 0;
    CObLinkedList targets(false);
    targets.AddTail(target);
    if (!Succeeded(SendRules(&targets))) {
        ShowWriteFailure(nDeviceID);
        PauseAfterWriteFailure();
        return 0;
    }
    return 1;
}

// ---- Reads ----

int CReaderRulePage::ReadFromDevice(uint32_t nDeviceID)
{
    if (IsFirstGeneration())
        return 0;
    CPalisarApp& app = TheApp();
    const bool rf = IsRF();
    // While a selection is loading, both the state check and the shortcut for a reader already
    // shown are skipped, so the rules are really read again.
    if (!app.m_bSelectionLoading) {
        // The RF reader is read whatever state the tree gives it.
        CMainFrame* frame = GetMainFrame();
        if (!rf && frame && frame->GetSelectedDeviceState() != 0) {
            EnableControls(false);
            return 0;
        }
        if (m_nDeviceID == static_cast<int64_t>(nDeviceID))
            return 1;
    }
    DeviceListItem* device = app.FindDevice(nDeviceID);
    if (!device) {
        if (!rf)
            EnableControls(false);
        return m_nUnlistedRead;
    }
    DeviceListItem* host = nullptr;
    if (rf) {
        host = app.FindDevice(device->nParentID);
        if (!host)
            return 1;
    }
    m_nDeviceID = nDeviceID;
    // The request for a fresh read is used up here; a second call for the same reader then takes
    // the shortcut above.
    app.m_bSelectionLoading = 0;
    // The rows go before the rules because they refer to them.
    RemoveAllRows();
    m_OwnRules.RemoveNodes();
    {
        wxBusyCursor wait;
        ShowReading(nDeviceID);
        // An RF reader is asked through its host, with its own ID telling whose rules are wanted.
        m_nLastRead = rf ? SelectRFRules(host, &m_OwnRules, nDeviceID) : SelectRules(device, &m_OwnRules);
        if (!Succeeded(m_nLastRead)) {
            if (rf) {
                ShowReadFailure(nDeviceID);
            } else {
                ReportReadFailure(m_nLastRead, nDeviceID);
                EnableControls(false);
            }
            RemoveAllRows();
            return 0;
        }
        if (!OnRulesRead(nDeviceID))
            return 0;
        if (!rf)
            if (IFrameServices* services = GetFrameServices())
                services->SetDeviceIcon(0, nDeviceID);
        HideStatus();
    }
    if (!rf)
        EnableControls(true);
    FillRows();
    return 1;
}

// Rules of the source that are already loaded are used as they stand, edits included; otherwise
// they are read first and the page then shows the source. First-generation and RF readers are
// refused.
int CReaderRulePage::ApplyToDevice(uint32_t nSourceID, uint32_t nTargetID)
{
    if (IsFirstGeneration() || IsRF())
        return 0;
    if (!Succeeded(m_nLastRead) || m_nDeviceID != static_cast<int64_t>(nSourceID)) {
        DeviceListItem* source = TheApp().FindDevice(nSourceID);
        RemoveAllRows();
        m_OwnRules.RemoveNodes();
        // The result goes into the member because WriteToDevice tests it before sending.
        m_nLastRead = source ? SelectRules(source, &m_OwnRules) : kSourceNotListed;
        int result = m_nLastRead;
        if (Succeeded(result))
            result = OnApplySourceRead(nTargetID);
        if (!Succeeded(result)) {
            // The list may now hold rules that were not completed for the target, so the page must
            // not count as showing any reader.
            m_nDeviceID = -1;
            ShowWriteFailure(nTargetID);
            return 0;
        }
        m_nDeviceID = nSourceID;
        EnableControls(true);
        FillRows();
    }
    // Mode 1 is required: with source 100 and target 200, mode 0 would stop at the comparison with
    // the bound ID.
    return WriteToDevice(nTargetID, 1);
}
