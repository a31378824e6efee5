// The T&A page of the Lunet, the Kavio, the Tarvo, the Vimra and the Ulvan.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/core/ManagerHub.h"
#include "app/records/DeviceListItem.h"
#include "app/records/ops/FleetOps.h"
#include "platform/ui/MessageBox.h"
#include "readers/container/ReaderCalls.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/ReaderPages.h"
#include "readers/pages/TextFit.h"
#include "readers/pages/opmode/ScheduleRule.h"
#include "readers/pages/ta/TAPages.h"

using namespace ostrel::readers;
using namespace ostrel::readers::ta;

namespace {

// The caption edit of every model but the Kavio takes at most eight characters.
constexpr int kShortCaptionChars = 8;

} // namespace

// m_bKavio is computed from m_nModel, so m_nModel has to be declared first in the class: members
// are initialised in declaration order. BuildKeyGroup must run before the choices are filled and
// the handlers bound, since it creates those controls. The page ends switched off.
CTAPageB::CTAPageB(wxWindow* parent, CReaderInfoBasic& container)
    : CSectionPage(parent, container, kKindTA),
      m_nModel(container.GetModel().model),
      m_bKavio(m_nModel == MODEL_KAVIO)
{
    SetName(PageClassName(container.GetModel(), kKindTA));
    m_keyTexts = KeyTexts(m_nModel);

    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* modeRow = new wxBoxSizer(wxHORIZONTAL);
    modeRow->Add(new wxStaticText(this, wxID_ANY, "T && A Mode"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_comboMode = new wxChoice(this, wxID_ANY);
    modeRow->Add(m_comboMode, 0);
    top->Add(modeRow, 0, wxALL, 8);

    m_listKeys = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
    m_listKeys->InsertColumn(COL_KEY, "TA Key", wxLIST_FORMAT_LEFT, 100);
    m_listKeys->InsertColumn(COL_CAPTION, "Caption", wxLIST_FORMAT_LEFT, 150);
    m_listKeys->InsertColumn(COL_SCHEDULE, "Schedule", wxLIST_FORMAT_LEFT, 150);
    m_listKeys->InsertColumn(COL_FIXED, "Fixed or Not", wxLIST_FORMAT_LEFT, 260);
    m_listKeys->SetMinSize(FromDIP(wxSize(-1, 180)));
    top->Add(m_listKeys, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    top->Add(BuildKeyGroup(ShowsEventOptions(m_nModel)), 0, wxEXPAND | wxALL, 8);
    SetSizer(top);

    FillChoice(m_comboMode, ModeRows(m_nModel));
    m_comboMode->SetSelection(0);
    for (const wxString& text : m_keyTexts)
        m_comboKey->Append(text);
    m_comboKey->SetSelection(0);
    FillChoice(m_comboEventType, EventTypeRows());
    m_comboEventType->SetSelection(0);
    // This limit counts characters, while LimitEditBytes below counts bytes, and both apply. Eight
    // characters of three bytes each make 24 bytes, so such a caption is still cut to five.
    if (!m_bKavio)
        m_editCaption->SetMaxLength(kShortCaptionChars);

    m_comboMode->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnModeChange(); });
    m_comboEventType->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnEventTypeChange(); });
    m_checkRegard->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnRegardClicked(); });
    m_listKeys->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { OnKeyListClick(); });
    m_btnAdd->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddKey(); });
    m_btnModify->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ModifyKey(); });
    m_btnDelete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteKeys(); });
    m_btnDeleteAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteAllKeys(); });
    // The caption field holds 15 bytes and its NUL: a longer text is cut where a character starts.
    LimitEditBytes(m_editCaption, kCaptionBytes);
    EnableControls(false);
}

