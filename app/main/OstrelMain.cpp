#include "access/TimeSchedule.h"
#include "app/PalisarApp.h"
#include "devices/DeviceListView.h"
#include "monitoring/Monitoring.h"
#include "monitoring/MonitoringDialogs.h"
#include "monitoring/MonitoringRealTime.h"
#include "readers/container/ReaderInfoBasic.h"
#include "shell/MainFrame.h"
#include "shell/ScannerLibraryLayer.h"
#include "users/UserInfoBasic.h"
#include "users/UserListView.h"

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
        RegisterMonitoringDialogs();
        auto* frame = new CMainFrame;
        if (!frame->LoadFrame()) {
            frame->Destroy();
            return nullptr;
        }
        return frame;
    }
};

} // namespace

wxIMPLEMENT_APP(COstrelApp);
