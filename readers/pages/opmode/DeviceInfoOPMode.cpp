// The operation-mode page of the Orvex, Rundo and Selka: the operation block
// of the container's whole-device record, edited in place, and the reader's
// smart-card options.

#include <cstring>
#include <memory>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "app/FrameServices.h"
#include "app/PalisarApp.h"
#include "app/core/DeviceInfoCalls.h"
#include "app/core/ManagerHub.h"
#include "app/core/ModelStrings.h"
#include "devices/SmartCardLayout.h"
#include "readers/container/ReaderCalls.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/opmode/OPModeCommon.h"
#include "readers/pages/opmode/OPModePages.h"
#include "shell/MainFrame.h"

using namespace ostrel::readers;
using namespace ostrel::readers::opmode;

namespace {

// The position in this table is the mode's index in the record, which picks its schedule and
// double-mode fields. Reordering the captions would therefore attach them to other fields; only
// the row table changes what is shown where.
constexpr const char* kOrvexModes[] = {"All", "Card + Fingerprint", "Card Only ", "Fingerprint Only "};
// Shown in this order; the record keeps "Card Only " before "Fingerprint Only ".
constexpr int kOrvexRows[] = {0, 1, 3, 2};
constexpr const char* kSelkaModes[] = {"Fingerprint Only", "Password Only", "Fingerprint / Password",
                                       "Fingerprint + Password", "Card Only"};
// The Selka's modes are shown in record order, so this maps each row to itself; it exists so that
// one loop in the constructor serves both tables.
constexpr int kSelkaRows[] = {0, 1, 2, 3, 4};
// Shown as "Always On", "ID Entered", "OK Pressed"; kept as Always On, OK Pressed, ID Entered.
constexpr const char* kSensorModes[] = {"Always On", "OK Pressed", "ID Entered"};
// Row 1 shows sensor 2, "ID Entered", whose schedule lies at kSensorSchedule + 8.
constexpr int kSensorRows[] = {0, 2, 1};

wxString ClockCaption(uint32_t model)
{
    switch (model) {
    case MODEL_ORVEX: return "NKR-ZQORVXX-WQ";
    case MODEL_SELKA: return "NKR-ZQSX-WQ";
    default: return "Rundo";
    }
}


} // namespace

