// The operation-mode page of the Tarvo, Vimra and Ulvan: the model's
// OPModeInfo read, held and written back whole, shown through the model's
// row of OPModeModels.h. What differs between the models is in that row; the
// few rules that only one model has are the row's flags, tested here.

#include <algorithm>
#include <cstring>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "app/PalisarApp.h"
#include "app/core/ManagerHub.h"
#include "app/core/ModelStrings.h"
#include "app/records/ops/FleetOps.h"
#include "devices/SmartCardLayout.h"
#include "readers/container/ReaderCalls.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/fingerprint/FingerprintChoices.h"
#include "readers/pages/opmode/OPModeCommon.h"
#include "readers/pages/opmode/OPModePages.h"

using namespace ostrel::readers;
using namespace ostrel::readers::opmode;
using namespace ostrel::readers::opmodeb;

namespace {

// Shared by the grouped mode lists and the Schedule option rows, which are both created empty and
// get their entries later from m_modes.Fill.
constexpr int kScheduleListWidth = 130;

// The model's section read or written through its own operation pair, the
// second record of the section left alone.
int OPModeCall(uint32_t model, bool write, DeviceListItem* device, void* record)
{
    // The record is untyped here, so the caller's buffer must be large enough for the structure of
    // the given model. A model without a case makes no call and gives kSourceNotListed.
    switch (model) {
    case MODEL_TARVO:
        return write ? OSTREL_CALL(Fleet, UpdateOPModeInfoToTRV, device, record, nullptr)
                     : OSTREL_CALL(Fleet, SelectOPModeInfoFromTRV, device, record, nullptr);
    case MODEL_VIMRA:
        return write ? OSTREL_CALL(Fleet, UpdateOPModeInfoToVMR, device, record, nullptr)
                     : OSTREL_CALL(Fleet, SelectOPModeInfoFromVMR, device, record, nullptr);
    case MODEL_ULVAN:
        return write ? OSTREL_CALL(Fleet, UpdateOPModeInfoToULV, device, record, nullptr)
                     : OSTREL_CALL(Fleet, SelectOPModeInfoFromULV, device, record, nullptr);
    default: return kSourceNotListed;
    }
}

bool IsMifareVariant(const DeviceListItem& device)
{
    return IsMifareModel(ModelText(device));
}

} // namespace

// ---- Creation ----

CReaderInfoOPModeB::CReaderInfoOPModeB(wxWindow* parent, CReaderInfoBasic& container, const OPModeModel& model)
    : CSectionPage(parent, container, kKindOPMode), m_modes(this), m_model(model)
{
    // Has to be set before m_modes.Fill below, because the order is applied only while filling.
    m_modes.SetReversed(m_model.newestZoneFirst);
    // Makes the lists that the steps after it reach, so it must run before them.
    BuildPage();
    // The lists at their first rows, the schedules from the main frame, the
    // model's reset, and the clock running for the page's life.
    for (const OptionRow& row : m_model.options)
        if (row.kind != RowKind::Schedule && row.initialRow != kNoRow)
            OptionChoice(row.option)->SetSelection(row.initialRow);
    // Rows first, reset second: the reset finds 253 by its id among the entries, and with empty
    // lists it would leave the modes without a selection.
    m_modes.Fill();
    ResetControls();
    m_clock->Start();
    EnableControls(false);
}

