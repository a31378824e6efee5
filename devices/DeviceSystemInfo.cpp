/*
 * Shows the identity of one found device in four read-only boxes and can restart that device.
 * ReadSystemInfo empties the stored values, asks the device either with one UDP request or over a
 * socket it opens and closes again, and ends in ShowValues, which copies the values to the boxes.
 * The constructor starts the first read itself, as its last step, because ShowValues needs the
 * boxes to exist. The library's answers are waited for on the calling thread, so a busy cursor
 * covers the reads.
 */
#include "devices/DeviceSystemInfo.h"

#include <cstring>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/FrameServices.h"
#include "app/core/ManagerHub.h"
#include "app/core/ModelStrings.h"
#include "app/core/ResultCodes.h"
#include "app/records/RecordText.h"
#include "app/records/ops/DeployOps.h"
#include "app/records/ops/FleetOps.h"
#include "devices/DeviceSearchWizard.h"
#include "devices/DeviceStatus.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"

using ostrel::ui::LoadString;

namespace {

constexpr int IDS_RESET_SUCCESS = 10569;
constexpr int IDS_FAIL_TO_RESET = 10570;
// This text serves as a wxString::Format pattern whose one argument is the displayed device ID, so
// a changed text must keep a matching placeholder.
constexpr int IDS_FAIL_TO_READ = 10575;

template <size_t N>
wxString FieldText(const char (&field)[N])
{
    // The length stops at N, so a field filled to its last byte without a closing zero is not read
    // past its end: a char[4] holding "1234" gives four characters. FromUTF8 gives an empty string
    // for bytes that are not valid UTF-8.
    return wxString::FromUTF8(field, strnlen(field, N));
}

} // namespace

// The search result is copied into m_result, so later refreshes and the reset do not depend on the
// caller's object.
CDeviceSystemInfo::CDeviceSystemInfo(wxWindow* parent, const DeviceSearchResult& result)
    : wxDialog(parent, wxID_ANY, "System Information"), m_result(result)
{
    auto field = [this]() {
        return new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(220, -1), wxTE_READONLY);
    };
    m_editID = field();
    m_editMAC = field();
    m_editProduct = field();
    m_editFirmware = field();
    m_editID->SetId(IDC_ID);
    m_editMAC->SetId(IDC_MAC);
    m_editProduct->SetId(IDC_PRODUCT);
    m_editFirmware->SetId(IDC_FIRMWARE);

    auto* grid = new wxFlexGridSizer(2, 8, 10);
    grid->AddGrowableCol(1);
    const std::pair<const char*, wxTextCtrl*> rows[] = {
        {"ID", m_editID}, {"MAC", m_editMAC}, {"Product", m_editProduct}, {"Firmware", m_editFirmware}};
    for (const auto& [label, edit] : rows) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(edit, 1, wxEXPAND);
    }
    auto* refresh = new wxButton(this, IDC_REFRESH, "Refresh");
    auto* reset = new wxButton(this, IDC_RESET, "Reset Device");
    // No handler is bound for this button: wxDialog itself closes the dialog on wxID_CANCEL.
    auto* close = new wxButton(this, wxID_CANCEL, "Close");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(refresh, 0, wxRIGHT, 6);
    buttons->AddStretchSpacer();
    buttons->Add(reset, 0, wxRIGHT, 6);
    buttons->Add(close, 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxEXPAND | wxALL, 12);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(sizer);
    CentreOnParent();

    refresh->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRefresh(); });
    reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnResetDevice(); });

    // OnInitDialog.
    ReadSystemInfo();
}

