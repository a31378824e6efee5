/*
 * Lets the operator view and edit where the card header and templates lie on a Mifare or iCLASS
 * card, store that layout, and write it to chosen readers. Values pass from the controls through
 * the plain members into m_Layout, which is what gets stored or sent; loading runs the other way.
 * Saving and applying both go through TakeLayout, so a refused layout reaches neither the store
 * nor a reader. When m_pDeviceConfig is set before the dialog is initialised, the same window only
 * displays that reader's layout, with its fields locked and the action buttons hidden.
 */
#include "devices/SmartCardLayout.h"

#include <algorithm>
#include <climits>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/core/ManagerHub.h"
#include "app/core/SiteKeyText.h"
#include "app/records/ObLinkedList.h"
#include "app/records/ops/FleetOps.h"
#include "devices/SelectDeviceTreeDlg.h"
#include "platform/cardreader/DesktopCardReader.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/IntegerField.h"
#include "platform/ui/MessageBox.h"
#include "shell/StatusPopups.h"

namespace {

constexpr int IDS_FAIL_TO_WRITE_DEVICE = 10576;
constexpr int IDS_FAIL_TO_RECEIVE = 10772;
constexpr int IDS_FAIL_TO_SAVE = 10773;
constexpr int kStatusMs = 2000;

// Each value is the first block of a four-block sector, so a three-block header fits before the
// trailer: 4 covers blocks 4 to 6 and leaves trailer 7 alone.
constexpr int kMifareCisBlocks[] = {4, 8, 12, 16};
constexpr int kTemplateCounts[] = {0, 1, 2, 3, 4};
constexpr int kTemplateSizes[] = {254, 270, 286, 302, 318, 334, 350, 366, 382};

// The values that SetDefaultLayout puts into the dialog for one card kind. The count and size have
// to occur in kTemplateCounts and kTemplateSizes, because they are chosen by looking them up in
// the lists.
struct LayoutDefaults {
    int cis, count, size, start[4];
    int firstSizeItem; // the size item chosen before the stored size is looked for
};
// Template 2 starts 28 blocks after template 1 (8 to 36), which is seven whole four-block sectors.
// The last number is an item index, not a size: item 2 is 286, whereas the default size 334 is
// item 5.
constexpr LayoutDefaults kMifareDefaults = {4, 2, 334, {8, 36, 0, 0}, 2};
constexpr LayoutDefaults kIClassDefaults = {13, 2, 382, {19, 67, 0, 0}, 8};

const char* const kStartBlockLabels[4] = {"Template 1 Start Block", "Template 2 Start Block",
                                          "Template 3 Start Block", "Template 4 Start Block"};

// A list's item text and data are the value.
void FillList(wxComboBox* list, std::vector<int>& values, const int* first, const int* last)
{
    list->Clear();
    values.assign(first, last);
    for (int value : values)
        list->Append(wxString::Format("%d", value));
}

// The integer of typed text: leading blanks and digits; any other text is 0.
int TypedInteger(const wxString& text)
{
    const int64_t value = SiteKeyTextValue(text.utf8_string());
    // Clamping comes before the narrowing, since a plain cast could turn a huge number into a
    // plausible block: 4294967300 would become 4. Clamped, it becomes INT_MAX.
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

} // namespace

// Builds the controls for both card kinds and both modes; OnInitDialog later decides which of them
// show. That choice has to wait because m_pDeviceConfig is not yet known here.
CCardLayoutDialog::CCardLayoutDialog(int nKind, const wxString& title, wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, title), m_nKind(nKind)
{
    auto* grid = new wxFlexGridSizer(2, wxSize(12, 8));
    grid->AddGrowableCol(1);
    // A list and the edit that stands in its place in device mode share a row.
    auto addRow = [&](const wxString& label, wxWindow* list, wxWindow* edit) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* cell = new wxBoxSizer(wxHORIZONTAL);
        if (list)
            cell->Add(list, 1, wxEXPAND);
        if (edit)
            cell->Add(edit, 1, wxEXPAND);
        grid->Add(cell, 1, wxEXPAND);
    };
    const wxSize fieldSize(FromDIP(120), -1);
    m_comboCis = new wxComboBox(this, IDC_COMBO_CIS, wxEmptyString, wxDefaultPosition, fieldSize, 0, nullptr,
                                wxCB_DROPDOWN);
    m_comboTemplateCount = new wxComboBox(this, IDC_COMBO_TEMPLATE_COUNT, wxEmptyString, wxDefaultPosition,
                                          fieldSize, 0, nullptr, wxCB_READONLY);
    m_comboTemplateSize = new wxComboBox(this, IDC_COMBO_TEMPLATE_SIZE, wxEmptyString, wxDefaultPosition, fieldSize,
                                         0, nullptr, wxCB_READONLY);
    m_editCis = new wxTextCtrl(this, IDC_EDIT_CIS, wxEmptyString, wxDefaultPosition, fieldSize);
    m_editTemplateCount = new wxTextCtrl(this, IDC_EDIT_TEMPLATE_COUNT, wxEmptyString, wxDefaultPosition, fieldSize);
    m_editTemplateSize = new wxTextCtrl(this, IDC_EDIT_TEMPLATE_SIZE, wxEmptyString, wxDefaultPosition, fieldSize);
    addRow("CIS Index Block", m_comboCis, m_editCis);
    addRow("Number of Templates", m_comboTemplateCount, m_editTemplateCount);
    addRow("Template Size", m_comboTemplateSize, m_editTemplateSize);
    for (int i = 0; i < 4; ++i) {
        // The four edit ids are computed from the first one, so the ids of the start block fields
        // must stay consecutive.
        m_editStartBlock[i] = new wxTextCtrl(this, IDC_EDIT_START_BLOCK1 + i, wxEmptyString, wxDefaultPosition,
                                             fieldSize);
        addRow(kStartBlockLabels[i], nullptr, m_editStartBlock[i]);
    }

