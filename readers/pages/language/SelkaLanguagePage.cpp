/*
 * Shows and applies the display language and a resource file of a Selka, below an output-signal
 * editor made by an earlier factory. ShowDevice binds the page to a reader and reads its system
 * record through ReadLanguage, while UseResourceFile only remembers a path.
 * SaveToRecordWithLanguage then commits the signals, uploads the file and writes the language, in
 * that order, and only for the bound reader. m_nDeviceID carries the binding, m_bSysInfoRead says
 * whether m_SysInfo may be written back, and m_nLanguage is the value a new choice is compared
 * with.
 */
#include "readers/pages/language/SelkaLanguagePage.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/FrameServices.h"
#include "app/PalisarApp.h"
#include "app/core/ManagerHub.h"
#include "app/records/DeviceListItem.h"
#include "app/records/SectionRecords.h"
#include "app/records/ops/FleetOps.h"
#include "platform/ui/MessageBox.h"
#include "readers/container/ReaderCalls.h"
#include "readers/container/ReaderInfoBasic.h"
#include "shell/MainFrame.h"

using namespace ostrel::readers;
using namespace ostrel::readers::language;

namespace {

constexpr int IDS_CANNOT_OPEN_FILE = 10564; // "Cannot open selected file"
const char* const kFileTooLarge = "The size of the selected file is bigger than 512KB";
const char* const kPathTooLong = "The path of the selected file is too long for the reader (at most 255 bytes).";

constexpr ChoiceEntry kLanguageRows[] = {{SYSINFO_LANGUAGE_ENGLISH, "English"}, {SYSINFO_LANGUAGE_CUSTOM, "Custom"}};

// The resource file of the Selka's language "Custom".
constexpr int32_t kResourceKindCustom = 2;

// The Selka's normal operation is off while its system record is read or written.
struct ControlOff {
    DeviceListItem* device;
    explicit ControlOff(DeviceListItem* d) : device(d) { EnableDeviceControl(device, 0); }
    // Runs on leaving the scope, whether the call in between succeeded or failed, and switches
    // control on without regard to its state before.
    ~ControlOff() { EnableDeviceControl(device, 1); }
};

} // namespace

namespace ostrel::readers::language {

std::span<const ChoiceEntry> LanguageRows()
{
    return kLanguageRows;
}

} // namespace ostrel::readers::language

CSLKLanguagePage::CSLKLanguagePage(wxWindow* parent, CReaderInfoBasic& container, const ReaderPageFactory& signals)
    : CReaderPage(parent, container, kKindDisplay)
{
    SetName("CSLKReaderInfoDisplay");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    if (signals)
        m_pSignals = signals(this, container);
    // Tested apart from the factory, which may be set and still return null.
    if (m_pSignals) {
        sizer->Add(m_pSignals, 1, wxEXPAND);
    } else {
        AddPageNotice(this, sizer,
                      "The Output Signal editor of the Selka is not built yet: Apply sends the reader's output "
                      "signals back as it gave them.");
        sizer->AddStretchSpacer();
    }

    auto* grid = new wxFlexGridSizer(2, 3, 6, 8);
    grid->AddGrowableCol(1, 1);
    grid->Add(new wxStaticText(this, wxID_ANY, "Language"), 0, wxALIGN_CENTER_VERTICAL);
    m_comboLanguage = new wxChoice(this, IDC_LANGUAGE);
    FillChoice(m_comboLanguage, kLanguageRows);
    grid->Add(m_comboLanguage, 0, wxALIGN_CENTER_VERTICAL);
    // Fills the third column of the Language row; without it the Resource File label would move up
    // into that row.
    grid->AddSpacer(0);
    grid->Add(new wxStaticText(this, wxID_ANY, "Resource File"), 0, wxALIGN_CENTER_VERTICAL);
    m_editResourceFile = new wxTextCtrl(this, IDC_RESOURCE_FILE, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                        wxTE_READONLY);
    grid->Add(m_editResourceFile, 1, wxEXPAND);
    m_btnResourceFile = new wxButton(this, IDC_RESOURCE_BROWSE, "...", wxDefaultPosition, wxDefaultSize,
                                     wxBU_EXACTFIT);
    grid->Add(m_btnResourceFile, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(grid, 0, wxEXPAND | wxALL, 12);
    SetSizer(sizer);

    m_btnResourceFile->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseResourceFile(); });
    Unbind();
}

