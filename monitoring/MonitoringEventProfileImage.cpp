/*
 * Edits the list of events that may bring up a profile image, stored in the INI settings as event
 * codes separated by semicolons together with a show flag. Opening the dialog parses the codes
 * into m_listProfile and fills the list box from it; Save writes both values and has an existing
 * realtime page reload its profile. Each list box line carries a pointer to its record in
 * m_listProfile, so the list box must be cleared or refilled whenever those records are replaced.
 */
#include "monitoring/MonitoringEventProfileImage.h"

#include <cstdlib>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "app/Settings.h"
#include "app/core/EventNames.h"
#include "app/records/RecordText.h"
#include "monitoring/MonitoringRealTime.h"
#include "platform/ui/Dialog.h"
#include "resources/Resources.h"

namespace ostrel::monitoring {

// Searches the table up to the entry with code 255, which ends it, so 255 itself is never found. A
// known code without a string ID still succeeds with an empty name; on failure name is left as it
// was.
bool FindEventName(int nEventCode, std::string& name)
{
    for (const EventNameEntry& entry : EventNameTable()) {
        if (entry.code == 255)
            break;
        if (entry.code == nEventCode) {
            name = entry.stringId ? ostrel::res::LoadStringId(entry.stringId) : "";
            return true;
        }
    }
    return false;
}

// Appends to the list without clearing it. The text "12;30;" gives the pieces 12 and 30, and the
// same text without the last semicolon gives the same two. Codes unknown to the name table are
// skipped, while repeated ones are kept.
void ParseProfileIndex(const std::string& text, CObLinkedList& list)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string piece = text.substr(start, end - start);
        // Steps past the separator. After the last piece start reaches or passes the text's size,
        // which ends the loop.
        start = end + 1;
        const int code = std::atoi(piece.c_str());
        std::string name;
        if (!FindEventName(code, name))
            continue;
        EventInfo entry{};
        entry.nEventCode = code;
        CopyRecordText(entry.szName, name);
        AddRecordCopy(list, entry);
    }
}

} // namespace ostrel::monitoring

using namespace ostrel::monitoring;

CMonitoringEventProfileImage::CMonitoringEventProfileImage(wxWindow* pParent)
    : wxDialog(pParent, IDD, "Profile Image Setting")
{
    m_listEvent = new wxListBox(this, IDC_LIST_EVENT, wxDefaultPosition, wxSize(280, 200));
    auto* side = new wxBoxSizer(wxVERTICAL);
    side->Add(new wxButton(this, IDC_BUTTON_ADD_ALL, "Add All"), 0, wxEXPAND | wxBOTTOM, 6);
    side->Add(new wxButton(this, IDC_BUTTON_DELETE, "Delete"), 0, wxEXPAND);
    auto* list = new wxBoxSizer(wxHORIZONTAL);
    list->Add(m_listEvent, 1, wxEXPAND | wxRIGHT, 10);
    list->Add(side, 0);

    auto* action = new wxStaticBoxSizer(wxVERTICAL, this, "Action");
    action->Add(new wxStaticText(action->GetStaticBox(), wxID_ANY,
                                 "Select the action to be taken when a specific event happens."),
                0, wxALL, 6);
    m_checkShowProfile = new wxCheckBox(action->GetStaticBox(), IDC_CHECK_SHOW_PROFILE, "Show Profile Image");
    action->Add(m_checkShowProfile, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, "Save"));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Close"));
    buttons->Realize();

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Select Proper Event"), 0, wxLEFT | wxRIGHT | wxTOP, 12);
    top->Add(list, 1, wxEXPAND | wxALL, 12);
    top->Add(action, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(top);
    CentreOnParent();

    Bind(wxEVT_INIT_DIALOG, &CMonitoringEventProfileImage::OnInitDialog, this);
    Bind(wxEVT_BUTTON, &CMonitoringEventProfileImage::OnAddAll, this, IDC_BUTTON_ADD_ALL);
    Bind(wxEVT_BUTTON, &CMonitoringEventProfileImage::OnDelete, this, IDC_BUTTON_DELETE);
    Bind(wxEVT_BUTTON, &CMonitoringEventProfileImage::OnSave, this, wxID_OK);
}

