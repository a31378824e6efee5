/*
 * Edits the alarm settings of all events in memory, one priority level at a time, and writes them
 * back together on Save. OnInitDialog loads the sounds and events, and ShowLevel picks out one
 * level's records and derives the action members from them. The handlers first call ReadFields to
 * bring the controls into the members, then copy the changed action to every record in m_arrLines.
 * Those pointers refer to records owned by m_listEvent and must match the list box line for line,
 * so code that removes records has to update both.
 */
#include "monitoring/MonitoringEvent.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/core/EventNames.h"
#include "app/core/ManagerHub.h"
#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/VigilOps.h"
#include "monitoring/AlarmEmail.h"
#include "monitoring/MonitoringEventView.h"
#include "monitoring/MonitoringTabs.h"
#include "monitoring/UnsignedField.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"

using ostrel::ui::LoadString;
using ostrel::ui::MessageBoxId;

CMonitoringEvent::CMonitoringEvent(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, "Alarm Setting", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    m_cbPriority = new wxChoice(this, IDC_COMBO_PRIORITY);
    m_lbEvent = new wxListBox(this, IDC_LIST_EVENT, wxDefaultPosition, wxSize(260, 260), 0, nullptr, wxLB_SINGLE);
    auto* add = new wxButton(this, IDC_BUTTON_ADD, "Add");
    auto* remove = new wxButton(this, IDC_BUTTON_DELETE, "Delete");

    auto* actions = new wxStaticBoxSizer(wxVERTICAL, this, "Action");
    wxWindow* box = actions->GetStaticBox();
    m_chkProgramSound = new wxCheckBox(box, IDC_CHECK_PROGRAM_SOUND, "Program Sound");
    m_cbSound = new wxChoice(box, IDC_COMBO_SOUND, wxDefaultPosition, wxSize(200, -1));
    m_edPlayCount = new wxTextCtrl(box, IDC_EDIT_PLAY_COUNT, "0", wxDefaultPosition, wxSize(60, -1));
    m_chkSendEmail = new wxCheckBox(box, IDC_CHECK_SEND_EMAIL, "Send Email");
    auto* email = new wxButton(box, IDC_BUTTON_EMAIL, "...", wxDefaultPosition, wxSize(40, -1));
    m_chkAcknowledge = new wxCheckBox(box, IDC_CHECK_ACKNOWLEDGE, "Acknowledge");

    auto* count = new wxBoxSizer(wxHORIZONTAL);
    count->Add(new wxStaticText(box, wxID_ANY, "Play Count"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    count->Add(m_edPlayCount, 0, wxALIGN_CENTER_VERTICAL);
    count->Add(new wxStaticText(box, wxID_ANY, "(0: until stopped)"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    auto* mail = new wxBoxSizer(wxHORIZONTAL);
    mail->Add(m_chkSendEmail, 1, wxALIGN_CENTER_VERTICAL);
    mail->Add(email, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    actions->Add(m_chkProgramSound, 0, wxALL, 6);
    actions->Add(m_cbSound, 0, wxEXPAND | wxLEFT | wxRIGHT, 24);
    actions->Add(count, 0, wxLEFT | wxRIGHT | wxTOP | wxBOTTOM, 6);
    actions->Add(mail, 0, wxEXPAND | wxALL, 6);
    actions->Add(m_chkAcknowledge, 0, wxALL, 6);

    auto* edit = new wxBoxSizer(wxHORIZONTAL);
    edit->AddStretchSpacer();
    edit->Add(add, 0, wxRIGHT, 6);
    edit->Add(remove, 0);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(m_cbPriority, 0, wxEXPAND | wxBOTTOM, 6);
    left->Add(m_lbEvent, 1, wxEXPAND | wxBOTTOM, 6);
    left->Add(edit, 0, wxEXPAND);
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(left, 1, wxEXPAND | wxRIGHT, 10);
    body->Add(actions, 0, wxEXPAND);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, "Save"));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(body, 1, wxEXPAND | wxALL, 10);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);

    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnSelchangePriority(); }, IDC_COMBO_PRIORITY);
    Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnSoundChanged(); }, IDC_COMBO_SOUND);
    Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnPlayCountChanged(); }, IDC_EDIT_PLAY_COUNT);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnProgramSound(); }, IDC_CHECK_PROGRAM_SOUND);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnSendEmail(); }, IDC_CHECK_SEND_EMAIL);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnAcknowledge(); }, IDC_CHECK_ACKNOWLEDGE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnEmailSelect(); }, IDC_BUTTON_EMAIL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); }, IDC_BUTTON_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); }, IDC_BUTTON_DELETE);
    // This handler does not skip the event, so the default OK handling never closes the dialog;
    // OnOK does that itself after a successful save.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