// The base class is constructed first, so m_bSelka already holds its value when the mode count is
// taken from it. Controls that one model lacks are not created, and code shared by the models
// tests m_comboReadingMode and the sensor lists for null before using them.
CDeviceInfoOPModePage::CDeviceInfoOPModePage(wxWindow* parent, CReaderInfoBasic& container)
    : COPModeBlockPage(parent, container, container.GetModel().model == MODEL_SELKA),
      m_nModeCount(m_bSelka ? 5 : 4),
      m_modes(this)
{
    wxWindow* body = MakeBody(this);
    // The clock asks for the device through this function each time, so it follows ShowDevice and
    // sees -1 once the page is disabled.
    m_clock = std::make_unique<CDeviceClock>(body, ClockCaption(container.GetModel().model),
                                             [this] { return m_nDeviceID; });

    // The authentication modes, each with its schedule and its double mode.
    auto* modeBox = new wxStaticBoxSizer(wxVERTICAL, body, "Operation Mode");
    wxWindow* box = modeBox->GetStaticBox();
    auto* modeGrid = new wxFlexGridSizer(3, 4, 8);
    modeGrid->AddGrowableCol(1);
    const char* const* names = m_bSelka ? kSelkaModes : kOrvexModes;
    const int* rows = m_bSelka ? kSelkaRows : kOrvexRows;
    // Controls are created in shown order but stored under the record's index. On the Orvex, row 2
    // gives mode 3, so "Fingerprint Only " appears third while its controls and handler use index
    // 3.
    for (int row = 0; row < m_nModeCount; ++row) {
        const int mode = rows[row];
        m_comboMode[mode] = new wxChoice(box, wxID_ANY, wxDefaultPosition, wxSize(150, -1));
        m_checkDouble[mode] = new wxCheckBox(box, wxID_ANY, "Double Mode");
        modeGrid->Add(new wxStaticText(box, wxID_ANY, names[mode]), 0, wxALIGN_CENTER_VERTICAL);
        modeGrid->Add(m_comboMode[mode], 0, wxEXPAND);
        modeGrid->Add(m_checkDouble[mode], 0, wxALIGN_CENTER_VERTICAL);
        m_checkDouble[mode]->Bind(wxEVT_CHECKBOX, [this, mode](wxCommandEvent&) { OnDoubleMode(mode); });
    }
    // This second loop runs in record order, not row order, because FillControls later addresses
    // the modes by their record index. Each schedule takes four bytes, so mode 3 writes at
    // kSchedule + 12.
    for (int mode = 0; mode < m_nModeCount; ++mode)
        m_modes.AddMode(m_comboMode[mode], 0, [this, mode](uint32_t schedule) {
            SetField(opblock::kSchedule + 4 * static_cast<size_t>(mode), schedule);
        });
    modeBox->Add(modeGrid, 0, wxEXPAND | wxALL, 4);
    auto* optionGrid = new wxFlexGridSizer(2, 4, 8);
    optionGrid->AddGrowableCol(1);
    m_comboPrivateAuth = MakeChoice(box, kPrivateAuth);
    AddRow(optionGrid, box, "Private Auth", m_comboPrivateAuth);
    modeBox->Add(optionGrid, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    m_checkWiegandBypass = new wxCheckBox(box, wxID_ANY, "Use Wiegand Card Bypass");
    modeBox->Add(m_checkWiegandBypass, 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);

    // The smart-card options.
    auto* cardBox = new wxStaticBoxSizer(wxVERTICAL, body, m_bSelka ? "Mifare" : "Mifare/iCLASS");
    m_groupCard = cardBox->GetStaticBox();
    m_checkNotUseCard = new wxCheckBox(m_groupCard, wxID_ANY, m_bSelka ? "Not use Mifare" : "Not use card");
    cardBox->Add(m_checkNotUseCard, 0, wxALL, 4);
    // The Selka has no reading-mode list, so there this check box alone shows and edits
    // nOptionIndex.
    if (m_bSelka) {
        m_checkTemplate = new wxCheckBox(m_groupCard, wxID_ANY, "Use Template on Card");
        cardBox->Add(m_checkTemplate, 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);
    } else {
        // On the Orvex and Rundo the check box sits with the modes.
        m_checkTemplate = new wxCheckBox(box, wxID_ANY, "Use Template on Card");
        modeBox->Add(m_checkTemplate, 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);
        auto* readingRow = new wxBoxSizer(wxHORIZONTAL);
        m_labelReadingMode = new wxStaticText(m_groupCard, wxID_ANY, "Card Reading Mode");
        m_comboReadingMode = new wxChoice(m_groupCard, wxID_ANY);
        readingRow->Add(m_labelReadingMode, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
        readingRow->Add(m_comboReadingMode, 1);
        cardBox->Add(readingRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
        m_comboReadingMode->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnReadingMode(); });
    }
    m_btnCardLayout = new wxButton(m_groupCard, wxID_ANY, m_bSelka ? "View Mifare Layout" : "View Card Layout");
    cardBox->Add(m_btnCardLayout, 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);

    wxStaticBoxSizer* formatBox = MakeCardIDFormatGroup(body, m_comboFormatType, m_comboByteOrder, m_comboBitOrder);

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(m_clock->GetSizer(), 0, wxEXPAND | wxBOTTOM, 8);
    if (m_bSelka) {
        auto* sensorBox = new wxStaticBoxSizer(wxVERTICAL, body, "Sensor Mode");
        wxWindow* sbox = sensorBox->GetStaticBox();
        auto* sensorGrid = new wxFlexGridSizer(2, 4, 8);
        sensorGrid->AddGrowableCol(1);
        for (int row = 0; row < 3; ++row) {
            const int sensor = kSensorRows[row];
            m_comboSensor[sensor] = new wxChoice(sbox, wxID_ANY, wxDefaultPosition, wxSize(150, -1));
            AddRow(sensorGrid, sbox, kSensorModes[sensor], m_comboSensor[sensor]);
            m_comboSensor[sensor]->Bind(wxEVT_CHOICE, [this, sensor](wxCommandEvent&) { OnSensorMode(sensor); });
        }
        for (wxChoice* sensor : m_comboSensor)
            m_modes.AddFree(sensor);
        sensorBox->Add(sensorGrid, 0, wxEXPAND | wxALL, 4);
        left->Add(sensorBox, 0, wxEXPAND);
    }
    auto* middle = new wxBoxSizer(wxVERTICAL);
    middle->Add(modeBox, 0, wxEXPAND);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(cardBox, 0, wxEXPAND | wxBOTTOM, 8);
    right->Add(formatBox, 0, wxEXPAND);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(left, 0, wxALL, 8);
    columns->Add(middle, 0, wxTOP | wxBOTTOM | wxRIGHT, 8);
    columns->Add(right, 0, wxTOP | wxBOTTOM | wxRIGHT, 8);
    FinishBody(this, body, columns);

    m_comboPrivateAuth->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnPrivateAuth(); });
    for (wxChoice* format : {m_comboFormatType, m_comboByteOrder, m_comboBitOrder})
        format->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnCardIDFormat(); });
    m_checkWiegandBypass->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnWiegandBypass(); });
    m_checkNotUseCard->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnNotUseCard(); });
    m_checkTemplate->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnTemplateOnCard(); });
    m_btnCardLayout->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnViewCardLayout(); });

    // Creation: the lists, the defaults, the running clock.
    FillScheduleCombos();
    // The defaults can be selected only once the lists have their rows, so this follows
    // FillScheduleCombos.
    ResetControls();
    m_clock->Start();
    // The page stays disabled, with no device held, until ShowDevice succeeds.
    EnableControls(false);
}