void CDeviceSystemInfo::ReadSystemInfo()
{
    // Emptied before the request, so that after a failed refresh the boxes go blank instead of
    // showing the previous answer.
    m_nID = 0;
    m_strMAC.clear();
    m_strProduct.clear();
    m_strFirmware.clear();
    DeviceListItem device = FoundDeviceRecord(m_result);
    // Names the device by the ID from the search, since m_nID is still 0 when a read has failed.
    auto failed = [this](int code) {
        ostrel::ui::MessageBox(wxString::Format(LoadString(IDS_FAIL_TO_READ), DisplayDeviceID(m_result.nDeviceID)) +
                                   "\n" + LoadString(GetErrorMessageID(code)),
                               wxOK | wxICON_EXCLAMATION, this);
    };

    if (m_result.nKind == SEARCH_KIND_UDP) {
        const uint32_t model = m_result.nModel;
        // Chooses the layout of the answer. The length sent with the request and the union member
        // read afterwards must both follow this flag, so a model added here changes all of them
        // together.
        const bool shortForm = model == MODEL_KAVIO || model == MODEL_TARVO || model == MODEL_ULVAN ||
                               model == MODEL_LUNET || model == MODEL_VIMRA;
        // These two models are not asked at all: their values stay empty and no message appears.
        if (model != MODEL_ZELK_IO && model != MODEL_MORVIO) {
            union {
                UdpSystemInfoShort shortInfo;
                UdpSystemInfoLong longInfo;
            } info{};
            int length = shortForm ? sizeof(UdpSystemInfoShort) : sizeof(UdpSystemInfoLong);
            int code;
            {
                // The inner block ends before the code is examined, so the busy cursor is gone
                // when a message box opens.
                wxBusyCursor wait;
                // The Selka answers only with its control switched off.
                if (model == MODEL_SELKA)
                    EnableDeviceControl(&device, 0);
                // The code is kept until the control has been switched on again, so a failed read
                // goes through that step too.
                code = OSTREL_CALL(Deploy, ReadConfigSysUDPFromDevice, &device, m_result.szIPAddress, &info, &length);
                if (model == MODEL_SELKA)
                    EnableDeviceControl(&device, 1);
            }
            if (code < 0) {
                failed(code);
            } else if (shortForm) {
                m_nID = DisplayDeviceID(info.shortInfo.nDeviceID);
                m_strProduct = wxString::FromUTF8(FormatModelName(RecordTextOf(info.shortInfo.szModel), model));
                m_strMAC = FieldText(info.shortInfo.szMAC);
                m_strFirmware = FieldText(info.shortInfo.szFirmware);
            } else {
                const uint8_t* mac = info.longInfo.mac;
                m_nID = DisplayDeviceID(info.longInfo.nDeviceID);
                m_strProduct = wxString::FromUTF8(FormatModelName(RecordTextOf(info.longInfo.szModel), model));
                // This layout carries the MAC as six raw bytes, where the short one has it as
                // text. Bytes 0, 10, 255, 1, 2, 3 become "00:0a:ff:01:02:03".
                m_strMAC = wxString::Format("%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4],
                                            mac[5]);
                m_strFirmware = FieldText(info.longInfo.szFirmware);
            }
        }
    } else {
        // For a kind other than TCP or serial, just the ID and model are filled in; kind, address
        // and port keep their initial values.
        DeviceSearchTarget target{};
        target.nDeviceID = m_result.nDeviceID;
        target.nModel = m_result.nModel;
        if (m_result.nKind == SEARCH_KIND_TCP || m_result.nKind == SEARCH_KIND_SERIAL) {
            target.nKind = m_result.nKind;
            // Copies as many bytes as the target's field holds, so szIPAddress must be at least
            // that large.
            std::memcpy(target.szAddress, m_result.szIPAddress, sizeof target.szAddress);
            target.nPort = m_result.nPort;
        }
        // An unreachable device leaves the values empty without a word.
        if (OSTREL_CALL(Deploy, ConnectToDeviceSocket, &target, &DeviceConnectCallback) >= 0) {
            ReaderInfo info{};
            int code;
            {
                wxBusyCursor wait;
                EnableDeviceControl(&device, 0);
                code = OSTREL_CALL(Fleet, GetReaderInfoFromDevice, &device, &info);
                EnableDeviceControl(&device, 1);
            }
            // The socket is open from here on and both outcomes close it; a new way out of this
            // block has to do the same.
            if (code < 0) {
                failed(code);
                OSTREL_CALL(Deploy, CloseFromDeviceSocket, &device);
            } else {
                OSTREL_CALL(Deploy, CloseFromDeviceSocket, &device);
                // ReaderInfo is not asked for an ID here: the one from the search is shown, unlike
                // in the UDP branch.
                m_nID = DisplayDeviceID(m_result.nDeviceID);
                m_strProduct = wxString::FromUTF8(FormatModelName(RecordTextOf(info.szModel), m_result.nModel));
                m_strMAC = FieldText(info.szMAC);
                m_strFirmware = FieldText(info.szFirmware);
            }
        }
    }
    // Reached after success, failure and a skipped request alike, so the boxes match the members
    // in each case.
    ShowValues();
}

void CDeviceSystemInfo::ShowValues()
{
    // An ID of 0 stands for "not read" and shows as an empty box. ChangeValue, unlike SetValue,
    // sends no text event.
    m_editID->ChangeValue(m_nID ? wxString::Format("%u", m_nID) : wxString());
    m_editMAC->ChangeValue(m_strMAC);
    m_editProduct->ChangeValue(m_strProduct);
    m_editFirmware->ChangeValue(m_strFirmware);
}

void CDeviceSystemInfo::OnRefresh()
{
    ReadSystemInfo();
}

void CDeviceSystemInfo::OnResetDevice()
{
    DeviceListItem device = FoundDeviceRecord(m_result);
    // Goes to the address from the search by UDP, whichever kind of search found the device.
    const int code = OSTREL_CALL(Deploy, ResetUDPToDevice, &device, m_result.szIPAddress);
    IFrameServices* frame = GetFrameServices();
    // A failure leaves the dialog open, so the operator can try again. Without a main frame the
    // notices are skipped, but success still closes the dialog.
    if (code < 0) {
        if (frame)
            frame->ShowMessageDlgByID(IDS_FAIL_TO_RESET, 2000);
        return;
    }
    if (frame)
        frame->ShowMessageDlgByID(IDS_RESET_SUCCESS, 2000);
    ostrel::ui::EndDialog(this, wxID_OK);
}
