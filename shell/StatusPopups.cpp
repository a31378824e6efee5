/*
 * Draws the status popups and feeds them their text. The two free functions hand their arguments
 * to the main frame, which owns the windows; before there is a frame, a message falls back to a
 * message box and progress is dropped. The message and splash windows paint straight from their
 * public strings, so after changing one the window must be repainted to show it. The progress
 * window works through controls instead: set m_strText and m_nPercent, then call UpdateProgress,
 * which passes them on through m_strMessage and TransferDataToWindow.
 */
#include "shell/StatusPopups.h"

#include <wx/button.h>
#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "platform/ui/Images.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"
#include "shell/ProgressCtrlX.h"

namespace {
constexpr int IDS_PRODUCT_TITLE = 10540;
constexpr int IDS_OWNER_LINE = 10541;
constexpr int IDS_VERSION_TEXT = 10835;
constexpr int IDC_PROGRESS = 1734;
constexpr int IDC_PROGRESS_MESSAGE = 1735;

// The popups take no Enter: a key press meant for the main window must not
// close or trigger anything in them.
void SwallowEnter(wxWindow* window)
{
    // The char hook runs before the focused control gets the key, so leaving Enter unskipped keeps
    // it from pressing a button such as Cancel. Other keys, Escape among them, are skipped and
    // work as usual.
    window->Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& event) {
        if (event.GetKeyCode() != WXK_RETURN && event.GetKeyCode() != WXK_NUMPAD_ENTER)
            event.Skip();
    });
}

// The thin border of the popups without a caption (no window manager draws one).
void DrawThinBorder(wxDC& dc, const wxRect& rect)
{
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(rect);
}

// Draws one text of the splash in a font of `tenthsOfPoint` and `face`.
void DrawSplashText(wxDC& dc, int tenthsOfPoint, const wxString& face, const wxString& text, int alignment,
                    const wxRect& rect, bool ellipsize)
{
    // The size comes in tenths, so 160 gives a 16 point font and 80 an 8 point one.
    wxFont font(wxFontInfo(tenthsOfPoint / 10.0).FaceName(face));
    wxDCFontChanger changeFont(dc, font);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // Ellipsize measures with the font selected in the dc, so the font change has to come first.
    const wxString shown = ellipsize ? wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, rect.width) : text;
    dc.DrawLabel(shown, rect, alignment);
}
} // namespace

void ShowMessageDlg(const wxString& text, int hideAfterMs)
{
    // The fallback box waits for the operator, and hideAfterMs has no effect on it.
    if (CMainFrame* frame = GetMainFrame())
        frame->ShowMessageDlg(text, hideAfterMs);
    else
        ostrel::ui::MessageBox(text);
}

void ShowProgressDlg(const wxString& text, int percent)
{
    if (CMainFrame* frame = GetMainFrame())
        frame->ShowProgressDlg(text, percent);
}

CMessageDlg::CMessageDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxBORDER_SIMPLE | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT)
{
    // wxAutoBufferedPaintDC needs this style; in return OnPaint must fill the whole client area
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetClientSize(ConvertDialogToPixels(wxSize(395, 54)));
    SwallowEnter(this);
    Bind(wxEVT_PAINT, &CMessageDlg::OnPaint, this);
}

void CMessageDlg::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    DrawThinBorder(dc, GetClientRect());
    dc.SetFont(wxFont(wxFontInfo(wxSize(0, 21)).Bold().FaceName("Tahoma")));
    dc.SetTextForeground(GetForegroundColour());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // Works on a copy, since DrawLabel would split the text at line breaks. "A\r\nB" is drawn as A
    // and B with two spaces between, on one line.
    wxString line = m_strMessage;
    line.Replace("\r", " ");
    line.Replace("\n", " ");
    dc.DrawLabel(line, GetClientRect(), wxALIGN_CENTER);
}

