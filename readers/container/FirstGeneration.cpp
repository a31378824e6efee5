// The first generation's own steps of the reader container (Orvex, Rundo,
// Selka, Wenlo, Yarrow): the whole-device record read at load, the
// template-format check, Apply in one write, and "Apply All Page".

#include <cstring>
#include <memory>
#include <string_view>

#include <wx/notebook.h>
#include <wx/utils.h>

#include "app/DeviceEncryption.h"
#include "app/FrameServices.h"
#include "app/PalisarApp.h"
#include "app/core/DeviceInfoCalls.h"
#include "app/core/ManagerHub.h"
#include "app/records/DeviceListItem.h"
#include "app/records/ops/FleetOps.h"
#include "platform/ui/MessageBox.h"
#include "readers/container/DeviceInfoOverlay.h"
#include "readers/container/ReaderCalls.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/container/ReaderPage.h"
#include "shell/MainFrame.h"

using namespace ostrel::readers;

namespace {

// The string ids of the texts only these steps show.
constexpr int IDS_DIFFERENT_TEMPLATE_FORMAT = 10745;
constexpr int IDS_RESTART_FOR_LANGUAGE = 10911;

// The Selka's normal operation is off around its traffic; the Orvex family is never gated.
struct ControlGate {
    // Holds `device` without owning it, so the record must outlive the gate. Callers bound the
    // gate with a pair of braces, and those braces decide how long a Selka stays out of normal
    // operation.
    DeviceListItem* device;
    bool gated;
    ControlGate(DeviceListItem* d, uint32_t model) : device(d), gated(model == MODEL_SELKA)
    {
        if (gated)
            EnableDeviceControl(device, 0);
    }
    // Runs on every way out of the scope, so a Selka is switched on again after a failed transfer
    // as well as after a good one.
    ~ControlGate()
    {
        if (gated)
            EnableDeviceControl(device, 1);
    }
};

// A Wenlo or Yarrow gives false, so ReadDeviceInfo ends for them once the icon is set and their
// template format is not compared.
bool TemplateChecked(uint32_t model)
{
    return model == MODEL_ORVEX || model == MODEL_RUNDO || model == MODEL_SELKA;
}

void SetIcon(int status, uint32_t id)
{
    if (IFrameServices* frame = GetFrameServices())
        frame->SetDeviceIcon(status, id);
}

// strnlen bounds the text when szModel is filled to its last byte with no terminator. The view
// points into `device` and is valid only as long as that record.
std::string_view ModelTextOf(const DeviceListItem& device)
{
    return std::string_view(device.szModel, strnlen(device.szModel, sizeof device.szModel));
}

} // namespace

// Null after a read that gave a negative result, although the record object itself stays
// allocated. Callers therefore have to test the pointer after each read instead of keeping an
// earlier one.
DeviceInfo* CReaderInfoBasic::GetDeviceInfo() const
{
    return m_nLastRead >= 0 ? m_pDeviceInfo.get() : nullptr;
}

DeviceInfoSLK* CReaderInfoBasic::GetDeviceInfoSLK() const
{
    return m_nLastRead >= 0 ? m_pDeviceInfoSLK.get() : nullptr;
}

void CReaderInfoBasic::EnablePages(bool enable)
{
    for (CReaderPage* page : m_pPages)
        if (page)
            page->Enable(enable);
}

// Marks every page as showing no reader. The pages' ids are compared as int64_t with a 32-bit id,
// so -1 matches no reader, not even id 4294967295.
void CReaderInfoBasic::ResetPages()
{
    for (CReaderPage* page : m_pPages)
        if (page)
            page->m_nDeviceID = -1;
    if (m_pDeviceInfo)
        m_pDeviceInfo->Clear();
    if (m_pDeviceInfoSLK)
        m_pDeviceInfoSLK->Clear();
}

// The pages and records are cleared before the read, so a failed read leaves no page claiming the
// previous reader's settings. The template check comes last, after the busy cursor's scope has
// closed, because it may open a question and wait for the user.
void CReaderInfoBasic::ReadDeviceInfo(DeviceListItem* device)
{
    ResetPages();
    const uint32_t id = device->nDeviceID;
    ShowReading(id);
    {
        wxBusyCursor wait;
        // The record that exists picks the overload: a container with the SLK record reads into
        // that one, any other into m_pDeviceInfo.
        m_nLastRead = m_pDeviceInfoSLK ? ostrel::GetDeviceInfo(device, m_pDeviceInfoSLK.get()) : ostrel::GetDeviceInfo(device, m_pDeviceInfo.get());
        if (!Succeeded(m_nLastRead)) {
            ReportReadFailure(m_nLastRead, id);
            return;
        }
        HideStatus();
        SetIcon(0, id); // the model's connected image; the device list's status 0
    }
    if (!TemplateChecked(m_model.model))
        return;
    if (m_pDeviceInfoSLK)
        CheckTemplateFormat(*m_pDeviceInfoSLK, device);
    else
        CheckTemplateFormat(*m_pDeviceInfo, device);
}