// This one test decides whether the card configuration is read, whether the card group is usable
// and whether saving or writing sends the configuration. An iCLASS model counts only outside the
// Selka page.
bool CDeviceInfoOPModePage::IsCardReader(const DeviceListItem& device) const
{
    const std::string_view model = ModelText(device);
    return IsMifareModel(model) || (!m_bSelka && IsIClassModel(model));
}

void CDeviceInfoOPModePage::ResetControls()
{
    m_modes.Reset();
    for (wxChoice* sensor : m_comboSensor)
        if (sensor)
            m_modes.Select(sensor, kScheduleNeutral);
    for (wxChoice* list : {m_comboPrivateAuth, m_comboFormatType, m_comboByteOrder, m_comboBitOrder})
        list->SetSelection(0);
}

// Returns 1 only when the reader's values are in the controls. Every other path returns 0 with the
// controls disabled and no device held.
int CDeviceInfoOPModePage::ShowDevice(uint32_t nDeviceID)
{
    CPalisarApp& app = TheApp();
    DeviceListItem* device = app.FindDevice(nDeviceID);
    if (!device) {
        EnableControls(false);
        return 0;
    }
    // While the flag is set, the Selka's record is read from the reader before its block is taken
    // below. Clearing the flag keeps the next call from reading again until it is set anew.
    if (m_bSelka && app.m_bSelectionLoading) {
        GetContainer().ReadDeviceInfo(device);
        app.m_bSelectionLoading = 0;
    }
    if (CMainFrame* frame = GetMainFrame(); frame && frame->GetSelectedDeviceState() != 0) {
        EnableControls(false);
        return 0;
    }
    // These resets matter because later steps can leave a control untouched: a stored format value
    // without a row does not move its list, and a reader without card configuration sets no card
    // ticks. Without them the previous reader's choices would remain visible.
    m_checkNotUseCard->SetValue(false);
    m_checkTemplate->SetValue(false);
    m_checkWiegandBypass->SetValue(false);
    for (wxChoice* list : {m_comboFormatType, m_comboBitOrder, m_comboByteOrder})
        list->SetSelection(0);
    if (m_comboReadingMode)
        m_comboReadingMode->Clear();
    FillScheduleCombos();
    // Starts from an empty configuration, so that the card settings of the reader shown before are
    // not edited or sent as this one's.
    m_MifareConfig = MifareConfig{};
    // Must be set before EnableControls(true), which finds the device through this id to decide on
    // the card controls.
    m_nDeviceID = nDeviceID;

    uint8_t* block = nullptr;
    if (m_bSelka) {
        if (DeviceInfoSLK* record = GetContainer().GetDeviceInfoSLK())
            block = record->opMode;
    } else if (DeviceInfo* record = GetContainer().GetDeviceInfo()) {
        block = record->opMode;
    }
    // This points into the container's record and is not a copy: the handlers' edits land there at
    // once, and the pointer is good only as long as that record stays in place.
    m_pBlock = block;
    if (!m_pBlock) {
        EnableControls(false);
        return 0;
    }
    // ReadCardConfig has already disabled the page and reported the failure when it returns false,
    // so nothing more is done here.
    if (IsCardReader(*device) && device->nConnType != kKindNoCardConfig && !ReadCardConfig(device))
        return 0;
    // Enabling comes first because FillControls looks at whether the card group is enabled and
    // then narrows the card options further.
    EnableControls(true);
    FillControls();
    return 1;
}

