/*
 * Sends a typed notice to one reader or to several. Each edit of the text box rebuilds
 * m_strNotice, the UTF-8 text to send, cut at the last whole line that fits m_nMaxLength, and both
 * sending paths use that string rather than the box. Apply looks up the dialog's own reader by
 * m_nDeviceID. Apply to Others uses that reader only to pick the filter of the device picker, then
 * goes through the chosen readers one by one. Both paths end in SendNotice, which holds the
 * reader's control gate off around the transfer.
 */
#include "devices/SetupNoticeDlg.h"

#include "devices/SelectDeviceTreeDlg.h"

#include <array>
#include <cstring>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/PalisarApp.h"
#include "app/core/ManagerHub.h"
#include "app/core/ResultCodes.h"
#include "platform/ui/MessageBox.h"

namespace {

constexpr int IDS_WRITING_SUCCESS = 10574;
constexpr int IDS_FAIL_TO_WRITE = 10576;

} // namespace

CSetupNoticeDlg::CSetupNoticeDlg(wxWindow* pParent) : wxDialog(pParent, wxID_ANY, "Notice")
{
    m_editNotice = new wxTextCtrl(this, IDC_NOTICE, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(420, 220)),
                                  wxTE_MULTILINE | wxVSCROLL);
    m_editTotalLength = new wxTextCtrl(this, IDC_TOTAL_LENGTH, wxEmptyString, wxDefaultPosition,
                                       FromDIP(wxSize(70, -1)), wxTE_READONLY | wxTE_RIGHT);
    m_editCurrentLength = new wxTextCtrl(this, IDC_CURRENT_LENGTH, wxEmptyString, wxDefaultPosition,
                                         FromDIP(wxSize(70, -1)), wxTE_READONLY | wxTE_RIGHT);
    auto* clear = new wxButton(this, IDC_CLEAR, "Clear");
    m_btnApplyToOthers = new wxButton(this, IDC_APPLY_TO_OTHERS, "Apply to Others");
    auto* apply = new wxButton(this, wxID_OK, "Apply");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");

    auto* lengths = new wxBoxSizer(wxHORIZONTAL);
    lengths->Add(new wxStaticText(this, wxID_ANY, "Total Length"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    lengths->Add(m_editTotalLength, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    lengths->Add(new wxStaticText(this, wxID_ANY, "Byte"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 20);
    lengths->Add(new wxStaticText(this, wxID_ANY, "Current Length"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    lengths->Add(m_editCurrentLength, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    lengths->Add(new wxStaticText(this, wxID_ANY, "Byte"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 20);
    lengths->AddStretchSpacer();
    lengths->Add(clear, 0, wxALIGN_CENTER_VERTICAL);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_btnApplyToOthers, 0);
    buttons->AddStretchSpacer();
    buttons->Add(apply, 0, wxRIGHT, 6);
    buttons->Add(cancel, 0);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_editNotice, 1, wxEXPAND | wxALL, 12);
    top->Add(lengths, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
    top->Add(buttons, 0, wxEXPAND | wxALL, 12);
    SetSizerAndFit(top);
    CentreOnParent();

    Bind(wxEVT_INIT_DIALOG, &CSetupNoticeDlg::OnInitDialog, this);
    // The handler does not skip the event, so the default closing of wxID_OK does not run: Apply
    // sends and leaves the dialog open. Cancel has no handler here and closes it as usual.
    Bind(wxEVT_BUTTON, &CSetupNoticeDlg::OnBnClickedApply, this, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedClear(); }, IDC_CLEAR);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedApplyToOthers(); }, IDC_APPLY_TO_OTHERS);
    m_editNotice->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnEnChangeNotice(); });
}

// The case labels are model codes and the results are the picker's own filter kinds, so a model
// not listed here falls to kind 4.
int CSetupNoticeDlg::FilterKindOfModel(uint32_t nModel)
{
    switch (nModel) {
    case MODEL_TARVO: return 8;
    case MODEL_ULVAN: return 9;
    case MODEL_LUNET: return 10;
    case MODEL_VIMRA: return 15;
    default: return 4;
    }
}

void CSetupNoticeDlg::ShowLengths()
{
    m_editTotalLength->ChangeValue(wxString::Format("%d", m_nMaxLength));
    m_editCurrentLength->ChangeValue(wxString::Format("%d", m_nCurrentLength));
}

// The lengths are filled in when the dialog is shown, not in the constructor, so an m_nMaxLength
// set by the caller in between is the total displayed.
void CSetupNoticeDlg::OnInitDialog(wxInitDialogEvent&)
{
    ShowLengths();
    m_editNotice->SetFocus();
}

void CSetupNoticeDlg::OnEnChangeNotice()
{
    // Whole lines, each ending in a line feed, as long as the text and its
    // terminator fit the reader's buffer; the lines after one that does not
    // fit stay in the box but are not sent. The length shown is that of the
    // last text tried, so a text too long reads above the total.
    const size_t limit = static_cast<size_t>(m_nMaxLength) - 1;
    // Rebuilt from nothing at each change. An empty box still counts as one line in wxWidgets, so
    // it gives a single line feed and a length of 1.
    m_strNotice.clear();
    size_t tried = 0;
    const int lines = m_editNotice->GetNumberOfLines();
    for (int i = 0; i < lines; ++i) {
        wxString line = m_editNotice->GetLineText(i);
        // Any line ending left in the line is dropped, so exactly one line feed is added below.
        line.Replace("\r", wxEmptyString);
        line.Replace("\n", wxEmptyString);
        // The size is counted in UTF-8 bytes: the lines "ab" and "é" give 3 and then 6 bytes,
        // since "é" takes two. With a total of 1024, a copy of 1023 bytes is kept and one of 1024
        // is not.
        std::string copy = m_strNotice + line.utf8_string() + "\n";
        tried = copy.size();
        if (copy.empty() || copy.size() > limit)
            break;
        m_strNotice = std::move(copy);
    }
    m_nCurrentLength = static_cast<int>(tried);
    ShowLengths();
}

void CSetupNoticeDlg::OnBnClickedClear()
{
    // Clear raises the text event, so OnEnChangeNotice brings m_strNotice and the lengths up to
    // date.
    m_editNotice->SelectAll();
    m_editNotice->Clear();
    m_editNotice->SetFocus();
}

int CSetupNoticeDlg::SendNotice(DeviceListItem* device)
{
    // The buffer starts zeroed and at most 1023 bytes are copied, so a terminator always follows
    // the text, even if m_nMaxLength is set above 1024.
    std::array<char, 1024> buffer{};
    std::memcpy(buffer.data(), m_strNotice.data(), std::min(m_strNotice.size(), buffer.size() - 1));
    // The gate is switched on again before the result is looked at, so a failed send does not
    // leave the reader's control off.
    EnableDeviceControl(device, 0);
    const int result = OSTREL_CALL(Fleet, SetNoticeToDevice, device, buffer.data());
    EnableDeviceControl(device, 1);
    return result;
}

void CSetupNoticeDlg::OnBnClickedApply(wxCommandEvent&)
{
    DeviceListItem* device = TheApp().FindDevice(static_cast<uint32_t>(m_nDeviceID));
    if (!device)
        return;
    // Only a failure is reported; a successful send shows no message.
    const int result = SendNotice(device);
    if (result < 0)
        ostrel::ui::MessageBoxId(GetErrorMessageID(result), wxOK | wxICON_EXCLAMATION, this);
}

void CSetupNoticeDlg::OnBnClickedApplyToOthers()
{
    DeviceListItem* device = TheApp().FindDevice(static_cast<uint32_t>(m_nDeviceID));
    if (!device)
        return;
    // The dialog's own reader is not added to the list: it gets the notice here only if the
    // operator picks it.
    std::vector<DeviceListItem*> chosen;
    if (!ChooseDevices(FilterKindOfModel(device->nModel), chosen))
        return;
    ApplyToDevices(chosen);
}

int CSetupNoticeDlg::ApplyToDevices(const std::vector<DeviceListItem*>& devices)
{
    int written = 0;
    for (DeviceListItem* device : devices) {
        int result = 0;
        {
            // The busy cursor lasts for the transfer alone and is gone before a message box asks
            // for a click.
            wxBusyCursor wait;
            result = SendNotice(device);
        }
        if (result < 0) {
            const wxString text =
                wxString::Format(ostrel::ui::LoadString(IDS_FAIL_TO_WRITE), DisplayDeviceID(device->nDeviceID)) +
                "\r\n" + ostrel::ui::LoadString(GetErrorMessageID(result));
            ostrel::ui::MessageBox(text, wxOK | wxICON_EXCLAMATION, this);
            continue;
        }
        ++written;
    }
    // With three readers of which the second fails, the operator sees one failure message naming
    // that reader, then the success message, and the result is 2. If all fail, no success message
    // follows.
    if (written > 0)
        ostrel::ui::MessageBoxId(IDS_WRITING_SUCCESS, wxOK | wxICON_EXCLAMATION, this);
    return written;
}

// OK with nothing chosen also answers false, so the caller sends nothing. The pointers are copied
// out while the picker still exists, and devices is added to, not cleared.
bool CSetupNoticeDlg::ChooseDevices(int nFilterKind, std::vector<DeviceListItem*>& devices)
{
    CSelectDeviceTreeDlg picker(nFilterKind, false, wxString(), this);
    if (picker.ShowModal() != wxID_OK)
        return false;
    for (DeviceListItem* device : picker.m_pChosenDevices->Items<DeviceListItem>())
        devices.push_back(device);
    return !devices.empty();
}
