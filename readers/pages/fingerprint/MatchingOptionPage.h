#pragma once

// The "Fingerprint" tab of the readers configured one page at a time: the
// page reads the reader's matching options (MatchingOptionInfo, the second
// record of its operation-mode section, the first passed as null), shows and
// edits them, and writes them back as held. A model row says which library
// pair carries the record, which lists the page shows and with which stored
// values, and what else the model offers (the Kavio: the template mode
// stored, "Check Duplicate FP", the server-matching rule and "Calibration";
// the Tarvo: "Check Duplicate FP" and the server-matching rule).

#include <cstdint>
#include <span>

#include "app/records/ReaderSections.h"
#include "readers/container/SectionPage.h"
#include "readers/pages/fingerprint/FingerprintControls.h"

namespace ostrel::readers::fingerprint {

struct MatchingOptionModel {
    uint32_t model;
    std::span<const FingerprintList> lists;
    int (*read)(DeviceListItem* pDevice, MatchingOptionInfo* pRecord);
    int (*write)(DeviceListItem* pDevice, MatchingOptionInfo* pRecord);
    bool bStoresTemplateMode; // else the radios only show the reader's mode
    bool bCheckDuplicate;
    bool bCalibration;
    // With the console's template encryption on, the record shown has no
    // image view. True: every write sends none, whatever the list shows; false
    // (Tarvo): the write sends the record as held, so a View Image chosen
    // after the read goes to the reader.
    bool bEncryptionForcesNoImage = true;
};

// The Kavio (its library codes), the Lunet and the Tarvo (ordinals).
const MatchingOptionModel& KavioMatching();
const MatchingOptionModel& LunetMatching();
const MatchingOptionModel& TarvoMatching();

} // namespace ostrel::readers::fingerprint

class CMatchingOptionPage : public CSectionPage {
public:
    CMatchingOptionPage(wxWindow* parent, CReaderInfoBasic& container,
                        const ostrel::readers::fingerprint::MatchingOptionModel& model);

    // Handlers: each choice goes into the record at once.
    void OnListChange(size_t list);
    void OnTemplateModeClicked();
    void OnCheckDuplicateClicked();
    void OnBnClickedCalibration();

    const ostrel::readers::fingerprint::MatchingOptionModel& m_model;
    MatchingOptionInfo m_record{};
    ostrel::readers::fingerprint::FingerprintControls m_controls;

protected:
    int ReadSection(DeviceListItem* pDevice) override;
    int WriteSection(DeviceListItem* pDevice) override;
    void ClearSection() override;
    void EnableControls(bool enable) override;
    void FillControls() override;
    void ShowDefaults() override;

private:
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(&m_record); }
};

class CKVOReaderInfoFP : public CMatchingOptionPage {
public:
    CKVOReaderInfoFP(wxWindow* parent, CReaderInfoBasic& container);
};
class CLNTReaderInfoFP : public CMatchingOptionPage {
public:
    CLNTReaderInfoFP(wxWindow* parent, CReaderInfoBasic& container);
};
class CTRVReaderInfoFP : public CMatchingOptionPage {
public:
    CTRVReaderInfoFP(wxWindow* parent, CReaderInfoBasic& container);
};
