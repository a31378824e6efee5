#pragma once

// The "Output Setting" dialog that every reader's Output page opens to add or
// modify the rules of one relay of the reader, or of a Zelk I/O module
// attached to it: which events switch it on (with the signal to play and a
// priority) and which switch it off. Modify mode edits the caller's rule list
// in place (Cancel does not undo); add mode collects new rules, which the
// caller copies after Save.

#include <vector>

#include <wx/dialog.h>

#include "app/records/AlarmWaveInfo.h"
#include "app/records/DeviceListItem.h"
#include "app/records/ObLinkedList.h"
#include "app/records/OutputEventEntry.h"

class wxButton;
class wxChoice;
class wxListBox;
class wxStaticText;
class wxTextCtrl;

// "Relay %d" for relays 0 and 1, empty otherwise.
wxString FormatRelayName(int nRelay);

class CSetupDeviceOutputDlg : public wxDialog {
public:
    enum {
        IDD = 206,
        IDC_STATIC_DEVICE_TYPE = 1116,
        IDC_ON_DEVICE = 1117,
        IDC_OFF_DEVICE = 1118,
        IDC_STATIC_RELAY = 1222,
        IDC_DEVICE_TYPE = 1314,
        IDC_ON_DELETE = 1317,
        IDC_OFF_DELETE = 1318,
        IDC_SIGNAL = 1372,
        IDC_RELAY = 1373,
        IDC_ON_ADD = 1385,
        IDC_OFF_ADD = 1386,
        IDC_ON_DELETE_ALL = 1387,
        IDC_OFF_DELETE_ALL = 1388,
        IDC_ON_RULES = 1393,
        IDC_OFF_RULES = 1394,
        IDC_ON_PRIORITY = 1395,
        IDC_OFF_PRIORITY = 1396,
        IDC_ON_EVENT = 1397,
        IDC_OFF_EVENT = 1398,
    };

    // The events offered follow the model code; -1 offers them without a model rule.
    explicit CSetupDeviceOutputDlg(int nModel, wxWindow* pParent = nullptr);
    ~CSetupDeviceOutputDlg() override;

    int m_nModel;
    int m_nDeviceID = -1;
    int m_bModify = 0;
    int m_nDeviceType = -1;
    int m_nRelay = -1;
    CObLinkedList* m_pRuleList = nullptr;       // the caller's rules (modify mode)
    CObLinkedList* m_pSecondRuleList = nullptr; // the caller's server copy (modify mode)
    CObLinkedList m_NewRules;                   // the rules added in add mode
    CObLinkedList m_Signals;                    // AlarmWaveInfo
    int m_nOnPriority = 1;
    int m_nOffPriority = 1;
    int m_nZIOSlots[4] = {};

    wxChoice* m_comboDeviceType = nullptr;
    wxChoice* m_comboRelay = nullptr;
    wxStaticText* m_staticDeviceType = nullptr;
    wxStaticText* m_staticRelay = nullptr;
    wxChoice* m_comboSignal = nullptr;

    // One group of rules: Alarm On (with the signal) or Alarm Off.
    struct Group {
        explicit Group(bool on) : bOn(on) {}
        bool bOn;
        wxListBox* rules = nullptr;
        wxChoice* event = nullptr;
        wxChoice* device = nullptr;
        wxTextCtrl* priority = nullptr;
        std::vector<OutputEventEntry*> shown; // the rule of each row
    };
    Group m_on{true};
    Group m_off{false};

    // Handlers, reachable from tests.
    void OnInitDialog(wxInitDialogEvent& event);
    void InitAddMode();
    void InitModifyMode();
    void OnCbnSelchangeDeviceType();
    void OnCbnSelchangeRelay();
    void OnCbnSelchangeEvent(Group& group);
    void OnLbnSelchangeRules(Group& group);
    void OnBnClickedAdd(Group& group);
    void OnBnClickedAddOn() { OnBnClickedAdd(m_on); }
    void OnBnClickedAddOff() { OnBnClickedAdd(m_off); }
    void OnBnClickedDelete(Group& group);
    void OnBnClickedDeleteAll(Group& group);
    void FillOnDevices() { FillDevices(m_on); }
    void FillOffDevices() { FillDevices(m_off); }
    void EnableOnDevice() { EnableDevice(m_on); }
    void EnableOffDevice() { EnableDevice(m_off); }
    void ShowRule(Group& group);

    wxString GetEventText(uint32_t nKey) const;
    wxString GetDeviceText(int nDeviceType) const;
    // The signal whose delay, count, on and off times are the rule's; -1 when none.
    int FindSignalId(const OutputEventEntry& rule) const;

    // The list the dialog's rules live in: the caller's, or m_NewRules.
    CObLinkedList& RuleList() { return m_bModify ? *m_pRuleList : m_NewRules; }

private:
    void FillEvents(wxChoice* list);
    void FillDevices(Group& group);
    void EnableDevice(Group& group);
    void FillRelays();
    void AddRow(Group& group, OutputEventEntry* rule);
    void RemoveRule(OutputEventEntry* rule);
    void MakeGroup(Group& group, wxWindow* parent, const int ids[7]);

    DeviceListItem* m_pDevice = nullptr;
    std::vector<AlarmWaveInfo*> m_signalRows; // the signal of each row of the signal list
};