CProgressDlg::CProgressDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, ostrel::ui::LoadString(IDS_PRODUCT_TITLE), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTAY_ON_TOP | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR)
{
    m_strMessage = "Message";
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Without autoresize the label keeps the width the sizer gave it, so a long status text ends
    // in an ellipsis and the layout stays put.
    m_stcMessage = new wxStaticText(this, IDC_PROGRESS_MESSAGE, m_strMessage, wxDefaultPosition, wxDefaultSize,
                                    wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    m_ctrlProgress = new CProgressCtrlX(this, IDC_PROGRESS);
    m_ctrlProgress->SetMinSize(wxSize(-1, ConvertDialogToPixels(wxSize(0, 12)).y));
    sizer->Add(m_stcMessage, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(m_ctrlProgress, 0, wxEXPAND | wxALL, 10);
    sizer->Add(new wxButton(this, wxID_CANCEL), 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(sizer);
    SetMinClientSize(ConvertDialogToPixels(wxSize(243, 62)));
    Fit();
    SwallowEnter(this);
    // Follows the show events, so the flag stays right whoever shows or hides the window.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        m_bVisible = event.IsShown() ? 1 : 0;
        event.Skip();
    });
    // Must come last, as it uses the bar created above.
    OnInitDialog();
}

void CProgressDlg::OnInitDialog()
{
    m_nPercent = 0;
    m_nShownPercent = 0;
    m_ctrlProgress->ApplyStandardLook();
}

bool CProgressDlg::TransferDataToWindow()
{
    // Setting a label repaints it, so an unchanged text is left alone to avoid flicker.
    if (m_stcMessage->GetLabel() != m_strMessage)
        m_stcMessage->SetLabel(m_strMessage);
    return wxDialog::TransferDataToWindow();
}

void CProgressDlg::UpdateProgress()
{
    ++m_nUpdateCount;
    // Held-back calls return before the text is copied, so a new text with an unchanged 50 percent
    // waits as well. The count also rises on calls that pass, so a changed percentage does not
    // restart the cycle.
    if (m_nUpdateCount <= 20 && m_nPercent == m_nShownPercent && m_nPercent != 0 && m_nPercent != 100)
        return;
    m_ctrlProgress->SetPos(m_nPercent);
    m_nShownPercent = m_nPercent;
    // An empty status text keeps the message shown before.
    if (!m_strText.empty())
        m_strMessage = m_strText;
    // The 31st call still updates the window, then the count starts again from 0.
    if (m_nUpdateCount > 30)
        m_nUpdateCount = 0;
    TransferDataToWindow();
}

CSplashDlg::CSplashDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxBORDER_SIMPLE | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_strTitle = ostrel::ui::LoadString(IDS_PRODUCT_TITLE);
    m_strOwner = ostrel::ui::LoadString(IDS_OWNER_LINE);
    SetClientSize(ConvertDialogToPixels(wxSize(187, 100)));
    CentreOnScreen();
    Bind(wxEVT_PAINT, &CSplashDlg::OnPaint, this);
}

void CSplashDlg::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    wxRect rc = GetClientRect();
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    DrawThinBorder(dc, rc);
    // Loaded at the first paint and kept for later ones. It is drawn before the texts so that they
    // lie on top of it.
    static const wxBitmap logo = ostrel::ui::LoadEmbeddedBitmap("splash_logo.png");
    if (logo.IsOk())
        dc.DrawBitmap(logo, (rc.width - logo.GetWidth()) / 2, (rc.height - logo.GetHeight()) / 2, true);
    rc.Deflate(5);
    dc.SetTextForeground(*wxBLACK);
    DrawSplashText(dc, 160, "Times New Roman", m_strTitle, wxALIGN_LEFT | wxALIGN_TOP, rc, true);
    DrawSplashText(dc, 80, "Tahoma", m_strOwner, wxALIGN_RIGHT | wxALIGN_BOTTOM, rc, false);
    // Lifts the status line above the owner line, which shares its corner. With a client height of
    // 200 the owner line ends at 195 and the status at 175.
    wxRect status = rc;
    status.height -= 20;
    DrawSplashText(dc, 100, "Tahoma", m_strStatus, wxALIGN_RIGHT | wxALIGN_BOTTOM, status, false);
}

CAboutDlg::CAboutDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "About VARNEK Ostrel")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY, ostrel::ui::LoadEmbeddedBitmap("app_icon_48.png")), 0,
             wxALIGN_TOP | wxRIGHT, 16);
    row->Add(new wxStaticText(this, 1948, ostrel::ui::LoadString(IDS_VERSION_TEXT)), 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row, 0, wxALL, 16);
    sizer->Add(CreateSeparatedButtonSizer(wxOK), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(sizer);
    // Centring uses the current size, so it follows the fit.
    CentreOnParent();
}
