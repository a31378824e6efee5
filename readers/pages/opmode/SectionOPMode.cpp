// The operation-mode page of the Lunet and Kavio: their own operation-mode
// record, read, held and written back with the matching options left alone.

#include <cstring>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "app/FrameServices.h"
#include "app/PalisarApp.h"
#include "app/core/ManagerHub.h"
#include "app/core/ModelStrings.h"
#include "app/records/ops/FleetOps.h"
#include "devices/SmartCardLayout.h"
#include "readers/container/ReaderCalls.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/opmode/OPModeCommon.h"
#include "readers/pages/opmode/OPModePages.h"
#include "shell/MainFrame.h"

using namespace ostrel::readers;
using namespace ostrel::readers::opmode;

namespace {

// One captioned box of schedule lists. The position of a label matters: the constructor numbers
// the modes straight through the groups, and that number is the index into the record's nSchedule.
struct ModeGroup {
    const char* caption;
    std::initializer_list<const char*> modes;
};

// Groups of 4, 5 and 4 modes, so "Card Only" edits nSchedule[4] and "Fingerprint" edits
// nSchedule[9]. Moving a label changes the field that its list edits.
const ModeGroup kLunetGroups[] = {
    {"ID Operation Mode",
     {"ID + Password", "ID + Fingerprint", "ID + Fingerprint/Password", "ID + Fingerprint + Password"}},
    {"Card Operation Mode",
     {"Card Only", "Card + Password", "Card + Fingerprint", "Card + Fingerprint/Password",
      "Card + Fingerprint + Password"}},
    {"Fingerprint Operation Mode",
     {"Fingerprint", "Fingerprint + Password", "Func Key + Fingerprint", "Func Key + Fingerprint + Password"}},
};
// A single group, so all five schedules are checked against one another.
const ModeGroup kKavioGroups[] = {
    {"1:1 Operation Mode",
     {"ID/Card + Fingerprint", "ID/Card + Password", "ID/Card + Fingerprint/Password", "Card Only",
      "ID/Card + Fingerprint + Password"}},
};

} // namespace

