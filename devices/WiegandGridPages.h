#pragma once

// The two middle pages of the Wiegand format wizard: the format grid, where
// each bit of the frame is marked user ID, custom ID, even or odd parity or
// undefined, and the parity grid, where the bits each parity bit covers are
// chosen. Their logic is the windowless FormatGrid and ParityGrid; the pages
// show it and pass the operator's clicks on.

#include <wx/control.h>
#include <wx/wizard.h>

#include "app/records/WiegandFormat.h"
#include "devices/wiegand/WiegandGrid.h"

class CPSWiegandFormat;
class CPSWiegandParity;
class wxTextCtrl;
class wxToggleButton;
class wxButton;

// One owner-drawn bit cell: filled with the colour of its type, a raised edge
// (sunken while pressed or covered), its label centred in black.
class CWiegandCell : public wxControl {
public:
    CWiegandCell(wxWindow* parent, int id, int bit);

    int m_nBit;
    int m_nBitType = ostrel::wiegand::kBitUndefined;
    int m_nParityNumber = 0;

    virtual void OnBnClicked() = 0;

protected:
    wxSize DoGetBestClientSize() const override;
    virtual bool IsSunken() const { return m_bPressed; }
    virtual wxColour FillColour() const;
    virtual wxString Label() const;

    bool m_bPressed = false;

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
};

// A cell of the format grid.
class CWiegandBit : public CWiegandCell {
public:
    CWiegandBit(CPSWiegandFormat* page, int id, int bit);
    void OnBnClicked() override;

private:
    CPSWiegandFormat* m_pPage;
};

// A cell of the parity grid.
class CWiegandBitParity : public CWiegandCell {
public:
    CWiegandBitParity(CPSWiegandParity* page, int id, int bit);
    void OnBnClicked() override;

    bool m_bCovered = false;

protected:
    bool IsSunken() const override { return m_bCovered; }
    wxColour FillColour() const override;

private:
    CPSWiegandParity* m_pPage;
};

// Stores the parity number in a cell of either grid; a parity cell's label
// shows it ("E%d", "O%d").
void SetParityNumber(CWiegandCell* cell, int number);

class CPSWiegandFormat : public wxWizardPageSimple {
public:
    enum {
        IDD = 380,
        IDC_FIRST_BIT = 1616, // bits 0 to 63: 1616 to 1679
        IDC_TOTAL_BITS = 1683,
        IDC_ID_BITS = 1684,
        IDC_TOOL_USER_ID = 1685,
        IDC_TOOL_EVEN = 1686,
        IDC_TOOL_ODD = 1687,
        IDC_TOOL_UNDEFINED = 1688,
        IDC_APPLY = 1689,
        IDC_RESET_PARITY = 1111,
        IDC_TOOL_CUSTOM_ID = 2647,
    };

    explicit CPSWiegandFormat(wxWizard* parent);

    WiegandFormat* m_pFormat = nullptr;
    ostrel::wiegand::FormatGrid m_grid;
    CWiegandBit* m_cells[kWiegandMaxBits] = {};
    wxTextCtrl* m_editTotalBits = nullptr;
    wxTextCtrl* m_editIdBits = nullptr;
    wxButton* m_btnApply = nullptr;
    wxButton* m_btnResetParity = nullptr;
    wxToggleButton* m_tools[5] = {}; // I, C, E, O, undefined

    // Handlers, reachable from tests.
    void OnSetActive();
    // False (after the message) keeps the page.
    bool OnWizardNext();
    void SaveFormat();
    void OnCellClicked(int bit);
    void OnBnClickedApply();
    void OnBnClickedResetParity();
    void OnTool(int tool);
    // The total typed in its box (0 when it is no number).
    long ReadTotalBits() const;

private:
    void OnPageChanged(wxWizardEvent& event);
    void OnPageChanging(wxWizardEvent& event);
    // Cells, counters and the tool buttons from the grid.
    void ShowGrid();
};

class CPSWiegandParity : public wxWizardPageSimple {
public:
    enum {
        IDD = 381,
        IDC_FIRST_BIT = 1755, // bits 0 to 63: 1755 to 1818
        IDC_PREVIOUS = 1690,
        IDC_NEXT = 1691,
        IDC_INITIALIZE = 1692,
        IDC_TITLE = 1693,
    };

    CPSWiegandParity(wxWizard* parent, CPSWiegandFormat* formatPage);

    WiegandFormat* m_pFormat = nullptr;
    ostrel::wiegand::ParityGrid m_grid;
    CWiegandBitParity* m_cells[kWiegandMaxBits] = {};
    wxTextCtrl* m_editTitle = nullptr;
    wxButton* m_btnNext = nullptr;
    wxButton* m_btnPrevious = nullptr;
    wxButton* m_btnInitialize = nullptr;

    void OnShowWindow();
    void ShowParity(int index);
    void SaveParityMask();
    void OnCellClicked(int bit);
    void OnBnClickedNext();
    void OnBnClickedPrevious();
    void OnBnClickedInitialize();

private:
    void OnPageChanged(wxWizardEvent& event);
    void OnPageChanging(wxWizardEvent& event);
    void ShowGrid();

    CPSWiegandFormat* m_pFormatPage;
    wxFont m_fontTitle;
};

// Lays 64 cells out in four rows of sixteen, labelled with their first and
// last bit numbers on the left and right.
wxSizer* MakeBitGrid(wxWindow* page, wxWindow* const* cells);