    m_btnSave = new wxButton(this, IDC_BUTTON_SAVE, "Save");
    m_btnApply = new wxButton(this, IDC_BUTTON_APPLY, "Apply to Devices");
    m_btnDefault = new wxButton(this, IDC_BUTTON_DEFAULT, "Default");
    m_btnClose = new wxButton(this, IDC_BUTTON_CLOSE, "Close");
    // Makes the Escape key act like the Close button, which ends the dialog without saving.
    SetEscapeId(IDC_BUTTON_CLOSE);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_btnSave, 0, wxRIGHT, 6);
    buttons->Add(m_btnApply, 0, wxRIGHT, 6);
    buttons->Add(m_btnDefault, 0);
    buttons->AddStretchSpacer();
    buttons->Add(m_btnClose, 0, wxLEFT, 18);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 16);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(top);
    CentreOnParent();

    Bind(wxEVT_INIT_DIALOG, &CCardLayoutDialog::OnInitDialog, this);
    Bind(wxEVT_TEXT, &CCardLayoutDialog::OnCisEditChange, this, IDC_COMBO_CIS);
    Bind(wxEVT_COMBOBOX, &CCardLayoutDialog::OnCisSelChange, this, IDC_COMBO_CIS);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SaveLayout(); }, IDC_BUTTON_SAVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ApplyToDevices(); }, IDC_BUTTON_APPLY);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetDefaultLayout(); }, IDC_BUTTON_DEFAULT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ostrel::ui::EndDialog(this, IDC_BUTTON_CLOSE); }, IDC_BUTTON_CLOSE);
}

// Visibility is settled before any values are loaded, because UpdateData skips hidden edits and
// would leave a field blank if it were shown only afterwards.
void CCardLayoutDialog::OnInitDialog(wxInitDialogEvent&)
{
    const bool deviceMode = m_pDeviceConfig != nullptr;
    // The CIS list is Mifare's; the iCLASS dialog always types its CIS block.
    m_comboCis->Show(IsMifare() && !deviceMode);
    m_editCis->Show(!IsMifare() || deviceMode);
    m_comboTemplateCount->Show(!deviceMode);
    m_comboTemplateSize->Show(!deviceMode);
    m_editTemplateCount->Show(deviceMode);
    m_editTemplateSize->Show(deviceMode);
    if (deviceMode)
        ShowDeviceConfig();
    else
        LoadLayout();
    // The constructor fitted the window with the lists and edits side by side. The minimum size is
    // worked out again now that one of each pair, and perhaps some buttons, are hidden.
    GetSizer()->SetSizeHints(this);
    Layout();
}

void CCardLayoutDialog::FillLists()
{
    if (IsMifare())
        FillList(m_comboCis, m_cisValues, std::begin(kMifareCisBlocks), std::end(kMifareCisBlocks));
    FillList(m_comboTemplateCount, m_countValues, std::begin(kTemplateCounts), std::end(kTemplateCounts));
    FillList(m_comboTemplateSize, m_sizeValues, std::begin(kTemplateSizes), std::end(kTemplateSizes));
}