// m_bKavio decides for the life of the page which widgets are made and which of the two records is
// used. Code that touches a list only one of the models has must test it first.
CSectionOPModePage::CSectionOPModePage(wxWindow* parent, CReaderInfoBasic& container)
    : CSectionPage(parent, container, kKindOPMode),
      m_bKavio(container.GetModel().model == MODEL_KAVIO),
      m_modes(this)
{
    wxWindow* body = MakeBody(this);
    // The id goes in as a callback and not as a value, since m_nDeviceID changes with the reader
    // shown and falls back to -1 when the page is disabled.
    m_clock = std::make_unique<CDeviceClock>(body, m_bKavio ? "Kavio" : "Lunet", [this] { return m_nDeviceID; });
    m_clock->m_afterSet = [this] { FillControls(); };

    // The mode groups.
    auto* modeColumn = new wxBoxSizer(wxVERTICAL);
    modeColumn->Add(m_clock->GetSizer(), 0, wxEXPAND | wxBOTTOM, 8);
    auto* groupColumn = new wxBoxSizer(wxVERTICAL);
    // group keeps the lists apart for the schedule rule, while field runs on across the groups to
    // match nSchedule.
    int group = 0;
    size_t field = 0;
    for (const ModeGroup& modeGroup : m_bKavio ? std::span<const ModeGroup>(kKavioGroups) : std::span<const ModeGroup>(kLunetGroups)) {
        auto* groupBox = new wxStaticBoxSizer(wxVERTICAL, body, modeGroup.caption);
        wxWindow* box = groupBox->GetStaticBox();
        auto* grid = new wxFlexGridSizer(2, 4, 8);
        grid->AddGrowableCol(1);
        for (const char* mode : modeGroup.modes) {
            auto* choice = new wxChoice(box, wxID_ANY, wxDefaultPosition, wxSize(130, -1));
            AddRow(grid, box, mode, choice);
            // m_comboMode and m_modes grow side by side, so one index serves both in FillControls.
            m_comboMode.push_back(choice);
            const size_t index = field++;
            // CScheduleModes calls this only after it has accepted the choice, so a refused
            // schedule does not reach the record.
            m_modes.AddMode(choice, group, [this, index](uint32_t schedule) {
                if (m_bKavio)
                    m_Kavio.nSchedule[index] = schedule;
                else
                    m_Lunet.nSchedule[index] = schedule;
            });
        }
        groupBox->Add(grid, 0, wxEXPAND | wxALL, 4);
        // The first group goes under the clock, the others beside it.
        (group == 0 ? modeColumn : groupColumn)->Add(groupBox, 0, wxEXPAND | wxBOTTOM, 8);
        ++group;
    }

    // The options.
    auto* optionBox = new wxStaticBoxSizer(wxVERTICAL, body, "Options");
    wxWindow* obox = optionBox->GetStaticBox();
    auto* options = new wxFlexGridSizer(2, 4, 8);
    options->AddGrowableCol(1);
    if (m_bKavio) {
        // Made empty, because its rows are the server's time zones and not a fixed table; AddFree
        // below puts it among the lists that are filled together.
        m_comboOneToNSchedule = new wxChoice(obox, wxID_ANY, wxDefaultPosition, wxSize(130, -1));
        m_comboOneToNMode = MakeChoice(obox, kOneToNMode);
        AddRow(options, obox, "1:N Schedule", m_comboOneToNSchedule);
        AddRow(options, obox, "1:N Operation Mode", m_comboOneToNMode);
    }
    m_comboPrivateAuth = MakeChoice(obox, kPrivateAuth);
    AddRow(options, obox, "Private Auth", m_comboPrivateAuth);
    m_comboDoubleMode = new wxChoice(obox, wxID_ANY, wxDefaultPosition, wxSize(130, -1));
    AddRow(options, obox, "Double Mode", m_comboDoubleMode);
    if (m_bKavio) {
        m_comboFastID = MakeChoice(obox, kFastID);
        m_comboInterphone = MakeChoice(obox, kInterphone);
        AddRow(options, obox, "Fast ID Matching", m_comboFastID);
        AddRow(options, obox, "Interphone", m_comboInterphone);
    } else {
        m_comboDetectFace = MakeChoice(obox, kDetectFace);
        m_comboServerMatching = MakeChoice(obox, kServerMatching);
        m_comboMatchingTimeout = MakeChoice(obox, kMatchingTimeout);
        AddRow(options, obox, "Detect Face", m_comboDetectFace);
        AddRow(options, obox, "Server Matching", m_comboServerMatching);
        AddRow(options, obox, "Matching Timeout", m_comboMatchingTimeout);
    }
    optionBox->Add(options, 0, wxEXPAND | wxALL, 4);
    m_checkWiegandBypass = new wxCheckBox(obox, wxID_ANY, "Use Wiegand Card Bypass");
    optionBox->Add(m_checkWiegandBypass, 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);
    if (m_comboOneToNSchedule)
        m_modes.AddFree(m_comboOneToNSchedule);
    // A free list gets the same time zones but stays outside the group rule, so Double Mode may
    // name a zone that one of the modes already holds.
    m_modes.AddFree(m_comboDoubleMode);

    auto* mifareBox = new wxStaticBoxSizer(wxVERTICAL, body, "Mifare");
    m_groupMifare = mifareBox->GetStaticBox();
    m_checkNotUseMifare = new wxCheckBox(m_groupMifare, wxID_ANY, "Not use Mifare");
    m_checkTemplate = new wxCheckBox(m_groupMifare, wxID_ANY, "Use Template on Card");
    m_btnMifareLayout = new wxButton(m_groupMifare, wxID_ANY, "View Mifare Layout");
    mifareBox->Add(m_checkNotUseMifare, 0, wxALL, 4);
    mifareBox->Add(m_checkTemplate, 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);
    mifareBox->Add(m_btnMifareLayout, 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);

    wxStaticBoxSizer* formatBox = MakeCardIDFormatGroup(body, m_comboFormatType, m_comboByteOrder, m_comboBitOrder);

    // Lunet: the card ID format under the ID group, the options and the
    // card beside the other groups. Kavio: the options beside the 1:1 group,
    // then the card and its ID format.
    auto* optionColumn = new wxBoxSizer(wxVERTICAL);
    (m_bKavio ? groupColumn : optionColumn)->Add(optionBox, 0, wxEXPAND | wxBOTTOM, 8);
    optionColumn->Add(mifareBox, 0, wxEXPAND | wxBOTTOM, 8);
    (m_bKavio ? optionColumn : modeColumn)->Add(formatBox, 0, wxEXPAND);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(modeColumn, 0, wxALL, 8);
    columns->Add(groupColumn, 0, wxTOP | wxBOTTOM | wxRIGHT, 8);
    columns->Add(optionColumn, 0, wxTOP | wxBOTTOM | wxRIGHT, 8);
    FinishBody(this, body, columns);

    m_comboDoubleMode->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnDoubleMode(); });
    if (m_bKavio) {
        m_comboOneToNSchedule->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnOneToNSchedule(); });
        // The interphone list is not bound here: its option is read and written through
        // m_interphone, in ReadSection and WriteToDevice.
        for (wxChoice* choice : {m_comboOneToNMode, m_comboFastID})
            choice->Bind(wxEVT_CHOICE, [this, choice](wxCommandEvent&) { OnChoiceField(choice); });
    } else {
        for (wxChoice* choice : {m_comboDetectFace, m_comboServerMatching, m_comboMatchingTimeout})
            choice->Bind(wxEVT_CHOICE, [this, choice](wxCommandEvent&) { OnChoiceField(choice); });
    }
    for (wxChoice* choice : {m_comboPrivateAuth, m_comboFormatType, m_comboByteOrder, m_comboBitOrder})
        choice->Bind(wxEVT_CHOICE, [this, choice](wxCommandEvent&) { OnChoiceField(choice); });
    m_checkWiegandBypass->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnWiegandBypass(); });
    m_checkNotUseMifare->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnNotUseMifare(); });
    m_checkTemplate->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnTemplateOnCard(); });
    m_btnMifareLayout->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnViewMifareLayout(); });

    // The order matters: ResetControls can select a schedule only once the lists have rows, and
    // disabling comes last, so that the page starts greyed and with no reader held.
    FillScheduleCombos();
    ResetControls();
    m_clock->Start();
    EnableControls(false);
}