// Creates every key control whichever layout is chosen, because the load and store methods use
// them without a null test. Only the Twin Mode controls depend on the model. eventOptions decides
// between a grid of four columns and one of three with the event controls hidden.
wxSizer* CTAPageB::BuildKeyGroup(bool eventOptions)
{
    auto* keyBox = new wxStaticBoxSizer(wxVERTICAL, this, "T && A Key");
    wxWindow* box = keyBox->GetStaticBox();
    auto label = [box](const wxString& text) { return new wxStaticText(box, wxID_ANY, text); };
    m_comboKey = new wxChoice(box, wxID_ANY);
    m_checkFixed = new wxCheckBox(box, wxID_ANY, "Fixed Event");
    m_editCaption = new wxTextCtrl(box, wxID_ANY);
    m_checkRelay = new wxCheckBox(box, wxID_ANY, "Use Relay");
    m_comboSchedule = new wxChoice(box, wxID_ANY);
    wxStaticText* labelEventType = label("Event Type");
    m_comboEventType = new wxChoice(box, wxID_ANY);
    m_checkRegard = new wxCheckBox(box, wxID_ANY, "Regard as normal check-in/check-out event");
    m_checkOnlyResult = new wxCheckBox(box, wxID_ANY, "Only Result");
    m_checkAddWork = new wxCheckBox(box, wxID_ANY, "Add work time after this event");

    // "Fixed Event" and, on the Tarvo, the two Twin Mode marks beside it.
    auto* marks = new wxBoxSizer(wxHORIZONTAL);
    marks->Add(m_checkFixed, 0, wxALIGN_CENTER_VERTICAL);
    // Both boxes are made together, so a test of m_checkTwinLeft elsewhere answers for
    // m_checkTwinRight as well.
    if (HasTwinMarks(m_nModel)) {
        m_labelTwin = label("Twin Mode (");
        m_checkTwinLeft = new wxCheckBox(box, wxID_ANY, "L");
        m_checkTwinRight = new wxCheckBox(box, wxID_ANY, "R )");
        marks->Add(m_labelTwin, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 16);
        marks->Add(m_checkTwinLeft, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
        marks->Add(m_checkTwinRight, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    }

    auto* grid = new wxFlexGridSizer(eventOptions ? 4 : 3, wxSize(8, 6));
    grid->AddGrowableCol(1);
    // Adds exactly three cells per call. A null third argument fails both casts and becomes a
    // spacer; without it the next label would slide into this row.
    auto row = [&](const wxString& text, wxWindow* control, wxObject* beside) {
        grid->Add(label(text), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(control, 1, wxEXPAND);
        if (auto* window = dynamic_cast<wxWindow*>(beside))
            grid->Add(window, 0, wxALIGN_CENTER_VERTICAL);
        else if (auto* sizer = dynamic_cast<wxSizer*>(beside))
            grid->Add(sizer, 0, wxALIGN_CENTER_VERTICAL);
        else
            grid->AddSpacer(0);
    };
    if (eventOptions) {
        grid->AddGrowableCol(3);
        // With four columns each call leaves one cell open. The first two rows fill it with a
        // spacer; the third passes the event type's label as its third cell and adds the choice as
        // the fourth.
        row("Function Key", m_comboKey, marks);
        grid->AddSpacer(0);
        row("Event Caption", m_editCaption, m_checkRelay);
        grid->AddSpacer(0);
        row("Auto Mode Schedule", m_comboSchedule, labelEventType);
        grid->Add(m_comboEventType, 1, wxEXPAND);
        keyBox->Add(grid, 0, wxEXPAND | wxALL, 6);
        for (wxCheckBox* check : {m_checkRegard, m_checkOnlyResult, m_checkAddWork})
            keyBox->Add(check, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
    } else {
        // The event type and its options stay out of sight; the keys keep
        // their values through these controls all the same.
        row("Function Key", m_comboKey, marks);
        row("Event Caption", m_editCaption, nullptr);
        row("Auto Mode Schedule", m_comboSchedule, nullptr);
        keyBox->Add(grid, 0, wxEXPAND | wxALL, 6);
        for (wxWindow* hidden : std::initializer_list<wxWindow*>{m_checkRelay, labelEventType, m_comboEventType,
                                                                  m_checkRegard, m_checkOnlyResult, m_checkAddWork})
            hidden->Hide();
    }
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_btnAdd = new wxButton(box, wxID_ANY, "Add");
    m_btnModify = new wxButton(box, wxID_ANY, "Modify");
    m_btnDelete = new wxButton(box, wxID_ANY, "Delete");
    m_btnDeleteAll = new wxButton(box, wxID_ANY, "Delete All");
    for (wxButton* button : {m_btnAdd, m_btnModify, m_btnDelete, m_btnDeleteAll})
        buttons->Add(button, 0, wxRIGHT, 6);
    keyBox->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 6);
    return keyBox;
}

// Turns the mode value into its row in this model's table. The kMode constants are compared with
// this row, not with m_nMode; a value not in the table gives a negative row and matches none of
// them.
int CTAPageB::ModeRow() const
{
    return FindChoiceRow(ModeRows(m_nModel), m_nMode);
}

// Fills the page's mode and key list from the reader and passes the library's result on. The
// controls do not change until FillControls runs.
int CTAPageB::ReadSection(DeviceListItem* pDevice)
{
    return OSTREL_CALL(Fleet, SelectTAEventConfigFromDevice, pDevice, &m_nMode, &m_Keys);
}

// Sends the mode with the whole key list. Values still sitting in the key controls are not part of
// it until Add or Modify has stored them.
int CTAPageB::WriteSection(DeviceListItem* pDevice)
{
    return OSTREL_CALL(Fleet, UpdateTAEventConfigToDevice, pDevice, m_nMode, &m_Keys);
}

// The rows carry pointers to the entries in m_Keys, so the rows go first. The schedules are
// refilled here too, since ScheduleName and ChosenSchedule look them up in m_schedules.
void CTAPageB::ClearSection()
{
    ClearKeyControls();
    FillScheduleCombo();
    m_listKeys->DeleteAllItems();
    m_Keys.RemoveAll();
}

// Only the rows go; m_Keys and m_nMode keep their contents.
void CTAPageB::ShowDefaults()
{
    m_listKeys->DeleteAllItems();
}

// GetChildren lists direct children only, so the controls inside the static box need the second
// loop. Both loops enable without regard to mode or event type, which is why the two rules have to
// run last.
void CTAPageB::EnableControls(bool on)
{
    for (wxWindow* child : GetChildren())
        child->Enable(on);
    for (wxWindow* child : m_btnAdd->GetParent()->GetChildren())
        child->Enable(on);
    if (on) {
        // The page's mode, not the list's last row: a read has just set it.
        ApplyModeRule();
        OnEventTypeChange();
    }
}

// ShowMode ends in the mode rule and OnEventTypeChange in the event type's, so the controls come
// out enabled to match what was read.
void CTAPageB::FillControls()
{
    FillKeyList();
    ShowMode();
    OnEventTypeChange();
}

// Takes the mode only; key values enter m_Keys through Add and Modify. With no row selected
// m_nMode stays as it is.
void CTAPageB::SaveControls()
{
    if (std::optional<int> mode = SelectedChoiceValue(m_comboMode, ModeRows(m_nModel)))
        m_nMode = *mode;
}

// Keeps m_schedules and the choice row for row. If the list has no kScheduleNone entry nothing is
// selected, and ChosenSchedule still answers kScheduleNone.
void CTAPageB::FillScheduleCombo()
{
    m_comboSchedule->Clear();
    m_schedules.clear();
    for (const ScheduleChoice& zone : FrameSchedules()) {
        m_schedules.emplace_back(zone.name, zone.id);
        m_comboSchedule->Append(zone.name);
    }
    for (size_t row = 0; row < m_schedules.size(); ++row)
        if (m_schedules[row].second == kScheduleNone)
            m_comboSchedule->SetSelection(static_cast<int>(row));
}

// An id of 0 or less reads "Not Use". A positive id that is not listed gives an empty cell, while
// the entry keeps the id: 7 stays 7 when only 1 and 3 are known.
wxString CTAPageB::ScheduleName(int32_t id) const
{
    if (id <= 0)
        return "Not Use";
    for (const auto& [name, zone] : m_schedules)
        if (zone == static_cast<uint32_t>(id))
            return name;
    return wxString();
}

// Rebuilds all rows in the order of m_Keys and ties each to its entry by address. It has to run
// after a change to the list or its entries. The selection is lost, so a second Modify needs a new
// click. A key code outside m_keyTexts gives an empty key cell.
void CTAPageB::FillKeyList()
{
    m_listKeys->DeleteAllItems();
    long row = 0;
    for (TAEventConfig* key : m_Keys.Items<TAEventConfig>()) {
        const wxString keyText = key->nKeyCode >= 0 && static_cast<size_t>(key->nKeyCode) < m_keyTexts.size()
                                     ? m_keyTexts[static_cast<size_t>(key->nKeyCode)]
                                     : wxString();
        m_listKeys->InsertItem(row, keyText);
        m_listKeys->SetItem(row, COL_CAPTION, wxString::FromUTF8(CaptionOf(*key)));
        m_listKeys->SetItem(row, COL_SCHEDULE, ScheduleName(key->nSchedule));
        m_listKeys->SetItem(row, COL_FIXED, FixedText(m_nModel, *key));
        m_listKeys->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(key));
        ++row;
    }
}

// The pointer is good only while the entry is in m_Keys; that is why the methods that remove
// entries clear the rows first.
TAEventConfig* CTAPageB::EntryOfRow(long row) const
{
    return reinterpret_cast<TAEventConfig*>(m_listKeys->GetItemData(row));
}

// A mode the model's table lacks leaves the choice on its former row, and OnModeChange then takes
// that row's value into m_nMode.
void CTAPageB::ShowMode()
{
    const int row = ModeRow();
    if (row >= 0)
        m_comboMode->SetSelection(row);
    OnModeChange();
}

// The choice must be saved first, because ApplyModeRule goes by m_nMode and not by the choice.
void CTAPageB::OnModeChange()
{
    SaveControls();
    ApplyModeRule();
}

// The marks can be set only in the Event Fix row and the schedule only in the Auto Change row; in
// the others both are off. Twin Mode controls are null on models without them. On the Kavio these
// enabled states also decide what Add and Modify store.
void CTAPageB::ApplyModeRule()
{
    const int row = ModeRow();
    for (wxWindow* mark : std::initializer_list<wxWindow*>{m_checkFixed, m_labelTwin, m_checkTwinLeft, m_checkTwinRight})
        if (mark)
            mark->Enable(row == kModeEventFix);
    m_comboSchedule->Enable(row == kModeAutoChange);
}

// Regard is open to check-in and check-out alone, Only Result only while Regard is ticked, and the
// work time box only for kEventOut. A box the type rules out is also unticked, because
// StoreControls reads the ticks without asking whether the box is enabled.
void CTAPageB::OnEventTypeChange()
{
    const int type = SelectedChoiceValue(m_comboEventType, EventTypeRows()).value_or(kEventNotUse);
    const bool checkInOut = type == kEventCheckIn || type == kEventCheckOut;
    if (checkInOut) {
        m_checkRegard->Enable(true);
        m_checkOnlyResult->Enable(m_checkRegard->GetValue());
    } else {
        m_checkRegard->Enable(false);
        m_checkRegard->SetValue(false);
        m_checkOnlyResult->Enable(false);
        m_checkOnlyResult->SetValue(false);
    }
    m_checkAddWork->Enable(type == kEventOut);
    if (type != kEventOut)
        m_checkAddWork->SetValue(false);
}

// Only the enabled state follows; the tick of Only Result is kept, so ticking Regard again brings
// it back as it was.
void CTAPageB::OnRegardClicked()
{
    m_checkOnlyResult->Enable(m_checkRegard->GetValue());
}

// Blanks the caption and the ticks; the key, event type and schedule choices keep their rows.
void CTAPageB::ClearKeyControls()
{
    m_editCaption->ChangeValue(wxString());
    for (wxCheckBox* check : {m_checkFixed, m_checkTwinLeft, m_checkTwinRight, m_checkRelay, m_checkRegard,
                              m_checkOnlyResult, m_checkAddWork})
        if (check)
            check->SetValue(false);
}

// Shows the first selected row, so with several selected it is the topmost. The controls are
// cleared beforehand so that no tick or caption of the previous key remains.
void CTAPageB::OnKeyListClick()
{
    ClearKeyControls();
    const long row = m_listKeys->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row >= 0) {
        if (const TAEventConfig* key = EntryOfRow(row)) {
            m_editCaption->ChangeValue(wxString::FromUTF8(CaptionOf(*key)));
            if (key->nKeyCode >= 0 && static_cast<size_t>(key->nKeyCode) < m_keyTexts.size())
                m_comboKey->SetSelection(key->nKeyCode);
            if (const int type = FindChoiceRow(EventTypeRows(), key->nEventType); type >= 0)
                m_comboEventType->SetSelection(type);
            for (size_t zone = 0; zone < m_schedules.size(); ++zone)
                if (static_cast<int64_t>(m_schedules[zone].second) == key->nSchedule)
                    m_comboSchedule->SetSelection(static_cast<int>(zone));
            m_checkFixed->SetValue(key->bFixedEvent != 0);
            if (m_checkTwinLeft) {
                m_checkTwinLeft->SetValue(key->bTwinLeft != 0);
                m_checkTwinRight->SetValue(key->bTwinRight != 0);
            }
            m_checkRelay->SetValue(key->bUseRelay != 0);
            m_checkAddWork->SetValue(key->bAddWorkTime != 0);
            m_checkRegard->SetValue(key->bRegardNormal != 0);
            // Only Result has meaning only together with Regard: an entry with bOnlyResult 1 and
            // bRegardNormal 0 is shown unticked.
            m_checkOnlyResult->SetValue(key->bRegardNormal != 0 && key->bOnlyResult != 0);
        }
    }
    // The rules run after the entry's values are in place, since OnEventTypeChange goes by the
    // event type just selected and removes ticks that do not suit it.
    OnModeChange();
    OnEventTypeChange();
}

int32_t CTAPageB::ChosenSchedule() const
{
    const int row = m_comboSchedule->GetSelection();
    if (row < 0 || static_cast<size_t>(row) >= m_schedules.size())
        return static_cast<int32_t>(kScheduleNone);
    return static_cast<int32_t>(m_schedules[static_cast<size_t>(row)].second);
}

// The Kavio goes by the control's own enabled state, the other models by the mode. ApplyModeRule
// sets that state from the same row, so the two agree on an enabled page; with the page off, the
// Kavio's answer is false.
bool CTAPageB::AutoScheduleActive() const
{
    return m_bKavio ? m_comboSchedule->IsThisEnabled() : ModeRow() == kModeAutoChange;
}

bool CTAPageB::FixedEventActive() const
{
    return m_bKavio ? m_checkFixed->IsThisEnabled() : ModeRow() == kModeEventFix;
}

// Compares the schedule with every other key's and stops at the first conflict. It shows the
// message itself, so callers just return on true. skip leaves out one entry by address, skipCode
// all entries with that key code.
bool CTAPageB::ScheduleRefused(int32_t schedule, const TAEventConfig* skip, std::optional<int32_t> skipCode) const
{
    for (const TAEventConfig* key : m_Keys.Items<TAEventConfig>()) {
        if (key == skip || (skipCode && key->nKeyCode == *skipCode))
            continue;
        if (SchedulesConflict(schedule, key->nSchedule)) {
            ostrel::ui::MessageBox("Time is duplicate, so please select another time.", wxOK | wxICON_EXCLAMATION,
                                   const_cast<CTAPageB*>(this));
            return true;
        }
    }
    return false;
}

// Each mark belongs to one key at a time, so a key that gains one takes it from the rest. A false
// argument takes nothing away. If key 0 has the fixed and left marks and key 1 gains the left one,
// key 0 keeps its fixed mark.
void CTAPageB::ClearOtherMarks(const TAEventConfig* kept, bool fixed, bool twinLeft, bool twinRight)
{
    for (TAEventConfig* key : m_Keys.Items<TAEventConfig>()) {
        if (key == kept)
            continue;
        if (m_bKavio) {
            // The Kavio's table holds one fixed key at most: the first one found is it.
            if (fixed && key->bFixedEvent) {
                key->bFixedEvent = 0;
                break;
            }
            continue;
        }
        if (fixed)
            key->bFixedEvent = 0;
        if (twinLeft)
            key->bTwinLeft = 0;
        if (twinRight)
            key->bTwinRight = 0;
    }
}

// Without Twin Mode boxes the entry's twin fields are left untouched.
void CTAPageB::StoreMarks(TAEventConfig& key) const
{
    key.bFixedEvent = m_checkFixed->GetValue() ? 1 : 0;
    if (m_checkTwinLeft) {
        key.bTwinLeft = m_checkTwinLeft->GetValue() ? 1 : 0;
        key.bTwinRight = m_checkTwinRight->GetValue() ? 1 : 0;
    }
}

// Stores everything but the marks and the schedule, which depend on the mode and are left to the
// callers. A choice with no selection gives -1, which becomes key code 0.
void CTAPageB::StoreControls(TAEventConfig& key) const
{
    const std::string caption = FitCaption(m_editCaption->GetValue().utf8_string());
    std::memset(key.szCaption, 0, sizeof key.szCaption);
    std::memcpy(key.szCaption, caption.data(), caption.size());
    key.nKeyCode = std::max(0, m_comboKey->GetSelection());
    key.bUseRelay = m_checkRelay->GetValue() ? 1 : 0;
    key.nEventType = SelectedChoiceValue(m_comboEventType, EventTypeRows()).value_or(kEventNotUse);
    key.bRegardNormal = m_checkRegard->GetValue() ? 1 : 0;
    key.bOnlyResult = m_checkOnlyResult->GetValue() ? 1 : 0;
    key.bAddWorkTime = m_checkAddWork->GetValue() ? 1 : 0;
    if (ModeRow() == kModeManualFix)
        key.nManualFix = 1;
}

void CTAPageB::AddKey()
{
    SaveControls();
    const int32_t code = std::max(0, m_comboKey->GetSelection());
    // A key can be added once: if its code is already in the list, the call ends without a message
    // and changes nothing.
    for (const TAEventConfig* key : m_Keys.Items<TAEventConfig>())
        if (key->nKeyCode == code)
            return;
    // Checked before the record is allocated, so a refused schedule leaves nothing to release.
    const int32_t schedule = ChosenSchedule();
    if (AutoScheduleActive() && ScheduleRefused(schedule, nullptr, std::nullopt))
        return;
    TAEventConfig* key = NewRecord<TAEventConfig>();
    if (!key)
        return;
    StoreControls(*key);
    // Only a key that takes a mark takes it from the others: outside Event
    // Fix the boxes are off, whatever ticks they still show.
    if (FixedEventActive()) {
        StoreMarks(*key);
        // No entry needs to be spared: the new key is not in m_Keys yet, so null is passed and the
        // loop sees only the others.
        ClearOtherMarks(nullptr, key->bFixedEvent, key->bTwinLeft, key->bTwinRight);
    }
    key->nSchedule = AutoScheduleActive() ? schedule : static_cast<int32_t>(kScheduleNone);
    // The list takes the entry over only when AddTail succeeds; until then it is still this
    // method's to free.
    if (!m_Keys.AddTail(key)) {
        std::free(key);
        return;
    }
    FillKeyList();
}

void CTAPageB::ModifyKey()
{
    SaveControls();
    const long row = m_listKeys->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    TAEventConfig* key = row >= 0 ? EntryOfRow(row) : nullptr;
    if (!key)
        return;
    // The conflict test comes before StoreControls for two reasons: a refusal must leave the entry
    // as it was, and the key code passed here has to be the old one, which StoreControls
    // overwrites.
    const int32_t schedule = ChosenSchedule();
    if (AutoScheduleActive() && ScheduleRefused(schedule, key, key->nKeyCode))
        return;
    StoreControls(*key);
    // Outside the automatic mode the entry keeps its earlier schedule, whereas AddKey gives a new
    // entry kScheduleNone.
    if (AutoScheduleActive())
        key->nSchedule = schedule;
    if (FixedEventActive()) {
        StoreMarks(*key);
        ClearOtherMarks(key, key->bFixedEvent, key->bTwinLeft, key->bTwinRight);
    }
    FillKeyList();
}

void CTAPageB::DeleteKeys()
{
    // Each selected row takes its own entry away, whichever key it has.
    std::vector<TAEventConfig*> doomed;
    // The addresses are collected while the rows still exist, because clearing the list control
    // loses both the selection and the item data.
    for (long row = m_listKeys->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
         row = m_listKeys->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        doomed.push_back(EntryOfRow(row));
    if (doomed.empty())
        return;
    m_listKeys->DeleteAllItems();
    for (ObNode* node = m_Keys.GetHead(); node;) {
        // The next node is read first, as the current one may be gone after RemoveNode. Entries
        // are matched by address, so two entries with the same key code stay distinct.
        ObNode* next = node->pNext;
        if (std::find(doomed.begin(), doomed.end(), node->pItem) != doomed.end())
            m_Keys.RemoveNode(node);
        node = next;
    }
    FillKeyList();
}

// Empties the page's list only; the reader keeps its keys until the section is written.
// OnEventTypeChange then sets the option boxes to suit the event type still selected.
void CTAPageB::DeleteAllKeys()
{
    m_listKeys->DeleteAllItems();
    m_Keys.RemoveAll();
    ClearKeyControls();
    OnEventTypeChange();
}

namespace ostrel::readers {

// Puts one factory for the T&A page in front of the one registered before. The earlier factory is
// copied and captured by value, so it does not depend on the registry's entry staying in place.
// Models not named here go to it, or get null when there was none; it must therefore be registered
// before this runs.
void RegisterTAPages()
{
    ReaderPageFactory before;
    if (const ReaderPageFactory* found = FindReaderPage(kKindTA))
        before = *found;
    RegisterReaderPage(kKindTA, [before](wxWindow* parent, CReaderInfoBasic& container) -> CReaderPage* {
        switch (container.GetModel().model) {
        case MODEL_KAVIO:
        case MODEL_LUNET: return new CTAPageB(parent, container);
        case MODEL_TARVO: return new CTRVReaderInfoTA(parent, container);
        case MODEL_VIMRA: return new CVMRReaderInfoTA(parent, container);
        case MODEL_ULVAN: return new CULVReaderInfoTA(parent, container);
        case MODEL_RUNDO: return new CRNDReaderInfoTA(parent, container);
        case MODEL_WENLO: return new CWenloReaderInfoTA(parent, container);
        case MODEL_YARROW: return new CYarrowReaderInfoTA(parent, container);
        default: return before ? before(parent, container) : nullptr;
        }
    });
}

} // namespace ostrel::readers
