// The operation-mode page of the Wenlo and Yarrow card readers: the first 100
// bytes of the container's whole-device record, edited in place, and the
// reader's smart-card configuration.

#include <cstring>
#include <memory>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "app/PalisarApp.h"
#include "app/core/DeviceInfoCalls.h"
#include "app/core/ManagerHub.h"
#include "app/core/ModelStrings.h"
#include "app/records/ops/FleetOps.h"
#include "devices/SmartCardLayout.h"
#include "readers/container/ReaderCalls.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/fingerprint/FingerprintChoices.h"
#include "readers/pages/opmode/OPModeCommon.h"
#include "readers/pages/opmode/OPModePages.h"
#include "shell/MainFrame.h"

using namespace ostrel::readers;
using namespace ostrel::readers::opmode;

// Builds the controls and layout, binds the handlers, then sets the starting values. SetSelection
// and SetValue raise no wx events, so those values run no handler. The last step,
// EnableControls(false), leaves the page grey with m_nDeviceID at -1 until ShowDevice accepts a
// reader.
CWenloOPModePage::CWenloOPModePage(wxWindow* parent, CReaderInfoBasic& container)
    : COPModeBlockPage(parent, container, false), m_modes(this)
{
    const bool yarrow = container.GetModel().model == MODEL_YARROW;
    wxWindow* body = MakeBody(this);
    // The callback reads m_nDeviceID each time it is called, so the clock follows the reader now
    // on the page. It captures this, so the clock must not outlive the page.
    m_clock = std::make_unique<CDeviceClock>(body, yarrow ? "Yarrow" : "Wenlo", [this] { return m_nDeviceID; });

    // The card-only schedule and server matching on the left, the two boxes on the right.
    auto* modeBox = new wxStaticBoxSizer(wxVERTICAL, body, "Operation Mode");
    wxWindow* box = modeBox->GetStaticBox();
    auto* lists = new wxFlexGridSizer(2, 8, 8);
    lists->AddGrowableCol(1);
    m_comboCardOnly = new wxChoice(box, wxID_ANY, wxDefaultPosition, wxSize(150, -1));
    m_comboServerMatching = MakeChoice(box, kServerMatching);
    AddRow(lists, box, "Card Only", m_comboCardOnly);
    AddRow(lists, box, "Server Matching", m_comboServerMatching);
    auto* checks = new wxBoxSizer(wxVERTICAL);
    m_checkDouble = new wxCheckBox(box, wxID_ANY, "Double Mode");
    m_checkWiegandBypass = new wxCheckBox(box, wxID_ANY, "Use Wiegand Card Bypass");
    checks->Add(m_checkDouble, 0, wxBOTTOM, 12);
    checks->Add(m_checkWiegandBypass);
    auto* modeRow = new wxBoxSizer(wxHORIZONTAL);
    modeRow->Add(lists, 1, wxALL, 4);
    modeRow->Add(checks, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 16);
    modeBox->Add(modeRow, 0, wxEXPAND);

    auto* cardBox = new wxStaticBoxSizer(wxVERTICAL, body, "Mifare");
    // The box is kept because it stands for the whole group: EnableControls greys it for readers
    // without card settings, and FillControls asks it whether the card options may be enabled.
    m_groupMifare = cardBox->GetStaticBox();
    m_checkNotUseMifare = new wxCheckBox(m_groupMifare, wxID_ANY, "Not use Mifare");
    m_checkDataCard = new wxCheckBox(m_groupMifare, wxID_ANY, "Use Data Card");
    m_btnMifareLayout = new wxButton(m_groupMifare, wxID_ANY, "View Mifare Layout");
    cardBox->Add(m_checkNotUseMifare, 0, wxALL, 4);
    cardBox->Add(m_checkDataCard, 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);
    cardBox->Add(m_btnMifareLayout, 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);

    // The three card ID format lists side by side.
    auto* formatBox = new wxStaticBoxSizer(wxHORIZONTAL, body, "Card ID Format");
    wxWindow* fbox = formatBox->GetStaticBox();
    m_comboFormatType = MakeChoice(fbox, kFormatType);
    m_comboByteOrder = MakeChoice(fbox, kOrder);
    m_comboBitOrder = MakeChoice(fbox, kOrder);
    // The first entry spells out its pair type because the loop deduces the list's type from it;
    // the plain braces after it convert to that type.
    for (auto [label, choice] : {std::pair<const char*, wxChoice*>{"Format Type", m_comboFormatType},
                                 {"Byte Order", m_comboByteOrder},
                                 {"Bit Order", m_comboBitOrder}}) {
        formatBox->Add(new wxStaticText(fbox, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
        formatBox->Add(choice, 0, wxALL, 4);
    }

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(m_clock->GetSizer(), 0, wxEXPAND | wxBOTTOM, 8);
    left->Add(cardBox, 0, wxEXPAND);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(modeBox, 0, wxEXPAND | wxBOTTOM, 8);
    right->Add(formatBox, 0, wxEXPAND);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(left, 0, wxALL, 8);
    columns->Add(right, 0, wxTOP | wxBOTTOM | wxRIGHT, 8);
    FinishBody(this, body, columns);

    m_comboCardOnly->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnCardOnly(); });
    m_comboServerMatching->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnServerMatching(); });
    for (wxChoice* format : {m_comboFormatType, m_comboByteOrder, m_comboBitOrder})
        format->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnCardIDFormat(); });
    m_checkDouble->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnDoubleMode(); });
    m_checkWiegandBypass->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnWiegandBypass(); });
    m_checkNotUseMifare->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnNotUseMifare(); });
    m_checkDataCard->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnUseDataCard(); });
    m_btnMifareLayout->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnViewMifareLayout(); });

    // Creation: the lists (the newest time zone first), the defaults, the running clock.
    m_modes.SetReversed(true);
    m_modes.AddFree(m_comboCardOnly);
    m_modes.Fill();
    // Selecting comes after Fill, so that the rows exist. The row found is kept in m_nCardOnlyRow,
    // which FillControls and OnCardOnly update later.
    m_nCardOnlyRow = m_modes.Select(m_comboCardOnly, kScheduleNeutral);
    for (wxChoice* list : {m_comboServerMatching, m_comboFormatType, m_comboByteOrder, m_comboBitOrder})
        list->SetSelection(0);
    // A starting value: ticked for a Yarrow, clear otherwise. ShowDevice changes it after a
    // successful card read and leaves it alone in other cases.
    m_checkNotUseMifare->SetValue(yarrow);
    m_clock->Start();
    EnableControls(false);
}