// Disabling also forgets the device, so HeldDevice returns null and SaveToRecord refuses. Enabling
// switches everything on first and then takes back what this reader cannot use.
void CDeviceInfoOPModePage::EnableControls(bool enable)
{
    EnableDescendants(this, enable);
    // Must follow EnableDescendants, which has just switched on the clock's controls too; the
    // clock then applies its own limits on the buttons and pickers.
    m_clock->Enable(enable);
    if (!enable) {
        m_nDeviceID = -1;
        return;
    }
    DeviceListItem* device = HeldDevice();
    if (!device)
        return;
    if (!IsCardReader(*device)) {
        m_groupCard->Enable(false);
        m_checkNotUseCard->Enable(false);
        m_btnCardLayout->Enable(false);
        // On the Orvex and Rundo the template check box lies outside the card group; FillControls
        // disables it when it finds the group disabled.
        if (m_bSelka) {
            m_checkTemplate->Enable(false);
        } else {
            m_labelReadingMode->Enable(false);
            m_comboReadingMode->Enable(false);
        }
    }
}

// Copies the block into the controls and may be run again after an edit. The "not use" tick and
// the reading mode are not refreshed here, since they belong to m_MifareConfig and not to the
// block.
void CDeviceInfoOPModePage::FillControls()
{
    if (!m_pBlock)
        return;
    for (int mode = 0; mode < m_nModeCount; ++mode)
        m_modes.ShowMode(static_cast<size_t>(mode), Field(opblock::kSchedule + 4 * static_cast<size_t>(mode)));
    if (m_bSelka)
        for (size_t sensor = 0; sensor < 3; ++sensor)
            m_modes.Select(m_comboSensor[sensor], Field(opblock::kSensorSchedule + 4 * sensor));
    // Any nonzero value shows as ticked; the stored number stays as it is until the user clicks,
    // which writes 0 or 1.
    for (int mode = 0; mode < m_nModeCount; ++mode)
        m_checkDouble[mode]->SetValue(Field(opblock::kDoubleMode + 4 * static_cast<size_t>(mode)) != 0);
    m_checkWiegandBypass->SetValue(Field(opblock::kWiegandBypass) != 0);
    // This setting is a single byte, unlike the four-byte fields around it. Reading it with Field
    // would mix in the three bytes that follow.
    ShowChoiceValue(m_comboPrivateAuth, kPrivateAuth, m_pBlock[opblock::kPrivateAuth]);
    ShowCardIDFormat();
    m_clock->EnablePickers();
    const bool cardOptions = !m_checkNotUseCard->GetValue() && m_groupCard->IsEnabled();
    m_checkTemplate->Enable(cardOptions);
    m_btnCardLayout->Enable(cardOptions);
}

