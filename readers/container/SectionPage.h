#pragma once

// The page of a reader configured one page at a time (Kavio, Lunet, Tarvo,
// Vimra, Ulvan): it reads its own section from the reader, holds it, writes it
// back and copies it to other readers. This class is that exchange, once; a
// page kind gives its section (ReadSection, WriteSection, ClearSection) and
// its controls (EnableControls, FillControls, SaveControls, ShowDefaults).
//
// The page keeps the device whose section it holds (m_nDeviceID, -1: none) and
// the result of its last read of it (m_nLastRead, negative: it holds nothing
// valid) across loads of its container: a page shown again for the same reader
// shows what it holds without reading, unless the main frame's reload flag is set.

#include <cstdint>

#include "readers/container/ReaderPage.h"

struct DeviceListItem;

class CSectionPage : public CReaderPage {
public:
    using CReaderPage::CReaderPage;

    // Reads the section of the device and shows it: 1 shown (read, or held
    // already; also a reader no longer in the device list, whose page is left
    // disabled at its defaults), 0 not (the reader cannot be asked, or the
    // read failed).
    int ReadFromDevice(uint32_t nDeviceID) override;
    // Writes the section to the device: with force 0 only when the page holds
    // that device's section; never when the last read failed. 1 written.
    int WriteToDevice(uint32_t nDeviceID, int nForce) override;
    // Makes sure the page holds the source's section (reading it when not),
    // then writes it to the target; the target's own section is never read.
    int ApplyToDevice(uint32_t nSourceID, uint32_t nTargetID) override;

    // The result of the last read (-1 before the first).
    int m_nLastRead = -1;

protected:
    // The page's section: the library's read into the page's records, and its write.
    virtual int ReadSection(DeviceListItem* pDevice) = 0;
    virtual int WriteSection(DeviceListItem* pDevice) = 0;
    // Empties the records (and what is derived from them) before a read.
    virtual void ClearSection() {}
    // Shown again for the reader whose section the page holds, without a read:
    // pages whose lists come from the main frame's caches (the time zones)
    // fill them again and show the section in them.
    virtual void ShowHeldSection() { EnableControls(true); }
    // After a successful write of the section: the page's own further writes.
    virtual void AfterSectionWrite(DeviceListItem* pDevice, int nForce)
    {
        (void)pDevice;
        (void)nForce;
    }
    // The page's controls.
    virtual void EnableControls(bool) {}
    virtual void FillControls() {}
    virtual void SaveControls() {}
    virtual void ShowDefaults() {}
};
