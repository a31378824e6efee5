#pragma once

// What the operation-mode pages of both generations share besides the clock
// and the schedules: their fixed choice lists and small control helpers.

#include <cstring>
#include <string_view>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/window.h>

#include "app/records/DeviceListItem.h"
#include "readers/pages/ChoiceTable.h"

namespace ostrel::readers::opmode {

inline constexpr ChoiceEntry kPrivateAuth[] = {{0, "Disable"}, {1, "Enable"}};
inline constexpr ChoiceEntry kFormatType[] = {{0, "Normal"}, {1, "Wiegand"}};
inline constexpr ChoiceEntry kOrder[] = {{0, "MSB"}, {1, "LSB"}};
inline constexpr ChoiceEntry kMifareReading[] = {{0, "Mifare Template"}, {1, "Mifare CSN only"}};
inline constexpr ChoiceEntry kIClassReading[] = {{0, "iCLASS Template"}, {1, "iCLASS CSN only"}, {2, "Secure ID only"}};
inline constexpr ChoiceEntry kDetectFace[] = {{0, "Not Use"}, {1, "Use"}};
inline constexpr ChoiceEntry kMatchingTimeout[] = {{3, "3 sec"},   {7, "7 sec"},   {10, "10 sec"},
                                                   {15, "15 sec"}, {20, "20 sec"}, {30, "30 sec"}};
inline constexpr int kMatchingTimeoutResetRow = 4; // "20 sec"
inline constexpr ChoiceEntry kServerMatching[] = {{0, "Disable"}, {1, "Enable"}};
inline constexpr ChoiceEntry kOneToNMode[] = {{1040, "Auto"}, {1041, "Ok / Function Key"}, {1042, "None"}};
inline constexpr ChoiceEntry kFastID[] = {{0, "Disable"}, {1, "Enable"}};
inline constexpr ChoiceEntry kInterphone[] = {{0, "Not Use"}, {1, "Use"}};

// The device list entry's kind of a reader reached through a virtual USB link:
// its card configuration is not asked.
inline constexpr uint32_t kKindNoCardConfig = CONN_VIRTUAL_USB;

inline std::string_view ModelText(const DeviceListItem& device)
{
    return {device.szModel, strnlen(device.szModel, sizeof device.szModel)};
}

// A list filled from its table.
inline wxChoice* MakeChoice(wxWindow* parent, std::span<const ChoiceEntry> table)
{
    auto* choice = new wxChoice(parent, wxID_ANY);
    FillChoice(choice, table);
    return choice;
}

// Selects the row of a stored value; a value with no row leaves the list as it was.
inline void ShowChoiceValue(wxChoice* choice, std::span<const ChoiceEntry> table, int value)
{
    const int row = FindChoiceRow(table, value);
    if (row >= 0)
        choice->SetSelection(row);
}

inline int ChosenValue(const wxChoice* choice, std::span<const ChoiceEntry> table, int fallback = 0)
{
    return SelectedChoiceValue(choice, table).value_or(fallback);
}

// A label and its control as one row of a two-column grid.
inline void AddRow(wxFlexGridSizer* grid, wxWindow* parent, const wxString& label, wxWindow* control)
{
    grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(control, 0, wxEXPAND);
}

// The "Card ID Format" group of both generations: format type, byte order
// and bit order.
inline wxStaticBoxSizer* MakeCardIDFormatGroup(wxWindow* body, wxChoice*& type, wxChoice*& byteOrder,
                                               wxChoice*& bitOrder)
{
    auto* formatBox = new wxStaticBoxSizer(wxVERTICAL, body, "Card ID Format");
    wxWindow* fbox = formatBox->GetStaticBox();
    auto* formatGrid = new wxFlexGridSizer(2, 4, 8);
    formatGrid->AddGrowableCol(1);
    type = MakeChoice(fbox, kFormatType);
    byteOrder = MakeChoice(fbox, kOrder);
    bitOrder = MakeChoice(fbox, kOrder);
    AddRow(formatGrid, fbox, "Format Type", type);
    AddRow(formatGrid, fbox, "Byte Order", byteOrder);
    AddRow(formatGrid, fbox, "Bit Order", bitOrder);
    formatBox->Add(formatGrid, 0, wxEXPAND | wxALL, 4);
    return formatBox;
}

// The page's controls sit on a body that scrolls when the tab is smaller than they need.
inline wxWindow* MakeBody(wxWindow* page)
{
    auto* body = new wxScrolledWindow(page, wxID_ANY);
    body->SetScrollRate(8, 8);
    return body;
}
inline void FinishBody(wxWindow* page, wxWindow* body, wxSizer* content)
{
    body->SetSizer(content);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(body, 1, wxEXPAND);
    page->SetSizer(sizer);
}

// Enables or disables a window's controls, the static boxes' own included.
inline void EnableDescendants(wxWindow* window, bool enable)
{
    for (wxWindow* child : window->GetChildren()) {
        child->Enable(enable);
        EnableDescendants(child, enable);
    }
}

// Shows a reader's card use (0 no card, 1 card, 2 template on the card) in
// the "not use" and "template" ticks; another value leaves them as they are.
inline void ShowCardUse(int cardUse, wxCheckBox* notUse, wxCheckBox* templateOnCard)
{
    if (cardUse < 0 || cardUse > 2)
        return;
    notUse->SetValue(cardUse == 0);
    templateOnCard->SetValue(cardUse == 2);
}

} // namespace ostrel::readers::opmode
