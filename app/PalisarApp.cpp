#include "app/PalisarApp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <utility>

#include <arpa/inet.h>
#include <strings.h>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/thread.h>

#include "app/AdminLoginDlg.h"
#include "app/Registry.h"
#include "app/core/Digest.h"
#include "app/core/KeyText.h"
#include "app/core/ServerVersion.h"
#include "app/records/ops/BastionOps.h"
#include "platform/cardreader/DesktopCardReader.h"
#include "platform/ui/MessageBox.h"

namespace {
constexpr int IDS_FAIL_TO_START = 10672;
constexpr int IDS_APP_TITLE = 57344;
constexpr int IDS_PRODUCT_TITLE = 10540;
constexpr int IDS_SERVER_DB_INCOMPATIBLE = 14337;
constexpr int IDS_SERVER_INCOMPATIBLE = 11794;
constexpr size_t kCardLayoutSize = 128;

// The IPv4 address (network order) of the server address text; this machine's
// names give the loopback address, other names 0.
uint32_t ServerAddressOf(const std::string& text)
{
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) == 1)
        return address.s_addr;
    if (text == "::1" || strcasecmp(text.c_str(), "localhost") == 0)
        return htonl(INADDR_LOOPBACK);
    return 0;
}

// The value of the last option of `type` in the list, if any.
bool FindOption(const CObLinkedList& options, int32_t type, std::string& value)
{
    bool found = false;
    for (const AdminOptionInfo* option : options.Items<AdminOptionInfo>()) {
        if (option->nType == type) {
            value.assign(option->szValue, strnlen(option->szValue, sizeof option->szValue));
            found = true;
        }
    }
    return found;
}

// Why the console cannot start without putting its libraries or files where
// others could have put them; empty when it can. Its libraries come only from
// its own folder, and its window layout only goes to the user's own folder.
std::string StartRefusal(const std::string& exeFolder)
{
    if (exeFolder.empty())
        return "VARNEK Ostrel cannot start: its program folder cannot be found (/proc/self/exe cannot be read), "
               "and its libraries are loaded from there only.";
    if (!RegistryHasFile())
        return "VARNEK Ostrel cannot start: neither HOME nor XDG_CONFIG_HOME is set, so it has no folder of "
               "your own for its window layout. Set HOME and start it again.";
    return {};
}

} // namespace

CPalisarApp::CPalisarApp()
    : m_pAdminPrivilegeList(std::make_unique<AdminPrivilegeList>())
{
    SetLoggedInAdmin(m_pAdminPrivilegeList.get());
    m_pCardLayout = static_cast<unsigned char*>(std::calloc(1, kCardLayoutSize));
    KeyFromText(kDefaultKeyText, m_DefaultKeyA);
    KeyFromText(kDefaultKeyText, m_DefaultKeyB);
}

CPalisarApp::~CPalisarApp()
{
    // Shut-down: the libraries first, then the process-wide state.
    if (m_pManagerHub) {
        m_pManagerHub->FreeLibraries();
        SetManagerHub(nullptr);
        m_pManagerHub.reset();
    }
    SetLoggedInAdmin(nullptr);
    m_pAdminPrivilegeList.reset();
    std::free(m_pCardLayout);
    m_pCardLayout = nullptr;
    m_TAEventConfigList.RemoveAll();
    m_LocalDB.Close();
    for (uint8_t* key : {m_DefaultKeyA, m_WorkKeyA, m_SavedKeyA, m_DefaultKeyB, m_WorkKeyB, m_SavedKeyB})
        WipeMemory(key, 32);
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
    if (const std::string refusal = StartRefusal(m_szExeFolder); !refusal.empty()) {
        std::fprintf(stderr, "ostrel: %s\n", refusal.c_str());
        ostrel::ui::MessageBox(wxString::FromUTF8(refusal), wxOK | wxICON_ERROR);
        return false;
    }
    SetExecutableFolder(m_szExeFolder);
    m_pManagerHub = std::make_unique<CManagerHub>(m_szExeFolder, [this](const std::string& text) { ShowMessage(text); });
    SetManagerHub(m_pManagerHub.get());

    if (!OpenLocalDatabase()) {
        ostrel::ui::MessageBoxId(IDS_FAIL_TO_START);
        return false;
    }

    m_pManagerHub->LoadLibraries();
    LoadSettings();

    // Leaving the login in any other way than a successful login ends the program.
    if (!Login())
        return false;
    if (!CheckServerVersion())
        return false;

    // The card layout the desktop card reader works with; never fails.
    LoadCardLayout();
    // The desktop card reader opens with that layout; without one the console runs on.
    m_pCardReader = CDesktopCardReader::GetInstance();
    m_bCardReaderReady = m_pCardReader->Open(m_pCardLayout) == 0 ? 1 : 0;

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
    m_strConnection = CLocalDatabase::ConnectionString(path.string());
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return 0;
    // A file that does not open as a database leaves the reports without
    // their table; the console itself goes on.
    if (!m_LocalDB.Open(m_strConnection) && !m_LocalDB.Open(m_strConnection))
        ostrel::ui::MessageBox(wxString::FromUTF8(m_LocalDB.GetMessage()), wxOK | wxICON_ERROR);
    return 1;
}

int CPalisarApp::Login()
{
    CAdminLoginDlg dialog(m_pAdminPrivilegeList.get());
    if (dialog.ShowModal() != wxID_OK)
        return 0;
    m_dwServerAddress = ServerAddressOf(dialog.m_strServerAddress.ToStdString(wxConvUTF8));
    return 1;
}

int CPalisarApp::CheckServerVersion()
{
    const wxString client = wxString::FromUTF8(
        ClientVersionText(ostrel::ui::LoadString(IDS_PRODUCT_TITLE).ToStdString(wxConvUTF8)));
    std::string dbVersion, serverVersion;
    wxString dbText = "unknown";
    wxString serverText = "unknown";

    CObLinkedList options;
    if (OSTREL_CALL(Bastion, SelectAdminOption, &options) >= 0 &&
        FindOption(options, ADMIN_OPTION_SERVER_DB_VERSION, dbVersion))
        dbText = "V" + wxString::FromUTF8(dbVersion);
    options.RemoveAll();
    if (OSTREL_CALL(Bastion, SelectServerAppOption, &options) >= 0 &&
        FindOption(options, SERVER_OPTION_SERVER_VERSION, serverVersion))
        serverText = "V" + wxString::FromUTF8(serverVersion);
    options.RemoveAll();

    if (!IsSupportedServerVersion(dbVersion)) {
        ostrel::ui::MessageBox(wxString::Format(ostrel::ui::LoadString(IDS_SERVER_DB_INCOMPATIBLE), dbText, client),
                               wxOK | wxICON_ERROR);
        return 0;
    }
    if (!IsSupportedServerVersion(serverVersion)) {
        ostrel::ui::MessageBox(wxString::Format(ostrel::ui::LoadString(IDS_SERVER_INCOMPATIBLE), serverText, client),
                               wxOK | wxICON_ERROR);
        return 0;
    }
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
    // The default keys likewise: the keys on the server were wrapped with them.
    for (auto [name, key] : {std::pair{"DefaultKeyA", m_DefaultKeyA}, std::pair{"DefaultKeyB", m_DefaultKeyB}}) {
        std::string text = ReadIniString(ini::kSecurity, name);
        KeyFromText(text.empty() ? std::string_view(kDefaultKeyText) : std::string_view(text), key);
        WipeMemory(text.data(), text.size());
    }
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
