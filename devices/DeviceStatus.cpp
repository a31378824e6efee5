#include "devices/DeviceStatus.h"

#include <ctime>
#include <mutex>
#include <vector>

#include <wx/app.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include "app/DeviceEncryption.h"
#include "app/FrameServices.h"
#include "app/PalisarApp.h"
#include "app/core/ManagerHub.h"
#include "app/core/TimeConv.h"
#include "app/records/ops/DeployOps.h"
#include "app/records/ops/FleetOps.h"
#include "devices/DeviceListView.h"
#include "platform/ui/MessageBox.h"

namespace {

constexpr int IDS_FAIL_TO_SET_TIME = 10803;
constexpr int IDS_DIFFERENT_TEMPLATE_TYPE = 10745;

// What a callback copies out of the library's record.
struct StatusReport {
    uint32_t nDeviceID;
    uint32_t nModel;
    int32_t nStatus;
    bool bServer; // ServerDeviceStatusCallback, else DeviceConnectCallback
};

// The reports on their way to the UI thread. The callbacks append under the
// lock and post one drain when the queue was empty; the UI thread takes
// everything waiting at once, so a burst costs one hand-over.
class StatusQueue {
public:
    void Push(const StatusReport& report)
    {
        std::lock_guard lock(m_mutex);
        ++m_figures.received;
        if (wxIsMainThread())
            ++m_figures.receivedOnUiThread;
        if (!m_accepting || !wxTheApp)
            return;
        m_pending.push_back(report);
        m_figures.longestQueue = std::max(m_figures.longestQueue, m_pending.size());
        if (!m_posted) {
            m_posted = true;
            wxTheApp->CallAfter([this] { Drain(); });
        }
    }

    void Start()
    {
        std::lock_guard lock(m_mutex);
        m_accepting = true;
    }

    void Stop()
    {
        std::lock_guard lock(m_mutex);
        m_accepting = false;
        m_pending.clear();
        m_posted = false; // a drain still on its way finds nothing

    }

    DeviceStatusFigures Figures()
    {
        std::lock_guard lock(m_mutex);
        return m_figures;
    }

    void ResetFigures()
    {
        std::lock_guard lock(m_mutex);
        m_figures = {};
    }

private:
    // On the UI thread. A question asked while a report is applied runs a
    // nested event loop; a drain posted meanwhile leaves the reports to this
    // one, so that the reports of a device keep their order.
    void Drain();

    std::mutex m_mutex;
    std::vector<StatusReport> m_pending;
    bool m_posted = false;
    bool m_accepting = false;
    bool m_draining = false; // UI thread only
    DeviceStatusFigures m_figures;
};

StatusQueue& Queue()
{
    static StatusQueue queue;
    return queue;
}

bool g_bSearchWizardOpen = false;

void Apply(const StatusReport& report);

void StatusQueue::Drain()
{
    if (m_draining) {
        // Inside a question of the drain that runs: it takes these after it.
        std::lock_guard lock(m_mutex);
        m_posted = false;
        return;
    }
    m_draining = true;
    // What waits now, and no more: reports that come meanwhile go in a later
    // drain, so that the events between them (painting, input) run first.
    std::vector<StatusReport> batch;
    {
        std::lock_guard lock(m_mutex);
        m_posted = false;
        batch.swap(m_pending);
        m_figures.handled += batch.size();
        if (!wxIsMainThread())
            m_figures.handledOffUiThread += batch.size();
    }
    for (const StatusReport& report : batch)
        Apply(report);
    m_draining = false;
    std::lock_guard lock(m_mutex);
    if (!m_pending.empty() && !m_posted && m_accepting && wxTheApp) {
        m_posted = true;
        wxTheApp->CallAfter([this] { Drain(); });
    }
}

void SetIcon(int nStatus, uint32_t nDeviceID)
{
    if (IFrameServices* frame = GetFrameServices())
        frame->SetDeviceIcon(nStatus, nDeviceID);
}

// The steps of a report on the listed device of its ID; without one, the clock
// and the check run on a record made of the ID and model, and only the icon changes.
void Apply(const StatusReport& report)
{
    wxASSERT_MSG(wxIsMainThread(), "device status applied off the UI thread");
    CDeviceListView* view = GetDeviceListView();
    if (!view || g_bSearchWizardOpen)
        return;
    DeviceListItem* listed = view->FindListedDevice(report.nDeviceID);
    DeviceListItem record{};
    if (listed) {
        record = *listed;
    } else {
        record.nDeviceID = report.nDeviceID;
        record.nModel = report.nModel;
        record.bDirect = 1;
    }
    record.nStatus = report.nStatus;

    if (report.bServer) {
        if (listed)
            listed->nStatus = report.nStatus;
        SetIcon(report.nStatus, report.nDeviceID);
        return;
    }
    if (report.nStatus < 0) {
        if (listed)
            listed->nStatus = report.nStatus;
        SetIcon(report.nStatus, report.nDeviceID);
        return;
    }
    if (report.nStatus == DEVICE_STATUS_CONNECTED) {
        if (listed)
            listed->nStatus = report.nStatus;
        SyncDeviceTime(&record);
        CheckDeviceTemplateSettings(&record);
        return;
    }
    // Reachable: a device the console disabled stays disabled.
    if (listed && listed->nStatus == DEVICE_STATUS_DISABLED)
        return;
    if (listed)
        listed->nStatus = report.nStatus;
    ReportDeviceStatus(&record);
}

StatusReport Copy(const DeviceListItem* pDevice, int nStatus, bool server)
{
    return StatusReport{pDevice->nDeviceID, pDevice->nModel, nStatus, server};
}

} // namespace

