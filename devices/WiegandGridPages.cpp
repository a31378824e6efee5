/*
 * Draws the 64-bit grids of two wizard pages and hands the operator's clicks to the windowless
 * grid objects that decide what they mean. A click runs from a cell's mouse handlers through
 * OnBnClicked to its page's OnCellClicked, into m_grid, and back through ShowGrid, which copies
 * the grid's state into the cells and repaints them. Both pages work on a WiegandFormat record
 * behind m_pFormat, which must be set before a page is shown. The parity page also takes the
 * format page's live grid, because SaveFormat brings the record up to date only later.
 */
#include "devices/WiegandGridPages.h"

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/valtext.h>

#include "platform/ui/MessageBox.h"

using namespace ostrel::wiegand;

namespace {

// Two shades of one bit type: the plain one, and the darker one for a parity-page cell that the
// parity bit on show covers.
struct CellColours {
    wxColour fill;
    wxColour covered;
};

// The type number is the row index, so the rows must keep the order of the kBit constants. Each
// covered shade is the plain one less 20 per channel, as 174, 253, 172 gives 154, 233, 152. A type
// outside the range takes the undefined row instead of reading past the table.
const CellColours& ColoursOf(int type)
{
    static const CellColours colours[] = {
        {wxColour(174, 253, 172), wxColour(154, 233, 152)}, // user ID
        {wxColour(175, 238, 238), wxColour(155, 218, 218)}, // custom ID
        {wxColour(253, 206, 172), wxColour(233, 186, 152)}, // even parity
        {wxColour(222, 203, 254), wxColour(202, 183, 234)}, // odd parity
        {wxColour(222, 242, 231), wxColour(202, 222, 211)}, // undefined
    };
    return colours[(type >= kBitUserId && type <= kBitUndefined) ? type : kBitUndefined];
}

const wxColour kDisabledFill(192, 192, 192);

// Two-tone edges of one pixel: top and left in `topLeft`, bottom and right in `bottomRight`.
void DrawEdge(wxDC& dc, wxRect rect, const wxColour& topLeft, const wxColour& bottomRight)
{
    dc.SetPen(wxPen(topLeft));
    dc.DrawLine(rect.GetLeft(), rect.GetBottom(), rect.GetLeft(), rect.GetTop());
    dc.DrawLine(rect.GetLeft(), rect.GetTop(), rect.GetRight(), rect.GetTop());
    dc.SetPen(wxPen(bottomRight));
    dc.DrawLine(rect.GetRight(), rect.GetTop(), rect.GetRight(), rect.GetBottom());
    // DrawLine leaves out its end point, so this line runs one pixel past the left edge to include
    // the bottom-left corner. In a cell 26 wide it goes from x = 25 to x = -1 and colours x = 0,
    // over the pixel the first line put there.
    dc.DrawLine(rect.GetRight(), rect.GetBottom(), rect.GetLeft() - 1, rect.GetBottom());
}

// The conversions are %ld, so both arguments must be passed as long; wxString::Format checks
// argument types.
const char kIdBitsRange[] = "Please set an user ID Bits between %ld and %ld";
const char kTooManyFields[] =
    "The format has %d fields; a Wiegand format can hold at most %d.\nJoin neighbouring bits of one kind into fewer fields.";

} // namespace

// ---- Cells ----

CWiegandCell::CWiegandCell(wxWindow* parent, int id, int bit)
    : wxControl(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE), m_nBit(bit)
{
    // wxAutoBufferedPaintDC in OnPaint requires this style; it also stops the system from erasing
    // the background first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CWiegandCell::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CWiegandCell::OnLeftDown, this);
    // The second press of a quick pair arrives as a double click instead of a button-down. Without
    // this binding, fast clicking would lose every other click.
    Bind(wxEVT_LEFT_DCLICK, &CWiegandCell::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CWiegandCell::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CWiegandCell::OnCaptureLost, this);
}

// Cells are created with the default size, so this is the size the sizer of MakeBitGrid gives
// them, scaled to the display's resolution.
wxSize CWiegandCell::DoGetBestClientSize() const
{
    return FromDIP(wxSize(26, 24));
}

// A disabled cell is grey whatever its type, so its colour says nothing about m_nBitType; the
// label is still drawn.
wxColour CWiegandCell::FillColour() const
{
    return IsEnabled() ? ColoursOf(m_nBitType).fill : kDisabledFill;
}