bool CDeviceInfoOPModePage::ReadCardConfig(DeviceListItem* device)
{
    wxBusyCursor wait;
    if (m_comboReadingMode) {
        // A model that passes both tests gets the Mifare rows. The result is kept because
        // OnReadingMode must translate the row with the same table that filled the list.
        m_bIClassRows = !IsMifareModel(ModelText(*device)) && IsIClassModel(ModelText(*device));
        if (m_bIClassRows)
            FillChoice(m_comboReadingMode, kIClassReading);
        else
            FillChoice(m_comboReadingMode, kMifareReading);
        m_comboReadingMode->SetSelection(0);
    }
    // The list is filled before this call, so the range check on the answer below counts the rows
    // of the right table.
    const int result = OSTREL_CALL(Fleet, GetMifareConfigFromDevice, device, &m_MifareConfig);
    if (!Succeeded(result)) {
        const uint32_t id = device->nDeviceID;
        if (IFrameServices* frame = GetFrameServices())
            frame->SetDeviceIcon(result, id);
        EnableControls(false);
        ShowReadFailure(id);
        return false;
    }
    m_checkNotUseCard->SetValue(m_MifareConfig.nOptionFlag != 0);
    const int reading = m_MifareConfig.nOptionIndex;
    if (m_comboReadingMode) {
        // Row numbers and stored values coincide in both tables, so the index serves as the row.
        // An index of 2 on a Mifare reader has no row: the list stays on "Mifare Template" while
        // m_MifareConfig keeps the 2.
        if (reading >= 0 && static_cast<unsigned>(reading) < m_comboReadingMode->GetCount())
            m_comboReadingMode->SetSelection(reading);
    } else {
        m_checkTemplate->SetValue(reading == 0);
    }
    return true;
}

// ---- Handlers ----

void CDeviceInfoOPModePage::OnDoubleMode(int mode)
{
    SetField(opblock::kDoubleMode + 4 * static_cast<size_t>(mode), m_checkDouble[mode]->GetValue() ? 1 : 0);
}

void CDeviceInfoOPModePage::OnSensorMode(int sensor)
{
    // Without a schedule to take from the list, the record keeps its old value.
    if (std::optional<uint32_t> schedule = m_modes.Selected(m_comboSensor[sensor]))
        SetField(opblock::kSensorSchedule + 4 * static_cast<size_t>(sensor), *schedule);
}

void CDeviceInfoOPModePage::OnPrivateAuth()
{
    // Writes one byte only, so the neighbouring bytes stay intact; a list without a selection
    // counts as 0.
    if (m_pBlock)
        m_pBlock[opblock::kPrivateAuth] = ChosenValue(m_comboPrivateAuth, kPrivateAuth) != 0 ? 1 : 0;
}

void CDeviceInfoOPModePage::OnWiegandBypass()
{
    SetField(opblock::kWiegandBypass, m_checkWiegandBypass->GetValue() ? 1 : 0);
    FillControls();
}

// Changes only the configuration held in memory, which goes to the reader on saving or writing.
// FillControls then switches the template and layout controls to match the tick.
void CDeviceInfoOPModePage::OnNotUseCard()
{
    m_MifareConfig.nOptionFlag = m_checkNotUseCard->GetValue() ? 1 : 0;
    FillControls();
}

void CDeviceInfoOPModePage::OnTemplateOnCard()
{
    // The tick is the reverse of the number: ticked stores 0, template, and clear stores 1, as
    // ReadCardConfig reads it back.
    m_MifareConfig.nOptionIndex = m_checkTemplate->GetValue() ? 0 : 1;
    FillControls();
}

void CDeviceInfoOPModePage::OnReadingMode()
{
    // The two tables differ in length, so the conditional needs both sides as spans to have one
    // type. Value 2 can come only from the iCLASS table.
    const auto reading = SelectedChoiceValue(m_comboReadingMode, m_bIClassRows ? std::span<const ChoiceEntry>(kIClassReading)
                                                                                : std::span<const ChoiceEntry>(kMifareReading));
    if (reading)
        m_MifareConfig.nOptionIndex = *reading;
    FillControls();
}

void CDeviceInfoOPModePage::OnViewCardLayout()
{
    DeviceListItem* device = HeldDevice();
    if (!device)
        return;
    std::unique_ptr<CCardLayoutDialog> dialog;
    if (!m_bSelka && IsIClassModel(ModelText(*device)))
        dialog = std::make_unique<CiClassCardLayout>(this);
    else
        dialog = std::make_unique<CSmartCardLayout>(this);
    // The dialog gets the page's own configuration, not a copy. ShowModal returns before the
    // dialog is destroyed, so the pointer stays valid throughout.
    dialog->m_pDeviceConfig = &m_MifareConfig;
    dialog->ShowModal();
}