void CMonitoringEvent::OnInitDialog()
{
    m_cbPriority->Clear();
    // The level names have consecutive string IDs, so level 3 loads 10415 + 3 = 10418. The
    // choice's index is the level number, which ReadFields and ShowFields rely on.
    for (int level = 0; level < kLevels; ++level)
        m_cbPriority->Append(LoadString(IDS_PRIORITY_0 + level));
    m_cbPriority->SetSelection(0);
    m_nLevel = 0;

    m_cbSound->Clear();
    m_arrSoundIDs.clear();
    m_listEvent.RemoveAll();
    // After a failed sound read the event read is skipped, so the operator gets one error message
    // rather than two.
    bool readOk = true;
    {
        CObLinkedList sounds;
        if (OSTREL_CALL(Fleet, SelectAlarmSWInfo, &sounds) < 0) {
            MessageBoxId(IDS_FAIL_RECEIVE, wxOK | wxICON_ERROR, this);
            readOk = false;
        } else {
            for (const AlarmSWInfo* sound : sounds.Items<AlarmSWInfo>()) {
                // The combo and m_arrSoundIDs grow together: entry n of the combo stands for the
                // ID at index n.
                m_cbSound->Append(wxString::FromUTF8(std::string(RecordTextOf(sound->szFileName))));
                m_arrSoundIDs.push_back(static_cast<uint16_t>(sound->nID));
            }
        }
    }
    if (m_cbSound->GetCount() > 0)
        m_cbSound->SetSelection(0);
    if (readOk && OSTREL_CALL(Vigil, SelectEventList, &m_listEvent) < 0) {
        MessageBoxId(IDS_FAIL_RECEIVE, wxOK | wxICON_ERROR, this);
        // Drops whatever a failed read may have put into the list.
        m_listEvent.RemoveAll();
    }
    ShowLevel(0);
}

// Rebuilds the list box and m_arrLines from m_listEvent, then sets the action members from the
// matching records. The two ticks are not stored but follow from the IDs: a record with nSoundID 3
// and nEmailID 0 shows Program Sound ticked and Send Email clear.
void CMonitoringEvent::ShowLevel(int nLevel)
{
    m_nLevel = nLevel;
    m_lbEvent->Clear();
    m_arrLines.clear();
    m_bProgramSound = m_bSendEmail = m_bAcknowledge = false;
    // A level without records shows no sound and no e-mail, and Add must not
    // give its new records those of the level shown before.
    m_nSoundID = 0;
    m_nEmailID = 0;
    if (m_cbSound->GetCount() > 0)
        m_cbSound->SetSelection(0);
    for (EventInfo* info : m_listEvent.Items<EventInfo>()) {
        if (info->nPriority != nLevel)
            continue;
        m_lbEvent->Append(wxString::FromUTF8(std::string(RecordTextOf(info->szName))));
        m_arrLines.push_back(info);
        m_bAcknowledge = info->nAcknowledge != 0;
        m_nEmailID = info->nEmailID;
        m_nSoundID = info->nSoundID;
        m_nPlayCount = info->nPlayCount;
        m_bSendEmail = m_nEmailID > 0;
        m_bProgramSound = m_nSoundID != 0;
    }
    // Turns the sound ID into a combo index. With IDs 4, 7 and 9 loaded, sound 7 selects entry 1;
    // an ID that is not found, such as 0, leaves the first entry selected.
    const auto sound = std::find(m_arrSoundIDs.begin(), m_arrSoundIDs.end(), m_nSoundID);
    if (sound != m_arrSoundIDs.end())
        m_cbSound->SetSelection(static_cast<int>(sound - m_arrSoundIDs.begin()));
    ShowFields();
}

// The ticks and the level are taken over even when the play count is refused; the result speaks
// only for the count, which may run from 0 to kMaxPlayCount.
bool CMonitoringEvent::ReadFields()
{
    m_bProgramSound = m_chkProgramSound->GetValue();
    m_bSendEmail = m_chkSendEmail->GetValue();
    m_bAcknowledge = m_chkAcknowledge->GetValue();
    // A choice without a selection reports -1, which counts as level 0.
    m_nLevel = std::max(0, m_cbPriority->GetSelection());
    return ostrel::monitoring::TakeUnsignedField(m_edPlayCount, m_nPlayCount, 0, kMaxPlayCount);
}

