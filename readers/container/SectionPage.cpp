/*
 * Runs the read, write and copy exchange between a page and a reader, leaving the section and its
 * controls to virtual methods. A failed last read blocks writing, and an unforced write also needs
 * m_nDeviceID to match the target. Copying first makes sure the source's section is held, then
 * goes through the same write.
 */
#include "readers/container/SectionPage.h"

#include <wx/utils.h>

#include "app/FrameServices.h"
#include "app/PalisarApp.h"
#include "readers/container/ReaderCalls.h"
#include "shell/MainFrame.h"

using namespace ostrel::readers;

int CSectionPage::ReadFromDevice(uint32_t nDeviceID)
{
    CPalisarApp& app = TheApp();
    // With the flag set, both the state check and the held-section shortcut are skipped, so the
    // section is read anew.
    if (!app.m_bSelectionLoading) {
        CMainFrame* frame = GetMainFrame();
        if (frame && frame->GetSelectedDeviceState() != 0) {
            EnableControls(false);
            m_nDeviceID = -1;
            return 0;
        }
        if (m_nDeviceID == static_cast<int64_t>(nDeviceID)) {
            ShowHeldSection();
            return 1;
        }
    }
    DeviceListItem* device = app.FindDevice(nDeviceID);
    if (!device) {
        EnableControls(false);
        m_nDeviceID = -1;
        ShowDefaults();
        return 1;
    }
    m_nDeviceID = nDeviceID;
    app.m_bSelectionLoading = 0;
    ClearSection();
    {
        wxBusyCursor wait;
        ShowReading(nDeviceID);
        m_nLastRead = ReadSection(device);
        if (!Succeeded(m_nLastRead)) {
            m_nDeviceID = -1;
            EnableControls(false);
            ReportReadFailure(m_nLastRead, nDeviceID);
            ShowDefaults();
            return 0;
        }
        if (IFrameServices* services = GetFrameServices())
            services->SetDeviceIcon(0, nDeviceID);
        HideStatus();
    }
    // Enabling comes before filling: a page may rebuild its lists when enabled, and FillControls
    // depends on their selection.
    EnableControls(true);
    FillControls();
    return 1;
}

int CSectionPage::WriteToDevice(uint32_t nDeviceID, int nForce)
{
    if (!Succeeded(m_nLastRead) || (nForce == 0 && m_nDeviceID != static_cast<int64_t>(nDeviceID)))
        return 0;
    SaveControls();
    DeviceListItem* device = TheApp().FindDevice(nDeviceID);
    if (!device)
        return 0;
    if (!Succeeded(WriteSection(device))) {
        ShowWriteFailure(nDeviceID);
        PauseAfterWriteFailure();
        return 0;
    }
    AfterSectionWrite(device, nForce);
    return 1;
}

int CSectionPage::ApplyToDevice(uint32_t nSourceID, uint32_t nTargetID)
{
    SaveControls();
    DeviceListItem* source = TheApp().FindDevice(nSourceID);
    // When the page holds another reader's section, or none, the controls just saved are discarded
    // by ClearSection and the source's own values are sent.
    if (!Succeeded(m_nLastRead) || m_nDeviceID != static_cast<int64_t>(nSourceID)) {
        ClearSection();
        m_nLastRead = source ? ReadSection(source) : ostrel::readers::kSourceNotListed;
        if (!Succeeded(m_nLastRead)) {
            m_nDeviceID = -1;
            ShowWriteFailure(nTargetID);
            return 0;
        }
        m_nDeviceID = nSourceID;
        EnableControls(true);
        FillControls();
    }
    // Force 1 is needed because the page holds the source: with source 5 and target 9, the
    // unforced id check would return 0.
    return WriteToDevice(nTargetID, 1);
}
