/*
 * Shows the pages of a wizard in a book without tabs and lets the active page steer. A button
 * press asks that page, GoTo turns its answer into an index, and SetActivePage shows the new page
 * and calls its OnSetActive, where it can choose its buttons through SetWizardButtons. Pages are
 * added before DoModal, which sizes the sheet to them and starts at page 0.
 */
#include "platform/ui/WizardSheet.h"

#include <wx/button.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "platform/ui/Dialog.h"

namespace ostrel::ui {

// The page becomes a child of the sheet's book, so the sheet must exist first, and wxWidgets
// destroys the page with its parent.
CWizardPage::CWizardPage(CWizardSheet* sheet, int dialogId)
    : wxPanel(sheet->GetPageParent(), wxID_ANY), m_pSheet(sheet), m_nDialogId(dialogId)
{
}

CWizardSheet::CWizardSheet(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    m_book = new wxSimplebook(this, wxID_ANY);
    m_btnBack = new wxButton(this, wxID_BACKWARD, "< &Back");
    m_btnNext = new wxButton(this, wxID_FORWARD, "&Next >");
    m_btnCancel = new wxButton(this, wxID_CANCEL, "Cancel");

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_btnBack, 0);
    buttons->Add(m_btnNext, 0, wxRIGHT, 10);
    buttons->Add(m_btnCancel, 0);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_book, 1, wxEXPAND | wxALL, 10);
    sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizer(sizer);

    m_btnBack->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressBack(); });
    m_btnNext->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressNext(); });
    m_btnCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressCancel(); });
    // Escape and the window's close box are Cancel.
    SetEscapeId(wxID_NONE);
    // The hook sees Escape before the focused control does and sends it through PressCancel, so
    // the page can refuse. Other keys must be skipped on, or the controls would not get them.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            PressCancel();
        else
            event.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, &CWizardSheet::OnClose, this);
}

wxWindow* CWizardSheet::GetPageParent() const
{
    return m_book;
}

void CWizardSheet::AddPage(CWizardPage* page)
{
    m_pages.push_back(page);
    m_book->AddPage(page, wxEmptyString);
}

void CWizardSheet::FitPages()
{
    GetSizer()->SetSizeHints(this);
}

// An index out of range leaves the current page as it is, and GoTo relies on that. The active
// index is set before OnSetActive runs, so a page that asks the sheet there finds itself active.
void CWizardSheet::SetActivePage(int index)
{
    if (index < 0 || index >= static_cast<int>(m_pages.size()))
        return;
    m_nActive = index;
    m_book->ChangeSelection(static_cast<size_t>(index));
    m_pages[index]->OnSetActive();
}

// Next and Finish share one button. Flags 9 (Back and disabled Finish) enable Back and show a
// greyed Finish; flags 3 enable Back and Next.
void CWizardSheet::SetWizardButtons(int flags)
{
    m_nButtons = flags;
    m_btnBack->Enable((flags & PSWIZB_BACK) != 0);
    if (flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) {
        m_btnNext->SetLabel("&Finish");
        m_btnNext->Enable((flags & PSWIZB_FINISH) != 0);
    } else {
        m_btnNext->SetLabel("&Next >");
        m_btnNext->Enable((flags & PSWIZB_NEXT) != 0);
    }
    Layout();
}

bool CWizardSheet::IsBackEnabled() const
{
    return m_btnBack->IsEnabled();
}

bool CWizardSheet::IsNextEnabled() const
{
    return !IsFinishShown() && m_btnNext->IsEnabled();
}

bool CWizardSheet::IsFinishShown() const
{
    return (m_nButtons & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
}

int CWizardSheet::DoModal()
{
    FitPages();
    CentreOnOwnerWindow(this);
    SetActivePage(0);
    return ShowModal();
}

int CWizardSheet::IndexOfDialog(int dialogId) const
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i]->GetDialogId() == dialogId)
            return static_cast<int>(i);
    return -1;
}

// With page 1 active, Next answering 0 shows page 2, -1 stays, and another positive number is
// looked up as a dialog id. An unknown id gives index -1, which SetActivePage ignores.
void CWizardSheet::GoTo(int result, int fallback)
{
    if (result < 0)
        return;
    SetActivePage(result == 0 ? fallback : IndexOfDialog(result));
}

void CWizardSheet::PressBack()
{
    CWizardPage* page = GetActivePage();
    if (!page || !m_btnBack->IsEnabled())
        return;
    GoTo(page->OnWizardBack(), m_nActive - 1);
}

void CWizardSheet::PressNext()
{
    CWizardPage* page = GetActivePage();
    if (!page || !m_btnNext->IsEnabled())
        return;
    if (IsFinishShown()) {
        if (page->OnWizardFinish())
            ostrel::ui::EndDialog(this, ID_WIZFINISH);
        return;
    }
    GoTo(page->OnWizardNext(), m_nActive + 1);
}

void CWizardSheet::PressCancel()
{
    CWizardPage* page = GetActivePage();
    if (page && !page->OnQueryCancel())
        return;
    ostrel::ui::EndDialog(this, wxID_CANCEL);
}

// A close that can be refused is vetoed first, because PressCancel ends the dialog itself if the
// page agrees. A forced close goes on to the default handling without asking the page.
void CWizardSheet::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto()) {
        event.Veto();
        PressCancel();
        return;
    }
    event.Skip();
}

wxBoxSizer* TitledPage(wxWindow* page, const wxString& title)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* caption = new wxStaticText(page, wxID_ANY, title);
    caption->SetFont(caption->GetFont().Bold());
    sizer->Add(caption, 0, wxBOTTOM, 12);
    page->SetSizer(sizer);
    return sizer;
}

} // namespace ostrel::ui