void CMonitoringEvent::ShowFields()
{
    m_chkProgramSound->SetValue(m_bProgramSound);
    m_chkSendEmail->SetValue(m_bSendEmail);
    m_chkAcknowledge->SetValue(m_bAcknowledge);
    m_cbPriority->SetSelection(m_nLevel);
    ostrel::monitoring::ShowUnsignedField(m_edPlayCount, m_nPlayCount);
    EnableSoundControls();
}

void CMonitoringEvent::EnableSoundControls()
{
    m_edPlayCount->Enable(m_bProgramSound);
    m_cbSound->Enable(m_bProgramSound && m_cbSound->GetCount() > 0);
}

// Returns 0, the value that means no sound, when the combo has no usable selection.
uint16_t CMonitoringEvent::SelectedSoundID() const
{
    const int selection = m_cbSound->GetSelection();
    if (selection < 0 || selection >= static_cast<int>(m_arrSoundIDs.size()))
        return 0;
    return m_arrSoundIDs[static_cast<size_t>(selection)];
}

// Returns true when the level has no records an action could be stored in. The tick is then taken
// back in both the control and the member, so the two stay in step.
bool CMonitoringEvent::RefuseEmptyLevel(wxCheckBox* box, bool& member)
{
    if (!m_arrLines.empty())
        return false;
    member = false;
    box->SetValue(false);
    MessageBoxId(IDS_NO_SELECTED_DATA, wxOK | wxICON_EXCLAMATION, this);
    return true;
}

void CMonitoringEvent::OnSelchangePriority()
{
    // The result of ReadFields is ignored, so a refused play count does not hold the operator on
    // the old level. Edits made there are already in the records, as each handler applies them at
    // once.
    const int level = m_cbPriority->GetSelection();
    ReadFields();
    ShowLevel(level < 0 ? 0 : level);
}

void CMonitoringEvent::ApplySound()
{
    if (RefuseEmptyLevel(m_chkProgramSound, m_bProgramSound)) {
        EnableSoundControls();
        return;
    }
    for (EventInfo* info : m_arrLines) {
        if (m_bProgramSound) {
            info->nSoundID = SelectedSoundID();
            info->nPlayCount = static_cast<uint16_t>(m_nPlayCount);
        } else {
            // Clearing the sound ID is enough to switch the sound off; the record keeps its play
            // count.
            info->nSoundID = 0;
        }
    }
    EnableSoundControls();
}

void CMonitoringEvent::OnProgramSound()
{
    if (!ReadFields())
        return;
    ApplySound();
}

void CMonitoringEvent::OnSoundChanged()
{
    if (!ReadFields())
        return;
    ApplySound();
}

// Runs on each change of the text, so typing 15 applies 1 and then 15. An empty field leaves the
// records with the last count applied.
void CMonitoringEvent::OnPlayCountChanged()
{
    // A count being typed is checked once it is there.
    if (m_edPlayCount->GetValue().Strip(wxString::both).empty())
        return;
    if (!ReadFields())
        return;
    ApplySound();
}

void CMonitoringEvent::OnAcknowledge()
{
    if (!ReadFields())
        return;
    if (RefuseEmptyLevel(m_chkAcknowledge, m_bAcknowledge))
        return;
    for (EventInfo* info : m_arrLines)
        info->nAcknowledge = m_bAcknowledge ? 1 : 0;
}

// Cancelling leaves the members untouched. On OK the tick follows the chosen ID, so accepting
// without a setting (ID 0) turns the e-mail off.
bool CMonitoringEvent::PickEmailSetting(int32_t nID)
{
    CSelectAdminEmail picker(this);
    picker.m_nSettingID = nID;
    if (picker.ShowModal() != wxID_OK)
        return false;
    m_nEmailID = picker.m_nSettingID;
    m_bSendEmail = m_nEmailID > 0;
    return true;
}

// Unticking writes 0 to the records but keeps m_nEmailID, so ticking the box again while the level
// stays shown restores the setting without opening the picker.
void CMonitoringEvent::ApplyEmail()
{
    for (EventInfo* info : m_arrLines)
        info->nEmailID = m_bSendEmail ? m_nEmailID : 0;
}

