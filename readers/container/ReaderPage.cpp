/*
 * Gives a tab page its do-nothing answers for the transfer steps it does not override, and keeps
 * the map from page kind to the factory that makes its page. Registration fills the map and a
 * later lookup by kind finds the factory. The map is one object for the whole process and has no
 * lock, so registration and lookup belong on one thread.
 */
#include "readers/container/ReaderPage.h"

#include <map>

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/ui/MessageBox.h"
#include "readers/container/ReaderInfoBasic.h"

using namespace ostrel::readers;

CReaderPage::CReaderPage(wxWindow* parent, CReaderInfoBasic& container, ReaderPageKind kind)
    : wxPanel(parent, wxID_ANY), m_container(container), m_nKind(kind)
{
    // Tab pages are white; their container has its own colour.
    SetBackgroundColour(*wxWHITE);
}

int CReaderPage::ShowDevice(uint32_t)
{
    m_nDeviceID = -1;
    return 0;
}

bool CReaderPage::SaveToRecord(uint32_t)
{
    return false;
}

int CReaderPage::WriteToDevice(uint32_t, int)
{
    return 0;
}

int CReaderPage::ReadFromDevice(uint32_t)
{
    m_nDeviceID = -1;
    return 0;
}

int CReaderPage::ApplyToDevice(uint32_t, uint32_t)
{
    return 0;
}

CReaderPlaceholderPage::CReaderPlaceholderPage(wxWindow* parent, CReaderInfoBasic& container, ReaderPageKind kind)
    : CReaderPage(parent, container, kind)
{
    const ReaderModelInfo& model = container.GetModel();
    m_strNotice = wxString::Format("The %s page of the %s is not built yet: its settings are neither read nor "
                                   "written, and Apply leaves them as they are on the reader.",
                                   ostrel::ui::LoadString(CaptionIdOfKind(kind)), model.displayName);
    // Captions double the ampersand for the tab label. AddPageNotice shows text literally, so "T
    // && A" has to become "T & A" first.
    m_strNotice.Replace("&&", "&");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    AddPageNotice(this, sizer, m_strNotice);
    SetSizer(sizer);
}

wxStaticText* AddPageNotice(wxWindow* page, wxSizer* sizer, const wxString& notice)
{
    // The text as it stands: an ampersand ("T & A") is no mnemonic here.
    auto* text = new wxStaticText(page, wxID_ANY, wxEmptyString);
    text->SetLabelText(notice);
    sizer->Add(text, 0, wxEXPAND | wxALL, 16);
    // Wrapped to the page's width whenever it changes.
    page->Bind(wxEVT_SIZE, [text, notice](wxSizeEvent& event) {
        // The 32 is the 16-pixel border on both sides. Wrap puts line breaks into the label
        // itself, so the unbroken notice is set again first; otherwise old breaks would stay when
        // the page widens.
        const int width = event.GetSize().GetWidth() - 32;
        if (width > 100) {
            text->SetLabelText(notice);
            text->Wrap(width);
        }
        event.Skip();
    });
    return text;
}

namespace ostrel::readers {
namespace {

std::map<ReaderPageKind, ReaderPageFactory>& Factories()
{
    static std::map<ReaderPageKind, ReaderPageFactory> factories;
    return factories;
}

} // namespace

void RegisterReaderPage(ReaderPageKind kind, ReaderPageFactory factory)
{
    // An empty factory removes the entry, because calling an empty std::function would throw.
    if (factory)
        Factories()[kind] = std::move(factory);
    else
        Factories().erase(kind);
}

// The pointer leads into the map: registering the same kind again changes what it points to, and
// removal leaves it dangling.
const ReaderPageFactory* FindReaderPage(ReaderPageKind kind)
{
    auto it = Factories().find(kind);
    return it == Factories().end() ? nullptr : &it->second;
}

void ClearReaderPages()
{
    Factories().clear();
}

} // namespace ostrel::readers
