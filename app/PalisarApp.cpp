#include "app/PalisarApp.h"

#include <cstdlib>
#include <filesystem>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/thread.h>

#include "app/core/Digest.h"
#include "platform/ui/MessageBox.h"

namespace {
constexpr int IDS_FAIL_TO_START = 10672;
constexpr int IDS_APP_TITLE = 57344;
constexpr size_t kCardLayoutSize = 128;
} // namespace

CPalisarApp::CPalisarApp()
{
    m_pCardLayout = static_cast<unsigned char*>(std::calloc(1, kCardLayoutSize));
}

CPalisarApp::~CPalisarApp()
{
    // Shut-down: the libraries first, then the process-wide state.
    if (m_pManagerHub) {
        m_pManagerHub->FreeLibraries();
        SetManagerHub(nullptr);
        m_pManagerHub.reset();
    }
    std::free(m_pCardLayout);
    m_pCardLayout = nullptr;
    m_TAEventConfigList.RemoveAll();
}

bool CPalisarApp::OnInit()
{
    return InitInstance();
}

int CPalisarApp::OnExit()
{
    return wxApp::OnExit();
}

std::string CPalisarApp::ExecutableFolder() const
{
    return GetExecutableFolder();
}

void CPalisarApp::ShowMessage(const std::string& text)
{
    if (!wxThread::IsMain()) {
        CallAfter([this, text] { ShowMessage(text); });
        return;
    }
    ostrel::ui::MessageBox(wxString::FromUTF8(text));
}

bool CPalisarApp::InitInstance()
{
    // Image handlers stand where the platform's image library started.
    wxInitAllImageHandlers();
    SetAppName("VARNEK Ostrel");

    // The executable folder, then the hub, which loads the authentication
    // library at once (a message box needs the toolkit, so this waits for it).
    m_szExeFolder = ExecutableFolder();
    SetExecutableFolder(m_szExeFolder);
    m_pManagerHub = std::make_unique<CManagerHub>(m_szExeFolder, [this](const std::string& text) { ShowMessage(text); });
    SetManagerHub(m_pManagerHub.get());

    if (!OpenLocalDatabase()) {
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_START);
        return false;
    }

    m_pManagerHub->LoadLibraries();
    LoadSettings();

    // The card layout the desktop card reader works with; never fails.
    LoadCardLayout();

    m_pMainFrame = CreateMainFrame();
    if (!m_pMainFrame)
        return false;
    SetTopWindow(m_pMainFrame);
    m_pMainFrame->Show();
    return true;
}

int CPalisarApp::OpenLocalDatabase()
{
    std::filesystem::path path = std::filesystem::path(m_szExeFolder) / "VARNEK_vql.mdb";
    m_strConnection = path.string();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return 0;
    return 1;
}

void CPalisarApp::LoadSettings()
{
    m_IniSettings = LoadIniSettings();
    m_nSyncTime = m_IniSettings.nSyncTime;
    m_nLockDevice = m_IniSettings.nLockDevice;
    m_nTransferMode = m_IniSettings.nTransferMode;
    m_nACTransferMode = m_IniSettings.nACTransferMode;
    m_nTAFormatDisplayDays = m_IniSettings.nTAFormatDisplayDays;
    m_nEnrollDevice = m_IniSettings.nEnrollDevice;
    m_nAdvancedEnroll = m_IniSettings.nAdvancedEnroll;
    // A site may set its own password salt; every console of the site must
    // then carry the same text. Without it the built-in value holds.
    SetPasswordSalt(ReadIniString(ini::kSecurity, "PasswordSalt"));
}

wxFrame* CPalisarApp::CreateMainFrame()
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, ostrel::ui::LoadString(IDS_APP_TITLE), wxDefaultPosition,
                              wxSize(1024, 768));
    frame->Centre();
    return frame;
}

CPalisarApp& TheApp()
{
    return *static_cast<CPalisarApp*>(wxApp::GetInstance());
}
