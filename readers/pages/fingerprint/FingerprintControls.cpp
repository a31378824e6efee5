/*
 * Builds the fingerprint controls from a ControlSet and keeps them in step with a record it is
 * given but does not hold. Build comes first, since it fills m_lists and m_choices, which the
 * other methods walk by a common index. ShowDefaults and ShowRecord go from values to rows,
 * ChosenValue goes back from a row to a value, and storing that value is left to the page. The
 * enabling is done in two steps, EnableAll and then EnableForReader.
 */
#include "readers/pages/fingerprint/FingerprintControls.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "readers/pages/fingerprint/FingerprintChoices.h"

namespace ostrel::readers::fingerprint {
namespace {

// Adds two cells, label and text, which make one row only in a two-column grid. The control is
// returned so the page can set its text later.
wxTextCtrl* AddTextRow(wxWindow* parent, wxFlexGridSizer* grid, const char* label)
{
    grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    auto* text = new wxTextCtrl(parent, wxID_ANY, kDisableText, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    // Wide enough for the longest text it shows.
    text->SetMinSize(wxSize(text->GetTextExtent(TemplateTypeText(0)).x + 32, -1));
    grid->Add(text, 1, wxEXPAND);
    return text;
}

} // namespace

// Call it once per object: the controls are appended to m_choices, and a second call would break
// the match with m_lists. Members for parts the set leaves out stay null.
wxSizer* FingerprintControls::Build(wxWindow* page, const ControlSet& set)
{
    // Only the span is kept, so the table behind it must outlive the controls; the tables in
    // FingerprintChoices are static.
    m_lists = set.lists;

    // "Fingerprint": a label and a list per field.
    auto* fingerprint = new wxStaticBoxSizer(wxVERTICAL, page, "Fingerprint");
    wxStaticBox* box = fingerprint->GetStaticBox();
    // Two columns of label and list, filled row by row.
    auto* grid = new wxFlexGridSizer(4, 6, 12);
    grid->AddGrowableCol(1);
    grid->AddGrowableCol(3);
    for (size_t index = 0; index < m_lists.size(); ++index) {
        const FingerprintList& list = m_lists[index];
        // Odd indexes fall in the right-hand pair of columns and get a gap of 16 on the left.
        // Index 0 starts at the edge, and index 1 stands apart from the list before it.
        grid->Add(new wxStaticText(box, wxID_ANY, list.pszLabel), 0, wxALIGN_CENTER_VERTICAL |
                  (index % 2 ? wxLEFT : 0), 16);
        auto* choice = new wxChoice(box, wxID_ANY);
        FillChoice(choice, list.table);
        grid->Add(choice, 1, wxEXPAND);
        m_choices.push_back(choice);
    }
    fingerprint->Add(grid, 0, wxEXPAND | wxALL, 8);
    if (set.bCheckDuplicate) {
        m_checkDuplicate = new wxCheckBox(box, wxID_ANY, "Check Duplicate FP");
        fingerprint->Add(m_checkDuplicate, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    }

    // "Template Option": what the reader reports, and its template mode.
    auto* option = new wxStaticBoxSizer(wxVERTICAL, page, "Template Option");
    wxStaticBox* optionBox = option->GetStaticBox();
    auto* texts = new wxFlexGridSizer(2, 6, 12);
    texts->AddGrowableCol(1);
    m_editTemplateType = AddTextRow(optionBox, texts, "Template Type");
    if (set.bEncryption)
        m_editEncryption = AddTextRow(optionBox, texts, "Encryption");
    if (set.bTemplateMode) {
        texts->Add(new wxStaticText(optionBox, wxID_ANY, "Template Mode"), 0, wxALIGN_CENTER_VERTICAL);
        // The two radios share one sizer so that together they take a single cell beside their
        // label.
        auto* radios = new wxBoxSizer(wxHORIZONTAL);
        // wxRB_GROUP starts a new group and the next button joins it, so choosing one clears the
        // other.
        m_radioOneTemplate =
            new wxRadioButton(optionBox, wxID_ANY, "1 Template", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
        m_radioTwoTemplates = new wxRadioButton(optionBox, wxID_ANY, "2 Template");
        radios->Add(m_radioOneTemplate, 0, wxRIGHT, 12);
        radios->Add(m_radioTwoTemplates);
        texts->Add(radios, 0, wxALIGN_CENTER_VERTICAL);
    }
    option->Add(texts, 0, wxEXPAND | wxALL, 8);

    // Under the lists: the template option, and the sensor beside it.
    auto* below = new wxBoxSizer(wxHORIZONTAL);
    below->Add(option, 0, wxALIGN_TOP);
    if (set.bCalibration) {
        auto* sensor = new wxStaticBoxSizer(wxVERTICAL, page, "Sensor Setting");
        m_groupSensor = sensor->GetStaticBox();
        m_btnCalibration = new wxButton(m_groupSensor, wxID_ANY, "Calibration");
        sensor->Add(m_btnCalibration, 0, wxALL, 8);
        below->Add(sensor, 0, wxALIGN_TOP | wxLEFT, 16);
    }

    // The sizer is returned without being set; the page has to pass it to SetSizer.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(fingerprint, 0, wxLEFT | wxRIGHT | wxTOP, 16);
    sizer->Add(below, 0, wxALL, 16);
    return sizer;
}

void FingerprintControls::ShowDefaults()
{
    for (size_t index = 0; index < m_lists.size(); ++index)
        if (m_lists[index].nDefault != kKeepRow)
            SelectChoiceValue(m_choices[index], m_lists[index].table, m_lists[index].nDefault);
}

// The record must not be null and must have the layout of m_lists' offsets. For the Kavio a stored
// fast mode of 1721 is looked up in the table and selects row 2, "Fast".
void FingerprintControls::ShowRecord(const uint8_t* record)
{
    for (size_t index = 0; index < m_lists.size(); ++index) {
        const int row = FindChoiceRow(m_lists[index].table, FieldValue(record, m_lists[index]));
        if (row >= 0)
            m_choices[index]->SetSelection(row);
    }
}

std::optional<int> FingerprintControls::ChosenValue(size_t list) const
{
    // Covers an index past the end and the time before Build, when there are no lists. The result
    // is the row's code, so "Yes" on row 0 of "View Image" gives 1.
    if (list >= m_choices.size())
        return std::nullopt;
    return SelectedChoiceValue(m_choices[list], m_lists[list].table);
}

void FingerprintControls::EnableAll(bool enable)
{
    for (wxChoice* choice : m_choices)
        choice->Enable(enable);
    // Controls the set did not ask for are null here and are skipped.
    for (wxWindow* window : std::initializer_list<wxWindow*>{m_editTemplateType, m_editEncryption, m_radioOneTemplate,
                                                             m_radioTwoTemplates, m_checkDuplicate, m_groupSensor,
                                                             m_btnCalibration})
        if (window)
            window->Enable(enable);
}

// Has to follow EnableAll(true), which turns these controls on for any reader and would undo what
// is decided here.
void FingerprintControls::EnableForReader(const DeviceListItem* device, bool mayModifyDevices)
{
    // Some tables have no such list; ListOf then gives null and the step is skipped.
    if (wxChoice* server = ListOf("Server Matching"))
        server->Enable(device && OffersServerMatching(*device));
    if (m_btnCalibration) {
        const bool calibrates = device && HasCalibratingSensor(*device) && mayModifyDevices;
        // The box is switched with its button, so the whole group looks off. It exists whenever
        // the button does, as Build makes them together.
        m_groupSensor->Enable(calibrates);
        m_btnCalibration->Enable(calibrates);
    }
}

wxChoice* FingerprintControls::ListOf(std::string_view label) const
{
    const size_t index = IndexOf(label);
    return index < m_choices.size() ? m_choices[index] : nullptr;
}

// An unknown label gives the number of lists, an index past the end, which ListOf turns into null.
// Callers must compare the result with the size before using it.
size_t FingerprintControls::IndexOf(std::string_view label) const
{
    for (size_t index = 0; index < m_lists.size(); ++index)
        if (label == m_lists[index].pszLabel)
            return index;
    return m_lists.size();
}

} // namespace ostrel::readers::fingerprint