// ---- Reading ----

int CSectionOPModePage::ReadFromDevice(uint32_t nDeviceID)
{
    // Outside a selection load, two shortcuts come before the real read: a selected device whose
    // state is not 0 disables the page and returns 0, and a reader that is already held is shown
    // again from its record. During a load both are skipped and the base class does the reading.
    CPalisarApp& app = TheApp();
    if (!app.m_bSelectionLoading) {
        if (CMainFrame* frame = GetMainFrame(); frame && frame->GetSelectedDeviceState() != 0) {
            // This also drops the held id, so a later call for the same reader cannot take the
            // shortcut below and reads the reader again.
            EnableControls(false);
            return 0;
        }
        if (m_nDeviceID == static_cast<int64_t>(nDeviceID)) {
            // Held already: the lists take the server's time zones as they are now.
            FillScheduleCombos();
            // Has to follow the refill, since the new rows need their selections from the held
            // record.
            FillControls();
            return 1;
        }
    }
    // Lists made before the main frame had its time zones hold none: they
    // take them now, so that a reader's schedules can show.
    if (m_modes.Entries().empty())
        FillScheduleCombos();
    // ReadSection looks at this flag, which is up only for the length of the base-class call.
    m_bReadingToShow = true;
    const int shown = CSectionPage::ReadFromDevice(nDeviceID);
    m_bReadingToShow = false;
    return shown;
}