void CMonitoringEvent::OnSendEmail()
{
    if (!ReadFields())
        return;
    if (RefuseEmptyLevel(m_chkSendEmail, m_bSendEmail))
        return;
    // No setting is known yet, so one must be picked. The tick is taken back first, and a
    // cancelled picker therefore leaves the box clear.
    if (m_nEmailID <= 0) {
        m_bSendEmail = false;
        m_chkSendEmail->SetValue(false);
        PickEmailSetting(0);
        m_chkSendEmail->SetValue(m_bSendEmail);
    }
    ApplyEmail();
}

// Works on an empty level too: there is no record to write, but the chosen ID stays in the members
// and OnAdd gives it to the records it creates.
void CMonitoringEvent::OnEmailSelect()
{
    if (!ReadFields())
        return;
    if (!PickEmailSetting(m_nEmailID))
        return;
    ApplyEmail();
    ShowFields();
}

// The picker starts with the level's present codes and its result replaces them all, so codes
// dropped there disappear from the level. Every record is built anew with the shared actions, and
// cancelling changes nothing.
void CMonitoringEvent::OnAdd()
{
    if (!ReadFields())
        return;
    CMonitoringEventView picker(-1, 0, this);
    for (const EventInfo* info : m_arrLines)
        picker.m_arrCodes.push_back(info->nEventCode);
    if (picker.ShowModal() != wxID_OK)
        return;

    // Only this level's records go; the same code under another priority stays. The next pointer
    // is read first because RemoveNode invalidates the node.
    for (ObNode* node = m_listEvent.GetHead(); node;) {
        ObNode* next = node->pNext;
        const auto* info = static_cast<const EventInfo*>(node->pItem);
        if (info && info->nPriority == m_nLevel)
            m_listEvent.RemoveNode(node);
        node = next;
    }
    // These pointers refer to the records just removed; ShowLevel fills the vector again at the
    // end.
    m_arrLines.clear();
    const auto table = EventNameTable();
    for (int32_t code : picker.m_arrCodes) {
        // Codes missing from the name table are dropped, and so is 255 even if the table lists it.
        const auto entry = std::find_if(table.begin(), table.end(),
                                        [code](const EventNameEntry& e) { return e.code == code && e.code != 255; });
        if (entry == table.end())
            continue;
        EventInfo record{};
        record.nEventCode = code;
        if (entry->stringId)
            CopyRecordText(record.szName, std::string(LoadString(entry->stringId).utf8_str()));
        record.nPriority = m_nLevel;
        record.nAcknowledge = m_bAcknowledge ? 1 : 0;
        // Only the actions the level shows ticked.
        record.nSoundID = m_bProgramSound ? m_nSoundID : 0;
        record.nPlayCount = static_cast<uint16_t>(m_nPlayCount);
        record.nEmailID = m_bSendEmail ? m_nEmailID : 0;
        AddRecordCopy(m_listEvent, record);
    }
    ShowLevel(m_nLevel);
}

void CMonitoringEvent::OnDelete()
{
    const int line = m_lbEvent->GetSelection();
    if (line < 0 || line >= static_cast<int>(m_arrLines.size()))
        return;
    // The record behind the line goes, even when another level holds the same code.
    const EventInfo* record = m_arrLines[static_cast<size_t>(line)];
    for (ObNode* node = m_listEvent.GetHead(); node; node = node->pNext)
        if (node->pItem == record) {
            m_listEvent.RemoveNode(node);
            // The loop must stop here, as its step would read pNext from the node just removed.
            break;
        }
    m_arrLines.erase(m_arrLines.begin() + line);
    m_lbEvent->Delete(static_cast<unsigned>(line));
    // With the last event gone the shared actions are reset, as ShowLevel does for an empty level,
    // so a later Add does not pick them up.
    if (m_arrLines.empty()) {
        m_bProgramSound = m_bSendEmail = m_bAcknowledge = false;
        m_nSoundID = 0;
        m_nEmailID = 0;
        ShowFields();
    }
}

// Writes the records of all levels, not just the one shown. A refused play count or a failed write
// keeps the dialog open with its edits, and the notification goes out only after the write
// succeeded.
void CMonitoringEvent::OnOK()
{
    if (!ReadFields())
        return;
    if (OSTREL_CALL(Vigil, UpdateEventInfo, &m_listEvent) < 0) {
        MessageBoxId(IDS_FAIL_SAVE, wxOK | wxICON_ERROR, this);
        return;
    }
    ostrel::monitoring::NotifyEventSettingsSaved();
    ostrel::ui::EndDialog(this, wxID_OK);
}
