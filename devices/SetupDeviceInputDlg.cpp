/*
 * Fills and reads back the form for one input entry, with each choice item carrying the number
 * that is stored. Module inputs are ports slot * 4 + input, and the reader's own ports start at
 * kInputPortFirstOwn. Opening finds the device and its modules, then add mode picks defaults while
 * modify mode loads the caller's entry. A change of device refills the ports, and a change of port
 * refills the functions and switches the controls that a tamper port does not use. In modify mode
 * the change handlers write to the caller's entry at once; OnOK checks and stores the whole form
 * in either mode.
 */
#include "devices/SetupDeviceInputDlg.h"

#include <cstdlib>
#include <cstring>

#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "app/PalisarApp.h"
#include "app/records/TreeItemData.h"
#include "devices/DeviceDialogs.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FormLayout.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"

using namespace ostrel::devices;

namespace {

constexpr int IDS_INPUT_SETTING_PORT = 10374; // "Input %d"
constexpr int IDS_TAMPER = 10376;

// Pairs the caption of a function with the number kept in the entry's nFunction. With the limit of
// 10, the tamper port is offered values 0, 1, 4 and 5, and not 11 to 15.
struct InputFunction {
    int stringId;
    uint32_t value;
};
// The functions of an input, in the order offered.
constexpr InputFunction InputFunctionTable[] = {
    {10261, 0},  {10262, 1},  {10265, 4},  {10266, 5},  {14377, 11},
    {14378, 12}, {14379, 13}, {14380, 14}, {14381, 15},
};
// The tamper switch offers the functions of value 10 or less.
constexpr uint32_t kTamperFunctionLimit = 10;

// These models have four inputs of their own; FillReaderPorts gives every other model two.
bool HasFourInputs(uint32_t model)
{
    return model == MODEL_TARVO || model == MODEL_LUNET || model == MODEL_VIMRA;
}

// The input number is shown as counted here, from 0, so the first input reads "Input 0".
wxString InputText(int input)
{
    return wxString::Format(ostrel::ui::LoadString(IDS_INPUT_SETTING_PORT), input);
}

} // namespace

// Only builds the controls; the lists stay empty until OnInitDialog, so the caller can set
// m_bModify, m_nDeviceID and m_pEntry between construction and showing.
CSetupDeviceInputDlg::CSetupDeviceInputDlg(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "Input Setting"), m_pNewEntry(NewRecord<InputConfigEntry>())
{
    m_comboDevice = new wxChoice(this, IDC_DEVICE);
    m_staticDevice = new wxStaticText(this, IDC_STATIC_DEVICE, wxEmptyString);
    m_comboPort = new wxChoice(this, IDC_PORT);
    m_comboFunction = new wxChoice(this, IDC_FUNCTION);
    m_comboSchedule = new wxChoice(this, IDC_SCHEDULE);
    // wxRB_GROUP starts a new radio group that the N/C button joins, so the two exclude each
    // other. N/C must be created right after it.
    m_radioNO = new wxRadioButton(this, IDC_SWITCH_NO, "N/O", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_radioNC = new wxRadioButton(this, IDC_SWITCH_NC, "N/C");
    m_editDuration = new wxTextCtrl(this, IDC_DURATION, "0", wxDefaultPosition, FromDIP(wxSize(90, -1)));

    // The choice and the label share one cell: add mode shows the choice, modify mode the label.
    auto* device = new wxBoxSizer(wxHORIZONTAL);
    device->Add(m_comboDevice, 1, wxEXPAND);
    device->Add(m_staticDevice, 1, wxALIGN_CENTER_VERTICAL);
    auto* switches = new wxBoxSizer(wxHORIZONTAL);
    switches->Add(m_radioNO, 0, wxRIGHT, 16);
    switches->Add(m_radioNC, 0);
    auto* duration = new wxBoxSizer(wxHORIZONTAL);
    duration->Add(m_editDuration, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    duration->Add(new wxStaticText(this, wxID_ANY, "ms"), 0, wxALIGN_CENTER_VERTICAL);

    wxFlexGridSizer* grid = ostrel::ui::MakeFormGrid();
    // Rows whose field is a sizer rather than a single control.
    auto addRow = [&](const char* label, wxSizer* field, int flags) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(field, flags & wxEXPAND ? 1 : 0, flags);
    };
    addRow("Device", device, wxEXPAND);
    ostrel::ui::AddFormRow(grid, this, "Port", m_comboPort);
    ostrel::ui::AddFormRow(grid, this, "Function", m_comboFunction);
    addRow("Switch", switches, wxALIGN_CENTER_VERTICAL);
    ostrel::ui::AddFormRow(grid, this, "Schedule", m_comboSchedule);
    addRow("Duration", duration, 0);
    m_comboPort->SetMinSize(FromDIP(wxSize(200, -1)));
    ostrel::ui::LayoutFormDialog(this, grid, nullptr, nullptr, "OK");
    m_staticDevice->Hide();
    CentreOnParent();

    Bind(wxEVT_INIT_DIALOG, &CSetupDeviceInputDlg::OnInitDialog, this);
    Bind(wxEVT_BUTTON, &CSetupDeviceInputDlg::OnOK, this, wxID_OK);
    m_comboDevice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnCbnSelchangeDevice(); });
    m_comboPort->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnCbnSelchangePort(); });
    m_comboFunction->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnCbnSelchangeFunction(); });
    m_comboSchedule->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnCbnSelchangeSchedule(); });
    m_radioNO->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnBnClickedSwitchNO(); });
    m_editDuration->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnEnChangeDuration(); });
}