void CSectionOPModePage::ClearSection()
{
    // Empties both records and the controls listed here; the schedule lists and the other options
    // keep their rows until FillControls. SetValue and SetSelection send no events in wxWidgets,
    // so no handler writes into the records meanwhile.
    m_checkNotUseMifare->SetValue(false);
    m_checkTemplate->SetValue(false);
    m_checkWiegandBypass->SetValue(false);
    for (wxChoice* list : {m_comboFormatType, m_comboBitOrder, m_comboByteOrder})
        list->SetSelection(0);
    m_Lunet = LunetOPModeInfo{};
    m_Kavio = KavioOPModeInfo{};
    m_MifareConfig = MifareConfig{};
}

int CSectionOPModePage::ReadSection(DeviceListItem* pDevice)
{
    // Only the record of the page's own model is filled. On failure the result goes back at once,
    // before any control is changed.
    const int result = m_bKavio ? OSTREL_CALL(Fleet, SelectOPModeInfoFromKVO, pDevice, &m_Kavio, nullptr)
                                : OSTREL_CALL(Fleet, SelectOPModeInfoFromLNT, pDevice, &m_Lunet, nullptr);
    if (!Succeeded(result))
        return result;
    m_checkWiegandBypass->SetValue((m_bKavio ? m_Kavio.nWiegandBypass : m_Lunet.nWiegandBypass) != 0);
    if (IsMifareModel(ModelText(*pDevice)) && pDevice->nConnType != kKindNoCardConfig)
        ReadCardConfig(pDevice);
    // The interphone option is read when the page shows a reader, not when
    // Apply to Others fetches the shown reader's record.
    if (m_bKavio && m_bReadingToShow)
        m_interphone.Read(pDevice);
    return result;
}

// Fetches the card configuration that the two card boxes and the layout dialog use. A failure is
// reported here and not returned, so ReadSection still succeeds on the strength of the
// operation-mode record.
void CSectionOPModePage::ReadCardConfig(DeviceListItem* device)
{
    if (!Succeeded(OSTREL_CALL(Fleet, GetMifareConfigFromDevice, device, &m_MifareConfig))) {
        ShowReadFailure(device->nDeviceID);
        return;
    }
    m_checkNotUseMifare->SetValue(m_MifareConfig.nOptionFlag != 0);
    // An index of 0 ticks this box, while the flag above ticks its box when it is not 0. On a
    // Kavio both boxes stay as set here, because FillControls calls ShowCardUse for the Lunet
    // only.
    m_checkTemplate->SetValue(m_MifareConfig.nOptionIndex == 0);
}

// ---- Writing ----

int CSectionOPModePage::WriteSection(DeviceListItem* pDevice)
{
    if (m_bKavio)
        return OSTREL_CALL(Fleet, UpdateOPModeInfoToKVO, pDevice, &m_Kavio, nullptr);
    // A Lunet without a Mifare module is always told the card is used without template.
    if (!IsMifareModel(ModelText(*pDevice)))
        m_Lunet.nCardUse = 1;
    // The 1 set above goes into m_Lunet itself and not into a copy, so the FillControls that
    // follows in WriteToDevice works from the value that was sent.
    return OSTREL_CALL(Fleet, UpdateOPModeInfoToLNT, pDevice, &m_Lunet, nullptr);
}

