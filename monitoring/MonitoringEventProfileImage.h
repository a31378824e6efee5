#pragma once

// The event profile: the event codes for which the event photo panel shows the
// enrolled photo of the event's user when the event brings no photo of its
// own, and whether it does so at all. Kept in the settings file, section
// [EventProfile]: ShowMode ("1" on) and Index (the codes, each as "%d;").
// "Profile Image Setting" edits it.

#include <array>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "app/records/EventInfo.h"
#include "app/records/ObLinkedList.h"

class wxCheckBox;
class wxListBox;

namespace ostrel::monitoring {

// The name of a code of the device event table; false for a code not in it.
bool FindEventName(int nEventCode, std::string& name);
// The profile entries of an Index text: each piece between ";" taken as a
// decimal number (no number: 0), kept when the event table has the code.
// Appends zeroed EventInfo records holding code and name, in order.
void ParseProfileIndex(const std::string& text, CObLinkedList& list);
// The settings file's section and keys.
inline constexpr char kEventProfileSection[] = "EventProfile";
inline constexpr char kShowModeKey[] = "ShowMode";
inline constexpr char kIndexKey[] = "Index";
// What "Add All" puts in, in this order.
inline constexpr std::array<int, 14> kProfileEventCodes = {39, 43, 44, 45, 46, 47, 48, 43, 151, 55, 58, 59, 99, 98};

} // namespace ostrel::monitoring

class CMonitoringEventProfileImage : public wxDialog {
public:
    enum {
        IDD = 645,
        IDC_LIST_EVENT = 1704,
        IDC_BUTTON_ADD_ALL = 1254,
        IDC_BUTTON_DELETE = 1255,
        IDC_CHECK_SHOW_PROFILE = 2404,
    };

    explicit CMonitoringEventProfileImage(wxWindow* pParent = nullptr);
    ~CMonitoringEventProfileImage() override;

    void OnInitDialog(wxInitDialogEvent& event);
    void LoadProfileList();
    void FillEventList();
    void LoadShowMode();
    void OnAddAll(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);

    CObLinkedList m_listProfile; // EventInfo entries, code and name only
    wxListBox* m_listEvent = nullptr;
    wxCheckBox* m_checkShowProfile = nullptr;
};