wxString CWiegandCell::Label() const
{
    return wxString::FromUTF8(CellLabel(m_nBitType, m_nParityNumber));
}

void CWiegandCell::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxRect rect = GetClientRect();
    dc.SetBrush(wxBrush(FillColour()));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(rect);
    const wxColour light(255, 255, 255), shadow(128, 128, 128), dark(64, 64, 64);
    // For a parity cell this means covered, not pressed, so pressing one does not change its edge
    // until the click has been handled.
    if (IsSunken()) {
        DrawEdge(dc, rect, shadow, light);
        DrawEdge(dc, wxRect(rect).Deflate(1), dark, wxColour(224, 224, 224));
    } else {
        // Raised outside, sunken inside.
        DrawEdge(dc, rect, light, shadow);
        // The inner ring swaps the two colours of the outer one, which makes the border look like
        // a ridge rather than a plain raised button.
        DrawEdge(dc, wxRect(rect).Deflate(1), shadow, light);
    }
    dc.SetTextForeground(*wxBLACK);
    dc.SetFont(GetFont());
    dc.DrawLabel(Label(), rect, wxALIGN_CENTER);
}

// Starts a click but does not carry it out. The mouse is captured so that the release reaches this
// cell even when the pointer has left it by then.
void CWiegandCell::OnLeftDown(wxMouseEvent&)
{
    if (!IsEnabled())
        return;
    m_bPressed = true;
    if (!HasCapture())
        CaptureMouse();
    Refresh();
}

// Completes the click only if the button went down on this cell and comes up inside it; dragging
// off before the release cancels it.
void CWiegandCell::OnLeftUp(wxMouseEvent& event)
{
    if (!m_bPressed)
        return;
    // Cleared before the capture is released and before OnBnClicked, so the repaint that follows
    // the click shows the cell raised again.
    m_bPressed = false;
    if (HasCapture())
        ReleaseMouse();
    Refresh();
    if (GetClientRect().Contains(event.GetPosition()))
        OnBnClicked();
}

// The system took the capture away, for instance for another window. The press is dropped without
// a click, and ReleaseMouse is not called because there is nothing left to release. wxWidgets
// expects a window that captures the mouse to handle this event.
void CWiegandCell::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    m_bPressed = false;
    Refresh();
}

CWiegandBit::CWiegandBit(CPSWiegandFormat* page, int id, int bit) : CWiegandCell(page, id, bit), m_pPage(page) {}

void CWiegandBit::OnBnClicked()
{
    m_pPage->OnCellClicked(m_nBit);
}

CWiegandBitParity::CWiegandBitParity(CPSWiegandParity* page, int id, int bit)
    : CWiegandCell(page, id, bit), m_pPage(page)
{
}

void CWiegandBitParity::OnBnClicked()
{
    m_pPage->OnCellClicked(m_nBit);
}

// Adds the covered shade to the base rule, so a covered bit shows by colour as well as by its
// sunken edge.
wxColour CWiegandBitParity::FillColour() const
{
    if (!IsEnabled())
        return kDisabledFill;
    return m_bCovered ? ColoursOf(m_nBitType).covered : ColoursOf(m_nBitType).fill;
}

// The Refresh here also brings out a new type or covered flag, since assigning those members
// repaints nothing. Both ShowGrid methods therefore set them first and call this last.
void SetParityNumber(CWiegandCell* cell, int number)
{
    cell->m_nParityNumber = number;
    cell->Refresh();
}

