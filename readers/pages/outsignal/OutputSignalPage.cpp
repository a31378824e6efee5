// The "Output Signal" page of the Orvex, the Rundo, the Selka, the Wenlo and the Yarrow.

#include <cstring>
#include <functional>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/PalisarApp.h"
#include "app/core/DeviceInfoCalls.h"
#include "app/records/DeviceListItem.h"
#include "platform/ui/IntegerField.h"
#include "platform/ui/MessageBox.h"
#include "readers/container/ReaderCalls.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/outsignal/OutputSignal.h"
#include "shell/MainFrame.h"

using namespace ostrel::readers;
using namespace ostrel::readers::outsignal;

namespace {

// The page keeps the layout as a reference, so a model without one must still yield an object. The
// assertion reports that case in debug builds, and elsewhere the Orvex layout stands in, which
// LayoutOf has for certain.
const SignalLayout& LayoutOfContainer(const CReaderInfoBasic& container)
{
    const SignalLayout* layout = LayoutOf(container.GetModel().model);
    wxASSERT_MSG(layout, "output-signal page on a model without the section");
    return layout ? *layout : *LayoutOf(MODEL_ORVEX);
}

// Enables a window and everything inside it.
void EnableTree(wxWindow* window, bool enable)
{
    // The window passed in keeps its own state; only what lies inside it is switched. The
    // recursion is needed because the LED and buzzer fields are children of their group boxes,
    // which are themselves children of the outer box.
    for (wxWindow* child : window->GetChildren()) {
        child->Enable(enable);
        EnableTree(child, enable);
    }
}

} // namespace

