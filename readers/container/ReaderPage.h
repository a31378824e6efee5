#pragma once

// A tab page of a reader container and what it offers its container. Every
// page records the device it shows (-1: none). The first generation's pages
// work on their section of the container's whole-device record (ShowDevice,
// SaveToRecord, WriteToDevice with a mode); the second generation's and the RF
// reader's read and write their own section (ReadFromDevice, WriteToDevice
// with a force flag, ApplyToDevice). The Input and Output pages also edit one
// row of their rule list on Add, Modify and Delete.
//
// A page kind whose page is not part of the console yet is shown by a
// placeholder that says so and takes no part in Apply.

#include <cstdint>
#include <functional>

#include <wx/panel.h>

class wxSizer;
class wxStaticText;

#include "readers/container/ReaderModels.h"

class CReaderInfoBasic;

class CReaderPage : public wxPanel {
public:
    CReaderPage(wxWindow* parent, CReaderInfoBasic& container, ostrel::readers::ReaderPageKind kind);

    ostrel::readers::ReaderPageKind GetKind() const { return m_nKind; }
    CReaderInfoBasic& GetContainer() const { return m_container; }
    // False for a placeholder: the page is not built and does nothing.
    virtual bool IsBuilt() const { return true; }

    // First generation. A page edits its section of the container's
    // whole-device record (GetDeviceInfo/GetDeviceInfoSLK of the container),
    // and only while the container's last whole-record read is 0 or more.
    // ShowDevice: 1 shown, 0 not.
    virtual int ShowDevice(uint32_t nDeviceID);
    // Puts the page's controls into its section: true when the section is to
    // be sent.
    virtual bool SaveToRecord(uint32_t nDeviceID);
    // The Selka's display page: 0 nothing to send, 1 changed, 2 changed with a
    // new language. Other pages: SaveToRecord.
    virtual int SaveToRecordWithLanguage(uint32_t nDeviceID) { return SaveToRecord(nDeviceID) ? 1 : 0; }
    // The container's Apply: SaveToRecord, then what the page keeps on the
    // server (the first generation's T&A captions); true when the section is
    // to be sent.
    virtual bool SaveToServer(uint32_t nDeviceID) { return SaveToRecord(nDeviceID); }
    // The network page, after a whole-record write to a device: brings the
    // server's copy of that device's network settings in line.
    virtual void SyncServerAfterWrite(uint32_t nDeviceID) { (void)nDeviceID; }
    // First generation: mode 1 writes this page's section alone to the target,
    // mode 2 only prepares the whole write. Second generation and RF: writes
    // the section to that device; with force 0 only when the page shows it.
    virtual int WriteToDevice(uint32_t nDeviceID, int nModeOrForce);
    // Second generation and RF.
    virtual int ReadFromDevice(uint32_t nDeviceID);
    virtual int ApplyToDevice(uint32_t nSourceID, uint32_t nTargetID);
    // Apply to Others is about to write to the readers the operator chose:
    // every page or only the current one.
    virtual void BeginApplyToOthers(bool allPages) { (void)allPages; }
    // Input and Output pages.
    virtual void OnAdd() {}
    virtual void OnModify() {}
    virtual void OnDelete() {}

    // The device the page shows, -1 when none.
    int64_t m_nDeviceID = -1;

private:
    CReaderInfoBasic& m_container;
    ostrel::readers::ReaderPageKind m_nKind;
};

// The page of a kind not built yet: one line saying so.
class CReaderPlaceholderPage : public CReaderPage {
public:
    CReaderPlaceholderPage(wxWindow* parent, CReaderInfoBasic& container, ostrel::readers::ReaderPageKind kind);
    bool IsBuilt() const override { return false; }
    // The text it shows.
    wxString GetNotice() const { return m_strNotice; }

private:
    wxString m_strNotice;
};

// A notice line of a page, wrapped to the page's width, added to its sizer.
wxStaticText* AddPageNotice(wxWindow* page, wxSizer* sizer, const wxString& notice);

namespace ostrel::readers {

// Makes the page of a kind for a container (its model is the container's), or
// null when the kind has no editor for that model: the container then shows
// the page that holds the model's section as it stands, or the placeholder.
using ReaderPageFactory = std::function<CReaderPage*(wxWindow* parent, CReaderInfoBasic& container)>;
// Each page kind's issue registers its page here before the frame is made;
// a kind without a factory gets the placeholder.
void RegisterReaderPage(ReaderPageKind kind, ReaderPageFactory factory);
const ReaderPageFactory* FindReaderPage(ReaderPageKind kind);
void ClearReaderPages();

} // namespace ostrel::readers
