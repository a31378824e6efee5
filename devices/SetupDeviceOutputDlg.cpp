/*
 * Edits the rules by which events switch a relay on or off, in two like groups of controls. The
 * relay is named by m_nDeviceType (0 for the reader, slot + 2 for a module) and m_nRelay. A rule's
 * nKey holds the event code in its low 16 bits and the device it comes from above them. Each
 * group's shown vector runs row for row with its list box and points at the rules in the list
 * itself, so the two must change together. Add and Delete change the rule list at once. The event
 * has to be selected before the devices are filled and enabled.
 */
#include "devices/SetupDeviceOutputDlg.h"

#include <cstring>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "app/PalisarApp.h"
#include "app/core/ManagerHub.h"
#include "devices/DeviceDialogs.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"

using namespace ostrel::devices;

namespace {

constexpr int IDS_FAIL_TO_RECEIVE = 10772;
constexpr int IDS_RELAY = 10375;

// Pairs an event's caption with the code that goes into the low half of a rule's key.
struct OutputEvent {
    int stringId;
    uint32_t code;
};
// The events that can drive a relay, in the order offered.
constexpr OutputEvent OutputEventTable[] = {
    {10267, 1},  {10268, 2},  {10269, 3},  {10273, 7},  {11801, 8},  {11802, 9},
    {10274, 48}, {10279, 96}, {10280, 97}, {10281, 98}, {10282, 99},
};
// Codes from here on are input events of a chosen device; below, the reader's own.
constexpr uint32_t kFirstInputEvent = 96;
// Rules of higher codes are not the dialog's.
constexpr uint32_t kFirstForeignEvent = 100;
// The priority field takes two characters at most, which fits this upper bound; 0 and empty text
// are left for OnBnClickedAdd to refuse.
constexpr int kMinPriority = 1;
constexpr int kMaxPriority = 99;

// Codes 8 and 9 are offered for one model only and code 3 for all but three models; the remaining
// codes suit every model.
bool OffersEvent(int model, uint32_t code)
{
    if ((code == 8 || code == 9) && model != MODEL_TARVO)
        return false;
    if (code == 3 && (model == MODEL_WENLO || model == MODEL_ULVAN || model == MODEL_YARROW))
        return false;
    return true;
}

} // namespace

// Relays are numbered from 0. Any other number, such as the -1 of a relay not yet known, gives an
// empty text.
wxString FormatRelayName(int nRelay)
{
    if (nRelay == 0 || nRelay == 1)
        return wxString::Format(ostrel::ui::LoadString(IDS_RELAY), nRelay);
    return wxString();
}

