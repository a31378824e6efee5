/*
 * Asks a three-way question in a modal dialog and leaves the answer in m_nResult. Each button
 * handler stores its answer before ending the modal loop, so the caller can read the member as
 * soon as ShowModal returns.
 */
#include "users/RescanFingerprint.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/ui/MessageBox.h"

namespace {
constexpr int IDS_RESCAN_TITLE = 25041;
constexpr int IDS_RESCAN_QUESTION = 25042;
constexpr int IDS_RESCAN = 25043;
constexpr int IDS_DELETE = 25053;
} // namespace

using ostrel::ui::LoadString;

CRescanFingerprint::CRescanFingerprint(wxWindow* parent)
    : wxDialog(parent, 2641, LoadString(IDS_RESCAN_TITLE), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    auto* text = new wxStaticText(this, wxID_ANY, LoadString(IDS_RESCAN_QUESTION));
    auto* rescan = new wxButton(this, IDC_RESCAN, LoadString(IDS_RESCAN));
    auto* remove = new wxButton(this, IDC_DELETE, LoadString(IDS_DELETE));
    auto* cancel = new wxButton(this, wxID_CANCEL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(rescan, 0, wxRIGHT, 6);
    buttons->Add(remove, 0, wxRIGHT, 6);
    buttons->Add(cancel);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(text, 0, wxALL, 16);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(top);
    CentreOnParent();
    rescan->SetDefault();
    rescan->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedRescan(); });
    remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedDelete(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); });
}

void CRescanFingerprint::OnBnClickedRescan()
{
    m_nResult = kRescan;
    EndModal(wxID_OK);
}

// Delete ends with wxID_OK just as Rescan does, so the return value of ShowModal can't tell them
// apart and the caller has to look at m_nResult. Compare it with the constants: kDelete is 0 and
// kCancel is -1, so a plain truth test would take Cancel for a yes.
void CRescanFingerprint::OnBnClickedDelete()
{
    m_nResult = kDelete;
    EndModal(wxID_OK);
}

void CRescanFingerprint::OnCancel()
{
    m_nResult = kCancel;
    EndModal(wxID_CANCEL);
}