// Sends the held record to a reader. Nothing goes out unless the last read succeeded, and without
// nForce the target must be the reader the page holds; with nForce the same record can go to
// another one. Returns 1 when the section was written and 0 when the write was refused or failed.
int CSectionOPModePage::WriteToDevice(uint32_t nDeviceID, int nForce)
{
    if (!Succeeded(m_nLastRead) || (nForce == 0 && m_nDeviceID != static_cast<int64_t>(nDeviceID)))
        return 0;
    DeviceListItem* device = TheApp().FindDevice(nDeviceID);
    if (!device)
        return 0;
    const int result = WriteSection(device);
    if (!Succeeded(result)) {
        ShowWriteFailure(nDeviceID);
        PauseAfterWriteFailure();
    }
    // Runs whatever the section write gave; the value returned below speaks for the section alone.
    if (m_bKavio)
        m_interphone.Write(device, nForce != 0);
    FillControls();
    return Succeeded(result) ? 1 : 0;
}

// ---- Controls ----

void CSectionOPModePage::ResetControls()
{
    // Changes what the controls show and leaves both records as they are; the next FillControls
    // replaces these defaults with the values of the record.
    m_modes.Reset();
    m_comboPrivateAuth->SetSelection(0);
    // With fewer than two time zones there is no row 1 to select, so the count is checked first.
    // The 1:N list below is guarded in the same way for row 0.
    if (m_comboDoubleMode->GetCount() > 1)
        m_comboDoubleMode->SetSelection(1);
    for (wxChoice* list : {m_comboFormatType, m_comboByteOrder, m_comboBitOrder})
        list->SetSelection(0);
    if (m_bKavio) {
        m_comboFastID->SetSelection(0);
        if (m_comboOneToNSchedule->GetCount() > 0)
            m_comboOneToNSchedule->SetSelection(0);
        m_comboInterphone->SetSelection(0);
    } else {
        m_comboDetectFace->SetSelection(0);
        m_comboServerMatching->SetSelection(0);
        m_comboMatchingTimeout->SetSelection(kMatchingTimeoutResetRow);
    }
}

void CSectionOPModePage::EnableServerMatching(DeviceListItem* device)
{
    // The server-matching list is made for the Lunet only, so the pointer must not be used on a
    // Kavio page.
    if (m_bKavio)
        return;
    // The list is open only for a reader on Ethernet whose bDirect is 0; a null device greys it.
    m_comboServerMatching->Enable(device && device->nConnType == CONN_ETHERNET && device->bDirect == 0);
}

void CSectionOPModePage::EnableControls(bool enable)
{
    // Everything is switched first and the exceptions are taken back afterwards; in the other
    // order this call would enable them again.
    EnableDescendants(this, enable);
    m_clock->Enable(enable);
    m_bEnabled = enable;
    if (!enable) {
        // Disabling the page also lets go of its reader, but the record is not cleared here.
        m_nDeviceID = -1;
        return;
    }
    DeviceListItem* device = m_nDeviceID < 0 ? nullptr : TheApp().FindDevice(static_cast<uint32_t>(m_nDeviceID));
    if (!device)
        return;
    // Greying the group has an effect beyond this call: FillControls asks m_groupMifare whether it
    // is enabled before it opens the template box and the layout button.
    if (!IsMifareModel(ModelText(*device))) {
        m_groupMifare->Enable(false);
        m_checkNotUseMifare->Enable(false);
        m_checkTemplate->Enable(false);
        m_btnMifareLayout->Enable(false);
    }
    EnableServerMatching(device);
}