// The new entry goes with the dialog, so the caller has to copy it before the dialog is destroyed.
CSetupDeviceInputDlg::~CSetupDeviceInputDlg()
{
    FreeRecord(m_pNewEntry);
}

void CSetupDeviceInputDlg::OnInitDialog(wxInitDialogEvent&)
{
    m_comboDevice->Clear();
    m_comboPort->Clear();
    m_comboFunction->Clear();
    m_comboSchedule->Clear();
    // Port 0 is a module input, not the tamper port, so this gives the full list of functions.
    FillFunctions(0);
    // The timezone list can hold other kinds of tree item, which are passed over. The item ID
    // becomes the schedule number of the entry.
    for (const TreeItemData* zone : MainFrame().m_listTimezones.Items<TreeItemData>())
        if (zone->nType == TREE_TIMEZONE)
            AppendValue(m_comboSchedule, wxString::FromUTF8(zone->szName), static_cast<int>(zone->nItemID));
    // Without a device number there is nothing to look up: only the functions and schedules are
    // filled.
    if (m_nDeviceID == -1)
        return;

    m_pDevice = TheApp().FindDevice(static_cast<uint32_t>(m_nDeviceID));
    if (!m_pDevice) {
        ShowNoDeviceFound();
        ostrel::ui::EndDialogFromInit(this, wxID_CANCEL);
        return;
    }
    // For an RF reader the modules are looked up under its parent device; any other reader is its
    // own host.
    const uint32_t host = m_pDevice->nModel == MODEL_RF_READER ? m_pDevice->nParentID : m_pDevice->nDeviceID;
    std::memset(m_nZIOSlots, 0, sizeof m_nZIOSlots);
    MainFrame().GetUsedZIOSlots(host, m_nZIOSlots);

    m_comboDevice->Show(!m_bModify);
    m_staticDevice->Show(m_bModify != 0);
    Layout();
    if (m_bModify) {
        InitModifyMode();
        return;
    }
    // An RF reader without modules adds nothing to the device list, so the dialog ends as if no
    // device had been found.
    InitAddMode();
    if (m_comboDevice->GetCount() == 0) {
        ShowNoDeviceFound();
        ostrel::ui::EndDialogFromInit(this, wxID_CANCEL);
    }
}

// Refills the functions for a port and leaves none selected; callers select one afterwards.
void CSetupDeviceInputDlg::FillFunctions(uint32_t nPort)
{
    m_comboFunction->Clear();
    for (const InputFunction& function : InputFunctionTable)
        if (nPort != kInputPortTamper || function.value <= kTamperFunctionLimit)
            AppendValue(m_comboFunction, ostrel::ui::LoadString(function.stringId), static_cast<int>(function.value));
}

