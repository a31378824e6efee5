/*
 * Runs a firmware load or a factory reset on listed devices of one model and shows each result as
 * it arrives. OnOK copies the listed records into a run list, locks the controls, starts a timer
 * and passes the list to the derived dialog's StartOperation. The library's callbacks post device
 * ID and result to the UI thread, where the open dialog's OnDeviceResult moves the bar, drops
 * succeeded devices and finishes through EndRun. The bar position is also state: it has to stand
 * at 100 before EndRun, because MayStart reads it to decide whether the start button comes back.
 */
#include "devices/DeviceJobDialogs.h"

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/core/ManagerHub.h"
#include "app/core/ResultCodes.h"
#include "app/records/ops/FleetOps.h"
#include "devices/SelectDeviceTreeDlg.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "shell/FrameViews.h"
#include "shell/MainFrame.h"
#include "shell/ProgressCtrlX.h"
#include "shell/ShortcutPanes.h"

namespace {

// IDS_DEVICE_UPGRADE_FAIL, IDS_DEVICE_UPGRADE_DONE, IDS_DEVICE_INIT_FAIL and
// IDS_DEVICE_INIT_SUCCESS serve as wxString::Format patterns in ResultText and receive one device
// number, so their texts have to keep a single integer placeholder.
constexpr int IDS_SELECT_DEVICE = 10497;
constexpr int IDS_SELECT_DEVICE_IN_TREE = 10543;
constexpr int IDS_NO_SELECTED_DEVICE = 10648;
constexpr int IDS_UPGRADE_FAIL = 10651;
constexpr int IDS_DEVICE_UPGRADE_FAIL = 10652;
constexpr int IDS_UPGRADE_POWER = 10653;
constexpr int IDS_SELECT_FIRMWARE = 10654;
constexpr int IDS_PRESS_UPGRADE = 10655;
constexpr int IDS_DEVICE_UPGRADE_DONE = 10657;
constexpr int IDS_INIT_SUCCESS = 10761;
constexpr int IDS_INIT_FAIL = 10762;
constexpr int IDS_INIT_POWER = 10763;
constexpr int IDS_DEVICE_INIT_FAIL = 10764;
constexpr int IDS_DEVICE_INIT_SUCCESS = 10765;

constexpr char kFirmwareFilter[] = "Firmware Files(*.bin,*.exe)|*.bin;*.exe";

// The open dialogs, which the library's callbacks reach (UI thread only).
CFirmwareUpgradeDlg* g_pFirmwareUpgradeDlg = nullptr;
CFactoryDefaultDlg* g_pFactoryDefaultDlg = nullptr;

wxString Text(int id)
{
    return ostrel::ui::LoadString(id);
}

} // namespace

// Index i has to mean the same model here, in kModelCodes and in the modelTexts of both dialogs:
// CreateControls joins the three by position. A new model also needs a case in FilterKindOfModel,
// or its picker will not open.
const int CDeviceJobDlg::kModelButtonIds[kModelCount] = {1866, 1867, 2001, 2291, 2385, 2398, 2430, 2573, 2575, 2616};
const uint32_t CDeviceJobDlg::kModelCodes[kModelCount] = {
    MODEL_KAVIO, MODEL_ORVEX, MODEL_SELKA, MODEL_WENLO, MODEL_TARVO,
    MODEL_ULVAN, MODEL_LUNET, MODEL_YARROW, MODEL_VIMRA, MODEL_RUNDO,
};

// ---------------------------------------------------------------------------
// What both dialogs share

CDeviceJobDlg::CDeviceJobDlg(wxWindow* parent, const Texts& texts)
    : wxDialog(parent, wxID_ANY, texts.title), m_timerOneDevice(this, TIMER_ONE_DEVICE),
      m_timerSeveralDevices(this, TIMER_SEVERAL_DEVICES), m_texts(texts)
{
}

// By now the derived destructor has already cleared its global pointer, so a result posted late no
// longer reaches this object; stopping the timers ends the other source of events.
CDeviceJobDlg::~CDeviceJobDlg()
{
    m_timerOneDevice.Stop();
    m_timerSeveralDevices.Stop();
}

