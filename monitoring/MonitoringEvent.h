#pragma once

// "Alarm Setting": what realtime monitoring does when a device event arrives.
// The events are grouped in five priority levels; each level's events share
// an alarm sound with its play count, an alarm e-mail setting and whether the
// operator must acknowledge them. Every change stays in the dialog's own list
// of EventInfo records until Save writes the whole list.

#include <cstdint>
#include <vector>

#include <wx/dialog.h>

#include "app/records/EventInfo.h"
#include "app/records/ObLinkedList.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxListBox;
class wxTextCtrl;

class CMonitoringEvent : public wxDialog {
public:
    enum {
        IDD = 387,
        IDC_LIST_EVENT = 1704,
        IDC_COMBO_PRIORITY = 1705,
        IDC_CHECK_PROGRAM_SOUND = 1374,
        IDC_CHECK_SEND_EMAIL = 1377,
        IDC_CHECK_ACKNOWLEDGE = 1701,
        IDC_COMBO_SOUND = 1371,
        IDC_EDIT_PLAY_COUNT = 2004,
        IDC_BUTTON_EMAIL = 1378,
        IDC_BUTTON_ADD = 1254,
        IDC_BUTTON_DELETE = 1255,
        IDS_PRIORITY_0 = 10415,
        IDS_NO_SELECTED_DATA = 10542,
        IDS_FAIL_RECEIVE = 10772,
        IDS_FAIL_SAVE = 10773,
    };
    static constexpr int kLevels = 5;
    static constexpr uint32_t kMaxPlayCount = 100;

    explicit CMonitoringEvent(wxWindow* pParent = nullptr);

    // Fills the lists (run when the dialog opens; reachable from tests).
    void OnInitDialog();
    // Shows the events of a level and the actions of its last record.
    void ShowLevel(int nLevel);
    // Reads the controls into the members; false when the play count was refused.
    bool ReadFields();
    // Shows the members in the controls.
    void ShowFields();

    void OnSelchangePriority();
    void OnProgramSound();
    void OnSoundChanged();
    void OnPlayCountChanged();
    void OnAcknowledge();
    void OnSendEmail();
    void OnEmailSelect();
    void OnAdd();
    void OnDelete();
    void OnOK();

    // The records behind the lines of the list box, in line order.
    const std::vector<EventInfo*>& LineRecords() const { return m_arrLines; }

    CObLinkedList m_listEvent;   // every event's alarm setting, owned
    int m_nLevel = 0;
    bool m_bProgramSound = false;
    bool m_bSendEmail = false;
    bool m_bAcknowledge = false;
    uint32_t m_nPlayCount = 0;
    int32_t m_nEmailID = 0;      // the e-mail setting of the shown level
    uint16_t m_nSoundID = 0;     // the sound of the level as last shown
    std::vector<uint16_t> m_arrSoundIDs; // the sound combo's entries

    wxListBox* m_lbEvent = nullptr;
    wxChoice* m_cbPriority = nullptr;
    wxCheckBox* m_chkProgramSound = nullptr;
    wxCheckBox* m_chkSendEmail = nullptr;
    wxCheckBox* m_chkAcknowledge = nullptr;
    wxChoice* m_cbSound = nullptr;
    wxTextCtrl* m_edPlayCount = nullptr;

private:
    uint16_t SelectedSoundID() const;
    void EnableSoundControls();
    // Gives every record of the level the Program Sound state.
    void ApplySound();
    // Gives every record of the level the e-mail state.
    void ApplyEmail();
    // Runs the e-mail picker with an id; true on OK, the id taken.
    bool PickEmailSetting(int32_t nID);
    bool RefuseEmptyLevel(wxCheckBox* box, bool& member);

    std::vector<EventInfo*> m_arrLines;
};
