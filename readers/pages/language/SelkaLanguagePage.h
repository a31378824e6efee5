#pragma once

// The Display tab of the Selka: the "Output Signal" editor of the display
// section, and below it the reader's display language and a resource file to
// upload. The language lives in the reader's system record (DeviceSysInfo),
// read when the page binds to a reader and written by Apply only when the
// operator chose another language; the resource file goes by path with Apply.
// Neither travels with Apply to Others: that copies the output signals alone.
//
// The output-signal editor is the Display page registered for the Selka before
// this one; this page holds it and passes the container's calls on to it.

#include <cstdint>
#include <span>
#include <string>

#include <wx/string.h>

#include "app/records/DeviceSysInfo.h"
#include "readers/container/ReaderPage.h"
#include "readers/pages/ChoiceTable.h"

class wxButton;
class wxChoice;
class wxTextCtrl;
struct DeviceListItem;

namespace ostrel::readers::language {

// The rows of the "Language" list.
std::span<const ChoiceEntry> LanguageRows();
// The largest resource file a Selka takes, and the longest path its record holds.
inline constexpr uintmax_t kMaxResourceFileSize = 524288;
inline constexpr size_t kMaxResourcePathBytes = 255;

} // namespace ostrel::readers::language

class CSLKLanguagePage : public CReaderPage {
public:
    enum Control { IDC_LANGUAGE = 2101, IDC_RESOURCE_FILE = 2102, IDC_RESOURCE_BROWSE = 2103 };

    // `signals` makes the output-signal editor shown above the language, or is empty.
    CSLKLanguagePage(wxWindow* parent, CReaderInfoBasic& container,
                     const ostrel::readers::ReaderPageFactory& signals);

    int ShowDevice(uint32_t nDeviceID) override;
    // Apply to Others: commits the output signals only.
    bool SaveToRecord(uint32_t nDeviceID) override;
    // Apply: 0 nothing to send (not this reader, or a write failed), 1 the
    // output signals go (a chosen resource file was sent), 2 also a new
    // language was written and the reader wants a restart.
    int SaveToRecordWithLanguage(uint32_t nDeviceID) override;
    int WriteToDevice(uint32_t nDeviceID, int nMode) override;
    void BeginApplyToOthers(bool allPages) override;

    // The "..." button: the file dialog, then UseResourceFile.
    void ChooseResourceFile();
    // Takes a file as the one to upload; false (after saying why for 2000 ms)
    // when it cannot be opened, is larger than 512 KB or its path does not fit.
    bool UseResourceFile(const wxString& path);

    // The output-signal editor, null when none is registered.
    CReaderPage* SignalPage() const { return m_pSignals; }
    const DeviceSysInfo& SysInfo() const { return m_SysInfo; }
    // The system record was read from the reader shown: only then may the
    // language be changed and written.
    bool SysInfoRead() const { return m_bSysInfoRead; }
    // The language the reader reported (1 before a read).
    int32_t RememberedLanguage() const { return m_nLanguage; }
    const std::string& ResourcePath() const { return m_strResourcePath; }

    wxChoice* m_comboLanguage = nullptr;
    wxTextCtrl* m_editResourceFile = nullptr;
    wxButton* m_btnResourceFile = nullptr;

private:
    void ReadLanguage(DeviceListItem* device);
    void ForgetResourceFile();
    // Unbinds the page and rests the language and file controls.
    void Unbind();
    void ShowRefusal(const wxString& text);

    CReaderPage* m_pSignals = nullptr;
    DeviceSysInfo m_SysInfo{};
    bool m_bSysInfoRead = false;
    int32_t m_nLanguage = SYSINFO_LANGUAGE_ENGLISH;
    std::string m_strResourcePath;
};

namespace ostrel::readers {

// Registers the Selka's Display page over the Display page registered before
// (the output-signal editor); call after that one.
void RegisterSelkaLanguagePage();

} // namespace ostrel::readers