// Builds the page from the model's layout table: each placement becomes one box, and placements
// that share a column are stacked in table order. The layout has to contain the Extras, Mifare and
// CardIDFormat boxes, since the bindings at the end use their controls without testing the
// pointers.
void CReaderInfoOPModeB::BuildPage()
{
    wxWindow* body = MakeBody(this);
    m_clock = std::make_unique<CDeviceClock>(body, m_model.name, [this] { return m_nDeviceID; });
    m_clock->m_afterSet = [this] { FillControls(); };

    // The boxes first: the rule groups in the table's order, so that the
    // page's modes keep that order whatever column a group sits in.
    const auto& layout = m_model.layout;
    // One slot for each placement, so that the boxes can be built in one order and laid out in
    // another.
    std::vector<wxSizer*> boxes(layout.size(), nullptr);
    for (size_t group = 0; group < m_model.groups.size(); ++group)
        for (size_t index = 0; index < layout.size(); ++index)
            if (layout[index].box == Box::ModeGroup && layout[index].group == static_cast<int>(group))
                boxes[index] = BuildBox(body, layout[index]);
    // The second pass makes the remaining boxes; a slot that is already filled holds a mode group
    // from the first pass.
    for (size_t index = 0; index < layout.size(); ++index)
        if (!boxes[index])
            boxes[index] = BuildBox(body, layout[index]);
    // The number of columns is the highest column plus one: placements in columns 0, 2 and 1 give
    // 3.
    int columns = 0;
    for (const Placement& place : m_model.layout)
        columns = std::max(columns, place.column + 1);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (int column = 0; column < columns; ++column) {
        auto* stack = new wxBoxSizer(wxVERTICAL);
        for (size_t index = 0; index < m_model.layout.size(); ++index)
            if (m_model.layout[index].column == column)
                stack->Add(boxes[index], 0, wxEXPAND | wxBOTTOM, 8);
        // Only the first column has a left margin; each later one relies on the right margin of
        // the column before it.
        row->Add(stack, 0, (column == 0 ? wxALL : wxTOP | wxBOTTOM | wxRIGHT), 8);
    }
    FinishBody(this, body, row);

    m_checkWiegandBypass->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnWiegandBypass(); });
    m_checkNotUseMifare->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnNotUseMifare(); });
    m_checkTemplate->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnTemplateOnCard(); });
    m_btnMifareLayout->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnViewMifareLayout(); });
    for (wxChoice* choice : {m_comboFormatType, m_comboByteOrder, m_comboBitOrder})
        choice->Bind(wxEVT_CHOICE, [this, choice](wxCommandEvent&) {
            // The three lists share this handler, so the list that changed decides the field's
            // offset and its table. Byte order and bit order use the same table and differ only in
            // the offset.
            const size_t offset = choice == m_comboFormatType ? m_model.formatType
                                  : choice == m_comboByteOrder ? m_model.byteOrder
                                                               : m_model.bitOrder;
            const auto& table = choice == m_comboFormatType ? std::span<const ChoiceEntry>(kFormatType)
                                                            : std::span<const ChoiceEntry>(kOrder);
            // Without a selected value nothing is written, and the field keeps what it had.
            if (const std::optional<int> value = SelectedChoiceValue(choice, table))
                PutField(Record(), offset, 4, static_cast<uint32_t>(*value));
        });
}

// Makes one box and returns its sizer, storing on the way the pointers to the controls that
// handlers and refreshes need later. place.group has a meaning for mode groups only.
wxSizer* CReaderInfoOPModeB::BuildBox(wxWindow* body, const Placement& place)
{
    auto grid = [] {
        auto* sizer = new wxFlexGridSizer(2, 4, 8);
        sizer->AddGrowableCol(1);
        return sizer;
    };
    switch (place.box) {
    // The clock is not made here but at the start of BuildPage, which therefore has to create it
    // before any box.
    case Box::Clock: return m_clock->GetSizer();
    case Box::ModeGroup: {
        const ModeGroup& group = m_model.groups[static_cast<size_t>(place.group)];
        auto* box = new wxStaticBoxSizer(wxVERTICAL, body, group.caption);
        wxWindow* parent = box->GetStaticBox();
        wxFlexGridSizer* modes = grid();
        for (const ModeField& mode : group.modes) {
            auto* choice = new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxSize(kScheduleListWidth, -1));
            AddRow(modes, parent, mode.label, choice);
            const size_t offset = mode.offset;
            // The store function runs only for an accepted schedule and writes the four bytes at
            // the mode's offset. The order of these calls gives each mode the index that
            // FillControls later turns back into a table entry.
            m_modes.AddMode(choice, place.group,
                            [this, offset](uint32_t schedule) { PutField(Record(), offset, 4, schedule); });
        }
        box->Add(modes, 0, wxEXPAND | wxALL, 4);
        return box;
    }
    case Box::OneToN:
    case Box::Options:
    case Box::Extras: {
        const char* caption = place.box == Box::OneToN    ? "1:N Operation"
                              : place.box == Box::Options ? "Options"
                                                          : m_model.extrasCaption;
        auto* box = new wxStaticBoxSizer(wxVERTICAL, body, caption);
        wxWindow* parent = box->GetStaticBox();
        wxFlexGridSizer* rows = grid();
        AddOptionRows(parent, rows, place.box);
        box->Add(rows, 0, wxEXPAND | wxALL, 4);
        if (place.box == Box::Extras) {
            m_checkWiegandBypass = new wxCheckBox(parent, wxID_ANY, "Use Wiegand Card Bypass");
            box->Add(m_checkWiegandBypass, 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);
        }
        return box;
    }
    case Box::Mifare: {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, body, "Mifare");
        m_groupMifare = box->GetStaticBox();
        m_checkNotUseMifare = new wxCheckBox(m_groupMifare, wxID_ANY, "Not use Mifare");
        m_checkTemplate = new wxCheckBox(m_groupMifare, wxID_ANY, m_model.templateBox);
        m_btnMifareLayout = new wxButton(m_groupMifare, wxID_ANY, "View Mifare Layout");
        box->Add(m_checkNotUseMifare, 0, wxALL, 4);
        box->Add(m_checkTemplate, 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);
        box->Add(m_btnMifareLayout, 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);
        return box;
    }
    case Box::CardIDFormat:
        return MakeCardIDFormatGroup(body, m_comboFormatType, m_comboByteOrder, m_comboBitOrder);
    }
    return nullptr;
}