// Copies the record of the page's model into the controls and then settles which card and
// server-matching controls are open. The checkbox handlers call it after changing the record, so
// the rules that tie controls together are applied in one place.
void CSectionOPModePage::FillControls()
{
    for (size_t mode = 0; mode < m_comboMode.size(); ++mode)
        m_modes.ShowMode(mode, m_bKavio ? m_Kavio.nSchedule[mode] : m_Lunet.nSchedule[mode]);
    if (m_bKavio) {
        m_modes.Select(m_comboOneToNSchedule, m_Kavio.nOneToNSchedule);
        // The Kavio has a separate in-use flag. At 0 the list shows 253 whatever nDoubleMode
        // holds; with the flag at 1 and nDoubleMode at 7 it shows time zone 7.
        m_modes.Select(m_comboDoubleMode, m_Kavio.nDoubleModeInUse == 0 ? kScheduleNeutral : m_Kavio.nDoubleMode);
        ShowChoiceValue(m_comboPrivateAuth, kPrivateAuth, m_Kavio.bPrivateAuth);
        ShowChoiceValue(m_comboFormatType, kFormatType, static_cast<int>(m_Kavio.nFormatType));
        ShowChoiceValue(m_comboByteOrder, kOrder, static_cast<int>(m_Kavio.nByteOrder));
        ShowChoiceValue(m_comboBitOrder, kOrder, static_cast<int>(m_Kavio.nBitOrder));
        ShowChoiceValue(m_comboOneToNMode, kOneToNMode, static_cast<int>(m_Kavio.nOneToNMode));
        ShowChoiceValue(m_comboFastID, kFastID, m_Kavio.bFastID);
    } else {
        m_modes.Select(m_comboDoubleMode, m_Lunet.nDoubleMode);
        ShowChoiceValue(m_comboPrivateAuth, kPrivateAuth, m_Lunet.bPrivateAuth);
        ShowChoiceValue(m_comboFormatType, kFormatType, static_cast<int>(m_Lunet.nFormatType));
        ShowChoiceValue(m_comboByteOrder, kOrder, static_cast<int>(m_Lunet.nByteOrder));
        ShowChoiceValue(m_comboBitOrder, kOrder, static_cast<int>(m_Lunet.nBitOrder));
        ShowChoiceValue(m_comboMatchingTimeout, kMatchingTimeout, static_cast<int>(m_Lunet.nMatchingTimeout));
        ShowChoiceValue(m_comboServerMatching, kServerMatching, m_Lunet.bServerMatching != 0 ? 1 : 0);
        m_comboDetectFace->SetSelection(m_Lunet.bDetectFace != 0 ? 1 : 0);
    }
    m_clock->EnablePickers();
    // Comes before cardOptions is worked out, because that reads the "Not use Mifare" box handed
    // over here.
    if (!m_bKavio)
        ShowCardUse(m_Lunet.nCardUse, m_checkNotUseMifare, m_checkTemplate);
    // The template box and the layout button are open only while the card is in use and the group
    // is enabled, which it is not for a reader without a Mifare module.
    const bool cardOptions = !m_checkNotUseMifare->GetValue() && m_groupMifare->IsEnabled();
    m_checkTemplate->Enable(cardOptions);
    m_btnMifareLayout->Enable(cardOptions);
    // EnableServerMatching looks only at the connection, so it is called only while the page is
    // enabled and holds a reader; otherwise it could open the list on a greyed page.
    if (m_nDeviceID >= 0 && m_bEnabled)
        EnableServerMatching(TheApp().FindDevice(static_cast<uint32_t>(m_nDeviceID)));
}

// ---- Handlers ----

void CSectionOPModePage::OnDoubleMode()
{
    // A list without a selection gives no value, and the record then keeps what it had.
    const std::optional<uint32_t> schedule = m_modes.Selected(m_comboDoubleMode);
    if (!schedule)
        return;
    if (m_bKavio) {
        // 253 means that double mode is off: choosing it stores a flag of 0 and 253, choosing time
        // zone 7 stores 1 and 7. FillControls reads the pair back by the same rule.
        m_Kavio.nDoubleModeInUse = *schedule != kScheduleNeutral ? 1 : 0;
        m_Kavio.nDoubleMode = *schedule;
    } else {
        m_Lunet.nDoubleMode = *schedule;
    }
}

void CSectionOPModePage::OnOneToNSchedule()
{
    if (const std::optional<uint32_t> schedule = m_modes.Selected(m_comboOneToNSchedule))
        m_Kavio.nOneToNSchedule = *schedule;
}