CSetupDeviceOutputDlg::CSetupDeviceOutputDlg(int nModel, wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "Output Setting", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_nModel(nModel)
{
    m_comboDeviceType = new wxChoice(this, IDC_DEVICE_TYPE);
    m_comboRelay = new wxChoice(this, IDC_RELAY);
    m_staticDeviceType = new wxStaticText(this, IDC_STATIC_DEVICE_TYPE, wxEmptyString);
    m_staticRelay = new wxStaticText(this, IDC_STATIC_RELAY, wxEmptyString);
    m_comboDeviceType->SetMinSize(FromDIP(wxSize(140, -1)));
    m_comboRelay->SetMinSize(FromDIP(wxSize(110, -1)));

    auto* relay = new wxBoxSizer(wxHORIZONTAL);
    relay->Add(new wxStaticText(this, wxID_ANY, "Device Type"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    relay->Add(m_comboDeviceType, 0, wxALIGN_CENTER_VERTICAL);
    relay->Add(m_staticDeviceType, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 24);
    relay->AddSpacer(24);
    relay->Add(new wxStaticText(this, wxID_ANY, "Port"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    relay->Add(m_comboRelay, 0, wxALIGN_CENTER_VERTICAL);
    relay->Add(m_staticRelay, 0, wxALIGN_CENTER_VERTICAL);

    // The order matters: MakeGroup takes the first four by position, and the buttons are ids[4] to
    // ids[6] both here and where they are bound.
    int onIds[] = {IDC_ON_RULES, IDC_ON_EVENT, IDC_ON_DEVICE, IDC_ON_PRIORITY, IDC_ON_ADD, IDC_ON_DELETE,
                   IDC_ON_DELETE_ALL};
    int offIds[] = {IDC_OFF_RULES, IDC_OFF_EVENT, IDC_OFF_DEVICE, IDC_OFF_PRIORITY, IDC_OFF_ADD, IDC_OFF_DELETE,
                    IDC_OFF_DELETE_ALL};
    auto* groups = new wxBoxSizer(wxHORIZONTAL);
    auto* onBox = new wxStaticBoxSizer(wxVERTICAL, this, "Alarm On Event");
    auto* offBox = new wxStaticBoxSizer(wxVERTICAL, this, "Alarm Off Event");
    // The controls of a group are children of its static box, not of the dialog. There is one
    // signal choice, and it belongs to the on group.
    m_comboSignal = new wxChoice(onBox->GetStaticBox(), IDC_SIGNAL);
    MakeGroup(m_on, onBox->GetStaticBox(), onIds);
    MakeGroup(m_off, offBox->GetStaticBox(), offIds);
    // Both groups get the same rows; only the on group has the extra signal row.
    for (auto [group, box] : {std::pair{&m_on, onBox}, std::pair{&m_off, offBox}}) {
        wxWindow* parent = box->GetStaticBox();
        box->Add(group->rules, 1, wxEXPAND | wxALL, 6);
        auto* fields = new wxFlexGridSizer(2, wxSize(8, 6));
        fields->AddGrowableCol(1);
        auto addRow = [&](const char* label, wxWindow* field) {
            fields->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
            fields->Add(field, 1, wxEXPAND);
        };
        addRow("Event", group->event);
        addRow("Device", group->device);
        if (group->bOn)
            addRow("Signal Setting", m_comboSignal);
        addRow("Priority", group->priority);
        box->Add(fields, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        const int* ids = group->bOn ? onIds : offIds;
        buttons->Add(new wxButton(parent, ids[4], "Add"), 0, wxRIGHT, 4);
        buttons->Add(new wxButton(parent, ids[5], "Delete"), 0, wxRIGHT, 4);
        buttons->Add(new wxButton(parent, ids[6], "Delete All"), 0);
        box->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 6);
        groups->Add(box, 1, wxEXPAND | (group->bOn ? wxRIGHT : 0), 10);
    }
    auto* bottom = new wxStdDialogButtonSizer;
    auto* save = new wxButton(this, wxID_OK, "Save");
    save->SetDefault();
    bottom->AddButton(save);
    bottom->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    bottom->Realize();

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(relay, 0, wxALL, 12);
    top->Add(groups, 1, wxEXPAND | wxLEFT | wxRIGHT, 12);
    top->Add(bottom, 0, wxEXPAND | wxALL, 12);
    // The size is fitted while the choices and the labels that replace them are all visible, so
    // hiding either kind later leaves enough room.
    SetSizerAndFit(top);
    m_staticDeviceType->Hide();
    m_staticRelay->Hide();
    CentreOnParent();

    Bind(wxEVT_INIT_DIALOG, &CSetupDeviceOutputDlg::OnInitDialog, this);
    m_comboDeviceType->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnCbnSelchangeDeviceType(); });
    m_comboRelay->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnCbnSelchangeRelay(); });
    // The lambdas keep a pointer to a group, which is a member and lives as long as the dialog.
    // Button clicks travel up from the static box to the dialog and are told apart there by ID.
    for (Group* group : {&m_on, &m_off}) {
        const int* ids = group->bOn ? onIds : offIds;
        group->event->Bind(wxEVT_CHOICE, [this, group](wxCommandEvent&) { OnCbnSelchangeEvent(*group); });
        group->rules->Bind(wxEVT_LISTBOX, [this, group](wxCommandEvent&) { OnLbnSelchangeRules(*group); });
        Bind(wxEVT_BUTTON, [this, group](wxCommandEvent&) { OnBnClickedAdd(*group); }, ids[4]);
        Bind(wxEVT_BUTTON, [this, group](wxCommandEvent&) { OnBnClickedDelete(*group); }, ids[5]);
        Bind(wxEVT_BUTTON, [this, group](wxCommandEvent&) { OnBnClickedDeleteAll(*group); }, ids[6]);
    }
}

// Empties the dialog's own lists. The list behind m_pRuleList belongs to the caller and is left
// alone.
CSetupDeviceOutputDlg::~CSetupDeviceOutputDlg()
{
    m_NewRules.RemoveAll();
    m_Signals.RemoveAll();
}

// Creates the four controls that both groups have, from ids[0] to ids[3]. The digit filter and the
// length of 2 limit typing to 0 to 99.
void CSetupDeviceOutputDlg::MakeGroup(Group& group, wxWindow* parent, const int ids[7])
{
    group.rules = new wxListBox(parent, ids[0], wxDefaultPosition, FromDIP(wxSize(230, 130)), 0, nullptr,
                                wxLB_SINGLE);
    group.event = new wxChoice(parent, ids[1]);
    group.device = new wxChoice(parent, ids[2]);
    group.priority = new wxTextCtrl(parent, ids[3], "1", wxDefaultPosition, wxDefaultSize, 0,
                                    wxTextValidator(wxFILTER_DIGITS));
    group.priority->SetMaxLength(2);
}

// Code 1 is offered for every model, so there is always a first item to select.
void CSetupDeviceOutputDlg::FillEvents(wxChoice* list)
{
    list->Clear();
    for (const OutputEvent& event : OutputEventTable)
        if (OffersEvent(m_nModel, event.code))
            AppendValue(list, ostrel::ui::LoadString(event.stringId), static_cast<int>(event.code));
    list->SetSelection(0);
}

void CSetupDeviceOutputDlg::OnInitDialog(wxInitDialogEvent&)
{
    // The rows and the pointers behind them are cleared together, so that a row never refers to a
    // rule from an earlier opening.
    for (Group* group : {&m_on, &m_off}) {
        group->rules->Clear();
        group->shown.clear();
    }
    FillEvents(m_on.event);
    FillEvents(m_off.event);

    // The code that fills devices, relays and texts uses m_pDevice without a check, so the dialog
    // ends here when there is none.
    m_pDevice = TheApp().FindDevice(static_cast<uint32_t>(m_nDeviceID));
    if (!m_pDevice) {
        ShowNoDeviceFound();
        ostrel::ui::EndDialogFromInit(this, wxID_CANCEL);
        return;
    }

    m_comboDeviceType->Clear();
    // An RF reader has no relay entry of its own; only its modules can be chosen.
    if (m_pDevice->nModel != MODEL_RF_READER)
        AppendValue(m_comboDeviceType, DeviceNumberText(m_pDevice->nDeviceID), 0);
    // The modules of an RF reader are found under its parent device.
    const uint32_t host = m_pDevice->nModel == MODEL_RF_READER ? m_pDevice->nParentID : m_pDevice->nDeviceID;
    std::memset(m_nZIOSlots, 0, sizeof m_nZIOSlots);
    MainFrame().GetUsedZIOSlots(host, m_nZIOSlots);
    // The modules come before the reader.
    unsigned position = 0;
    // Inserting at a growing position keeps slot order ahead of the reader: with slots 0 and 2 in
    // use the values are 2, 4, 0.
    for (int slot = 0; slot < 4; ++slot)
        if (m_nZIOSlots[slot])
            m_comboDeviceType->Insert(ModuleText(slot), position++,
                                      reinterpret_cast<void*>(static_cast<intptr_t>(slot + 2)));
    if (m_comboDeviceType->GetCount() > 0)
        m_comboDeviceType->SetSelection(0);

    // m_signalRows points into m_Signals, so both are dropped before the list is read again.
    m_Signals.RemoveAll();
    m_signalRows.clear();
    m_comboSignal->Clear();
    if (OSTREL_CALL(Fleet, SelectAlarmWaveInfo, &m_Signals) < 0) {
        m_Signals.RemoveAll();
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
        return;
    }
    // Row i of the choice is m_signalRows[i]. ShowRule and OnBnClickedAdd rely on this, so the
    // choice must not be sorted or filtered by itself.
    for (AlarmWaveInfo* signal : m_Signals.Items<AlarmWaveInfo>()) {
        m_comboSignal->Append(wxString::FromUTF8(signal->szName));
        m_signalRows.push_back(signal);
    }

    m_comboDeviceType->Show(!m_bModify);
    m_comboRelay->Show(!m_bModify);
    m_staticDeviceType->Show(m_bModify != 0);
    m_staticRelay->Show(m_bModify != 0);
    Layout();
    if (m_bModify) {
        InitModifyMode();
        return;
    }
    // Happens for an RF reader without modules. Modify mode has returned before this, as it does
    // not use the choice.
    if (m_comboDeviceType->GetCount() == 0) {
        ShowNoDeviceFound();
        ostrel::ui::EndDialogFromInit(this, wxID_CANCEL);
        return;
    }
    InitAddMode();
}

// Reads m_nDeviceType, which must be set first. A module has two relays, as do three of the reader
// models; any other reader has one.
void CSetupDeviceOutputDlg::FillRelays()
{
    m_comboRelay->Clear();
    const uint32_t model = m_pDevice->nModel;
    const bool twoRelays =
        m_nDeviceType >= 2 || model == MODEL_TARVO || model == MODEL_LUNET || model == MODEL_VIMRA;
    for (int relay = 0; relay < (twoRelays ? 2 : 1); ++relay)
        AppendValue(m_comboRelay, FormatRelayName(relay), relay);
    m_comboRelay->SetSelection(0);
    // SetSelection sends no event, so the relay number is reset here along with the choice.
    m_nRelay = 0;
}

// Takes the first item as the device type, which is a module whenever one is in use, since modules
// come first.
void CSetupDeviceOutputDlg::InitAddMode()
{
    m_nDeviceType = ValueAt(m_comboDeviceType, 0);
    FillRelays();
    m_comboDeviceType->SetSelection(0);
    for (wxChoice* list : {m_on.event, m_off.event, m_comboSignal})
        if (list->GetCount() > 0)
            list->SetSelection(0);
    // FillDevices reads the selected event, so it follows the loop above; EnableDevice then works
    // on the filled list.
    FillDevices(m_on);
    FillDevices(m_off);
    EnableDevice(m_on);
    EnableDevice(m_off);
}

// Lists where the selected event can come from, and selects the first.
void CSetupDeviceOutputDlg::FillDevices(Group& group)
{
    group.device->Clear();
    const bool rf = m_pDevice->nModel == MODEL_RF_READER;
    const int event = SelectedValue(group.event);
    // For an RF reader and an input event such as 96 only the modules are listed. For an event
    // below 96 the reader comes first, which EnableDevice counts on.
    if (!rf || (event >= 0 && static_cast<uint32_t>(event) < kFirstInputEvent))
        AppendValue(group.device, DeviceNumberText(m_pDevice->nDeviceID), 0);
    for (int slot = 0; slot < 4; ++slot)
        if (m_nZIOSlots[slot])
            AppendValue(group.device, ModuleText(slot), slot + 2);
    if (group.device->GetCount() > 0)
        group.device->SetSelection(0);
}

// An event below 96 happens at the reader itself, so the choice is set to the first item, the
// reader, and locked. Call it after FillDevices, which puts the reader there.
void CSetupDeviceOutputDlg::EnableDevice(Group& group)
{
    const int event = SelectedValue(group.event);
    if (event >= 0 && static_cast<uint32_t>(event) < kFirstInputEvent) {
        if (group.device->GetCount() > 0)
            group.device->SetSelection(0);
        group.device->Disable();
    } else {
        group.device->Enable();
    }
}

void CSetupDeviceOutputDlg::OnCbnSelchangeDeviceType()
{
    m_nDeviceType = SelectedValue(m_comboDeviceType);
    FillRelays();
    // Rules added for the other device go.
    if (!m_bModify)
        m_NewRules.RemoveAll();
    // The rows go with the rules, because shown still points at the rules just removed.
    for (Group* group : {&m_on, &m_off}) {
        group->rules->Clear();
        group->shown.clear();
    }
}

// Rules already added keep the relay they were made with; the new number applies to the next ones.
void CSetupDeviceOutputDlg::OnCbnSelchangeRelay()
{
    m_nRelay = SelectedValue(m_comboRelay);
}

// Shows the caller's rules for one relay. The rows point at the caller's own records, not at
// copies, so deleting a row takes the rule out of that list.
void CSetupDeviceOutputDlg::InitModifyMode()
{
    const auto rules = m_pRuleList->Items<OutputEventEntry>();
    // When the caller has not named the relay, the first rule does. With an empty list both
    // numbers stay as they were.
    if ((m_nDeviceType < 0 || m_nRelay < 0) && rules.begin() != rules.end()) {
        const OutputEventEntry* first = *rules.begin();
        m_nDeviceType = static_cast<int>(first->nDeviceType);
        m_nRelay = static_cast<int>(first->nRelay);
    }
    // A relay is the pair of device type and number: for type 0, relay 1, a rule of type 2, relay
    // 1 is skipped. Rules with codes from 100 up get no row, so Delete All does not touch them
    // either.
    for (OutputEventEntry* rule : rules) {
        if (static_cast<int>(rule->nDeviceType) != m_nDeviceType || static_cast<int>(rule->nRelay) != m_nRelay ||
            OutputEventCode(rule->nKey) >= kFirstForeignEvent)
            continue;
        Group& group = rule->bAlarmOn ? m_on : m_off;
        AddRow(group, rule);
        group.priority->ChangeValue(wxString::Format("%u", rule->nPriority));
    }
    // Selecting a row from code sends no event, so ShowRule is called directly. It also runs for
    // an empty group, to fill and lock its device choice.
    for (Group* group : {&m_on, &m_off}) {
        if (!group->shown.empty())
            group->rules->SetSelection(0);
        ShowRule(*group);
    }
    m_staticDeviceType->SetLabel(GetDeviceText(m_nDeviceType));
    m_staticRelay->SetLabel(m_pRuleList->GetCount() > 0 ? FormatRelayName(m_nRelay) : wxString());
    Layout();
}

// Names the event and where it comes from. A code missing from the table leaves only the device
// part.
wxString CSetupDeviceOutputDlg::GetEventText(uint32_t nKey) const
{
    wxString text;
    for (const OutputEvent& event : OutputEventTable)
        if (event.code == OutputEventCode(nKey))
            text = ostrel::ui::LoadString(event.stringId);
    const uint32_t device = OutputEventDevice(nKey);
    // Both 0 and 1 mean the reader, and 2 to 5 the modules in slots 0 to 3: a key with device 3
    // ends in "(ZIO1)". A higher number adds nothing.
    if (device == 0 || device == 1)
        text += wxString::Format("[%u]", DisplayDeviceID(m_pDevice->nDeviceID));
    else if (device <= 5)
        text += wxString::Format("(ZIO%u)", device - 2);
    return text;
}

// Uses the same numbering as GetEventText; a negative type, meaning none is known, gives an empty
// text.
wxString CSetupDeviceOutputDlg::GetDeviceText(int nDeviceType) const
{
    if (nDeviceType == 0 || nDeviceType == 1)
        return DeviceNumberText(m_pDevice->nDeviceID);
    return nDeviceType >= 2 ? ModuleText(nDeviceType - 2) : wxString();
}

// Finds the signal whose four timings equal the rule's, or -1. Both sides are cut to 16 bits, as
// OnBnClickedAdd does when storing: a delay of 70000 is kept as 4464 and still matches. Of several
// signals with equal timings the first wins.
int CSetupDeviceOutputDlg::FindSignalId(const OutputEventEntry& rule) const
{
    for (const AlarmWaveInfo* signal : m_signalRows)
        if (static_cast<uint16_t>(signal->nDelay) == rule.nDelay && static_cast<uint16_t>(signal->nCount) == rule.nCount &&
            static_cast<uint16_t>(signal->nOnTime) == rule.nOnTime &&
            static_cast<uint16_t>(signal->nOffTime) == rule.nOffTime)
            return signal->nID;
    return -1;
}

// Brings the selected row's rule into the fields below the list. The rule itself is not changed.
void CSetupDeviceOutputDlg::ShowRule(Group& group)
{
    const int row = group.rules->GetSelection();
    // With no row selected the device choice is only filled if empty, and stays locked until an
    // event is picked.
    if (row == wxNOT_FOUND || static_cast<size_t>(row) >= group.shown.size()) {
        if (group.device->GetCount() == 0)
            FillDevices(group);
        group.device->Disable();
        return;
    }
    const OutputEventEntry& rule = *group.shown[row];
    SelectValue(group.event, static_cast<int>(OutputEventCode(rule.nKey)));
    // The devices on offer depend on the event, so this comes between selecting the event and
    // selecting the device.
    FillDevices(group);
    const uint32_t device = OutputEventDevice(rule.nKey);
    // The choice knows the reader only as 0, so the other number for it, 1, is mapped to that.
    SelectValue(group.device, device == 1 ? 0 : static_cast<int>(device));
    if (group.bOn) {
        if (m_comboSignal->GetCount() > 0)
            m_comboSignal->SetSelection(0);
        // The timings are tried first. If no signal has them, the second list is searched for the
        // same relay, key and direction, and its rule supplies the signal ID.
        int id = FindSignalId(rule);
        if (id < 0 && m_bModify && m_pSecondRuleList)
            for (const OutputEventEntry* copy : m_pSecondRuleList->Items<OutputEventEntry>())
                if (copy->nRelay == rule.nRelay && copy->nKey == rule.nKey && copy->bAlarmOn == rule.bAlarmOn) {
                    id = static_cast<int>(copy->nSignalID);
                    break;
                }
        // With an ID of -1, or one no longer in the list, the first signal stays selected.
        for (size_t i = 0; i < m_signalRows.size(); ++i)
            if (m_signalRows[i]->nID == id && id >= 0) {
                m_comboSignal->SetSelection(static_cast<int>(i));
                break;
            }
    } else {
        SelectValue(m_comboRelay, static_cast<int>(rule.nRelay));
    }
    // Comes last because it locks the device choice again when the event is one of the reader's
    // own.
    EnableDevice(group);
}

// The new event may allow other devices, so the list is rebuilt before it is locked or opened.
void CSetupDeviceOutputDlg::OnCbnSelchangeEvent(Group& group)
{
    FillDevices(group);
    EnableDevice(group);
}

void CSetupDeviceOutputDlg::OnLbnSelchangeRules(Group& group)
{
    ShowRule(group);
}

// The only place that adds rows: text and pointer are appended together, which keeps their
// positions equal.
void CSetupDeviceOutputDlg::AddRow(Group& group, OutputEventEntry* rule)
{
    group.rules->Append(GetEventText(rule->nKey));
    group.shown.push_back(rule);
}

// Makes a rule from the group's fields and puts it in the rule list. Each early return leaves the
// list and the rows as they were.
void CSetupDeviceOutputDlg::OnBnClickedAdd(Group& group)
{
    long priority = 0;
    if (!group.priority->GetValue().ToLong(&priority) || priority < kMinPriority || priority > kMaxPriority) {
        ostrel::ui::MessageBox(RangeMessage(kMinPriority, kMaxPriority), wxOK | wxICON_EXCLAMATION, this);
        group.priority->SetFocus();
        return;
    }
    (group.bOn ? m_nOnPriority : m_nOffPriority) = static_cast<int>(priority);
    const int device = SelectedValue(group.device);
    const int event = SelectedValue(group.event);
    if (device < 0 || event < 0)
        return;
    // Event 96 from the module in slot 1 (device 3) gives 3 * 65536 + 96 = 196704.
    const uint32_t key = static_cast<uint32_t>(event) | (static_cast<uint32_t>(device) << 16);
    // A key can appear once in each group, so the same event may have an on rule and an off rule.
    // A duplicate is dropped without a message.
    for (const OutputEventEntry* shown : group.shown)
        if (shown->nKey == key)
            return;

    OutputEventEntry* rule = NewRecord<OutputEventEntry>();
    if (!rule)
        return;
    rule->nKey = key;
    rule->nDeviceType = static_cast<uint32_t>(m_nDeviceType);
    rule->nRelay = static_cast<uint32_t>(m_nRelay);
    rule->bAlarmOn = group.bOn ? 1 : 0;
    rule->nPriority = static_cast<uint32_t>(priority);
    // The off group has no signal choice: it takes the list's first.
    const int signalRow = group.bOn ? m_comboSignal->GetSelection() : (m_signalRows.empty() ? wxNOT_FOUND : 0);
    // With no signal to choose from, the rule is still added and its signal fields are not set.
    if (signalRow != wxNOT_FOUND && static_cast<size_t>(signalRow) < m_signalRows.size()) {
        const AlarmWaveInfo& signal = *m_signalRows[signalRow];
        // The timings are copied into the rule, so a later change to the signal does not reach it.
        // FindSignalId uses these values to find the signal again.
        rule->nDelay = static_cast<uint16_t>(signal.nDelay);
        rule->nCount = static_cast<uint16_t>(signal.nCount);
        rule->nOnTime = static_cast<uint16_t>(signal.nOnTime);
        rule->nOffTime = static_cast<uint16_t>(signal.nOffTime);
        rule->nSignalID = static_cast<uint32_t>(signal.nID);
    }
    // The rule is freed here only if the list did not take it; after that the list holds it and
    // the row just points to it.
    if (!RuleList().AddTail(rule)) {
        FreeRecord(rule);
        return;
    }
    AddRow(group, rule);
}

// Compares addresses, not keys, so an equal rule elsewhere in the list is not taken by mistake. A
// rule that is not in the list is ignored.
void CSetupDeviceOutputDlg::RemoveRule(OutputEventEntry* rule)
{
    // The row's own rule: the same key, on/off, device type and relay. The
    // caller's list also holds the other relays' rules, which stay.
    CObLinkedList& list = RuleList();
    for (ObNode* node = list.GetHead(); node; node = node->pNext)
        if (node->pItem == rule) {
            // The loop has to stop here, since it must not read pNext from a node that has been
            // removed.
            list.RemoveNode(node);
            return;
        }
}

void CSetupDeviceOutputDlg::OnBnClickedDelete(Group& group)
{
    const int row = group.rules->GetSelection();
    if (row == wxNOT_FOUND || static_cast<size_t>(row) >= group.shown.size())
        return;
    // The list lets go of the rule first, while shown still has its pointer; then the same
    // position is erased from the vector and the list box.
    RemoveRule(group.shown[row]);
    group.shown.erase(group.shown.begin() + row);
    group.rules->Delete(static_cast<unsigned>(row));
}

// Removes just the rules that have a row in this group, so the other group's rules stay.
void CSetupDeviceOutputDlg::OnBnClickedDeleteAll(Group& group)
{
    for (OutputEventEntry* rule : group.shown)
        RemoveRule(rule);
    // These pointers must not be used once their rules have left the list, so they are cleared
    // together with the rows.
    group.shown.clear();
    group.rules->Clear();
}