// Adds the option rows that the table assigns to this box. Each list is filed in m_comboOption
// under the number of its option, so other methods can reach it without knowing which box it sits
// in.
void CReaderInfoOPModeB::AddOptionRows(wxWindow* box, wxFlexGridSizer* grid, Box where)
{
    for (const OptionRow& row : m_model.options) {
        if (row.box != where)
            continue;
        auto* choice = new wxChoice(box, wxID_ANY, wxDefaultPosition,
                                    row.kind == RowKind::Schedule ? wxSize(kScheduleListWidth, -1) : wxDefaultSize);
        AddRow(grid, box, row.label, choice);
        m_comboOption[static_cast<size_t>(row.option)] = choice;
        // Schedule lists stay empty until m_modes.Fill runs; the other two kinds take their rows
        // from the table now.
        switch (row.kind) {
        case RowKind::Schedule: m_modes.AddFree(choice); break;
        case RowKind::Choice: FillChoice(choice, row.table); break;
        case RowKind::Interphone:
            // Read by the write; no handler of its own.
            FillChoice(choice, row.table);
            m_comboInterphone = choice;
            // Goes straight to the next row, past the Bind below; a break would attach OnOption to
            // the interphone list.
            continue;
        }
        const Option option = row.option;
        choice->Bind(wxEVT_CHOICE, [this, option](wxCommandEvent&) { OnOption(option); });
    }
}

// ---- Reading ----

DeviceListItem* CReaderInfoOPModeB::HeldDevice() const
{
    // The sign is tested before the cast, because -1 as uint32_t would be 4294967295 and would be
    // looked up as a reader's id.
    return m_nDeviceID < 0 ? nullptr : TheApp().FindDevice(static_cast<uint32_t>(m_nDeviceID));
}

int CReaderInfoOPModeB::ReadFromDevice(uint32_t nDeviceID)
{
    // Lists made before the main frame had its time zones take them now,
    // with their defaults.
    if (m_modes.Entries().empty()) {
        m_modes.Fill();
        // Only the schedule lists were refilled and lost their selections, so only they get their
        // defaults again.
        ResetSchedules();
    }
    // Up only during the base-class call; ReadSection looks at it before it reads the interphone
    // option.
    m_bReadingToShow = true;
    const int shown = CSectionPage::ReadFromDevice(nDeviceID);
    m_bReadingToShow = false;
    return shown;
}

void CReaderInfoOPModeB::ShowHeldSection()
{
    // The time zones as the main frame holds them now (one made in the
    // schedule window since is offered), the held record shown in them.
    m_modes.Fill();
    // Enabling comes before filling: FillControls asks whether the Mifare group is enabled, and
    // its server-matching step does nothing while m_bEnabled is false.
    EnableControls(true);
    FillControls();
}