// The derived constructors call this, not the base one, because `extra` holds controls that the
// derived dialog has to create first.
void CDeviceJobDlg::CreateControls(wxSizer* extra)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* upper = new wxBoxSizer(wxHORIZONTAL);

    auto* models = new wxStaticBoxSizer(wxVERTICAL, this, "Model");
    wxWindow* modelBox = models->GetStaticBox();
    for (int i = 0; i < kModelCount; ++i) {
        // wxRB_GROUP on the first button alone makes all ten one group, in which choosing one
        // clears the others.
        m_radioModel[i] = new wxRadioButton(modelBox, kModelButtonIds[i], m_texts.modelTexts[i], wxDefaultPosition,
                                            wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        models->Add(m_radioModel[i], 0, wxALL, 3);
        const uint32_t model = kModelCodes[i];
        m_radioModel[i]->Bind(wxEVT_RADIOBUTTON, [this, model](wxCommandEvent&) { OnModelButton(model); });
    }
    upper->Add(models, 0, wxEXPAND | wxRIGHT, 8);

    auto* devices = new wxStaticBoxSizer(wxVERTICAL, this, "Device");
    wxWindow* deviceBox = devices->GetStaticBox();
    m_listDevice = new wxListBox(deviceBox, IDC_LIST_DEVICE, wxDefaultPosition, wxSize(240, 200), 0, nullptr,
                                 wxLB_SINGLE | wxLB_NEEDED_SB);
    devices->Add(m_listDevice, 1, wxEXPAND | wxALL, 4);
    auto* deviceButtons = new wxBoxSizer(wxHORIZONTAL);
    m_buttonSelectDevice = new wxButton(deviceBox, IDC_BUTTON_SELECT_DEVICE, "Select Device");
    m_buttonDelete = new wxButton(deviceBox, IDC_BUTTON_DELETE, "Delete");
    deviceButtons->AddStretchSpacer();
    deviceButtons->Add(m_buttonSelectDevice, 0, wxRIGHT, 6);
    deviceButtons->Add(m_buttonDelete);
    devices->Add(deviceButtons, 0, wxEXPAND | wxALL, 4);
    upper->Add(devices, 1, wxEXPAND);
    top->Add(upper, 1, wxEXPAND | wxALL, 10);

    if (extra)
        top->Add(extra, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

    // Two lines: a device's result with the library's error text may wrap.
    m_staticStatus = new wxStaticText(this, m_texts.statusId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                      wxST_NO_AUTORESIZE);
    // The height is reserved before the first layout, since the window is fitted once and a longer
    // status later does not enlarge it.
    m_staticStatus->SetMinSize(wxSize(-1, 2 * m_staticStatus->GetCharHeight() + 2));
    top->Add(m_staticStatus, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    m_progress = new CProgressCtrlX(this, m_texts.progressId, wxDefaultPosition, wxSize(-1, 20));
    m_progress->ApplyStandardLook();
    top->Add(m_progress, 0, wxEXPAND | wxALL, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_buttonStart = new wxButton(this, IDC_BUTTON_START, m_texts.startButton);
    m_buttonClose = new wxButton(this, IDC_BUTTON_CLOSE, "Close");
    buttons->AddStretchSpacer();
    buttons->Add(m_buttonStart, 0, wxRIGHT, 6);
    buttons->Add(m_buttonClose);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    // The Close button has no handler here: it carries wxID_CANCEL, and wxDialog itself ends the
    // modal loop for that id.
    SetEscapeId(IDC_BUTTON_CLOSE);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedSelectDevice(); }, IDC_BUTTON_SELECT_DEVICE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedDelete(); }, IDC_BUTTON_DELETE);
    // The handler does not skip the event, so wxDialog's own treatment of wxID_OK, which would
    // close the dialog, does not run and the window stays open for the run.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, IDC_BUTTON_START);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTimer(TIMER_ONE_DEVICE); }, TIMER_ONE_DEVICE);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTimer(TIMER_SEVERAL_DEVICES); }, TIMER_SEVERAL_DEVICES);
    Bind(wxEVT_CLOSE_WINDOW, &CDeviceJobDlg::OnClose, this);
}

