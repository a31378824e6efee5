#include "access/LiftManageUserDlg.h"
#include "access/TimeSchedule.h"
#include "app/PalisarApp.h"
#include "attendance/TAReport.h"
#include "devices/DeviceListView.h"
#include "monitoring/Monitoring.h"
#include "monitoring/MonitoringDialogs.h"
#include "monitoring/MonitoringRealTime.h"
#include "readers/container/ReaderInfoBasic.h"
#include "shell/MainFrame.h"
#include "shell/ScannerLibraryLayer.h"
#include "users/UserInfoBasic.h"
#include "users/UserListView.h"
#include "video/AxisCameraHandler.h"
#include "video/SamsungCameraHandler.h"

namespace {

// The console's application object: the start-up of CPalisarApp, ending in
// the main frame of the shell.
class COstrelApp : public CPalisarApp {
protected:
    wxFrame* CreateMainFrame() override
    {
        ostrel::shell::SetScannerLayer(ostrel::shell::ScannerLibraryLayer());
        RegisterUserViews();
        RegisterDeviceViews();
        RegisterReaderViews();
        RegisterMonitoringViews();
        RegisterUserTabPages();
        RegisterRealtimeMonitoring();
        RegisterAccessWindows();
        RegisterLiftWindows();
        RegisterMonitoringDialogs();
        RegisterAttendanceWindows();
        auto* frame = new CMainFrame;
        if (!frame->LoadFrame()) {
            frame->Destroy();
            return nullptr;
        }
        return frame;
    }

    // The shell cannot reach the camera handlers: they are released here,
    // once the main frame is gone and before the libraries are.
    int OnExit() override
    {
        CAxisCameraHandler::ReleaseInstance();
        if (CSamsungCameraHandler* samsung = CSamsungCameraHandler::Existing()) {
            samsung->Disconnect();
            CSamsungCameraHandler::DestroyInstance();
        }
        return CPalisarApp::OnExit();
    }
};

} // namespace

wxIMPLEMENT_APP(COstrelApp);
