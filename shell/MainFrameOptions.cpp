// The Option menu's commands that open the option dialogs of the
// application core.

#include "app/FingerprintOption.h"
#include "app/OptionDeviceTime.h"
#include "app/records/AdminRecords.h"
#include "shell/FrameRights.h"
#include "shell/MainFrame.h"

using namespace ostrel::shell;

// Opens the fingerprint and device time dialogs from the Option menu, each modal over the frame.
// Both commands share one update handler, which enables them only with full rights over devices.
void CMainFrame::BindOptionCommands()
{
    Bind(wxEVT_MENU, &CMainFrame::OnOptionFingerprint, this, ID_OPTION_FINGERPRINT);
    Bind(wxEVT_MENU, &CMainFrame::OnOptionDeviceTime, this, ID_OPTION_DEVICE_TIME);
    for (int id : {ID_OPTION_FINGERPRINT, ID_OPTION_DEVICE_TIME})
        Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateDeviceAllCommand, this, id);
}

void CMainFrame::OnOptionFingerprint(wxCommandEvent&)
{
    // The dialog can live on the stack because ShowModal returns only after it is closed.
    CFingerprintOption dialog(this);
    dialog.ShowModal();
}

void CMainFrame::OnOptionDeviceTime(wxCommandEvent&)
{
    COptionDeviceTime dialog(this);
    dialog.ShowModal();
}

void CMainFrame::OnUpdateDeviceAllCommand(wxUpdateUIEvent& event)
{
    event.Enable(MenuRightAtLeast(FEATURE_DEVICE, PERMISSION_ALL));
}