void CReaderInfoOPModeB::ClearSection()
{
    // Clears the record and the card configuration and puts the controls listed here at their
    // starting rows. Options whose readRow is kNoRow, and the grouped schedules, keep what they
    // show until FillControls.
    m_checkNotUseMifare->SetValue(false);
    m_checkTemplate->SetValue(false);
    m_checkWiegandBypass->SetValue(false);
    for (wxChoice* list : {m_comboFormatType, m_comboByteOrder, m_comboBitOrder})
        list->SetSelection(0);
    for (const OptionRow& row : m_model.options)
        if (row.readRow != kNoRow)
            OptionChoice(row.option)->SetSelection(row.readRow);
    // Every byte is zeroed, so no field of the section held before stays behind.
    m_record.fill(0);
    m_MifareConfig = MifareConfig{};
}

int CReaderInfoOPModeB::ReadSection(DeviceListItem* pDevice)
{
    // A failed read returns before any control is changed.
    const int result = OPModeCall(m_model.model, false, pDevice, Record());
    if (!Succeeded(result))
        return result;
    m_checkWiegandBypass->SetValue(FieldOf(Record(), m_model.wiegandBypass, 4) != 0);
    // The card configuration of a Mifare variant, unless the reader is reached
    // through a virtual USB link.
    if (IsMifareVariant(*pDevice) && pDevice->nConnType != kKindNoCardConfig) {
        // A failure here is reported but does not change the result: the operation-mode record has
        // been read and still counts.
        if (!Succeeded(OSTREL_CALL(Fleet, GetMifareConfigFromDevice, pDevice, &m_MifareConfig))) {
            ShowReadFailure(pDevice->nDeviceID);
        } else {
            // The two values work in opposite ways: a flag other than 0 ticks "Not use Mifare",
            // while an index of 0 ticks the template box.
            m_checkNotUseMifare->SetValue(m_MifareConfig.nOptionFlag != 0);
            m_checkTemplate->SetValue(m_MifareConfig.nOptionIndex == 0);
        }
    }
    // The interphone option when the page shows a reader, not when Apply to
    // Others fetches the shown reader's record again.
    if (m_comboInterphone && m_bReadingToShow)
        m_interphone.Read(pDevice);
    return result;
}

// ---- Writing ----

int CReaderInfoOPModeB::WriteSection(DeviceListItem* pDevice)
{
    // A reader without a Mifare module is told the card is used, without
    // template; the page's own record keeps what it shows.
    std::array<uint8_t, kRecordMax> sent = m_record;
    // Applies only to models whose row asks for it. A held card use of 2 then goes to such a
    // reader as 1, while m_record still holds 2.
    if (m_model.cardUseOneUnlessMifare && !IsMifareVariant(*pDevice))
        PutField(sent.data(), m_model.cardUse, 4, 1);
    return OPModeCall(m_model.model, true, pDevice, sent.data());
}

void CReaderInfoOPModeB::AfterSectionWrite(DeviceListItem* pDevice, int nForce)
{
    // The list exists only if the model's table has an interphone row; without one nothing more is
    // sent.
    if (m_comboInterphone)
        m_interphone.Write(pDevice, nForce != 0);
    FillControls();
}

// ---- Controls ----

void CReaderInfoOPModeB::ResetControls()
{
    // Moves the lists only: m_record is not changed, and an option whose resetRow is kNoRow keeps
    // its selection.
    ResetSchedules();
    for (const OptionRow& row : m_model.options)
        if (row.kind != RowKind::Schedule && row.resetRow != kNoRow)
            OptionChoice(row.option)->SetSelection(row.resetRow);
    for (wxChoice* list : {m_comboFormatType, m_comboByteOrder, m_comboBitOrder})
        list->SetSelection(0);
}

// Puts the grouped modes at 253 and the free schedule lists at their reset rows. A list that is
// too short is passed over: a reset row of 1 needs at least two time zones.
void CReaderInfoOPModeB::ResetSchedules()
{
    m_modes.Reset();
    for (const OptionRow& row : m_model.options) {
        wxChoice* choice = OptionChoice(row.option);
        if (row.kind == RowKind::Schedule && row.resetRow != kNoRow &&
            row.resetRow < static_cast<int>(choice->GetCount()))
            choice->SetSelection(row.resetRow);
    }
}