// The 18 columns are a label, sixteen cells and a label. Row 1, for example, reads 16, then cells
// 16 to 31, then 31. The cells must already be children of the page, and the array must hold 64 of
// them in bit order.
wxSizer* MakeBitGrid(wxWindow* page, wxWindow* const* cells)
{
    auto* grid = new wxFlexGridSizer(18, wxSize(1, 1));
    for (int row = 0; row < 4; ++row) {
        grid->Add(new wxStaticText(page, wxID_ANY, wxString::Format("%d", row * 16)), 0,
                  wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT | wxRIGHT, 6);
        for (int col = 0; col < 16; ++col)
            grid->Add(cells[row * 16 + col], 0);
        grid->Add(new wxStaticText(page, wxID_ANY, wxString::Format("%d", row * 16 + 15)), 0,
                  wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    }
    return grid;
}

// ---- Format page ----

CPSWiegandFormat::CPSWiegandFormat(wxWizard* parent) : wxWizardPageSimple(parent)
{
    SetName("Wiegand Configuration - Format");
    for (int bit = 0; bit < kWiegandMaxBits; ++bit)
        m_cells[bit] = new CWiegandBit(this, IDC_FIRST_BIT + bit, bit);

    m_editTotalBits = new wxTextCtrl(this, IDC_TOTAL_BITS, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(60, -1)),
                                     0, wxTextValidator(wxFILTER_DIGITS));
    // Two digits allow up to 99, more than the 64 cells, so the length limit alone does not keep
    // the total in range.
    m_editTotalBits->SetMaxLength(2);
    m_btnApply = new wxButton(this, IDC_APPLY, "Apply");
    m_editIdBits = new wxTextCtrl(this, IDC_ID_BITS, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(60, -1)),
                                  wxTE_READONLY);
    m_btnResetParity = new wxButton(this, IDC_RESET_PARITY, "Reset Parity");

    auto* totals = new wxBoxSizer(wxHORIZONTAL);
    totals->Add(new wxStaticText(this, wxID_ANY, "Total Bits"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    totals->Add(m_editTotalBits, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    totals->Add(m_btnApply, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 18);
    totals->Add(new wxStaticText(this, wxID_ANY, "ID Bits"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    totals->Add(m_editIdBits, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 18);
    totals->AddStretchSpacer();
    totals->Add(m_btnResetParity, 0, wxALIGN_CENTER_VERTICAL);

    // The position in this table is the tool number that OnTool stores in the grid, and m_tools is
    // also indexed with the kBit constants. The order must therefore follow those constants; the
    // control IDs are not consecutive, so they cannot stand in for it.
    static const struct {
        int id;
        const char* mark;
        const char* label;
    } kTools[] = {{IDC_TOOL_USER_ID, "I", "User ID"},
                  {IDC_TOOL_CUSTOM_ID, "C", "Custom ID"},
                  {IDC_TOOL_EVEN, "E", "Even Parity"},
                  {IDC_TOOL_ODD, "O", "Odd Parity"},
                  {IDC_TOOL_UNDEFINED, "", "Undefined"}};
    auto* tools = new wxBoxSizer(wxHORIZONTAL);
    for (int tool = 0; tool < 5; ++tool) {
        m_tools[tool] = new wxToggleButton(this, kTools[tool].id, kTools[tool].mark, wxDefaultPosition,
                                           wxDefaultSize, wxBU_EXACTFIT);
        m_tools[tool]->SetMinSize(FromDIP(wxSize(36, -1)));
        tools->Add(m_tools[tool], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        tools->Add(new wxStaticText(this, wxID_ANY, kTools[tool].label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 14);
        m_tools[tool]->Bind(wxEVT_TOGGLEBUTTON, [this, tool](wxCommandEvent&) { OnTool(tool); });
    }

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(totals, 0, wxEXPAND | wxBOTTOM, 10);
    top->Add(MakeBitGrid(this, reinterpret_cast<wxWindow* const*>(m_cells)), 0, wxALIGN_CENTER_HORIZONTAL);
    top->Add(tools, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, 12);
    SetSizer(top);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedApply(); }, IDC_APPLY);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedResetParity(); }, IDC_RESET_PARITY);
    // The wizard sends these events to the page itself: the first once it is on show, the second
    // before it is left.
    Bind(wxEVT_WIZARD_PAGE_CHANGED, &CPSWiegandFormat::OnPageChanged, this);
    Bind(wxEVT_WIZARD_PAGE_CHANGING, &CPSWiegandFormat::OnPageChanging, this);
}

void CPSWiegandFormat::OnPageChanged(wxWizardEvent&)
{
    OnSetActive();
}

void CPSWiegandFormat::OnPageChanging(wxWizardEvent& event)
{
    // Going back skips the checks, so an unfinished format does not trap the operator on this
    // page.
    if (event.GetDirection() && !OnWizardNext())
        event.Veto();
}

// Runs on every arrival, by Next or by Back, and rebuilds the grid from the record. The format
// type then decides what can be edited: everything for custom, the total with the user ID and
// undefined tools for pass-through, nothing for the 26-bit format.
void CPSWiegandFormat::OnSetActive()
{
    // The page name doubles as the wizard's title, which is why the constructors set it to
    // readable text.
    GetParent()->SetLabel(GetName());
    m_grid.ShowFormat(*m_pFormat);
    const uint32_t type = m_pFormat->nFormatType;
    const bool custom = type == WIEGAND_FORMAT_CUSTOM;
    const bool editable = custom || type == WIEGAND_FORMAT_PASS_THROUGH;
    m_btnApply->Enable(editable);
    m_editTotalBits->Enable(editable);
    m_tools[kBitUserId]->Enable(editable);
    m_tools[kBitUndefined]->Enable(editable);
    m_tools[kBitCustomId]->Enable(custom);
    m_tools[kBitEvenParity]->Enable(custom);
    m_tools[kBitOddParity]->Enable(custom);
    m_btnResetParity->Enable(custom);
    m_editTotalBits->ChangeValue(wxString::Format("%d", m_grid.nTotalBits));
    for (wxToggleButton* tool : m_tools)
        tool->SetValue(false);
    ShowGrid();
}

// Copies the grid into the cells and the ID count. The Total Bits box and the tool buttons are
// left alone, so a total typed but not yet applied survives a click on a cell.
void CPSWiegandFormat::ShowGrid()
{
    for (int bit = 0; bit < kWiegandMaxBits; ++bit) {
        CWiegandBit* cell = m_cells[bit];
        const FormatCell& state = m_grid.cells[bit];
        cell->Enable(state.bEnabled);
        cell->m_nBitType = state.nType;
        SetParityNumber(cell, state.nParityNumber);
    }
    m_editIdBits->ChangeValue(wxString::Format("%d", m_grid.nUserIdCount));
}

long CPSWiegandFormat::ReadTotalBits() const
{
    long total = 0;
    if (!m_editTotalBits->GetValue().ToLong(&total))
        return 0;
    return total;
}

bool CPSWiegandFormat::OnWizardNext()
{
    const long total = ReadTotalBits();
    // The limit is the total as typed, applied or not: 24 user ID bits with 20 in the box are
    // refused. An empty box reads as 0 and refuses any count.
    if (m_grid.nUserIdCount == 0 || m_grid.nUserIdCount > total) {
        ostrel::ui::MessageBox(wxString::Format(kIdBitsRange, 1L, total), wxOK | wxICON_EXCLAMATION, this);
        return false;
    }
    if (m_pFormat->nFormatType == WIEGAND_FORMAT_CUSTOM) {
        // Only a custom format is divided into fields by the operator's marks, so only there can
        // too many separate runs exceed what the record holds.
        const int fields = m_grid.CountFields(*m_pFormat);
        if (fields > kWiegandMaxFields) {
            ostrel::ui::MessageBox(wxString::Format(kTooManyFields, fields, kWiegandMaxFields),
                                   wxOK | wxICON_EXCLAMATION, this);
            return false;
        }
    }
    return true;
}

void CPSWiegandFormat::SaveFormat()
{
    m_grid.SaveFormat(*m_pFormat);
}

void CPSWiegandFormat::OnCellClicked(int bit)
{
    // Click reports whether the grid changed; a click without effect costs no repaint of the 64
    // cells.
    if (m_grid.Click(bit))
        ShowGrid();
}

void CPSWiegandFormat::OnBnClickedApply()
{
    m_grid.Apply(ReadTotalBits(), *m_pFormat);
    ShowGrid();
}

void CPSWiegandFormat::OnBnClickedResetParity()
{
    m_grid.ResetParity();
    ShowGrid();
}

void CPSWiegandFormat::OnTool(int tool)
{
    m_grid.nCurrentTool = tool;
    // Makes the five toggle buttons act as a radio group. Pressing the chosen tool again would pop
    // it up, and this sets it back down; SetValue sends no event, so OnTool is not entered again.
    for (int other = 0; other < 5; ++other)
        m_tools[other]->SetValue(other == tool);
}

// ---- Parity page ----

CPSWiegandParity::CPSWiegandParity(wxWizard* parent, CPSWiegandFormat* formatPage)
    : wxWizardPageSimple(parent), m_pFormatPage(formatPage),
      m_fontTitle(wxFontInfo(wxSize(0, 22)).FaceName("Tahoma").Bold())
{
    SetName("Wiegand Configuration - Parity");
    m_editTitle = new wxTextCtrl(this, IDC_TITLE, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxTE_READONLY | wxTE_CENTRE | wxBORDER_NONE);
    m_editTitle->SetFont(m_fontTitle);
    // With the page's own colour and no border, the read-only box looks like a heading.
    m_editTitle->SetBackgroundColour(GetBackgroundColour());
    for (int bit = 0; bit < kWiegandMaxBits; ++bit)
        m_cells[bit] = new CWiegandBitParity(this, IDC_FIRST_BIT + bit, bit);
    m_btnPrevious = new wxButton(this, IDC_PREVIOUS, "<<");
    m_btnNext = new wxButton(this, IDC_NEXT, ">>");
    m_btnInitialize = new wxButton(this, IDC_INITIALIZE, "Initalialize");

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_btnPrevious, 0, wxRIGHT, 6);
    buttons->Add(m_btnNext, 0, wxRIGHT, 18);
    buttons->Add(m_btnInitialize, 0);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_editTitle, 0, wxEXPAND | wxBOTTOM, 10);
    top->Add(MakeBitGrid(this, reinterpret_cast<wxWindow* const*>(m_cells)), 0, wxALIGN_CENTER_HORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, 12);
    SetSizer(top);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedPrevious(); }, IDC_PREVIOUS);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedNext(); }, IDC_NEXT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedInitialize(); }, IDC_INITIALIZE);
    Bind(wxEVT_WIZARD_PAGE_CHANGED, &CPSWiegandParity::OnPageChanged, this);
    Bind(wxEVT_WIZARD_PAGE_CHANGING, &CPSWiegandParity::OnPageChanging, this);
}