// Builds the controls first, then fills the lists, then clears the fields and binds the handlers.
// ClearSignalControls goes through the control members, so it can run only after both groups
// exist. No device is shown yet; ShowDevice does that.
COutputSignalPage::COutputSignalPage(wxWindow* parent, CReaderInfoBasic& container)
    : CReaderPage(parent, container, kKindDisplay),
      m_layout(LayoutOfContainer(container)),
      m_bSelka(container.GetModel().model == MODEL_SELKA)
{
    SetName(PageClassName(container.GetModel(), kKindDisplay));
    m_pTopSizer = new wxBoxSizer(wxVERTICAL);
    auto* signalBox = new wxStaticBoxSizer(wxVERTICAL, this, "Output Signal");
    wxWindow* outer = signalBox->GetStaticBox();

    auto* eventRow = new wxBoxSizer(wxHORIZONTAL);
    eventRow->Add(new wxStaticText(outer, wxID_ANY, "Event"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_comboEvent = new wxChoice(outer, wxID_ANY);
    m_comboEvent->SetMinSize(wxSize(FromDIP(220), -1));
    eventRow->Add(m_comboEvent, 0, wxALIGN_CENTER_VERTICAL);
    signalBox->Add(eventRow, 0, wxALL, 8);

    // One group: the count, three step rows (a list, two durations, and on the
    // buzzer a "Fade Out" box) and the group's "Update" button.
    auto makeGroup = [&](const wxString& title, wxTextCtrl*& count, std::array<wxChoice*, kSteps>& steps,
                         std::array<wxTextCtrl*, kDurations>& times, std::array<wxCheckBox*, kSteps>* fade,
                         wxButton*& update) {
        auto* group = new wxStaticBoxSizer(wxVERTICAL, outer, title);
        wxWindow* box = group->GetStaticBox();
        auto* countRow = new wxBoxSizer(wxHORIZONTAL);
        countRow->Add(new wxStaticText(box, wxID_ANY, "Count"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
        count = new wxTextCtrl(box, wxID_ANY);
        count->SetMinSize(wxSize(FromDIP(60), -1));
        countRow->Add(count, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
        countRow->Add(new wxStaticText(box, wxID_ANY, "(-1 : dont' use, 0: indefinite)"), 0, wxALIGN_CENTER_VERTICAL);
        group->Add(countRow, 0, wxALL, 6);

        // A row has five cells: the list, then a field and its "msec" label twice. The buzzer's
        // "Fade Out" box makes a sixth, so the column count must follow whatever the loop adds or
        // the rows shift.
        auto* grid = new wxFlexGridSizer(fade ? 6 : 5, wxSize(6, 6));
        for (int step = 0; step < kSteps; ++step) {
            steps[step] = new wxChoice(box, wxID_ANY);
            steps[step]->SetMinSize(wxSize(FromDIP(100), -1));
            grid->Add(steps[step], 0, wxALIGN_CENTER_VERTICAL);
            for (int column = 0; column < 2; ++column) {
                // The array holds the three on times first and then the three off times, while the
                // grid runs step by step. For the second step (step 1), column 0 gives index 1 and
                // column 1 gives index 1 + 3 = 4. ReadSlot and WriteSlot rely on this order.
                wxTextCtrl*& edit = times[static_cast<size_t>(step + column * kSteps)];
                edit = new wxTextCtrl(box, wxID_ANY);
                edit->SetMinSize(wxSize(FromDIP(64), -1));
                grid->Add(edit, 0, wxALIGN_CENTER_VERTICAL);
                grid->Add(new wxStaticText(box, wxID_ANY, "msec"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
            }
            // Only the buzzer passes an array here; the LED passes null and gets no box.
            if (fade) {
                (*fade)[step] = new wxCheckBox(box, wxID_ANY, "Fade Out");
                grid->Add((*fade)[step], 0, wxALIGN_CENTER_VERTICAL);
            }
        }
        group->Add(grid, 0, wxLEFT | wxRIGHT, 6);
        update = new wxButton(box, wxID_ANY, "Update");
        group->Add(update, 0, wxALIGN_RIGHT | wxALL, 6);
        return group;
    };
    auto* groups = new wxBoxSizer(wxHORIZONTAL);
    groups->Add(makeGroup("LED", m_editLedCount, m_comboLed, m_editLedTime, nullptr, m_btnUpdateLed), 0,
                wxEXPAND | wxRIGHT, 8);
    groups->Add(makeGroup("Buzzer", m_editBuzzerCount, m_comboBuzzer, m_editBuzzerTime, &m_checkFadeOut,
                          m_btnUpdateBuzzer),
                0, wxEXPAND);
    signalBox->Add(groups, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    m_pTopSizer->Add(signalBox, 0, wxALL, 8);
    SetSizer(m_pTopSizer);

    // First display: every list from its table, on its first row.
    FillChoice(m_comboEvent, m_layout.events);
    m_comboEvent->SetSelection(0);
    for (wxChoice* list : m_comboLed) {
        FillChoice(list, ColourRows());
        list->SetSelection(0);
    }
    for (wxChoice* list : m_comboBuzzer) {
        FillChoice(list, ToneRows());
        list->SetSelection(0);
    }
    ClearSignalControls();
    m_comboEvent->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ShowEventSignal(); });
    m_btnUpdateLed->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SaveEventSignal(kSignalLed); });
    m_btnUpdateBuzzer->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SaveEventSignal(kSignalBuzzer); });
}

// Returns a pointer into the container's own record, not a copy, so whatever WriteSlot changes
// through it is at once part of what Apply sends. It is null while the container holds no record
// of the model's type, and callers fetch it anew each time instead of keeping it.
uint8_t* COutputSignalPage::Block() const
{
    if (m_bSelka) {
        DeviceInfoSLK* record = GetContainer().GetDeviceInfoSLK();
        return record ? record->display : nullptr;
    }
    DeviceInfo* record = GetContainer().GetDeviceInfo();
    return record ? record->display : nullptr;
}

// Gives -1 when no event is chosen. SlotOffset refuses that number, so reads and writes of a slot
// then fail instead of touching slot 0.
int COutputSignalPage::SelectedEvent() const
{
    return SelectedChoiceValue(m_comboEvent, m_layout.events).value_or(-1);
}

// Works on the box around the event list, so settings a derived page places below that box keep
// their state. Disabling also unbinds the page: with the ID at -1, SaveToRecord, SaveEventSignal
// and WriteToDevice all refuse until ShowDevice binds it again.
void COutputSignalPage::EnableControls(bool enable)
{
    if (auto* box = m_comboEvent->GetParent())
        EnableTree(box, enable);
    if (!enable)
        m_nDeviceID = -1;
}

// Resets only what is on screen and leaves the record alone. Setting a wxChoice selection from
// code raises no wxEVT_CHOICE, so ShowEventSignal does not run and refill the fields.
void COutputSignalPage::ClearSignalControls()
{
    for (wxTextCtrl* edit : {m_editLedCount, m_editBuzzerCount})
        ostrel::ui::ShowIntegerField(edit, 0);
    for (auto* times : {&m_editLedTime, &m_editBuzzerTime})
        for (wxTextCtrl* edit : *times)
            ostrel::ui::ShowIntegerField(edit, 0);
    for (wxCheckBox* check : m_checkFadeOut)
        check->SetValue(false);
    m_comboEvent->SetSelection(0);
}

// Returns 1 when the page shows the device and 0 when it is disabled. A device that is not listed
// also has its fields cleared; the other refusals leave the old numbers standing in disabled
// fields.
int COutputSignalPage::ShowDevice(uint32_t nDeviceID)
{
    CPalisarApp& app = TheApp();
    DeviceListItem* device = app.FindDevice(nDeviceID);
    if (!device) {
        EnableControls(false);
        ClearSignalControls();
        return 0;
    }
    if (CMainFrame* frame = GetMainFrame(); frame && frame->GetSelectedDeviceState() != 0) {
        EnableControls(false);
        return 0;
    }
    // A device already shown is left as it is, because going on would jump back to the first event
    // and overwrite numbers typed but not yet stored with "Update". While m_bSelectionLoading is
    // set, the same device is bound and shown afresh.
    if (!app.m_bSelectionLoading && m_nDeviceID == static_cast<int64_t>(nDeviceID) && Block())
        return 1;
    // The binding is provisional: if the container turns out to hold no record,
    // EnableControls(false) below sets the ID back to -1.
    m_nDeviceID = nDeviceID;
    if (!Block()) {
        EnableControls(false);
        return 0;
    }
    // Block() is known to be non-null here, so an override may read the record.
    OnBound(device);
    m_comboEvent->SetSelection(0);
    m_comboEvent->SetFocus();
    EnableControls(true);
    // Selecting the first row from code does not call the handler, so the fields have to be filled
    // explicitly.
    ShowEventSignal();
    return 1;
}

// Both slots are read before any control changes. If there is no record or the event has no slot,
// the page keeps what it showed instead of mixing two events.
void COutputSignalPage::ShowEventSignal()
{
    const uint8_t* block = Block();
    const int event = SelectedEvent();
    SignalSlot led, buzzer;
    if (!block || !ReadSlot(m_layout, block, kSignalLed, event, led) ||
        !ReadSlot(m_layout, block, kSignalBuzzer, event, buzzer))
        return;
    // A colour or tone with no row leaves its list without a choice, never on
    // the row another event showed: Update then keeps the stored value.
    ostrel::ui::ShowIntegerField(m_editLedCount, led.nCount);
    for (size_t step = 0; step < kSteps; ++step)
        SelectChoiceValue(m_comboLed[step], ColourRows(), led.steps[step]);
    for (size_t i = 0; i < kDurations; ++i)
        ostrel::ui::ShowIntegerField(m_editLedTime[i], led.durations[i]);

    ostrel::ui::ShowIntegerField(m_editBuzzerCount, buzzer.nCount);
    for (size_t step = 0; step < kSteps; ++step) {
        // The tone list cannot be matched on the whole word, since bit 24 carries "Fade Out". A
        // stored 16779853 is 2637 with that bit set: it selects "Middle" and ticks the box. A tone
        // without a row gives -1, which clears the selection.
        m_comboBuzzer[step]->SetSelection(ToneRow(buzzer.steps[step]));
        m_checkFadeOut[step]->SetValue(FadeOutOf(buzzer.steps[step]));
    }
    for (size_t i = 0; i < kDurations; ++i)
        ostrel::ui::ShowIntegerField(m_editBuzzerTime[i], buzzer.durations[i]);
}

// Fills the count and the durations and leaves the steps to the caller. On a refusal the slot may
// already be partly overwritten, so callers must pass a scratch copy and drop it.
bool COutputSignalPage::TakeGroup(wxTextCtrl* countEdit, const std::array<wxTextCtrl*, kDurations>& times,
                                  SignalSlot& slot)
{
    int count = 0;
    if (!ostrel::ui::TakeIntegerField(countEdit, count))
        return false;
    slot.nCount = count; // -1 and 0 are meant as typed
    for (size_t i = 0; i < kDurations; ++i) {
        int value = 0;
        if (!ostrel::ui::TakeIntegerField(times[i], value))
            return false;
        const std::optional<int16_t> duration = FitDuration(value);
        if (!duration) {
            // The field holds 16 bits: a longer duration would come back as another number.
            ostrel::ui::MessageBox("A duration must be between -32768 and 32767 msec.", wxOK | wxICON_EXCLAMATION,
                                   this);
            // Once the message is closed, the refused field gets the focus with its text selected,
            // so that typing replaces it.
            times[i]->SetFocus();
            times[i]->SelectAll();
            return false;
        }
        slot.durations[i] = *duration;
    }
    return true;
}

// Reads the stored slot into a local copy, changes that and writes it back in one go at the end. A
// refused field therefore leaves the record as it was, and the event's other signal is not touched
// even if its fields were edited.
bool COutputSignalPage::SaveEventSignal(SignalKind kind)
{
    uint8_t* block = Block();
    if (!block || m_nDeviceID < 0)
        return false;
    const int event = SelectedEvent();
    SignalSlot slot;
    if (!ReadSlot(m_layout, block, kind, event, slot))
        return false;
    if (kind == kSignalLed) {
        if (!TakeGroup(m_editLedCount, m_editLedTime, slot))
            return false;
        // A list without a choice stands for the value the slot holds.
        for (size_t step = 0; step < kSteps; ++step)
            slot.steps[step] = SelectedChoiceValue(m_comboLed[step], ColourRows()).value_or(slot.steps[step]);
    } else {
        if (!TakeGroup(m_editBuzzerCount, m_editBuzzerTime, slot))
            return false;
        for (size_t step = 0; step < kSteps; ++step) {
            // The bit is taken out first so that the box alone decides it; ToneWord can set the
            // bit but not clear it. A stored 16777656 is tone 440 with the bit set and has no row:
            // with the box unticked, 440 is written, and with it ticked, 16777656 again.
            const int32_t stored = slot.steps[step] & ~kFadeOutBit;
            const int32_t tone = SelectedChoiceValue(m_comboBuzzer[step], ToneRows()).value_or(stored);
            slot.steps[step] = ToneWord(tone, m_checkFadeOut[step]->GetValue());
        }
    }
    return WriteSlot(m_layout, block, kind, event, slot);
}

// Nothing is copied here, because the "Update" buttons have already changed the container's
// record. The unsigned ID is widened before the comparison, so the -1 of an unbound page matches
// no device.
bool COutputSignalPage::SaveToRecord(uint32_t nDeviceID)
{
    // Apply sends the record as the "Update" buttons left it.
    return m_nDeviceID == static_cast<int64_t>(nDeviceID) && Block();
}

// The section sent is that of the bound device, while the target may be another one. Returns 1
// only when the target took it; other modes, a missing record and an unbound page give 0 without a
// message.
int COutputSignalPage::WriteToDevice(uint32_t nTargetID, int nMode)
{
    const uint8_t* block = Block();
    if (nMode != 1 || !block || m_nDeviceID < 0)
        return 0;
    DeviceListItem* target = TheApp().FindDevice(nTargetID);
    // With an unlisted target nothing is sent and this value stays, to be judged below like the
    // result of a call.
    int result = kSourceNotListed;
    if (target) {
        // The busy cursor lasts only for this block, so it is gone before a failure is shown.
        wxBusyCursor wait;
        // The copy takes its length from the body's display array, so source and body must be of
        // the same record type. m_bSelka settles both, here and in Block().
        result = ostrel::SetDeviceInfoSections(target, m_bSelka, {DEVINFO_DISPLAY}, [&](auto& body) {
            std::memcpy(body.display, block, sizeof body.display);
        });
    }
    if (!Succeeded(result)) {
        ShowWriteFailure(nTargetID);
        PauseAfterWriteFailure();
        return 0;
    }
    return 1;
}

namespace ostrel::readers {

// Puts this page in front of the one registered so far and passes the models it does not serve on
// to it. That page is looked up once, now, so it must be registered before this runs; otherwise
// those models get null.
void RegisterOutputSignalPages()
{
    // The page registered before serves the other models.
    ReaderPageFactory before;
    // The factory is copied because the registration below uses the same kind, and the lambda
    // keeps its own copy for calls made after this function has returned.
    if (const ReaderPageFactory* found = FindReaderPage(kKindDisplay))
        before = *found;
    RegisterReaderPage(kKindDisplay, [before](wxWindow* parent, CReaderInfoBasic& container) -> CReaderPage* {
        switch (container.GetModel().model) {
        case MODEL_ORVEX:
        case MODEL_RUNDO:
        case MODEL_SELKA: return new COutputSignalPage(parent, container);
        case MODEL_WENLO: return new CWenloReaderInfoDisplay(parent, container);
        case MODEL_YARROW: return new CYarrowReaderInfoDisplay(parent, container);
        default: return before ? before(parent, container) : nullptr;
        }
    });
}

} // namespace ostrel::readers