// Switches the whole page and then greys again what the held reader cannot use. The exceptions
// have to follow EnableDescendants, which would otherwise open them again.
void CReaderInfoOPModeB::EnableControls(bool enable)
{
    EnableDescendants(this, enable);
    m_clock->Enable(enable);
    m_bEnabled = enable;
    if (!enable) {
        // From here on HeldDevice gives nullptr until another id is set; the record is not
        // cleared.
        m_nDeviceID = -1;
        return;
    }
    DeviceListItem* device = HeldDevice();
    if (!device)
        return;
    // ShowCardOptions asks m_groupMifare whether it is enabled, so greying the group here also
    // keeps the template box and the layout button closed in later refreshes.
    if (!IsMifareVariant(*device))
        for (wxWindow* control : std::initializer_list<wxWindow*>{m_groupMifare, m_checkNotUseMifare, m_checkTemplate,
                                                                  m_btnMifareLayout})
            control->Enable(false);
    if (m_model.serverMatching == ServerMatchingRule::Off)
        OptionChoice(Option::ServerMatching)->Enable(false);
    // Enabling the page does not bring back the face controls of a Tarvo in Twin Mode.
    ApplyTwinModeRule();
}

void CReaderInfoOPModeB::FillControls()
{
    // This points into the page's own buffer, so a fallback value written further down is seen by
    // the reads that come after it.
    const uint8_t* record = Record();
    for (size_t mode = 0; mode < m_modes.Modes().size(); ++mode) {
        // The modes were added group by group in the table's order.
        size_t index = mode;
        // Turns the running index into a group and a place in it by taking off the size of each
        // group passed. With groups of 4 and 3 modes, mode 5 is not below 4, becomes 1, and is the
        // second mode of the second group.
        for (const ModeGroup& group : m_model.groups) {
            if (index < group.modes.size()) {
                m_modes.ShowMode(mode, FieldOf(record, group.modes[index].offset, 4));
                break;
            }
            index -= group.modes.size();
        }
    }
    for (const OptionRow& row : m_model.options) {
        wxChoice* choice = OptionChoice(row.option);
        // Interphone rows match neither branch, since their value is not in this record.
        if (row.kind == RowKind::Schedule) {
            m_modes.Select(choice, FieldOf(record, row.offset, 4));
        } else if (row.kind == RowKind::Choice) {
            // A value that the table does not list leaves the selection alone unless the row has a
            // fallback. With one, the row is shown and its value is put in the record together, so
            // that the next write sends what the page shows.
            const int found = FindChoiceRow(row.table, ShownValue(row, record));
            if (found >= 0) {
                choice->SetSelection(found);
            } else if (row.fallbackRow != kNoRow) {
                choice->SetSelection(row.fallbackRow);
                PutField(Record(), row.offset, row.width, static_cast<uint32_t>(row.fallbackValue));
            }
        }
    }
    ShowChoiceValue(m_comboFormatType, kFormatType, static_cast<int>(FieldOf(record, m_model.formatType, 4)));
    ShowChoiceValue(m_comboByteOrder, kOrder, static_cast<int>(FieldOf(record, m_model.byteOrder, 4)));
    ShowChoiceValue(m_comboBitOrder, kOrder, static_cast<int>(FieldOf(record, m_model.bitOrder, 4)));
    m_checkWiegandBypass->SetValue(FieldOf(record, m_model.wiegandBypass, 4) != 0);
    m_clock->EnablePickers();
    ShowCardOptions();
    EnableServerMatching();
}

void CReaderInfoOPModeB::ShowCardOptions()
{
    // Has to come first, because the test below reads the "Not use Mifare" box handed over here.
    ShowCardUse(static_cast<int>(FieldOf(Record(), m_model.cardUse, 4)), m_checkNotUseMifare, m_checkTemplate);
    // cardBoxesAlwaysOff keeps both controls greyed for its model whatever the record says; for
    // the others the card must be in use and the group enabled.
    const bool cardOptions =
        !m_model.cardBoxesAlwaysOff && !m_checkNotUseMifare->GetValue() && m_groupMifare->IsEnabled();
    m_checkTemplate->Enable(cardOptions);
    m_btnMifareLayout->Enable(cardOptions);
}

