// The main frame's commands of the user pages: the days of events the user
// basic page's Event tab shows, the custom-field dialog, and the user import
// and export wizards.

#include <string>

#include "app/PalisarApp.h"
#include "app/Settings.h"
#include "app/records/AdminRecords.h"
#include "shell/FrameRights.h"
#include "shell/FrameViews.h"
#include "shell/MainFrame.h"
#include "platform/ui/MessageBox.h"

using namespace ostrel::shell;

namespace {

constexpr int IDS_SELECT_LOG_LIST_TAB = 10611;

int EventDaysOf(int id)
{
    switch (id) {
    case ID_EVENT_VIEW_USER_3DAY: return 3;
    case ID_EVENT_VIEW_USER_7DAY: return 7;
    default: return 1;
    }
}

} // namespace

void CMainFrame::BindUserCommands()
{
    for (int id : {ID_EVENT_VIEW_USER_1DAY, ID_EVENT_VIEW_USER_3DAY, ID_EVENT_VIEW_USER_7DAY}) {
        Bind(wxEVT_MENU, &CMainFrame::OnEventViewUser, this, id);
        Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateEventViewUser, this, id);
    }
    Bind(wxEVT_MENU, &CMainFrame::OnOptionUserCustomField, this, ID_OPTION_USER_CUSTOM_FIELD);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateOptionUserCustomField, this, ID_OPTION_USER_CUSTOM_FIELD);
    // The import and export wizards, once the user windows registered them.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
            if (const CommandDialogOpener* open = FindCommandDialog(ID_FILE_IMPORT))
                (*open)(this);
        }, ID_FILE_IMPORT);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
            event.Enable(FindCommandDialog(ID_FILE_IMPORT) && m_nMode == kModeUser &&
                         MenuRuleAllows(MenuRule::UserAll));
        }, ID_FILE_IMPORT);
    // The export writes users in User mode and the event log in Monitoring
    // mode; the Device mode has nothing to export.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
            if (m_nMode == kModeMonitoring) {
                // The event log list of the monitoring view exports its rows;
                // without the view there is no list to export from.
                if (auto* page = dynamic_cast<CMonitoringPage*>(GetView(kPageMonitoring)))
                    page->ExportLogs();
                else
                    ostrel::ui::MessageBoxId(IDS_SELECT_LOG_LIST_TAB, wxOK | wxICON_EXCLAMATION, this);
                return;
            }
            if (const CommandDialogOpener* open = FindCommandDialog(ID_FILE_EXPORT))
                (*open)(this);
        }, ID_FILE_EXPORT);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
            switch (m_nMode) {
            case kModeUser:
                event.Enable(FindCommandDialog(ID_FILE_EXPORT) && FeatureAuthority(FEATURE_USER) >= PERMISSION_ALL);
                break;
            case kModeMonitoring: event.Enable(MenuRightAtLeast(FEATURE_MONITORING, PERMISSION_ALL)); break;
            default: event.Enable(false); break;
            }
        }, ID_FILE_EXPORT);
}

void CMainFrame::OnEventViewUser(wxCommandEvent& event)
{
    const int days = EventDaysOf(event.GetId());
    TheApp().m_IniSettings.nEventViewUser = days;
    WriteIniString(std::to_string(days).c_str(), ini::kEventView, "User");
    if (auto* page = dynamic_cast<CUserBasicPage*>(GetView(kPageUserBasic)))
        page->SetEventDays(days);
}

void CMainFrame::OnUpdateEventViewUser(wxUpdateUIEvent& event)
{
    event.Check(TheApp().m_IniSettings.nEventViewUser == EventDaysOf(event.GetId()));
}

void CMainFrame::OnOptionUserCustomField(wxCommandEvent&)
{
    if (const CustomFieldDialogOpener* open = FindCustomFieldDialog())
        (*open)(this);
}

void CMainFrame::OnUpdateOptionUserCustomField(wxUpdateUIEvent& event)
{
    // Administrators and operators, and a custom level that may modify users.
    event.Enable(MenuRuleAllows(MenuRule::User) && FindCustomFieldDialog());
}