// One handler for the lists with a fixed table: the list that changed picks both the field and the
// table its value comes from. The four lists common to both models also pick the record by
// m_bKavio; the others belong to one model and write straight to its record.
void CSectionOPModePage::OnChoiceField(wxChoice* choice)
{
    auto value = [choice](std::span<const ChoiceEntry> table) {
        return static_cast<uint32_t>(ChosenValue(choice, table));
    };
    if (choice == m_comboPrivateAuth) {
        // The field is to hold just 0 or 1, so any value other than 0 is stored as 1.
        const uint8_t enabled = value(kPrivateAuth) != 0 ? 1 : 0;
        (m_bKavio ? m_Kavio.bPrivateAuth : m_Lunet.bPrivateAuth) = enabled;
    } else if (choice == m_comboFormatType) {
        (m_bKavio ? m_Kavio.nFormatType : m_Lunet.nFormatType) = value(kFormatType);
    } else if (choice == m_comboByteOrder) {
        (m_bKavio ? m_Kavio.nByteOrder : m_Lunet.nByteOrder) = value(kOrder);
    } else if (choice == m_comboBitOrder) {
        (m_bKavio ? m_Kavio.nBitOrder : m_Lunet.nBitOrder) = value(kOrder);
    } else if (choice == m_comboOneToNMode) {
        m_Kavio.nOneToNMode = value(kOneToNMode);
    } else if (choice == m_comboFastID) {
        m_Kavio.bFastID = value(kFastID) != 0 ? 1 : 0;
    } else if (choice == m_comboDetectFace) {
        m_Lunet.bDetectFace = value(kDetectFace) == 1 ? 1 : 0;
    } else if (choice == m_comboServerMatching) {
        m_Lunet.bServerMatching = value(kServerMatching) != 0 ? 1 : 0;
    } else if (choice == m_comboMatchingTimeout) {
        m_Lunet.nMatchingTimeout = value(kMatchingTimeout);
    }
}

void CSectionOPModePage::OnWiegandBypass()
{
    (m_bKavio ? m_Kavio.nWiegandBypass : m_Lunet.nWiegandBypass) = m_checkWiegandBypass->GetValue() ? 1 : 0;
    FillControls();
}

void CSectionOPModePage::OnNotUseMifare()
{
    // The two boxes together make one code. For the Lunet, "Not use Mifare" gives 0 whatever the
    // other box shows; otherwise the result is 2 with the template on the card and 1 without it.
    const bool notUsed = m_checkNotUseMifare->GetValue();
    const bool onCard = m_checkTemplate->GetValue();
    if (m_bKavio)
        m_Kavio.nCardUse = notUsed ? kKavioCardNotUsed : onCard ? kKavioCardTemplate : kKavioCardNoTemplate;
    else
        m_Lunet.nCardUse = notUsed ? 0 : onCard ? 2 : 1;
    // Opens or greys the template box and the layout button to fit the new state.
    FillControls();
}

void CSectionOPModePage::OnTemplateOnCard()
{
    // There is no case for an unused card, because FillControls greys this box while "Not use
    // Mifare" is ticked.
    const bool onCard = m_checkTemplate->GetValue();
    if (m_bKavio)
        m_Kavio.nCardUse = onCard ? kKavioCardTemplate : kKavioCardNoTemplate;
    else
        m_Lunet.nCardUse = onCard ? 2 : 1;
    FillControls();
}

void CSectionOPModePage::OnViewMifareLayout()
{
    // The sign is tested before the cast: -1 as uint32_t would be 4294967295 and would be looked
    // up as if it were a reader.
    DeviceListItem* device = m_nDeviceID < 0 ? nullptr : TheApp().FindDevice(static_cast<uint32_t>(m_nDeviceID));
    if (!device)
        return;
    CSmartCardLayout dialog(this);
    // The dialog gets a pointer to the page's own configuration, not a copy; as a local object it
    // is gone before that member can be.
    dialog.m_pDeviceConfig = &m_MifareConfig;
    dialog.ShowModal();
}