void CSLKLanguagePage::Unbind()
{
    // -1 stands for no reader: while it is set, both save methods refuse every id.
    m_nDeviceID = -1;
    m_comboLanguage->Enable(false);
    m_editResourceFile->Enable(false);
    m_btnResourceFile->Enable(false);
}

int CSLKLanguagePage::ShowDevice(uint32_t nDeviceID)
{
    // The output signals bind on their own; a reader read again since they
    // last bound is shown afresh.
    if (m_pSignals) {
        if (m_nDeviceID != static_cast<int64_t>(nDeviceID))
            m_pSignals->m_nDeviceID = -1;
        m_pSignals->ShowDevice(nDeviceID);
    }

    CPalisarApp& app = TheApp();
    DeviceListItem* device = app.FindDevice(nDeviceID);
    if (!device) {
        Unbind();
        ForgetResourceFile();
        m_nLanguage = SYSINFO_LANGUAGE_ENGLISH;
        return 0;
    }
    // A chosen file is not forgotten here, but it cannot be sent while the page is unbound, and
    // the next ReadLanguage drops it.
    if (CMainFrame* frame = GetMainFrame(); frame && frame->GetSelectedDeviceState() != 0) {
        Unbind();
        return 0;
    }
    // Showing the bound reader again keeps the operator's unsaved language and chosen file. Going
    // on to ReadLanguage would reset both, so that happens only for another reader, during a
    // selection load or after the page was unbound.
    if (!app.m_bSelectionLoading && m_nDeviceID == static_cast<int64_t>(nDeviceID) && GetContainer().GetDeviceInfoSLK())
        return 1;
    if (!GetContainer().GetDeviceInfoSLK()) {
        Unbind();
        return 0;
    }
    // Bound before the read and whatever its result: if the system record cannot be read, the
    // output signals and a resource file can still be applied, and only the language is locked.
    m_nDeviceID = nDeviceID;
    ReadLanguage(device);
    m_editResourceFile->Enable(true);
    m_btnResourceFile->Enable(true);
    return 1;
}

void CSLKLanguagePage::ReadLanguage(DeviceListItem* device)
{
    // Cleared before the call, so a failed read cannot leave the previous reader's record or file
    // on the page.
    m_SysInfo = DeviceSysInfo{};
    m_nLanguage = SYSINFO_LANGUAGE_ENGLISH;
    ForgetResourceFile();
    int result;
    {
        wxBusyCursor wait;
        // Declared after the busy cursor and so destroyed before it: control is on again before
        // the cursor returns to normal.
        ControlOff gate(device);
        result = OSTREL_CALL(Fleet, GetDeviceSysInfoFromSLK, device, &m_SysInfo);
        if (!Succeeded(result))
            ShowReadFailure(device->nDeviceID);
    }
    // Without the reader's own record there is nothing to change the language
    // in: a write would wipe the rest of it.
    m_bSysInfoRead = Succeeded(result);
    if (!m_bSysInfoRead) {
        m_SysInfo = DeviceSysInfo{};
        m_comboLanguage->SetSelection(wxNOT_FOUND);
        m_comboLanguage->Enable(false);
        return;
    }
    // A language without a row leaves the list unselected: nothing is written
    // unless the operator picks one.
    m_nLanguage = m_SysInfo.nLanguage;
    SelectChoiceValue(m_comboLanguage, kLanguageRows, m_SysInfo.nLanguage);
    m_comboLanguage->Enable(true);
}

void CSLKLanguagePage::ForgetResourceFile()
{
    m_strResourcePath.clear();
    m_editResourceFile->ChangeValue(wxEmptyString);
}

void CSLKLanguagePage::ShowRefusal(const wxString& text)
{
    if (IFrameServices* frame = GetFrameServices())
        frame->ShowMessageDlg(text, kFailureShownMs);
}