void DeviceConnectCallback(DeviceListItem* pDevice, int nStatus)
{
    if (pDevice)
        Queue().Push(Copy(pDevice, nStatus, false));
}

void ServerDeviceStatusCallback(DeviceListItem* pDevice, int nStatus)
{
    if (pDevice)
        Queue().Push(Copy(pDevice, nStatus, true));
}

void SetSearchWizardOpen(bool open)
{
    g_bSearchWizardOpen = open;
}

bool IsSearchWizardOpen()
{
    return g_bSearchWizardOpen;
}

int GetListedDeviceStatus(uint32_t nDeviceID)
{
    CDeviceListView* view = GetDeviceListView();
    const DeviceListItem* listed = view ? view->FindListedDevice(nDeviceID) : nullptr;
    return listed ? listed->nStatus : 0;
}

void ReportDeviceStatus(const DeviceListItem* pDevice)
{
    SetIcon(pDevice->nStatus, pDevice->nDeviceID);
}

void SyncDeviceTime(DeviceListItem* pDevice)
{
    if (!TheApp().m_nSyncTime)
        return;
    const int32_t now = UtcToLocalTime(static_cast<int32_t>(std::time(nullptr)));
    int result;
    {
        wxBusyCursor wait;
        result = OSTREL_CALL(Fleet, UpdateTimeToDevice, pDevice, now);
    }
    if (result < 0)
        if (IFrameServices* frame = GetFrameServices())
            frame->ShowMessageDlg(wxString::Format(ostrel::ui::LoadString(IDS_FAIL_TO_SET_TIME),
                                                   DisplayDeviceID(pDevice->nDeviceID)),
                                  2000);
}

void CheckDeviceTemplateSettings(DeviceListItem* pDevice)
{
    // These models keep no template format of their own.
    if (pDevice->nModel == MODEL_WENLO || pDevice->nModel == MODEL_ULVAN || pDevice->nModel == MODEL_YARROW)
        return;
    if (!CheckDeviceTemplateFormat(pDevice)) {
        const wxString question = wxString::Format(ostrel::ui::LoadString(IDS_DIFFERENT_TEMPLATE_TYPE),
                                                   DisplayDeviceID(pDevice->nDeviceID));
        if (ostrel::ui::MessageBox(question, wxOK | wxCANCEL | wxICON_QUESTION) == wxID_OK) {
            const int result = ApplyTemplateFormatToDevice(pDevice);
            if (result == ALIGN_ABORTED || result == ALIGN_IGNORED)
                pDevice->nStatus = DEVICE_STATUS_DISABLED;
        } else {
            pDevice->nStatus = DEVICE_STATUS_DISABLED;
        }
        ReportDeviceStatus(pDevice);
    }
    if (!SyncDeviceEncryption(pDevice)) {
        OSTREL_CALL(Deploy, CloseFromDeviceSocket, pDevice);
        pDevice->nStatus = DEVICE_STATUS_DISABLED;
        ReportDeviceStatus(pDevice);
    }
}

void StartDeviceStatusReports()
{
    Queue().Start();
}

void StopDeviceStatusReports()
{
    Queue().Stop();
}

DeviceStatusFigures GetDeviceStatusFigures()
{
    return Queue().Figures();
}

void ResetDeviceStatusFigures()
{
    Queue().ResetFigures();
}