// Decides from the listed device's own model text, not from the model the container was opened
// for.
bool CWenloOPModePage::IsCardReader(const DeviceListItem& device) const
{
    return IsMifareModel(ModelText(device));
}

// Returns 1 when the reader is on the page and 0 when it is refused: unknown device, selected
// device in a nonzero state, or no record in the container. Each refusal disables the page. A
// failed card read is reported but is no refusal, since the mode block can still be edited.
int CWenloOPModePage::ShowDevice(uint32_t nDeviceID)
{
    DeviceListItem* device = TheApp().FindDevice(nDeviceID);
    CMainFrame* frame = GetMainFrame();
    if (!device || (frame && frame->GetSelectedDeviceState() != 0)) {
        EnableControls(false);
        return 0;
    }
    m_checkWiegandBypass->SetValue(false);
    for (wxChoice* list : {m_comboFormatType, m_comboByteOrder, m_comboBitOrder})
        list->SetSelection(0);
    m_modes.Fill();
    // Cleared before the read, so that a reader whose card settings are not read never inherits
    // those of the reader shown before.
    m_MifareConfig = MifareConfig{};
    m_nDeviceID = nDeviceID;

    DeviceInfo* record = GetContainer().GetDeviceInfo();
    // Points into the container's record and is not a copy: each edit through it changes that
    // record at once, and the page does not own the memory.
    m_pBlock = record ? record->opMode : nullptr;
    if (!m_pBlock) {
        EnableControls(false);
        return 0;
    }
    if (IsCardReader(*device) && device->nConnType != kKindNoCardConfig) {
        int result = 0;
        {
            // The inner scope ends the busy cursor before a failure message can appear.
            wxBusyCursor wait;
            result = OSTREL_CALL(Fleet, GetMifareConfigFromDevice, device, &m_MifareConfig);
        }
        if (!Succeeded(result)) {
            // The boxes stay as they were, and nothing half read is ever sent.
            m_MifareConfig = MifareConfig{};
            ShowReadFailure(nDeviceID);
        } else {
            // The two fields run in opposite senses: a nonzero flag ticks "Not use Mifare", while
            // a zero index ticks "Use Data Card". With flag 0 and index 1 both boxes are clear.
            m_checkNotUseMifare->SetValue(m_MifareConfig.nOptionFlag != 0);
            m_checkDataCard->SetValue(m_MifareConfig.nOptionIndex == 0);
        }
    }
    // The order matters. EnableControls enables the page broadly, then FillControls greys the card
    // options that the current values rule out; the other way round they would come back enabled.
    EnableControls(true);
    FillControls();
    return 1;
}