void CPSWiegandParity::OnPageChanged(wxWizardEvent&)
{
    OnShowWindow();
}

void CPSWiegandParity::OnPageChanging(wxWizardEvent&)
{
    // Saved in both directions and without a veto, so Back keeps the coverage too. This event
    // comes before the next page's changed event, so the masks are in the record by the time the
    // alternative-value page calls SaveFormat.
    SaveParityMask();
}

// Builds the parity grid from the record together with the format page's grid, so that page must
// have been filled first. The button states are set here and not in ShowGrid, so they hold until
// the page is shown again.
void CPSWiegandParity::OnShowWindow()
{
    GetParent()->SetLabel(GetName());
    m_grid.Show(*m_pFormat, m_pFormatPage->m_grid);
    m_btnNext->Enable(m_grid.bNavigationEnabled);
    m_btnPrevious->Enable(m_grid.bNavigationEnabled);
    m_btnInitialize->Enable(m_grid.bInitializeEnabled);
    ShowGrid();
}

void CPSWiegandParity::ShowGrid()
{
    for (int bit = 0; bit < kWiegandMaxBits; ++bit) {
        CWiegandBitParity* cell = m_cells[bit];
        const ParityCell& state = m_grid.cells[bit];
        cell->Enable(state.bEnabled);
        cell->m_nBitType = state.nType;
        cell->m_bCovered = state.bCovered;
        SetParityNumber(cell, state.nParityNumber);
    }
    m_editTitle->ChangeValue(wxString::FromUTF8(m_grid.strTitle));
}

// Shows the parity bit of the given index without saving first; a caller that wants the current
// coverage in the record calls SaveParityMask before this.
void CPSWiegandParity::ShowParity(int index)
{
    m_grid.ShowParity(*m_pFormat, index);
    ShowGrid();
}

void CPSWiegandParity::SaveParityMask()
{
    m_grid.SaveParityMask(*m_pFormat);
}

void CPSWiegandParity::OnCellClicked(int bit)
{
    m_grid.Click(bit);
    ShowGrid();
}

void CPSWiegandParity::OnBnClickedNext()
{
    m_grid.Next(*m_pFormat);
    ShowGrid();
}

void CPSWiegandParity::OnBnClickedPrevious()
{
    m_grid.Previous(*m_pFormat);
    ShowGrid();
}

void CPSWiegandParity::OnBnClickedInitialize()
{
    m_grid.Initialize();
    ShowGrid();
}
