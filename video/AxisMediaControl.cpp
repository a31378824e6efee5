/*
 * Plays a recorder's clip in a wxMediaCtrl behind the CAxisMediaControl interface. The setters for
 * the URL and the login only store text; Play joins them through PlayerUrlOf, loads the result and
 * starts it, or continues a paused clip. The wxMediaCtrl is a child window that its parent can
 * destroy first, so it is held by a weak reference that is tested before the control is driven.
 */
#include "video/AxisMediaControl.h"

#include <cctype>

#include <wx/mediactrl.h>
#include <wx/weakref.h>
#include <wx/uri.h>

namespace {

// Percent-encodes the UTF-8 bytes one by one and leaves only letters, digits and "-._~" as they
// are. A '@', ':' or '/' in a password would otherwise end the login part of the URL too early:
// "a@b" becomes "a%40b".
wxString EscapeUserPart(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    wxString escaped;
    for (size_t i = 0; i < utf8.length(); ++i) {
        // Unsigned, because std::isalnum is undefined for negative values and a byte above 127
        // must format as two hex digits.
        const unsigned char c = static_cast<unsigned char>(utf8.data()[i]);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
            escaped += static_cast<char>(c);
        else
            escaped += wxString::Format("%%%02X", c);
    }
    return escaped;
}

class CWxAxisMediaControl : public CAxisMediaControl {
public:
    explicit CWxAxisMediaControl(wxMediaCtrl* control) : m_pControl(control)
    {
        m_pControl->ShowPlayerControls(wxMEDIACTRLPLAYERCONTROLS_NONE);
    }
    ~CWxAxisMediaControl() override
    {
        // Null when the parent has already destroyed the window; otherwise a wxWidgets window goes
        // through Destroy, not delete.
        if (m_pControl)
            m_pControl->Destroy();
    }

    wxWindow* GetWindow() override { return m_pControl; }
    void SetMediaURL(const wxString& url) override { m_strUrl = url; }
    void SetMediaUsername(const wxString& user) override { m_strUser = user; }
    void SetMediaPassword(const wxString& password) override { m_strPassword = password; }
    void SetShowContextMenu(bool) override {}
    void SetCurrentPosition(int32_t ms) override
    {
        if (m_pControl)
            m_pControl->Seek(ms);
    }
    uint64_t GetCurrentPosition() override
    {
        if (!m_pControl)
            return 0;
        const wxFileOffset position = m_pControl->Tell();
        // Tell gives -1 on failure, which the unsigned cast would turn into a huge position.
        return position > 0 ? static_cast<uint64_t>(position) : 0;
    }
    int32_t GetStatus() override
    {
        if (!m_pControl)
            return 0;
        switch (m_pControl->GetState()) {
        case wxMEDIASTATE_PLAYING: return PLAYSTATE_STARTED;
        // A paused clip keeps the started flag (2 | 16 = 18), so testing PLAYSTATE_STARTED alone
        // does not tell that it is playing.
        case wxMEDIASTATE_PAUSED: return PLAYSTATE_STARTED | PLAYSTATE_PAUSED;
        default: return 0;
        }
    }
    bool Play(wxString& error) override
    {
        if (!m_pControl) {
            error = "The media control is gone";
            return false;
        }
        // A paused clip with an unchanged URL skips Load, which would lose its position.
        const bool resume = m_bLoaded && m_pControl->GetState() == wxMEDIASTATE_PAUSED && m_strLoaded == m_strUrl;
        if (!resume && !m_pControl->Load(wxURI(PlayerUrlOf(m_strUrl, m_strUser, m_strPassword)))) {
            error = "Cannot open the clip";
            return false;
        }
        m_bLoaded = true;
        m_strLoaded = m_strUrl;
        if (!m_pControl->Play()) {
            error = "Cannot play the clip";
            return false;
        }
        return true;
    }
    void Stop() override
    {
        if (m_pControl)
            m_pControl->Stop();
    }
    void Pause() override
    {
        if (m_pControl)
            m_pControl->Pause();
    }

private:
    wxWeakRef<wxMediaCtrl> m_pControl;
    wxString m_strUrl;
    wxString m_strUser;
    wxString m_strPassword;
    wxString m_strLoaded;
    bool m_bLoaded = false;
};

} // namespace

wxString PlayerUrlOf(const wxString& url, const wxString& user, const wxString& password)
{
    const wxString scheme = "axrtsphttp://";
    if (!url.Lower().StartsWith(scheme))
        return url;
    wxString login;
    if (!user.empty())
        login = EscapeUserPart(user) + ":" + EscapeUserPart(password) + "@";
    return "rtsph://" + login + url.Mid(scheme.length());
}

std::unique_ptr<CAxisMediaControl> CreateWxAxisMediaControl(wxWindow* parent, const wxRect& rect, int id)
{
    auto* control = new wxMediaCtrl();
    if (!control->Create(parent, id, wxEmptyString, rect.GetPosition(), rect.GetSize())) {
        // No window was created, so no parent will delete the object.
        delete control;
        return nullptr;
    }
    return std::make_unique<CWxAxisMediaControl>(control);
}