// The fallback is returned when nothing is selected, as GetSelection then gives -1, and when the
// index lies beyond the values.
int CCardLayoutDialog::ChosenValue(wxComboBox* list, const std::vector<int>& values, int fallback) const
{
    const int item = list->GetSelection();
    return item >= 0 && item < static_cast<int>(values.size()) ? values[item] : fallback;
}

// When the value is not in the list, the selection stays as it was. LoadLayout relies on this by
// selecting a default item first and then trying the stored value.
bool CCardLayoutDialog::ChooseValue(wxComboBox* list, const std::vector<int>& values, int value)
{
    auto it = std::find(values.begin(), values.end(), value);
    if (it == values.end())
        return false;
    list->SetSelection(static_cast<int>(it - values.begin()));
    return true;
}

// With false the members go into the edits, with true the edits go into the members. Taking stops
// at the first refused field, by which time the fields before it have already been stored in their
// members.
bool CCardLayoutDialog::UpdateData(bool bSaveAndValidate)
{
    // The edits that stand in for lists are exchanged only where they show.
    struct Field {
        wxTextCtrl* edit;
        int* value;
    } fields[] = {{m_editCis, &m_nCisBlock},
                  {m_editTemplateCount, &m_nTemplateCount},
                  {m_editTemplateSize, &m_nTemplateSize},
                  {m_editStartBlock[0], &m_nStartBlock[0]},
                  {m_editStartBlock[1], &m_nStartBlock[1]},
                  {m_editStartBlock[2], &m_nStartBlock[2]},
                  {m_editStartBlock[3], &m_nStartBlock[3]}};
    for (const Field& field : fields) {
        // IsShown reports the edit's own flag, so this works even while the dialog itself is not
        // yet on screen. For a Mifare layout it leaves out the CIS edit, whose value comes from
        // the list instead.
        if (!field.edit->IsShown())
            continue;
        if (!bSaveAndValidate)
            ostrel::ui::ShowIntegerField(field.edit, *field.value);
        else if (!ostrel::ui::TakeIntegerField(field.edit, *field.value))
            return false;
    }
    return true;
}

// Fills the lists first, since both the defaults and the stored values are chosen by searching
// them. The stored layout is then read for this card kind and shown.
void CCardLayoutDialog::LoadLayout()
{
    const LayoutDefaults& defaults = IsMifare() ? kMifareDefaults : kIClassDefaults;
    FillLists();
    m_Layout = MifareLayout{};
    if (OSTREL_CALL(Fleet, SelectMifareLayout, m_nKind, &m_Layout) != 0) {
        if (!IsMifare()) {
            // The defaults are only shown here, not saved, so a failed read does not replace what
            // is stored.
            SetDefaultLayout();
            ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
            return;
        }
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_RECEIVE, wxOK | wxICON_ERROR, this);
        m_Layout = MifareLayout{};
    } else if (m_Layout.nCisBlock <= 0) {
        // Nothing stored yet: the defaults are stored.
        SetDefaultLayout();
        // SaveLayout also copies the controls into m_Layout, so the code below shows the very
        // defaults that were just set.
        SaveLayout();
    }

    if (IsMifare()) {
        if (!ChooseValue(m_comboCis, m_cisValues, m_Layout.nCisBlock)) {
            // A stored block outside the fixed choices gets an item of its own. With 20 stored,
            // the list becomes 4, 8, 12, 16, 20 and item 4 is selected; list and vector grow
            // together to keep their indexes matched.
            m_comboCis->Append(wxString::Format("%d", m_Layout.nCisBlock));
            m_cisValues.push_back(m_Layout.nCisBlock);
            m_comboCis->SetSelection(static_cast<int>(m_cisValues.size()) - 1);
        }
    } else {
        m_nCisBlock = m_Layout.nCisBlock;
    }
    m_comboTemplateCount->SetSelection(2);
    ChooseValue(m_comboTemplateCount, m_countValues, m_Layout.nTemplateCount);
    // Stays selected if the stored size is not one of the listed ones: 286 for Mifare, 382 for
    // iCLASS.
    m_comboTemplateSize->SetSelection(defaults.firstSizeItem);
    ChooseValue(m_comboTemplateSize, m_sizeValues, m_Layout.nTemplateSize);
    std::copy(std::begin(m_Layout.nStartBlock), std::end(m_Layout.nStartBlock), m_nStartBlock);
    UpdateData(false);
}