// Needs m_pDevice and m_nZIOSlots. The list stays empty for an RF reader whose host has no module
// in use.
void CSetupDeviceInputDlg::FillReaderPorts()
{
    m_comboPort->Clear();
    if (m_pDevice->nModel == MODEL_RF_READER) {
        // The first used slot is also the first item InitAddMode puts in the device list, so the
        // two lists agree at the start.
        for (int slot = 0; slot < 4; ++slot)
            if (m_nZIOSlots[slot]) {
                FillModulePorts(slot);
                return;
            }
        return;
    }
    // A four-input model gets five ports and any other three, as the tamper port is added last.
    const int inputs = HasFourInputs(m_pDevice->nModel) ? 4 : 2;
    for (int input = 0; input < inputs; ++input)
        AppendValue(m_comboPort, InputText(input), static_cast<int>(kInputPortFirstReader) + input);
    AppendValue(m_comboPort, ostrel::ui::LoadString(IDS_TAMPER), static_cast<int>(kInputPortTamper));
}

// Port numbers run through all four slots: module 1 has ports 4 to 7, each still named by its
// input, 0 to 3.
void CSetupDeviceInputDlg::FillModulePorts(int nModule)
{
    m_comboPort->Clear();
    for (int input = 0; input < 4; ++input)
        AppendValue(m_comboPort, InputText(input), nModule * 4 + input);
}

void CSetupDeviceInputDlg::InitAddMode()
{
    // Value 0 stands for the reader itself and slot + 2 for a module; OnCbnSelchangeDevice decodes
    // the same numbers.
    if (m_pDevice->nModel != MODEL_RF_READER)
        AppendValue(m_comboDevice, DeviceNumberText(m_pDevice->nDeviceID), 0);
    for (int slot = 0; slot < 4; ++slot)
        if (m_nZIOSlots[slot])
            AppendValue(m_comboDevice, ModuleText(slot), slot + 2);
    // The ports must be in before the loop below selects the first item of each list.
    FillReaderPorts();
    for (wxChoice* list : {m_comboDevice, m_comboPort, m_comboFunction, m_comboSchedule})
        if (list->GetCount() > 0)
            list->SetSelection(0);
    SetSwitch(0);
}

// Loads the caller's entry, so m_pEntry must be set. Nothing is written back here.
void CSetupDeviceInputDlg::InitModifyMode()
{
    const uint32_t port = m_pEntry->nPort;
    // Smaller numbers belong to a module: port 6 is slot 6 / 4 = 1 and input 6 % 4 = 2, the third
    // item of that module's list.
    if (port >= kInputPortFirstOwn) {
        FillReaderPorts();
        m_staticDevice->SetLabel(DeviceNumberText(m_pDevice->nDeviceID));
        SelectValue(m_comboPort, static_cast<int>(port));
    } else {
        FillModulePorts(static_cast<int>(port / 4));
        m_staticDevice->SetLabel(ModuleText(static_cast<int>(port / 4)));
        m_comboPort->SetSelection(static_cast<int>(port % 4));
    }
    EnableForPort(port);
    // The functions depend on the port, so they are filled before the entry's own one is selected.
    FillFunctions(port);
    SelectValue(m_comboFunction, static_cast<int>(m_pEntry->nFunction));
    SelectValue(m_comboSchedule, static_cast<int>(m_pEntry->nSchedule));
    SetSwitch(m_pEntry->nSwitch);
    // ChangeValue sends no text event, so OnEnChangeDuration does not run while the form is being
    // loaded.
    m_editDuration->ChangeValue(wxString::Format("%u", m_pEntry->nDuration));
}

void CSetupDeviceInputDlg::SetSwitch(int nSwitch)
{
    m_radioNO->SetValue(nSwitch == 0);
    m_radioNC->SetValue(nSwitch != 0);
}

void CSetupDeviceInputDlg::EnableForPort(uint32_t nPort)
{
    const bool watched = nPort != kInputPortTamper;
    m_radioNO->Enable(watched);
    m_radioNC->Enable(watched);
    m_comboSchedule->Enable(watched);
    m_editDuration->Enable(watched);
}

