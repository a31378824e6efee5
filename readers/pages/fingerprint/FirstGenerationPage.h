#pragma once

// The "Fingerprint" tab of the Orvex, Rundo and Selka readers. The page edits
// the fingerprint part of the first block of its container's whole-device
// record: every list change goes into the record at once, so the container's
// Apply sends it with the rest; "Apply Currunt Page" sends the block alone
// with the fingerprint flag. The Orvex and Rundo offer a sensor calibration.

#include <cstdint>

#include "readers/container/ReaderPage.h"
#include "readers/pages/fingerprint/FingerprintControls.h"

class CFirstGenFingerprintPage : public CReaderPage {
public:
    CFirstGenFingerprintPage(wxWindow* parent, CReaderInfoBasic& container);

    // 1 shown, 0 not (no such device, not connected, or no record held).
    int ShowDevice(uint32_t nDeviceID) override;
    // Everything is in the record already: true while the page shows the device.
    bool SaveToRecord(uint32_t nDeviceID) override;
    // Mode 1 sends the block alone to the target with the fingerprint flag;
    // any other mode has nothing to do. 1 written, 0 not.
    int WriteToDevice(uint32_t nTargetID, int nMode) override;

    // Handlers.
    void OnListChange(size_t list);
    void OnBnClickedCalibration();

    // The first block of the container's record while the page shows its
    // reader, else null.
    uint8_t* Block() const;
    bool HasCalibration() const;

    ostrel::readers::fingerprint::FingerprintControls m_controls;

private:
    void EnableControls(bool enable);
    void FillControls();
};

// One class per model, as the containers name their pages.
class CORXReaderInfoFP : public CFirstGenFingerprintPage {
public:
    using CFirstGenFingerprintPage::CFirstGenFingerprintPage;
};
class CRNDReaderInfoFP : public CFirstGenFingerprintPage {
public:
    using CFirstGenFingerprintPage::CFirstGenFingerprintPage;
};
class CSLKReaderInfoFP : public CFirstGenFingerprintPage {
public:
    using CFirstGenFingerprintPage::CFirstGenFingerprintPage;
};