// Changes only what the dialog holds; nothing is stored until SaveLayout runs. FillLists must have
// run before, or the lookups find nothing to select.
void CCardLayoutDialog::SetDefaultLayout()
{
    const LayoutDefaults& defaults = IsMifare() ? kMifareDefaults : kIClassDefaults;
    if (IsMifare()) {
        ChooseValue(m_comboCis, m_cisValues, defaults.cis);
        // Set by hand because selecting an item from code does not raise the selection event that
        // would otherwise update it.
        m_Layout.nCisBlock = defaults.cis;
    } else {
        m_nCisBlock = defaults.cis;
    }
    ChooseValue(m_comboTemplateCount, m_countValues, defaults.count);
    ChooseValue(m_comboTemplateSize, m_sizeValues, defaults.size);
    std::copy(std::begin(defaults.start), std::end(defaults.start), m_nStartBlock);
    UpdateData(false);
}

// Gathers the controls into m_Layout and checks the result. On false, m_Layout may already hold
// the refused values, so callers must stop there and not use it.
bool CCardLayoutDialog::TakeLayout()
{
    if (!UpdateData(true))
        return false;
    // The Mifare CIS block is the one the list's handlers keep.
    if (!IsMifare())
        m_Layout.nCisBlock = m_nCisBlock;
    m_Layout.nTemplateCount = ChosenValue(m_comboTemplateCount, m_countValues, 0);
    m_Layout.nTemplateSize = ChosenValue(m_comboTemplateSize, m_sizeValues, 0);
    std::copy(std::begin(m_nStartBlock), std::end(m_nStartBlock), m_Layout.nStartBlock);
    // The header is checked first, and a refusal skips the template check, so the operator gets
    // one message at a time.
    return CheckHeaderBlock() && CheckTemplateBlocks();
}

// The header takes three blocks from its start. Starting at 5 it would cover 5, 6 and 7, and 7 is
// the trailer of that sector.
bool CCardLayoutDialog::CheckHeaderBlock()
{
    // A Mifare header across a sector trailer would overwrite the trailer's
    // keys and access bits and make the sector unusable for good.
    if (!IsMifare() || IsUsableHeaderBlock(m_Layout.nCisBlock))
        return true;
    ostrel::ui::MessageBox(wxString::Format("The card header cannot start at block %d: its three blocks must lie in "
                                            "one sector, before the sector trailer (for example 4, 8, 12 or 16).",
                                            m_Layout.nCisBlock),
                           wxOK | wxICON_EXCLAMATION, this);
    m_comboCis->SetFocus();
    return false;
}

bool CCardLayoutDialog::CheckTemplateBlocks()
{
    // A Mifare template on the header or on another template would overwrite
    // it at the next card write; one on a trailer, its sector's keys.
    if (!IsMifare())
        return true;
    const TemplatePlacementCheck check = CheckTemplatePlacement(m_Layout);
    if (check.placement == TemplatePlacement::Fits)
        return true;
    // The check counts templates from 0 and the messages from 1, while the edit that gets the
    // focus below is indexed with the number from 0.
    const int number = check.nTemplate + 1;
    const int start = m_Layout.nStartBlock[check.nTemplate];
    wxString message;
    switch (check.placement) {
    case TemplatePlacement::OffTheCard:
        message = wxString::Format("Template %d cannot start at block %d: a template's blocks lie between block 1 "
                                   "and block 255.",
                                   number, start);
        break;
    case TemplatePlacement::OnTrailer:
        message = wxString::Format("Template %d cannot start at block %d: that block is a sector trailer, which "
                                   "holds the sector's keys.",
                                   number, start);
        break;
    case TemplatePlacement::OnHeader:
        message = wxString::Format("Template %d cannot start at block %d: its blocks would overwrite the card header "
                                   "(blocks %d to %d).",
                                   number, start, m_Layout.nCisBlock, m_Layout.nCisBlock + 2);
        // The header's last block is its start plus 2, so a header at 4 is reported as blocks 4 to
        // 6.
        break;
    case TemplatePlacement::OnTemplate:
        message = wxString::Format("Template %d cannot start at block %d: its blocks would overwrite those of "
                                   "template %d.",
                                   number, start, check.nOther + 1);
        break;
    case TemplatePlacement::Fits: break;
    }
    ostrel::ui::MessageBox(message, wxOK | wxICON_EXCLAMATION, this);
    m_editStartBlock[check.nTemplate]->SetFocus();
    return false;
}

void CCardLayoutDialog::SaveLayout()
{
    if (!TakeLayout())
        return;
    if (OSTREL_CALL(Fleet, UpdateMifareLayout, m_nKind, &m_Layout) < 0)
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_SAVE, wxOK | wxICON_ERROR, this);
}