// Equal formats end the check without a question. Otherwise OK aligns the reader with the console,
// while Cancel, or an alignment that was aborted or ignored, marks the reader disabled in the
// device list. For example, a record with 2 under a console setting of 1 brings up the question.
template <class Body>
void CReaderInfoBasic::CheckTemplateFormat(Body& record, DeviceListItem* device)
{
    // The reader's field and the console's setting use the same codes (1 ISO, 2 ANSI).
    if (record.TemplateFormat() == TheApp().m_nTemplateFormat)
        return;
    const wxString text =
        wxString::Format(ostrel::ui::LoadString(IDS_DIFFERENT_TEMPLATE_FORMAT), DisplayDeviceID(device->nDeviceID));
    if (ostrel::ui::MessageBox(text, wxOK | wxCANCEL | wxICON_QUESTION, this) == wxID_OK) {
        const int result = ApplyTemplateFormatToDevice(device);
        if (result == ALIGN_ABORTED || result == ALIGN_IGNORED)
            device->nStatus = DEVICE_STATUS_DISABLED;
        else // the record shown holds what the reader holds now, so Apply does not undo it
            record.SetTemplateFormat(TheApp().m_nTemplateFormat);
    } else {
        device->nStatus = DEVICE_STATUS_DISABLED;
    }
    // Runs after every answer. When the alignment went through, nStatus was not touched here, so
    // the icon shows the status the reader already had.
    SetIcon(device->nStatus, device->nDeviceID);
}

// Gathers the pages' settings into one update and sends it with a single SetDeviceInfo. Pages save
// into `record` first, then the sections concerned are copied from it into the update and their
// flags raised. If only the Wiegand page reports a save and neither the fingerprint nor the
// display page shows this reader, DEVINFO_WIEGAND is the one flag raised here.
template <class Body>
void CReaderInfoBasic::ApplyWholeRecord(Body& record)
{
    const uint32_t id = m_ReaderBasicInfo.nDeviceID;
    DeviceListItem* device = TheApp().FindDevice(id);
    if (!device)
        return;
    ShowWriting(id);
    if (CMainFrame* frame = GetMainFrame(); frame && frame->GetSelectedDeviceState() != 0)
        ShowWriteFailure(id); // the write is attempted all the same

    auto update = std::make_unique<DeviceInfoUpdateRecord<Body>>();
    Body& body = update->body;
    // Gives the page of a kind only when it exists and shows this very reader; a page that was
    // reset or never loaded counts as absent.
    auto shows = [&](ReaderPageKind kind) {
        CReaderPage* page = m_pPages[kind];
        return page && page->m_nDeviceID == static_cast<int64_t>(id) ? page : nullptr;
    };
    // On these two models the fingerprint flag travels with the operation mode page's save. The
    // other models raise it from their fingerprint page below.
    const bool wenloFamily = m_model.model == MODEL_WENLO || m_model.model == MODEL_YARROW;
    if (CReaderPage* page = m_pPages[kKindOPMode]; page && page->SaveToRecord(id)) {
        update->Set({DEVINFO_OPMODE});
        if (wenloFamily)
            update->Set({DEVINFO_FINGERPRINT});
        std::memcpy(body.opMode, record.opMode, sizeof body.opMode);
    }
    // The fingerprint page needs only to show this reader; no save is asked of it here. Its flag
    // is sent with the opMode section, so that section is copied even when the operation mode page
    // saved nothing.
    if (!wenloFamily && shows(kKindFP)) {
        update->Set({DEVINFO_FINGERPRINT});
        std::memcpy(body.opMode, record.opMode, sizeof body.opMode);
    }
    if (CReaderPage* page = m_pPages[kKindInput]; page && page->SaveToRecord(id))
        update->Set({DEVINFO_INPUTS});
    if (CReaderPage* page = m_pPages[kKindOutput]; page && page->SaveToRecord(id))
        update->Set({DEVINFO_OUTPUTS});
    bool languageChanged = false;
    if (CReaderPage* page = shows(kKindDisplay)) {
        const int saved = page->SaveToRecordWithLanguage(id);
        // A Selka sends its display section only when the page reports a save, the other models
        // whenever the page shows this reader. A result of 0 thus skips the section on a Selka and
        // still writes it on an Orvex.
        if (saved > 0 || m_model.model != MODEL_SELKA) {
            update->Set({DEVINFO_DISPLAY});
            std::memcpy(body.display, record.display, sizeof body.display);
        }
        languageChanged = m_model.model == MODEL_SELKA && saved == 2;
    }
    if (m_model.model != MODEL_ORVEX && m_model.model != MODEL_SELKA)
        if (CReaderPage* page = m_pPages[kKindTA]; page && page->SaveToServer(id)) {
            update->Set({DEVINFO_TA});
            // The section is lent by `record`, not copied, so EmptyLists has to run before
            // `update` is destroyed. A return added between the two would skip it.
            body.BorrowTASection(record);
        }
    if (CReaderPage* page = m_pPages[kKindWiegand]; page && page->SaveToRecord(id)) {
        update->Set({DEVINFO_WIEGAND});
        std::memcpy(body.wiegand, record.wiegand, sizeof body.wiegand);
    }
    CReaderPage* network = shows(kKindNetwork);
    if (network && network->SaveToRecord(id)) {
        update->Set({DEVINFO_NETWORK, DEVINFO_NETWORK_VALUES});
        std::memcpy(body.network, record.network, sizeof body.network);
        std::memcpy(body.networkValues, record.networkValues, sizeof body.networkValues);
    }

    {
        wxBusyCursor wait;
        // Declared inside the block so that a Selka is back in normal operation before the restart
        // question and the reset below.
        ControlGate gate(device, m_model.model);
        if (!Succeeded(ostrel::SetDeviceInfo(device, update.get()))) {
            ShowWriteFailure(id);
        } else {
            HideStatus();
            // Reached only after a successful write, so the server is not given network settings
            // the reader did not take.
            if (CReaderPage* page = m_pPages[kKindNetwork])
                page->SyncServerAfterWrite(id);
        }
    }
    body.EmptyLists(); // the borrowed fifth list frees nothing

    if (!languageChanged)
        return;
    if (ostrel::ui::MessageBoxId(IDS_RESTART_FOR_LANGUAGE, wxYES_NO | wxICON_QUESTION, this) != wxID_YES)
        return;
    // The reset is tried only if the reader answers the status call. A reader that gives a
    // negative status is left alone without a message; the failure text is for a reset that
    // returned something other than 0.
    if (OSTREL_CALL(Fleet, GetDeviceStatusFromDevice, device) >= 0 &&
        OSTREL_CALL(Fleet, ExecuteResetToDevice, device) != 0)
        if (IFrameServices* frame = GetFrameServices())
            frame->ShowMessageDlgByID(IDS_READER_RESET_FAILED, kFailureShownMs);
}