// SetSelection sends no event, so everything that follows from the new port is refreshed here by
// hand.
void CSetupDeviceInputDlg::OnCbnSelchangeDevice()
{
    const int device = SelectedValue(m_comboDevice);
    // Takes the slot back out of the value: 3 means the module in slot 1.
    if (device >= 2)
        FillModulePorts(device - 2);
    else
        FillReaderPorts();
    if (m_comboPort->GetCount() == 0)
        return;
    m_comboPort->SetSelection(0);
    // The first port of the new device brings its own functions and controls.
    const uint32_t port = static_cast<uint32_t>(SelectedValue(m_comboPort));
    EnableForPort(port);
    FillFunctions(port);
    m_comboFunction->SetSelection(0);
}

void CSetupDeviceInputDlg::OnCbnSelchangePort()
{
    const int port = SelectedValue(m_comboPort);
    if (port < 0)
        return;
    if (m_bModify)
        m_pEntry->nPort = static_cast<uint32_t>(port);
    EnableForPort(static_cast<uint32_t>(port));
    FillFunctions(static_cast<uint32_t>(port));
    m_comboFunction->SetSelection(0);
}

void CSetupDeviceInputDlg::OnCbnSelchangeFunction()
{
    const int function = SelectedValue(m_comboFunction);
    if (m_bModify && function >= 0)
        m_pEntry->nFunction = static_cast<uint32_t>(function);
}

void CSetupDeviceInputDlg::OnCbnSelchangeSchedule()
{
    const int schedule = SelectedValue(m_comboSchedule);
    if (m_bModify && schedule >= 0)
        m_pEntry->nSchedule = static_cast<uint32_t>(schedule);
}

void CSetupDeviceInputDlg::OnBnClickedSwitchNO()
{
    if (m_bModify)
        m_pEntry->nSwitch = 0;
}

// Empty text, trailing letters and numbers outside 0 to 65535 all fail, and nDuration is then left
// untouched.
bool CSetupDeviceInputDlg::ReadDuration(uint16_t& nDuration) const
{
    long value = 0;
    if (!m_editDuration->GetValue().ToLong(&value) || value < 0 || value > UINT16_MAX)
        return false;
    nDuration = static_cast<uint16_t>(value);
    return true;
}

// Runs at each keystroke and skips text that is not valid: while 70000 is typed the entry takes 7,
// 70, 700 and 7000, and keeps 7000 at the last digit.
void CSetupDeviceInputDlg::OnEnChangeDuration()
{
    uint16_t duration = 0;
    if (m_bModify && m_pEntry && ReadDuration(duration))
        m_pEntry->nDuration = duration;
}

// Returning without EndDialog keeps the dialog open, as this handler takes the place of the
// default one for OK.
void CSetupDeviceInputDlg::OnOK(wxCommandEvent&)
{
    const int port = SelectedValue(m_comboPort);
    const int function = SelectedValue(m_comboFunction);
    const int schedule = SelectedValue(m_comboSchedule);
    const bool tamper = port == static_cast<int>(kInputPortTamper);
    // The schedule list may be empty for the tamper port, because its schedule is a fixed value.
    if (port < 0 || function < 0 || (!tamper && schedule < 0))
        return;
    // The tamper port keeps this fixed duration; its edit field is disabled and its text is not
    // read.
    uint16_t duration = kTamperDuration;
    if (!tamper && !ReadDuration(duration)) {
        ostrel::ui::MessageBox(RangeMessage(0, UINT16_MAX), wxOK | wxICON_EXCLAMATION, this);
        m_editDuration->SetFocus();
        return;
    }

    // The new entry is zeroed first so that fields not set below are 0. The caller's entry keeps
    // whatever else it holds.
    InputConfigEntry* target = m_pNewEntry;
    if (m_bModify)
        target = m_pEntry;
    else
        std::memset(target, 0, sizeof *target);
    target->nPort = static_cast<uint32_t>(port);
    target->nSwitch = m_radioNC->GetValue() ? 1 : 0;
    target->nFunction = static_cast<uint32_t>(function);
    target->nSchedule = tamper ? kTamperSchedule : static_cast<uint32_t>(schedule);
    target->nDuration = duration;
    ostrel::ui::EndDialog(this, wxID_OK);
}