// Disabling also forgets the device by setting m_nDeviceID to -1, so ShowDevice has to set the ID
// again before it enables the page.
void CWenloOPModePage::EnableControls(bool enable)
{
    EnableDescendants(this, enable);
    m_clock->Enable(enable);
    if (!enable) {
        m_nDeviceID = -1;
        return;
    }
    DeviceListItem* device = HeldDevice();
    if (!device)
        return;
    // Server matching for a reader on the network that no console PC holds directly.
    m_comboServerMatching->Enable(ostrel::readers::fingerprint::OffersServerMatching(*device));
    if (!IsCardReader(*device))
        for (wxWindow* card : std::initializer_list<wxWindow*>{m_groupMifare, m_checkNotUseMifare, m_checkDataCard,
                                                                m_btnMifareLayout})
            card->Enable(false);
}

// Shows the block's values and also writes to it, so merely showing a reader can change the
// record. The handlers call it again after a change to refresh values and enabled states. Without
// a block it does nothing.
void CWenloOPModePage::FillControls()
{
    if (!m_pBlock)
        return;
    m_nCardOnlyRow = m_modes.Select(m_comboCardOnly, Field(kCardOnly));
    m_checkDouble->SetValue(Field(kDoubleMode) != 0);
    m_checkWiegandBypass->SetValue(Field(opblock::kWiegandBypass) != 0);
    // Schedules this page has no list for are forced to neutral in the record, so a value set
    // elsewhere does not survive being shown here.
    for (size_t offset : kUnofferedSchedules)
        SetField(offset, kScheduleNeutral);
    ShowCardIDFormat();
    // Any nonzero byte counts as on: a stored 5 shows as value 1, and stays 5 until the user picks
    // from the list.
    ShowChoiceValue(m_comboServerMatching, kServerMatching, m_pBlock[kServerMatchingByte] != 0 ? 1 : 0);
    m_clock->EnablePickers();
    // Both conditions are needed: the tick rules out the card options, and a greyed group means
    // the reader is no card reader, so they must not be enabled one by one.
    const bool cardOptions = !m_checkNotUseMifare->GetValue() && m_groupMifare->IsEnabled();
    m_checkDataCard->Enable(cardOptions);
    m_btnMifareLayout->Enable(cardOptions);
}

// ---- Handlers ----

void CWenloOPModePage::OnCardOnly()
{
    // One schedule list: no rule to keep it apart from others.
    if (std::optional<uint32_t> schedule = m_modes.Selected(m_comboCardOnly)) {
        // An empty result from Selected skips this, leaving the field and the remembered row as
        // they were.
        SetField(kCardOnly, *schedule);
        m_nCardOnlyRow = m_comboCardOnly->GetSelection();
    }
}

void CWenloOPModePage::OnServerMatching()
{
    // This byte is written directly through m_pBlock, so the null check has to be here.
    if (m_pBlock)
        m_pBlock[kServerMatchingByte] = ChosenValue(m_comboServerMatching, kServerMatching) != 0 ? 1 : 0;
}

void CWenloOPModePage::OnDoubleMode()
{
    SetField(kDoubleMode, m_checkDouble->GetValue() ? 1 : 0);
    FillControls();
}

void CWenloOPModePage::OnWiegandBypass()
{
    SetField(opblock::kWiegandBypass, m_checkWiegandBypass->GetValue() ? 1 : 0);
    FillControls();
}

// Changes the card configuration and not the mode block. FillControls then reads the box, not
// m_MifareConfig, to grey or enable the data card box and the layout button.
void CWenloOPModePage::OnNotUseMifare()
{
    m_MifareConfig.nOptionFlag = m_checkNotUseMifare->GetValue() ? 1 : 0;
    FillControls();
}

// Stores the inverse of the tick, matching ShowDevice: a ticked box gives index 0, which ticks the
// box again when read back.
void CWenloOPModePage::OnUseDataCard()
{
    m_MifareConfig.nOptionIndex = m_checkDataCard->GetValue() ? 0 : 1;
    FillControls();
}

void CWenloOPModePage::OnViewMifareLayout()
{
    DeviceListItem* device = HeldDevice();
    if (!device)
        return;
    CSmartCardLayout dialog(this);
    // The dialog gets the page's own configuration by pointer, so whatever it writes there takes
    // effect at once. The result of ShowModal is not looked at, so closing it in another way
    // undoes nothing here.
    dialog.m_pDeviceConfig = &m_MifareConfig;
    dialog.ShowModal();
}
