/*
 * Builds form dialogs from sizers and keeps a read-only message control as tall as its text. A
 * caller makes a grid, adds its rows, may make a status line, and hands them to LayoutFormDialog,
 * which fits the dialog around them. Later calls of SetStatusLine measure the new text and, when
 * the height changes, lay out the top-level window again.
 */
#include "platform/ui/FormLayout.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <algorithm>

namespace ostrel::ui {

wxFlexGridSizer* MakeFormGrid()
{
    auto* grid = new wxFlexGridSizer(2, wxSize(12, 8));
    grid->AddGrowableCol(1);
    return grid;
}

void AddFormRow(wxFlexGridSizer* grid, wxWindow* parent, const wxString& label, wxWindow* field, bool expand)
{
    grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(field, expand ? 1 : 0, expand ? wxEXPAND : 0);
}

namespace {

// The height of the status line for `lines` lines of text.
int StatusHeight(wxTextCtrl* status, int lines)
{
    return status->GetSizeFromTextSize(-1, lines * status->GetCharHeight()).y;
}

} // namespace

wxTextCtrl* MakeStatusLine(wxWindow* parent, int id)
{
    auto* status = new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxTE_READONLY | wxTE_CENTRE | wxTE_MULTILINE | wxTE_NO_VSCROLL | wxTE_BESTWRAP);
    status->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    status->SetMinSize(wxSize(-1, StatusHeight(status, 1)));
    return status;
}

void SetStatusLine(wxTextCtrl* status, const wxString& text)
{
    status->ChangeValue(text);
    status->SetToolTip(text);
    // Lines the text takes at the line's width (blank for the margins).
    const int width = std::max(1, status->GetClientSize().x - 2 * status->GetCharWidth());
    int lines = 0;
    // The '\0' turns off escaping, so a backslash in the text stays as it is. Each paragraph's
    // width is divided rounding up: 450 pixels in a width of 200 give (450 + 199) / 200 = 3 lines,
    // and an empty paragraph still counts as one.
    for (const wxString& paragraph : wxSplit(text, '\n', '\0'))
        lines += std::max(1, (status->GetTextExtent(paragraph).x + width - 1) / width);
    lines = std::clamp(lines, 1, 4);
    const int height = StatusHeight(status, lines);
    // The window grows when its best height exceeds the present one, but keeps its size when a
    // shorter text follows.
    if (status->GetMinSize().y != height) {
        status->SetMinSize(wxSize(-1, height));
        if (wxWindow* top = wxGetTopLevelParent(status)) {
            top->Layout();
            top->SetSize(top->GetBestSize().y > top->GetSize().y ? wxSize(top->GetSize().x, top->GetBestSize().y)
                                                                : top->GetSize());
        }
    }
    // Paints the text at once, so it shows even when the caller goes on to block the UI thread.
    status->Update();
}

void LayoutFormDialog(wxDialog* dialog, wxSizer* grid, wxWindow* status, wxButton* side, const wxString& okLabel,
                      wxWindow* busy)
{
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    if (side)
        buttons->Add(side);
    if (busy)
        buttons->Add(busy, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 12);
    buttons->AddStretchSpacer();
    auto* standard = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(dialog, wxID_OK, okLabel);
    ok->SetDefault();
    standard->AddButton(ok);
    standard->AddButton(new wxButton(dialog, wxID_CANCEL, "Cancel"));
    standard->Realize();
    buttons->Add(standard, 0);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxEXPAND | wxALL, 16);
    if (status)
        top->Add(status, 0, wxEXPAND | wxLEFT | wxRIGHT, 16);
    top->Add(buttons, 0, wxEXPAND | wxALL, 12);
    dialog->SetSizerAndFit(top);
}

} // namespace ostrel::ui
