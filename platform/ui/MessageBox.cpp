#include "platform/ui/MessageBox.h"

#include <algorithm>

#include <wx/weakref.h>
#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

#include "resources/Resources.h"

namespace ostrel::ui {
namespace {

// Room a window manager's title bar takes besides the title: the window icon
// and the close, maximise and minimise buttons with their margins.
constexpr int kTitleBarAllowance = 140;

// The console's message box: the icon of its kind (information, warning,
// error, question) from the desktop's icon theme, the text wrapped at a
// readable width, buttons of their natural width on the right, and never so
// narrow that the window manager cuts the title. (The toolkit's native box
// shows no icon and stretches its buttons across the whole box.)
class CMessageBoxDlg : public wxMessageDialogBase {
public:
    CMessageBoxDlg(wxWindow* parent, const wxString& text, const wxString& caption, long style)
        : wxMessageDialogBase(parent, text, caption, style)
    {
        wxDialog::Create(m_parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE);

        auto* body = new wxBoxSizer(wxHORIZONTAL);
        const wxIcon icon = wxArtProvider::GetMessageBoxIcon(GetEffectiveIcon());
        if (icon.IsOk())
            body->Add(new wxStaticBitmap(this, wxID_ANY, icon), 0, wxALIGN_TOP | wxRIGHT, 16);
        const int wrap = std::min(GetCharWidth() * 60, wxGetDisplaySize().x / 2);
        body->Add(CreateTextSizer(text, wrap), 0, wxALIGN_CENTER_VERTICAL);

        auto* top = new wxBoxSizer(wxVERTICAL);
        top->Add(body, 1, wxEXPAND | wxALL, 16);
        top->Add(TitleWidth() + kTitleBarAllowance, 0);
        const long buttons = style & (wxOK | wxCANCEL | wxYES_NO | wxNO_DEFAULT | wxCANCEL_DEFAULT);
        if (wxSizer* row = CreateSeparatedButtonSizer(buttons))
            top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
        SetSizerAndFit(top);

        // Yes and No end the box with their own ids; without Cancel, closing
        // it answers No.
        for (int id : {wxID_YES, wxID_NO})
            Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { EndModal(id); }, id);
        if ((style & wxYES_NO) && !(style & wxCANCEL))
            SetEscapeId(wxID_NO);
        CentreOnParent();
    }

private:
    // The title's width in a bold face a little larger than the text's, as
    // title bars commonly draw it.
    int TitleWidth() const
    {
        wxFont font = GetFont().Bold();
        font.SetFractionalPointSize(font.GetFractionalPointSize() * 1.1);
        int width = 0;
        GetTextExtent(GetTitle(), &width, nullptr, nullptr, nullptr, &font);
        return width;
    }
};

} // namespace

wxString LoadString(int id)
{
    return wxString::FromUTF8(ostrel::res::LoadStringId(id));
}

int MessageBox(const wxString& text, long style, wxWindow* parent)
{
    if (!(style & (wxICON_ERROR | wxICON_WARNING | wxICON_QUESTION | wxICON_INFORMATION)))
        style |= (style & wxYES_NO) ? wxICON_QUESTION : wxICON_WARNING;
    if (!parent && wxTheApp)
        parent = wxTheApp->GetTopWindow();
    // The box gives the keyboard focus back to the control that had it (the
    // field a refusal points at, say), also when it never took it.
    wxWeakRef<wxWindow> focus(wxWindow::FindFocus());
    int answer;
    {
        CMessageBoxDlg dialog(parent, text, LoadString(57344), style);
        answer = dialog.ShowModal();
    }
    if (focus && focus != wxWindow::FindFocus())
        focus->SetFocus();
    return answer;
}

int MessageBox(const wxString& text, BoxButtons buttons, long icon, wxWindow* parent)
{
    if (!parent && wxTheApp)
        parent = wxTheApp->GetTopWindow();
    if (buttons == BoxButtons::AbortRetryIgnore) {
        wxMessageDialog dialog(parent, text, LoadString(57344), wxYES_NO | wxCANCEL | icon);
        dialog.SetYesNoCancelLabels("&Abort", "&Retry", "&Ignore");
        switch (dialog.ShowModal()) {
        case wxID_YES: return wxID_ABORT;
        case wxID_NO: return wxID_RETRY;
        default: return wxID_IGNORE;
        }
    }
    wxMessageDialog dialog(parent, text, LoadString(57344), wxOK | wxCANCEL | icon);
    dialog.SetOKCancelLabels("&Retry", "&Cancel");
    return dialog.ShowModal() == wxID_OK ? wxID_RETRY : wxID_CANCEL;
}

int MessageBoxId(int stringId, long style, wxWindow* parent)
{
    return MessageBox(LoadString(stringId), style, parent);
}

void MessageBoxUtf8(const char* text)
{
    MessageBox(wxString::FromUTF8(text), wxOK);
}

} // namespace ostrel::ui