void CReaderInfoOPModeB::EnableServerMatching()
{
    // A model without the option leaves before its list is asked for, and a disabled page stays
    // greyed as it is.
    if (m_model.serverMatching == ServerMatchingRule::None || !m_bEnabled)
        return;
    DeviceListItem* device = HeldDevice();
    wxChoice* serverMatching = OptionChoice(Option::ServerMatching);
    if (m_model.serverMatching == ServerMatchingRule::Off) {
        if (device)
            serverMatching->Enable(false);
        return;
    }
    // What remains depends on the reader. The pointer is tested before it is used, so with no
    // device the list is greyed.
    serverMatching->Enable(device && fingerprint::OffersServerMatching(*device));
}

// In Twin Mode, face fusion and face detection are set to 0 in the record as well as in their
// lists, and the fusion timeout is greyed but keeps its value. Leaving the mode opens the three
// lists again without bringing the earlier settings back.
void CReaderInfoOPModeB::ApplyTwinModeRule()
{
    if (!m_model.twinMode)
        return;
    // The result is used without a test, so a model with twinMode set must have a TwoSensorMode
    // row, and rows for the three face options below as well.
    const OptionRow* sensorMode = FindOption(m_model, Option::TwoSensorMode);
    const bool twin = FieldOf(Record(), sensorMode->offset, sensorMode->width) == kTarvoTwinMode;
    if (twin) {
        for (Option option : {Option::FaceFusion, Option::DetectFace}) {
            const OptionRow* row = FindOption(m_model, option);
            PutField(Record(), row->offset, row->width, 0);
            OptionChoice(option)->SetSelection(0);
        }
    }
    // m_bEnabled is part of the test because the lists must stay greyed on a disabled page even
    // outside Twin Mode.
    for (Option option : {Option::FaceFusion, Option::DetectFace, Option::FusionTimeout})
        OptionChoice(option)->Enable(m_bEnabled && !twin);
}

// ---- Handlers ----

void CReaderInfoOPModeB::OnOption(Option option)
{
    // The handler is bound only while a table row is being built, so the lookup finds that same
    // row.
    const OptionRow* row = FindOption(m_model, option);
    wxChoice* choice = OptionChoice(option);
    if (row->kind == RowKind::Schedule) {
        // A free schedule list is not checked against the mode groups; whatever time zone is
        // selected goes into the record.
        if (const std::optional<uint32_t> schedule = m_modes.Selected(choice))
            PutField(Record(), row->offset, 4, *schedule);
        return;
    }
    // StoredValue stands between the chosen value and the field, as ShownValue does on the way
    // back in FillControls. The row's own width is used, since option fields are not all taken to
    // be four bytes.
    if (const std::optional<int> value = SelectedChoiceValue(choice, row->table))
        PutField(Record(), row->offset, row->width, StoredValue(*row, *value));
    // The face options depend on this one, so the rule runs at once and not only when the page is
    // next enabled.
    if (option == Option::TwoSensorMode)
        ApplyTwinModeRule();
}

void CReaderInfoOPModeB::OnNotUseMifare()
{
    // One field codes both boxes: 0 when the card is not used, 1 when it is used without a
    // template, 2 with one. The template box is ignored while "Not use Mifare" is ticked.
    const uint32_t use = m_checkNotUseMifare->GetValue() ? 0 : 1 + (m_checkTemplate->GetValue() ? 1 : 0);
    PutField(Record(), m_model.cardUse, 4, use);
    FillControls();
}

void CReaderInfoOPModeB::OnTemplateOnCard()
{
    // Gives 1 or 2 but not 0, as ShowCardOptions greys this box while the card is not used.
    PutField(Record(), m_model.cardUse, 4, 1 + (m_checkTemplate->GetValue() ? 1 : 0));
    FillControls();
}

void CReaderInfoOPModeB::OnWiegandBypass()
{
    PutField(Record(), m_model.wiegandBypass, 4, m_checkWiegandBypass->GetValue() ? 1 : 0);
    // Shows the record again, which also applies the card and server-matching rules.
    FillControls();
}

void CReaderInfoOPModeB::OnViewMifareLayout()
{
    if (!HeldDevice())
        return;
    CSmartCardLayout dialog(this);
    // The dialog gets the page's own configuration by pointer, as last read by ReadSection or
    // emptied by ClearSection.
    dialog.m_pDeviceConfig = &m_MifareConfig;
    dialog.ShowModal();
}