void CSLKLanguagePage::ChooseResourceFile()
{
    wxFileDialog dialog(this, wxFileSelectorPromptStr, wxEmptyString, "*.slk_rc", "*.slk_rc|*.slk_rc",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    UseResourceFile(dialog.GetPath());
}

bool CSLKLanguagePage::UseResourceFile(const wxString& path)
{
    const std::string full = path.utf8_string();
    std::error_code error;
    // The error_code overloads report a failure in `error` instead of throwing. Opening the stream
    // below also catches a file that exists but cannot be read.
    const bool regular = std::filesystem::is_regular_file(full, error);
    const uintmax_t size = regular ? std::filesystem::file_size(full, error) : 0;
    if (!regular || error || !std::ifstream(full, std::ios::binary)) {
        ShowRefusal(ostrel::ui::LoadString(IDS_CANNOT_OPEN_FILE));
        return false;
    }
    // The limit itself is allowed: 524288 bytes pass, 524289 are refused.
    if (size > kMaxResourceFileSize) {
        ShowRefusal(kFileTooLarge);
        return false;
    }
    // Counts UTF-8 bytes, not characters: a path of 100 three-byte characters is 300 bytes and is
    // refused.
    if (full.size() > kMaxResourcePathBytes) {
        ShowRefusal(kPathTooLong);
        return false;
    }
    // Reached only after all the checks, so a refused file leaves an earlier choice in place.
    m_strResourcePath = full;
    const wxFileName name(path);
    m_editResourceFile->ChangeValue(wxString::Format("%s%s", name.GetName(),
                                                     name.HasExt() ? "." + name.GetExt() : wxString()));
    return true;
}

bool CSLKLanguagePage::SaveToRecord(uint32_t nDeviceID)
{
    if (m_nDeviceID != static_cast<int64_t>(nDeviceID))
        return false;
    if (m_pSignals)
        m_pSignals->SaveToRecord(nDeviceID);
    return true;
}

// The file goes before the language, and a failed upload returns at once with the language
// unwritten. If the language write fails instead, the file has already been sent and forgotten, so
// the next Apply sends the language alone.
int CSLKLanguagePage::SaveToRecordWithLanguage(uint32_t nDeviceID)
{
    if (m_nDeviceID != static_cast<int64_t>(nDeviceID))
        return 0;
    if (m_pSignals)
        m_pSignals->SaveToRecord(nDeviceID);
    DeviceListItem* device = TheApp().FindDevice(nDeviceID);
    if (!device)
        return 0;

    if (!m_strResourcePath.empty()) {
        // Zeroed because the copy below brings no terminating NUL of its own.
        ResourceFileRecord record{};
        record.nKind = kResourceKindCustom;
        // UseResourceFile took no path longer than the slot.
        std::memcpy(record.szPath, m_strResourcePath.data(), m_strResourcePath.size());
        if (!Succeeded(OSTREL_CALL(Fleet, UpdateResourceConfigToDevice, device, nullptr, &record, nullptr, nullptr))) {
            ShowWriteFailure(nDeviceID);
            PauseAfterWriteFailure();
            return 0; // the file stays chosen for the next Apply
        }
    }
    // Once sent, the path is dropped so that another Apply does not upload the same file again.
    ForgetResourceFile();

    const std::optional<int> chosen = SelectedChoiceValue(m_comboLanguage, kLanguageRows);
    // Returns 1 with no system record write when the record was never read, when no row is
    // selected, or when the choice equals the language the reader reported.
    if (!m_bSysInfoRead || !chosen || *chosen == m_nLanguage)
        return 1;
    // Only this member changes; the rest of the record goes back as read. m_nLanguage keeps the
    // old value, so after a failed write the choice still differs and the next Apply tries again.
    m_SysInfo.nLanguage = *chosen;
    int result;
    {
        wxBusyCursor wait;
        ControlOff gate(device);
        result = OSTREL_CALL(Fleet, SetDeviceSysInfoToSLK, device, &m_SysInfo);
        if (!Succeeded(result))
            ShowWriteFailure(nDeviceID);
    }
    return Succeeded(result) ? 2 : 0;
}

int CSLKLanguagePage::WriteToDevice(uint32_t nDeviceID, int nMode)
{
    return m_pSignals ? m_pSignals->WriteToDevice(nDeviceID, nMode) : 0;
}

void CSLKLanguagePage::BeginApplyToOthers(bool allPages)
{
    if (m_pSignals)
        m_pSignals->BeginApplyToOthers(allPages);
}

namespace ostrel::readers {

void RegisterSelkaLanguagePage()
{
    ReaderPageFactory before;
    // The earlier factory is copied now, before the registration below replaces it. Looking it up
    // inside the lambda would find the lambda itself.
    if (const ReaderPageFactory* found = FindReaderPage(kKindDisplay))
        before = *found;
    RegisterReaderPage(kKindDisplay, [before](wxWindow* parent, CReaderInfoBasic& container) -> CReaderPage* {
        if (container.GetModel().model == MODEL_SELKA)
            return new CSLKLanguagePage(parent, container, before);
        // Models other than the Selka keep the earlier page, or get none if nothing was
        // registered.
        return before ? before(parent, container) : nullptr;
    });
}

} // namespace ostrel::readers
