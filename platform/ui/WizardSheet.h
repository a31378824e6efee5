#pragma once

// A wizard in the platform's property-sheet form: pages shown one at a time
// above a row of Back, Next (or Finish) and Cancel buttons. Each page decides
// which buttons are offered when it becomes active, where Next and Back lead,
// whether Finish may end the wizard and whether Cancel may.

#include <vector>

#include <wx/dialog.h>
#include <wx/panel.h>

class wxBoxSizer;
class wxButton;
class wxSimplebook;

namespace ostrel::ui {

class CWizardSheet;

class CWizardPage : public wxPanel {
public:
    // `dialogId` names the page when another page leads to it.
    CWizardPage(CWizardSheet* sheet, int dialogId);

    int GetDialogId() const { return m_nDialogId; }
    CWizardSheet* GetSheet() const { return m_pSheet; }

    // The page became the one shown.
    virtual void OnSetActive() {}
    // Where Next and Back lead: 0 the next or previous page in order, -1
    // nowhere (the page stays), else a page's dialog id.
    virtual int OnWizardNext() { return 0; }
    virtual int OnWizardBack() { return 0; }
    // Finish may end the wizard.
    virtual bool OnWizardFinish() { return true; }
    // Cancel may end the wizard.
    virtual bool OnQueryCancel() { return true; }

private:
    CWizardSheet* m_pSheet;
    int m_nDialogId;
};

class CWizardSheet : public wxDialog {
public:
    // The buttons a page offers.
    enum WizardButtons { PSWIZB_BACK = 1, PSWIZB_NEXT = 2, PSWIZB_FINISH = 4, PSWIZB_DISABLEDFINISH = 8 };
    // What DoModal answers after Finish.
    static constexpr int ID_WIZFINISH = 12325;

    CWizardSheet(wxWindow* parent, const wxString& title);

    // Pages in order; the sheet owns them.
    void AddPage(CWizardPage* page);
    wxWindow* GetPageParent() const;
    size_t GetPageCount() const { return m_pages.size(); }
    CWizardPage* GetPage(size_t index) const { return m_pages[index]; }
    int GetActiveIndex() const { return m_nActive; }
    CWizardPage* GetActivePage() const { return m_nActive >= 0 ? m_pages[m_nActive] : nullptr; }
    // Shows a page (by index) and makes it active.
    void SetActivePage(int index);

    void SetWizardButtons(int flags);
    int GetWizardButtons() const { return m_nButtons; }
    // Whether the operator can press the button now.
    bool IsBackEnabled() const;
    bool IsNextEnabled() const;
    bool IsFinishShown() const;

    // Shows the first page and runs the wizard: ID_WIZFINISH or wxID_CANCEL.
    int DoModal();

    // The buttons' handlers (the operator's clicks come here too).
    void PressBack();
    void PressNext();
    void PressCancel();

protected:
    // Sizes the sheet to its largest page; the owner calls it after adding the pages.
    void FitPages();

private:
    int IndexOfDialog(int dialogId) const;
    void GoTo(int result, int fallback);
    void OnClose(wxCloseEvent& event);

    std::vector<CWizardPage*> m_pages;
    wxSimplebook* m_book = nullptr;
    wxButton* m_btnBack = nullptr;
    wxButton* m_btnNext = nullptr;
    wxButton* m_btnCancel = nullptr;
    int m_nActive = -1;
    int m_nButtons = 0;
};

// Gives a wizard page its sizer with the page's title line in bold on top;
// the page's controls go below it.
wxBoxSizer* TitledPage(wxWindow* page, const wxString& title);

} // namespace ostrel::ui