int CDeviceJobDlg::FilterKindOfModel(uint32_t model)
{
    switch (model) {
    case MODEL_KAVIO: return DEVICE_FILTER_KAVIO;
    case MODEL_ORVEX: return DEVICE_FILTER_ORVEX;
    case MODEL_SELKA: return DEVICE_FILTER_SELKA;
    case MODEL_WENLO: return DEVICE_FILTER_WENLO;
    case MODEL_TARVO: return DEVICE_FILTER_TARVO;
    case MODEL_ULVAN: return DEVICE_FILTER_ULVAN;
    case MODEL_LUNET: return DEVICE_FILTER_LUNET;
    case MODEL_YARROW: return DEVICE_FILTER_YARROW;
    case MODEL_VIMRA: return DEVICE_FILTER_VIMRA;
    case MODEL_RUNDO: return DEVICE_FILTER_RUNDO;
    default: return -1;
    }
}

// Not virtual: each derived ShowModal calls its own OnInitDialog, which calls this one first.
// m_nModel is set by hand because SetValue on a radio button sends no event, and it has to match
// kModelCodes[0], the model of the button checked here.
void CDeviceJobDlg::OnInitDialog()
{
    m_progress->ApplyStandardLook();
    m_nModel = MODEL_KAVIO;
    m_radioModel[0]->SetValue(true);
}

void CDeviceJobDlg::OnModelButton(uint32_t model)
{
    if (model == m_nModel)
        return;
    m_nModel = model;
    // One run takes devices of one model: the lines of the model before go.
    for (int i = static_cast<int>(m_listDevice->GetCount()) - 1; i >= 0; --i) {
        // Rows are walked from the bottom because RemoveLine deletes the row: the rows still to be
        // visited keep their indexes.
        auto* record = static_cast<DeviceListItem*>(m_listDevice->GetClientData(i));
        if (record->nModel != model)
            RemoveLine(record->nDeviceID);
    }
}

void CDeviceJobDlg::OnBnClickedSelectDevice()
{
    const int kind = FilterKindOfModel(m_nModel);
    if (kind < 0)
        return;
    // The picker has to outlive AddDevices: `chosen` only points at entries reached through the
    // picker's list, and the copies are made in AddDevices.
    CSelectDeviceTreeDlg picker(kind, false, wxEmptyString, this);
    if (picker.ShowModal() != wxID_OK)
        return;
    std::vector<const DeviceListItem*> chosen;
    for (const DeviceListItem* device : picker.m_pChosenDevices->Items<DeviceListItem>())
        chosen.push_back(device);
    AddDevices(chosen);
}

void CDeviceJobDlg::AddDevices(const std::vector<const DeviceListItem*>& devices)
{
    for (const DeviceListItem* device : devices) {
        if (!device || device->nModel != m_nModel)
            continue;
        // Read again for every device, so that a device given twice in the same call is also
        // caught the second time.
        const std::vector<uint32_t> listed = ListedDevices();
        if (std::find(listed.begin(), listed.end(), device->nDeviceID) != listed.end())
            continue;
        // The line keeps a copy: the device list it came from may be reloaded meanwhile.
        DeviceListItem& record = m_lines.emplace_back(*device);
        // The name is a fixed array that may be filled to its last byte; the forced terminator
        // keeps FromUTF8 from reading past it.
        record.szName[sizeof record.szName - 1] = '\0';
        const wxString line = wxString::Format("[%u]", DisplayDeviceID(record.nDeviceID)) +
                              wxString::FromUTF8(record.szName);
        // The row stores the address of the record inside m_lines. That works because a std::list
        // does not move its elements when others are added or removed; a vector would leave rows
        // pointing at old storage. Inserting at 0 reverses the order: devices A, B, C end up as C,
        // B, A from the top.
        m_listDevice->Insert(line, 0, static_cast<void*>(&record));
    }
}

void CDeviceJobDlg::OnBnClickedDelete()
{
    const int selected = m_listDevice->GetSelection();
    if (selected == wxNOT_FOUND)
        return;
    RemoveLine(static_cast<DeviceListItem*>(m_listDevice->GetClientData(selected))->nDeviceID);
}

// Takes the ID by value, since callers read it from the very record that is destroyed here. The
// row goes before the record, so no row is left pointing at freed memory. The first match is
// enough because AddDevices keeps IDs unique, and an ID that is not listed changes nothing.
void CDeviceJobDlg::RemoveLine(uint32_t nDeviceID)
{
    for (unsigned i = 0; i < m_listDevice->GetCount(); ++i) {
        auto* record = static_cast<DeviceListItem*>(m_listDevice->GetClientData(i));
        if (record->nDeviceID != nDeviceID)
            continue;
        m_listDevice->Delete(i);
        m_lines.remove_if([record](const DeviceListItem& line) { return &line == record; });
        return;
    }
}

