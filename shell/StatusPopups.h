#pragma once

// The three popups that tell the operator what the console is doing while a
// library call blocks it: the message window (one line of large text), the
// progress window (a text and a gradient bar with its percentage) and the
// splash window shown while the main frame builds itself. The main frame owns
// them and shows them through its ShowMessageDlg, ShowProgressDlg and
// ShowSplashText; other code uses the two free functions.

#include <wx/dialog.h>

class CProgressCtrlX;
class wxStaticText;

// Shows `text` in the message window; it hides by itself after `hideAfterMs`
// (2000 as a rule), or stays until HideMessageDlgs when 0.
void ShowMessageDlg(const wxString& text, int hideAfterMs);
// Shows `text` and `percent` (done x 100 / total) in the progress window; at
// 100 it hides 2000 ms later.
void ShowProgressDlg(const wxString& text, int percent);

class CMessageDlg : public wxDialog {
public:
    explicit CMessageDlg(wxWindow* parent);

    wxString m_strMessage; // the text the window draws

private:
    void OnPaint(wxPaintEvent& event);
};

class CProgressDlg : public wxDialog {
public:
    explicit CProgressDlg(wxWindow* parent);

    // Sends the percentage and the text to the controls, at most as often as
    // the repaint throttle lets through: a changed percentage always, an
    // unchanged one (other than 0 and 100) only on the 21st to 31st call of
    // each cycle of 31.
    void UpdateProgress();

    wxString m_strText;      // status text last given
    int m_nPercent = 0;      // percentage asked for
    int m_nShownPercent = 0; // percentage last sent to the bar
    int m_bVisible = 0;
    int m_nUpdateCount = 0;
    wxStaticText* m_stcMessage = nullptr;
    CProgressCtrlX* m_ctrlProgress = nullptr;
    wxString m_strMessage; // the text of m_stcMessage

    bool TransferDataToWindow() override;

private:
    void OnInitDialog();
};

class CSplashDlg : public wxDialog {
public:
    explicit CSplashDlg(wxWindow* parent);

    wxString m_strTitle;  // the product title
    wxString m_strStatus; // the start-up status line
    wxString m_strOwner;  // the owner line

private:
    void OnPaint(wxPaintEvent& event);
};

// The About box: the product's icon and version text, and OK.
class CAboutDlg : public wxDialog {
public:
    explicit CAboutDlg(wxWindow* parent);
};
