#pragma once

// The "Face" tab of the Vimra: the reader's face matching options
// (FaceMatchingOption, the second record of its operation-mode section, the
// first passed as null). The operator changes the security level, the
// enrolment sensitivity and the use of the template image; the six tuning
// values (size range, sensitivity, authentication mode, search range,
// brightness threshold, LPF gain) are shown as the reader reports them and go
// back unchanged with every write.

#include <cstdint>
#include <span>
#include <vector>

#include "app/records/SectionRecords.h"
#include "readers/container/SectionPage.h"
#include "readers/pages/fingerprint/FingerprintChoices.h"

class wxChoice;

namespace ostrel::readers::face {

// The page's lists in page order; bEditable false for the six shown only.
struct FaceList {
    fingerprint::FingerprintList list;
    bool bEditable;
};
std::span<const FaceList> FaceLists();

} // namespace ostrel::readers::face

class CVMRReaderInfoFace : public CSectionPage {
public:
    CVMRReaderInfoFace(wxWindow* parent, CReaderInfoBasic& container);

    // A choice in an editable list goes into the record at once.
    void OnListChange(size_t list);
    // The list of a label, or null.
    wxChoice* ListOf(const char* label) const;

    FaceMatchingOption m_record{};
    std::vector<wxChoice*> m_choices; // one per list, in FaceLists() order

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

namespace ostrel::readers {

// Registers the Vimra's "Face" page.
void RegisterFacePages();

} // namespace ostrel::readers