// Reads the target's whole record, lays the shown reader's settings over it and writes the result
// back. The read has to come first, because whole sections are written and the fields that are not
// copied must hold the target's own values.
template <class Body>
void CReaderInfoBasic::ApplyAllWholeRecord(Body& record, uint32_t targetID)
{
    const uint32_t id = m_ReaderBasicInfo.nDeviceID;
    // Every page that shows the loaded reader prepares.
    for (ReaderPageKind kind : m_model.tabs) {
        CReaderPage* page = m_pPages[kind];
        if (!page || page->m_nDeviceID != static_cast<int64_t>(id))
            continue;
        if (kind == kKindFP || kind == kKindDisplay || kind == kKindTA)
            page->SaveToRecord(id);
        else
            page->WriteToDevice(targetID, 2);
    }

    DeviceListItem* target = TheApp().FindDevice(targetID);
    if (!target) {
        ShowWriteFailure(targetID);
        // Blocks this thread for the pause, so the failure text is not replaced at once by the
        // status of whatever the caller does next.
        wxMilliSleep(kPauseAfterWriteFailureMs);
        return;
    }
    auto update = std::make_unique<DeviceInfoUpdateRecord<Body>>();
    int result;
    {
        // One gate for the read and another for the write, so a Selka works normally while the
        // record is being laid over in between.
        ControlGate gate(target, m_model.model);
        result = ostrel::GetDeviceInfo(target, &update->body);
    }
    if (!Succeeded(result)) {
        ShowWriteFailure(targetID);
        wxMilliSleep(kPauseAfterWriteFailureMs);
        return;
    }
    const DeviceListItem* shown = TheApp().FindDevice(id);
    // The width of the third list's items follows from each reader's model text, so source and
    // target may differ under the same model. A shown reader that is no longer in the list counts
    // as narrow.
    const bool sourceWide = shown && HoldsWideList3(m_model.model, ModelTextOf(*shown));
    // In the network section the copied ranges are bytes 0 to 4, 8 to 11 and 44 to 107. Bytes 5 to
    // 7 and 12 to 43 stay as just read from the target.
    OverlayApplyAll(m_model.model, record, sourceWide, *target, *update);
    {
        ControlGate gate(target, m_model.model);
        result = ostrel::SetDeviceInfo(target, update.get());
    }
    if (!Succeeded(result)) {
        ShowWriteFailure(targetID);
    } else {
        HideStatus();
        // The server's copy of the network settings of the reader written.
        if (CReaderPage* page = m_pPages[kKindNetwork])
            page->SyncServerAfterWrite(targetID);
    }
}

// The SLK record is tested first, as in ReadDeviceInfo, so Apply works on the same record the read
// filled. With neither record nothing is written.
void CReaderInfoBasic::ApplyFirstGeneration()
{
    if (m_pDeviceInfoSLK)
        ApplyWholeRecord(*m_pDeviceInfoSLK);
    else if (m_pDeviceInfo)
        ApplyWholeRecord(*m_pDeviceInfo);
}

void CReaderInfoBasic::ApplyAllFirstGeneration(uint32_t target)
{
    if (m_pDeviceInfoSLK)
        ApplyAllWholeRecord(*m_pDeviceInfoSLK, target);
    else if (m_pDeviceInfo)
        ApplyAllWholeRecord(*m_pDeviceInfo, target);
}