std::vector<uint32_t> CDeviceJobDlg::ListedDevices() const
{
    std::vector<uint32_t> ids;
    for (unsigned i = 0; i < m_listDevice->GetCount(); ++i)
        ids.push_back(static_cast<const DeviceListItem*>(m_listDevice->GetClientData(i))->nDeviceID);
    return ids;
}

bool CDeviceJobDlg::HasDevices() const
{
    return !m_listDevice->IsEmpty();
}

int CDeviceJobDlg::GetBarPos() const
{
    return m_progress->GetPos();
}

wxString CDeviceJobDlg::GetStatus() const
{
    return m_strStatus;
}

bool CDeviceJobDlg::IsTimerRunning(int nTimer) const
{
    return nTimer == TIMER_ONE_DEVICE ? m_timerOneDevice.IsRunning() : m_timerSeveralDevices.IsRunning();
}

void CDeviceJobDlg::SetStatus(const wxString& text)
{
    m_strStatus = text;
    m_staticStatus->SetLabel(text);
    // Wrap puts line breaks into the label, which is why m_strStatus keeps the text as it was
    // given. The bar's width serves as the measure because both controls span the same column; 400
    // DIP stands in while the bar has no width yet.
    const int width = m_progress->GetSize().x;
    m_staticStatus->Wrap(width > 0 ? width : FromDIP(400));
}

void CDeviceJobDlg::SetStatusId(int stringId)
{
    SetStatus(Text(stringId));
}

int CDeviceJobDlg::ShareOf(int results) const
{
    // Integer division rounds down: with 3 devices the shares are 33, 66 and 100. 100 is therefore
    // reached with the last result and not before, as 199 of 200 still gives 99. Without devices
    // the answer is 100, which also avoids dividing by zero.
    return m_nDevices > 0 ? results * 100 / m_nDevices : 100;
}

void CDeviceJobDlg::DisableControls()
{
    for (wxRadioButton* radio : m_radioModel)
        radio->Disable();
    m_buttonSelectDevice->Disable();
    m_buttonDelete->Disable();
    m_buttonStart->Disable();
    m_buttonClose->Disable();
    EnableOwnControls(false);
}

void CDeviceJobDlg::EnableControls()
{
    for (wxRadioButton* radio : m_radioModel)
        radio->Enable();
    m_buttonSelectDevice->Enable();
    m_buttonDelete->Enable();
    m_buttonClose->Enable();
    EnableOwnControls(true);
    // The start button is left to MayStart, which looks at the bar, so the bar has to hold its
    // final value before this method is called.
    m_buttonStart->Enable(MayStart());
}

void CDeviceJobDlg::OnOK()
{
    if (m_bRunning)
        return;
    // The devices of every line, in list order: copies the library reads
    // while the run lasts, whatever happens to the lines meanwhile.
    auto run = std::make_unique<CObLinkedList>();
    for (unsigned i = 0; i < m_listDevice->GetCount(); ++i)
        AddRecordCopy(*run, *static_cast<const DeviceListItem*>(m_listDevice->GetClientData(i)));
    m_nDevices = run->GetCount();
    m_nResults = 0;
    if (m_nDevices == 0) {
        SetStatusId(NoDeviceTextId());
        return;
    }
    // Asked before the bar, the controls and m_bRunning change, so a refusal needs nothing undone
    // and the operator can try again at once.
    if (!PrepareRun())
        return;
    SetStatusId(StartTextId());
    m_progress->SetPos(0);

    DisableControls();
    // The flag, the counters and the run list have to be in place before StartOperation: results
    // can come in from then on, and OnDeviceResult drops whatever arrives while m_bRunning is
    // false. The list is held by a member because the library goes on reading it after OnOK has
    // returned.
    m_bRunning = true;
    m_pRunDevices = std::move(run);
    // The interval sets the pace of the bar, one point per tick: a single device takes 98 ticks of
    // 500 ms, about 49 seconds, to reach the resting point of 98. Runs of several devices tick
    // once a second.
    if (m_nDevices == 1)
        m_timerOneDevice.Start(500);
    else
        m_timerSeveralDevices.Start(1000);
    if (StartOperation(m_pRunDevices.get()) < 0) {
        // A refused start also fills the bar, since MayStart wants 100; left at 0, the start
        // button would stay disabled after EndRun. The lines remain listed for another try.
        m_progress->SetPos(100);
        SetStatusId(FailedStartTextId());
        EndRun();
    }
}

