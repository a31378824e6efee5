#pragma once

// The "Input Setting" dialog that every reader's Input page opens to add or
// modify one input entry: which input of the reader, or of a Zelk I/O module
// attached to it, does what, how its switch is wired, when it is watched and
// how long its signal must last. Modify mode edits the caller's entry in
// place (Cancel does not undo what was already stored); add mode fills the
// dialog's own entry, which the caller copies after OK.

#include <memory>

#include <wx/dialog.h>

#include "app/records/DeviceListItem.h"
#include "app/records/InputConfigEntry.h"

class wxChoice;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

class CSetupDeviceInputDlg : public wxDialog {
public:
    enum {
        IDD = 205,
        IDC_STATIC_DEVICE = 1115,
        IDC_DEVICE = 1314,
        IDC_PORT = 1373,
        IDC_DURATION = 1379,
        IDC_SCHEDULE = 1380,
        IDC_FUNCTION = 1381,
        IDC_SWITCH_NO = 1382,
        IDC_SWITCH_NC = 1383,
    };

    explicit CSetupDeviceInputDlg(wxWindow* pParent = nullptr);
    ~CSetupDeviceInputDlg() override;

    int m_bModify = 0;
    int m_nDeviceID = -1;
    InputConfigEntry* m_pEntry = nullptr;    // the caller's entry (modify mode)
    InputConfigEntry* m_pNewEntry = nullptr; // the result of add mode, owned
    int m_nZIOSlots[4] = {};                 // slots of the host's Zelk I/O modules in use

    wxChoice* m_comboDevice = nullptr;
    wxChoice* m_comboPort = nullptr;
    wxChoice* m_comboFunction = nullptr;
    wxChoice* m_comboSchedule = nullptr;
    wxRadioButton* m_radioNO = nullptr;
    wxRadioButton* m_radioNC = nullptr;
    wxTextCtrl* m_editDuration = nullptr;
    wxStaticText* m_staticDevice = nullptr;

    // Handlers, reachable from tests.
    void OnInitDialog(wxInitDialogEvent& event);
    void InitAddMode();
    void InitModifyMode();
    void OnCbnSelchangeDevice();
    void OnCbnSelchangePort();
    void OnCbnSelchangeFunction();
    void OnCbnSelchangeSchedule();
    void OnBnClickedSwitchNO();
    void OnEnChangeDuration();
    void OnOK(wxCommandEvent& event);
    // Nine functions, or the first four for the tamper port.
    void FillFunctions(uint32_t nPort);

private:
    // The reader's own ports by its model (an RF reader: the first module's).
    void FillReaderPorts();
    void FillModulePorts(int nModule);
    // Tamper switch: switch, schedule and duration off; any other port on.
    void EnableForPort(uint32_t nPort);
    void SetSwitch(int nSwitch);
    // The duration typed, when it is a number of 0 to 65535.
    bool ReadDuration(uint16_t& nDuration) const;

    DeviceListItem* m_pDevice = nullptr;
};
