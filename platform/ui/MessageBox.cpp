#include "platform/ui/MessageBox.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include "resources/Resources.h"

namespace ostrel::ui {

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
    wxMessageDialog dialog(parent, text, LoadString(57344), style);
    return dialog.ShowModal();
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