void CDeviceJobDlg::OnDeviceResult(uint32_t nDeviceID, int nResult)
{
    // A result after its run has ended (or of a device not in it) changes nothing.
    if (!m_bRunning || m_nResults >= m_nDevices)
        return;
    // Checked against the run's own copies and not against the list box, whose rows disappear as
    // devices succeed.
    bool inRun = false;
    for (const DeviceListItem* device : m_pRunDevices->Items<DeviceListItem>())
        inRun = inRun || device->nDeviceID == nDeviceID;
    if (!inRun)
        return;
    ++m_nResults;
    if (m_nDevices == 1) {
        m_timerOneDevice.Stop();
        SetStatus(ResultText(nDeviceID, nResult, true));
        if (nResult == 0)
            RemoveLine(nDeviceID);
        // Set before EndRun, which enables the start button only when the bar stands at 100.
        m_progress->SetPos(100);
        EndRun();
        return;
    }
    const int share = ShareOf(m_nResults);
    // The bar never moves back. With 3 devices and the bar crept to 50, the first result (share
    // 33) leaves bar and timer alone. If the second (share 66) finds it at 60, the bar jumps to 66
    // and the timer starts a fresh second, which also revives a timer that had stopped at its
    // limit. The third sets 100 and leaves the timer off.
    if (GetBarPos() < share) {
        m_timerSeveralDevices.Stop();
        m_progress->SetPos(share);
        if (share != 100)
            m_timerSeveralDevices.Start(1000);
    }
    SetStatus(ResultText(nDeviceID, nResult, false));
    if (nResult == 0)
        RemoveLine(nDeviceID);
    // Failed devices keep their lines, so the share is what ends a run with failures; an empty
    // list means that every device has succeeded.
    if (share == 100 || m_listDevice->IsEmpty())
        EndRun();
}

void CDeviceJobDlg::OnTimer(int nTimer)
{
    // The creep only shows that work goes on and says nothing about real progress. The tick that
    // would reach the limit stops the timer instead, so with a limit of 99 the bar rests at 98 and
    // 100 is left to a result or a failed start.
    const int next = GetBarPos() + 1;
    if (nTimer == TIMER_ONE_DEVICE) {
        if (next < 99)
            m_progress->SetPos(next);
        else
            m_timerOneDevice.Stop();
        return;
    }
    if (next < SeveralDevicesLimit())
        m_progress->SetPos(next);
    else
        m_timerSeveralDevices.Stop();
}

// The one way out of a run, after success, failure or a refused start. m_bRunning is cleared
// before the run list is released, so a late result returns early in OnDeviceResult and does not
// touch the missing list.
void CDeviceJobDlg::EndRun()
{
    m_timerOneDevice.Stop();
    m_timerSeveralDevices.Stop();
    m_bRunning = false;
    m_pRunDevices.reset();
    EnableControls();
}

void CDeviceJobDlg::OnClose(wxCloseEvent& event)
{
    // The results of a run still come: the dialog stays until they have.
    if (m_bRunning && event.CanVeto()) {
        // Disabling the Close button does not cover the window's own close box, which arrives
        // here. A close that cannot be vetoed goes through even during a run.
        event.Veto();
        return;
    }
    event.Skip();
}

// ---------------------------------------------------------------------------
// Firmware Upgrade

