// The report window's "Upload Log": the readers' own logs stored in the
// server's event log, in batches of 100 with their photos, as the event log
// list uploads them, but with a list of its own, every entry with a valid
// time and an event code, and no grid refreshed afterwards.

#include <wx/utils.h>

#include "app/PalisarApp.h"
#include "app/core/AdminPrivilege.h"
#include "app/core/ManagerHub.h"
#include "app/core/ResultCodes.h"
#include "app/core/TimeConv.h"
#include "app/records/ops/VigilOps.h"
#include "attendance/TAReport.h"
#include "attendance/UploadLogTreeDlg.h"
#include "platform/ui/MessageBox.h"
#include "shell/StatusPopups.h"

namespace {

constexpr int IDS_FAIL_TO_RECEIVE = 10772;
constexpr char kReadLogFailed[] = "Fail to read log data. Uploading finished.";
constexpr size_t kBatchSize = 100;

// The second-generation readers hand their logs over with the longer call.
bool ReadsLogEx(uint32_t model)
{
    return model == MODEL_TARVO || model == MODEL_ULVAN || model == MODEL_LUNET || model == MODEL_VIMRA;
}

} // namespace

void CTAReport::OnBnClickedUploadLog()
{
    // The button's own rule, kept by its handler too.
    if (!MayChangeTAReports(TheApp().m_pAdminPrivilegeList->nLevel,
                            GetAuthority(TheApp().m_pAdminPrivilegeList.get(), FEATURE_TA)))
        return;
    CUploadLogTreeDlg picker(this);
    if (picker.ShowModal() != wxID_OK)
        return;
    if (!picker.m_bUploadLog && !picker.m_bUploadAllLog && !picker.m_bGetRecentLog)
        return;
    std::vector<DeviceListItem*> devices;
    for (DeviceListItem* device : picker.m_pChosenDevices->Items<DeviceListItem>())
        devices.push_back(device);

    // The downloaded entries, emptied after the run.
    CObLinkedList logs;
    wxBusyCursor wait;
    for (DeviceListItem* device : devices) {
        int from = picker.m_nFrom;
        int to = picker.m_nTo;
        if (picker.m_bGetRecentLog) {
            const int latest = OSTREL_CALL(Vigil, SelectLatestDate, device->nDeviceID);
            if (latest < 0) {
                ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
                break;
            }
            from = latest > 0 ? latest + 1 : 0;
            to = 0;
        }
        ObNode* lastBefore = logs.GetTail();
        const int read = ReadsLogEx(device->nModel)
                             ? OSTREL_CALL(Vigil, GetLogDataFromDeviceEx, device, from, to, &logs)
                             : OSTREL_CALL(Vigil, GetLogDataFromDevice, device, from, to, &logs);
        if (read < 0) {
            ostrel::ui::MessageBox(wxString(kReadLogFailed) + "\n" + ostrel::ui::LoadString(GetErrorMessageID(read)),
                                   wxOK | wxICON_EXCLAMATION, this);
            break;
        }
        if (!StoreDeviceLog(device, lastBefore ? lastBefore->pNext : logs.GetHead()))
            break;
        if (m_nUploadPauseMs > 0)
            wxMilliSleep(static_cast<unsigned long>(m_nUploadPauseMs));
    }
    logs.RemoveAll();
}

bool CTAReport::StoreDeviceLog(DeviceListItem* pDevice, ObNode* firstNew)
{
    const wxString text =
        wxString::Format("Saving Device[ID:%u]'s Log data to database", pDevice->nDeviceID & 0xFFFFFF);
    size_t total = 0;
    for (ObNode* node = firstNew; node; node = node->pNext)
        ++total;
    CObLinkedList batch(false);
    // The photos of a stored batch: the index found for an entry's photo goes
    // to every entry of the batch with the same device, code, time and user.
    auto storeImages = [&]() {
        for (LogDataInfo* entry : batch.Items<LogDataInfo>()) {
            if (entry->nImageFlag <= 0)
                continue;
            const int result = OSTREL_CALL(Vigil, UploadImageLogInfo, pDevice, entry);
            if (result < 0) {
                ostrel::ui::MessageBox(wxString(kReadLogFailed) + "\n" +
                                           ostrel::ui::LoadString(GetErrorMessageID(result)),
                                       wxOK | wxICON_EXCLAMATION, this);
                return;
            }
            if (entry->nIndex > 0)
                continue;
            const int index = OSTREL_CALL(Vigil, SelectEventLogIdn, pDevice, entry);
            if (index <= 0)
                continue;
            const LogDataInfo like = *entry;
            for (LogDataInfo* other : batch.Items<LogDataInfo>())
                if (other->nDeviceID == like.nDeviceID && other->nEventCode == like.nEventCode &&
                    other->nTime == like.nTime && other->nUserID == like.nUserID)
                    other->nIndex = index;
        }
    };
    auto store = [&]() {
        if (batch.GetCount() == 0)
            return true;
        if (OSTREL_CALL(Vigil, InsertLogDataInfo, &batch) < 0) {
            ShowProgressDlg("Fail to save Log data to database", 100);
            batch.RemoveNodes();
            return false;
        }
        storeImages();
        batch.RemoveNodes();
        return true;
    };
    size_t walked = 0;
    int shown = -1;
    for (ObNode* node = firstNew; node; node = node->pNext) {
        ++walked;
        auto* entry = static_cast<LogDataInfo*>(node->pItem);
        // Every entry with a valid time and an event code is stored.
        if (!entry || entry->nTime < 0 || !IsValidLocalTime(entry->nTime) || entry->nEventCode == 0)
            continue;
        batch.AddTail(entry);
        const int percent = static_cast<int>(walked * 100 / total);
        if (percent != shown) {
            shown = percent;
            ShowProgressDlg(text, percent);
        }
        if (batch.GetCount() == static_cast<int>(kBatchSize) && !store())
            return false;
    }
    if (!store())
        return false;
    ShowProgressDlg(text, 100);
    return true;
}