CMonitoringEventProfileImage::~CMonitoringEventProfileImage()
{
    m_listProfile.RemoveAll();
}

// The order matters: the list box shows the parsed records, and the show flag depends on how many
// there are.
void CMonitoringEventProfileImage::OnInitDialog(wxInitDialogEvent&)
{
    LoadProfileList();
    FillEventList();
    LoadShowMode();
}

void CMonitoringEventProfileImage::LoadProfileList()
{
    m_listProfile.RemoveAll();
    ParseProfileIndex(ReadIniString(kEventProfileSection, kIndexKey), m_listProfile);
}

void CMonitoringEventProfileImage::FillEventList()
{
    m_listEvent->Clear();
    // The record pointer travels as untyped client data, which the list box does not own or free;
    // OnDelete uses it to find the record.
    for (EventInfo* entry : m_listProfile.Items<EventInfo>())
        m_listEvent->Append(wxString::FromUTF8(entry->szName), entry);
}

// Ticked only when the stored flag is exactly "1" and at least one event is listed, so an empty
// list shows the box clear whatever was saved.
void CMonitoringEventProfileImage::LoadShowMode()
{
    m_checkShowProfile->SetValue(m_listProfile.GetCount() > 0
                                 && ReadIniString(kEventProfileSection, kShowModeKey) == "1");
}

// Replaces the list with the fixed set in kProfileEventCodes rather than adding to it, so pressing
// it twice makes no duplicates. The list box is cleared before the records go, so no line is left
// pointing at a removed one.
void CMonitoringEventProfileImage::OnAddAll(wxCommandEvent&)
{
    m_listEvent->Clear();
    m_listProfile.RemoveAll();
    for (int code : kProfileEventCodes) {
        EventInfo entry{};
        entry.nEventCode = code;
        std::string name;
        // The result is not checked: a code without a table entry is added with an empty name.
        FindEventName(code, name);
        CopyRecordText(entry.szName, name);
        AddRecordCopy(m_listProfile, entry);
    }
    FillEventList();
}

void CMonitoringEventProfileImage::OnDelete(wxCommandEvent&)
{
    const int line = m_listEvent->GetSelection();
    if (line == wxNOT_FOUND)
        return;
    // Finds the record by its address, not its code, so with duplicate codes exactly the selected
    // one goes. The pointer has to be fetched before the line is deleted.
    void* own = m_listEvent->GetClientData(line);
    for (ObNode* node = m_listProfile.GetHead(); node; node = node->pNext)
        if (node->pItem == own) {
            m_listProfile.RemoveNode(node);
            break;
        }
    m_listEvent->Delete(line);
    // Keeps to the rule of LoadShowMode that an empty list has no show flag.
    if (m_listEvent->IsEmpty())
        m_checkShowProfile->SetValue(false);
}

void CMonitoringEventProfileImage::OnSave(wxCommandEvent&)
{
    WriteIniString(m_checkShowProfile->GetValue() ? "1" : "0", kEventProfileSection, kShowModeKey);
    std::string index;
    // Every code is followed by a semicolon, so 12 and 30 become "12;30;", which ParseProfileIndex
    // reads back.
    for (const EventInfo* entry : m_listProfile.Items<EventInfo>())
        index += std::to_string(entry->nEventCode) + ";";
    WriteIniString(index.c_str(), kEventProfileSection, kIndexKey);
    // The reload comes after both values are written, and is left out when there is no realtime
    // page.
    if (CMonitoringRealTime* page = GetRealtimePage())
        page->LoadEventProfile();
    ostrel::ui::EndDialog(this, wxID_OK);
}