CFirmwareUpgradeDlg::CFirmwareUpgradeDlg(wxWindow* parent)
    : CDeviceJobDlg(parent, Texts{"Firmware Upgrade",
                                  {"NKR-ZQKVO", "NKR-ZQORVXX-WQ", "NKR-ZQSXX-WQ", "Wenlo", "Tarvo", "Ulvan", "Lunet",
                                   "Yarrow", "Vimra", "NKR-ZQRND"},
                                  "Upgrade", IDC_STATIC_STATUS, IDC_PROGRESS})
{
    // The file row is built first because CreateControls takes it as `extra` and lays out the
    // whole window around it.
    auto* file = new wxBoxSizer(wxHORIZONTAL);
    file->Add(new wxStaticText(this, wxID_ANY, "Firmware"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_editFirmware = new wxTextCtrl(this, IDC_EDIT_FIRMWARE, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxTE_READONLY);
    file->Add(m_editFirmware, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_buttonSelectFirmware = new wxButton(this, IDC_BUTTON_SELECT_FIRMWARE, "Select Firmware");
    file->Add(m_buttonSelectFirmware, 0, wxALIGN_CENTER_VERTICAL);
    CreateControls(file);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedSelectFirmware(); }, IDC_BUTTON_SELECT_FIRMWARE);
    g_pFirmwareUpgradeDlg = this;
}

CFirmwareUpgradeDlg::~CFirmwareUpgradeDlg()
{
    // The comparison matters if a second dialog has been opened since: the pointer then belongs to
    // that one and must stay.
    if (g_pFirmwareUpgradeDlg == this)
        g_pFirmwareUpgradeDlg = nullptr;
}

int CFirmwareUpgradeDlg::ShowModal()
{
    // The base class method of this name is hidden, not overridden, so the call has to be made
    // here, where the type is known, and before the modal loop begins.
    OnInitDialog();
    ostrel::ui::CentreOnOwnerWindow(this);
    return wxDialog::ShowModal();
}

void CFirmwareUpgradeDlg::OnInitDialog()
{
    CDeviceJobDlg::OnInitDialog();
    // Start stays disabled until SetFirmwareFile has accepted a file.
    m_buttonStart->Disable();
    SetStatusId(IDS_SELECT_FIRMWARE);
}

wxString CFirmwareUpgradeDlg::CheckFirmwareFile(const wxString& path)
{
    if (path.empty())
        return Text(IDS_SELECT_FIRMWARE);
    const wxScopedCharBuffer utf8 = path.utf8_str();
    // `>=` leaves room for the terminating zero. The length is counted in UTF-8 bytes, not
    // characters, so a path with accented letters reaches the limit sooner.
    if (utf8.length() >= sizeof(FirmwareFileInfo::szPath))
        return wxString::Format("The path of the firmware file is too long: the readers take at most %zu bytes.",
                                sizeof(FirmwareFileInfo::szPath) - 1);
    // Non-blocking, so that a pipe named here cannot hold the console.
    const int fd = ::open(path.fn_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return wxString::Format("The firmware file %s cannot be read.", path);
    struct stat info {};
    // fstat asks about the descriptor just opened, so type and size belong to the same file that
    // proved readable, even if the path is switched in between. The descriptor is closed before
    // any of the checks can return.
    const bool known = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!known || !S_ISREG(info.st_mode))
        return wxString::Format("%s is not a firmware file: only a regular file can be sent.", path);
    if (info.st_size == 0)
        return wxString::Format("The firmware file %s is empty.", path);
    // A file of exactly kFirmwareMaxBytes still passes. The cast makes the comparison unsigned on
    // both sides.
    if (static_cast<uint64_t>(info.st_size) > kFirmwareMaxBytes)
        return wxString::Format("The firmware file %s is larger than the readers take (%llu MB).", path,
                                static_cast<unsigned long long>(kFirmwareMaxBytes / (1024 * 1024)));
    return wxString();
}

bool CFirmwareUpgradeDlg::SetFirmwareFile(const wxString& path)
{
    const wxString reason = CheckFirmwareFile(path);
    if (!reason.empty()) {
        ostrel::ui::MessageBox(reason, wxOK | wxICON_EXCLAMATION, this);
        // The path, the name shown and m_bFileChosen are untouched by a refusal, so a file
        // accepted earlier can still be sent.
        m_buttonStart->Enable(m_bFileChosen && !IsRunning());
        return false;
    }
    m_strFirmwarePath = path;
    // Only the name is shown, while m_strFirmwarePath keeps the full path for the run.
    // ChangeValue, unlike SetValue, sends no text event.
    m_editFirmware->ChangeValue(wxFileName(path).GetFullName());
    SetStatusId(IDS_PRESS_UPGRADE);
    m_bFileChosen = true;
    m_buttonStart->Enable(!IsRunning());
    return true;
}

void CFirmwareUpgradeDlg::OnBnClickedSelectFirmware()
{
    wxFileDialog dialog(this, "Open", wxEmptyString, wxEmptyString, kFirmwareFilter,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK) {
        SetFirmwareFile(dialog.GetPath());
        return;
    }
    // Cancelled: a file chosen before stays.
    if (m_editFirmware->IsEmpty())
        m_bFileChosen = false;
    m_buttonStart->Enable(m_bFileChosen && !IsRunning());
}

bool CFirmwareUpgradeDlg::PrepareRun()
{
    if (!m_bFileChosen || m_strFirmwarePath.empty()) {
        SetStatusId(IDS_SELECT_FIRMWARE);
        return false;
    }
    // The file may have changed since it was chosen: checked again before it goes.
    if (const wxString reason = CheckFirmwareFile(m_strFirmwarePath); !reason.empty()) {
        ostrel::ui::MessageBox(reason, wxOK | wxICON_EXCLAMATION, this);
        return false;
    }
    // Cleared first, so that the bytes after the copied path are zero and terminate it; the copy
    // stops one byte short of the array for the same reason. A shorter path chosen for a second
    // run leaves no tail of the longer one.
    m_File = FirmwareFileInfo{};
    const wxScopedCharBuffer utf8 = m_strFirmwarePath.utf8_str();
    std::memcpy(m_File.szPath, utf8.data(), std::min(utf8.length(), sizeof m_File.szPath - 1));
    return true;
}

int CFirmwareUpgradeDlg::StartOperation(CObLinkedList* pDevices)
{
    // m_File is a member, not a local, so the address handed over stays valid after this call
    // returns, for as long as the dialog exists.
    return OSTREL_CALL(Fleet, UpdateFirmware, pDevices, &m_File, &FirmwareUpgradeProgressCallback);
}

int CFirmwareUpgradeDlg::NoDeviceTextId() const
{
    return IDS_NO_SELECTED_DEVICE;
}

int CFirmwareUpgradeDlg::StartTextId() const
{
    return IDS_UPGRADE_POWER;
}

int CFirmwareUpgradeDlg::FailedStartTextId() const
{
    return IDS_UPGRADE_FAIL;
}

wxString CFirmwareUpgradeDlg::ResultText(uint32_t nDeviceID, int nResult, bool) const
{
    const int shown = static_cast<int>(DisplayDeviceID(nDeviceID));
    // A failure adds the library's error text after the device's message, as in "message :
    // reason". The last parameter goes unused because the device number is shown in runs of one
    // device too.
    if (nResult != 0)
        return wxString::Format(Text(IDS_DEVICE_UPGRADE_FAIL), shown) + " : " + Text(GetErrorMessageID(nResult));
    return wxString::Format(Text(IDS_DEVICE_UPGRADE_DONE), shown);
}

bool CFirmwareUpgradeDlg::MayStart() const
{
    // The file condition is needed here because EnableControls sets the start button without
    // asking whether a file is held.
    return GetBarPos() == 100 && !m_strFirmwarePath.empty();
}

void CFirmwareUpgradeDlg::EnableOwnControls(bool enable)
{
    m_buttonSelectFirmware->Enable(enable);
}

// With 4 devices and no result yet the next share is 25 and the limit 24, so the bar waits at 23
// and the first result still moves it visibly to 25. With 200 devices the first limit is -1: the
// timer stops at its first tick and the bar moves by results alone.
int CFirmwareUpgradeDlg::SeveralDevicesLimit() const
{
    // Two below the share of the next device's result.
    return ShareOf(m_nResults + 1) - 1;
}

// ---------------------------------------------------------------------------
// Factory Default

CFactoryDefaultDlg::CFactoryDefaultDlg(wxWindow* parent)
    : CDeviceJobDlg(parent, Texts{"Factory Default",
                                  {"Kavio", "NKR-ZQORVXX-WQ", "NKR-ZQSXX-WQ", "Wenlo", "Tarvo", "Ulvan", "Lunet",
                                   "Yarrow", "Vimra", "Rundo"},
                                  "Initialize", IDC_STATIC_STATUS, IDC_PROGRESS})
{
    CreateControls(nullptr);
    g_pFactoryDefaultDlg = this;
}

CFactoryDefaultDlg::~CFactoryDefaultDlg()
{
    if (g_pFactoryDefaultDlg == this)
        g_pFactoryDefaultDlg = nullptr;
}

int CFactoryDefaultDlg::ShowModal()
{
    OnInitDialog();
    ostrel::ui::CentreOnOwnerWindow(this);
    return wxDialog::ShowModal();
}

void CFactoryDefaultDlg::OnInitDialog()
{
    CDeviceJobDlg::OnInitDialog();
    // No file is needed, so the button is available at once; an empty list is caught in OnOK,
    // which shows NoDeviceTextId.
    m_buttonStart->Enable();
    SetStatusId(IDS_SELECT_DEVICE);
}

int CFactoryDefaultDlg::StartOperation(CObLinkedList* pDevices)
{
    return OSTREL_CALL(Fleet, ExecuteFactoryDefaultToMultipleDevice, pDevices, kFactoryDefaultConfiguration,
                       &FactoryDefaultProgressCallback);
}

int CFactoryDefaultDlg::NoDeviceTextId() const
{
    return IDS_SELECT_DEVICE_IN_TREE;
}

int CFactoryDefaultDlg::StartTextId() const
{
    return IDS_INIT_POWER;
}

int CFactoryDefaultDlg::FailedStartTextId() const
{
    return IDS_INIT_FAIL;
}

wxString CFactoryDefaultDlg::ResultText(uint32_t nDeviceID, int nResult, bool bOneDevice) const
{
    // With one device the text carries no number; with several it has to say which device it
    // speaks of.
    if (bOneDevice)
        return Text(nResult != 0 ? IDS_INIT_FAIL : IDS_INIT_SUCCESS);
    return wxString::Format(Text(nResult != 0 ? IDS_DEVICE_INIT_FAIL : IDS_DEVICE_INIT_SUCCESS),
                            DisplayDeviceID(nDeviceID));
}

bool CFactoryDefaultDlg::MayStart() const
{
    return GetBarPos() == 100;
}

int CFactoryDefaultDlg::SeveralDevicesLimit() const
{
    // The limit is fixed for the whole run, so the bar may creep past the share of the results
    // received. OnDeviceResult then leaves it in place until a larger share comes.
    return 99;
}

// ---------------------------------------------------------------------------
// The library's callbacks

int FirmwareUpgradeProgressCallback(DeviceJobProgress* pProgress)
{
    if (!pProgress || !wxTheApp)
        return 1;
    // The two values are copied out because the posted function runs after this callback has
    // returned, when pProgress may no longer be valid.
    const uint32_t id = pProgress->nDeviceID;
    const int result = pProgress->nResult;
    // The callback runs on the library's thread, where neither the dialog nor its pointer may be
    // touched. The pointer is read inside the posted function, on the UI thread, so a dialog
    // closed meanwhile is seen as null and the result is dropped.
    wxTheApp->CallAfter([id, result] {
        if (g_pFirmwareUpgradeDlg)
            g_pFirmwareUpgradeDlg->OnDeviceResult(id, result);
    });
    return 1;
}

int FactoryDefaultProgressCallback(DeviceJobProgress* pProgress)
{
    if (!pProgress || !wxTheApp)
        return 1;
    const uint32_t id = pProgress->nDeviceID;
    const int result = pProgress->nResult;
    // Same handover as for firmware, but through the other pointer, so a result cannot end up in
    // the wrong kind of dialog.
    wxTheApp->CallAfter([id, result] {
        if (g_pFactoryDefaultDlg)
            g_pFactoryDefaultDlg->OnDeviceResult(id, result);
    });
    return 1;
}

void RegisterDeviceJobDialogs()
{
    // The dialog lives on the stack for one showing: each command starts with an empty list, and
    // its destructor clears the global pointer on return.
    ostrel::shell::RegisterCommandDialog(ID_OPTION_FACTORY_DEFAULT, [](wxWindow* owner) {
        CFactoryDefaultDlg dialog(owner);
        dialog.ShowModal();
    });
    // Kept in a variable because the menu command and the task link open the same dialog.
    const auto firmware = [](wxWindow* owner) {
        CFirmwareUpgradeDlg dialog(owner);
        dialog.ShowModal();
    };
    ostrel::shell::RegisterCommandDialog(ID_OPTION_FIRMWARE_UPGRADE, firmware);
    ostrel::shell::RegisterCommandDialog(TASK_FIRMWARE_UPGRADE, firmware);
}