void CCardLayoutDialog::ApplyToDevices()
{
    // Checked before the picker opens, so that the operator does not choose readers for a layout
    // that is then refused.
    if (!TakeLayout())
        return;
    CSelectDeviceTreeDlg picker(IsMifare() ? DEVICE_FILTER_MIFARE : DEVICE_FILTER_ICLASS, false, wxEmptyString, this);
    if (picker.ShowModal() != wxID_OK)
        return;
    // The device list is reached through the picker, which stays in scope until the writing is
    // done.
    WriteLayoutToDevices(*picker.m_pChosenDevices);
}

// Takes the layout itself, so it does not depend on a check by its caller. The result is false
// only when the layout is refused; readers that fail are reported one by one and the loop goes on,
// so true does not mean that all were written.
bool CCardLayoutDialog::WriteLayoutToDevices(CObLinkedList& devices)
{
    if (!TakeLayout())
        return false;
    wxBusyCursor wait;
    for (DeviceListItem* device : devices.Items<DeviceListItem>()) {
        MifareConfig config{};
        // Control is switched off for the exchange and back on at the end of the pass, after
        // success and failure alike. An early continue or return in between would leave the reader
        // switched off.
        EnableDeviceControl(device, 0);
        // A read fails on any other result than 0, a write on a negative one.
        bool failed = (IsMifare() ? OSTREL_CALL(Fleet, GetMifareConfigFromDevice, device, &config)
                                  : OSTREL_CALL(Fleet, GetiClassConfigFromDevice, device, &config)) != 0;
        if (!failed) {
            // Only the layout part is replaced in the configuration just read, so the reader's
            // other settings are written back as they were. This is why a failed read must prevent
            // the write.
            config.layout = m_Layout;
            failed = (IsMifare() ? OSTREL_CALL(Fleet, SetMifareConfigToDevice, device, &config)
                                 : OSTREL_CALL(Fleet, SetiClassConfigToDevice, device, &config)) < 0;
        }
        if (failed)
            ShowMessageDlg(wxString::Format(ostrel::ui::LoadString(IDS_FAIL_TO_WRITE_DEVICE),
                                            DisplayDeviceID(device->nDeviceID)),
                           kStatusMs);
        EnableDeviceControl(device, 1);
    }
    return true;
}

// Shows the layout from m_pDeviceConfig without touching m_Layout or the stored layout.
void CCardLayoutDialog::ShowDeviceConfig()
{
    const MifareLayout& layout = m_pDeviceConfig->layout;
    m_nCisBlock = layout.nCisBlock;
    m_nTemplateCount = layout.nTemplateCount;
    m_nTemplateSize = layout.nTemplateSize;
    for (int i = 0; i < 4; ++i) {
        // A negative start block is not shown; the field keeps the value its member already had.
        if (layout.nStartBlock[i] >= 0)
            m_nStartBlock[i] = layout.nStartBlock[i];
    }
    UpdateData(false);
    for (wxTextCtrl* edit : {m_editCis, m_editTemplateCount, m_editTemplateSize, m_editStartBlock[0],
                             m_editStartBlock[1], m_editStartBlock[2], m_editStartBlock[3]})
        edit->SetEditable(false);
    m_btnSave->Hide();
    m_btnApply->Hide();
    m_btnDefault->Hide();
}

// Runs on every change of the text and checks nothing, because half-typed numbers are normal:
// typing 16 passes through 1. TakeLayout judges the final value.
void CCardLayoutDialog::OnCisEditChange(wxCommandEvent&)
{
    m_Layout.nCisBlock = TypedInteger(m_comboCis->GetValue());
}

void CCardLayoutDialog::OnCisSelChange(wxCommandEvent&)
{
    // Passing the current block as the fallback keeps it unchanged when the event arrives with no
    // item selected.
    m_Layout.nCisBlock = ChosenValue(m_comboCis, m_cisValues, m_Layout.nCisBlock);
}

// The two concrete dialogs add only a card kind and a title; the base class branches on the kind
// wherever the cards differ.
CSmartCardLayout::CSmartCardLayout(wxWindow* pParent) : CCardLayoutDialog(CARD_LAYOUT_MIFARE, "Mifare Layout", pParent)
{
}

CiClassCardLayout::CiClassCardLayout(wxWindow* pParent)
    : CCardLayoutDialog(CARD_LAYOUT_ICLASS, "iCLASS Layout", pParent)
{
}
