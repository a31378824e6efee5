#pragma once

// A page of the Tarvo, Vimra and Ulvan readers whose editor is not part of the
// console yet (the Tarvo's fingerprint, the Vimra's face, the camera, the
// Vimra's interphone, the Vimra's and Ulvan's display): it
// reads its section, holds it, writes it back on Apply and copies it on Apply
// to Others as the reader gave it, and says on its tab that its editor comes later.

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/string.h>

#include "readers/container/SectionPage.h"

class wxStaticText;

namespace ostrel::readers {

// A section as bytes: the library's read into them and its write from them.
struct HeldSection {
    std::vector<size_t> sizes; // of its records
    std::function<int(DeviceListItem*, std::vector<std::vector<uint8_t>>& records)> read;
    std::function<int(DeviceListItem*, std::vector<std::vector<uint8_t>>& records)> write;
};

// The held section of a model's page kind, or null when that page has an
// editor of its own to come in another form (or the model has no such page).
const HeldSection* FindHeldSection(uint32_t model, ReaderPageKind kind);

} // namespace ostrel::readers

class CHeldSectionPage : public CSectionPage {
public:
    CHeldSectionPage(wxWindow* parent, CReaderInfoBasic& container, ostrel::readers::ReaderPageKind kind,
                     const ostrel::readers::HeldSection& section);

    wxString GetNotice() const { return m_strNotice; }
    wxString GetHolding() const;
    // The records as held.
    const std::vector<std::vector<uint8_t>>& Records() const { return m_records; }
    std::vector<std::vector<uint8_t>>& Records() { return m_records; }

protected:
    int ReadSection(DeviceListItem* pDevice) override;
    int WriteSection(DeviceListItem* pDevice) override;
    void ClearSection() override;
    void FillControls() override;
    void ShowDefaults() override;

private:
    const ostrel::readers::HeldSection& m_section;
    std::vector<std::vector<uint8_t>> m_records;
    wxString m_strNotice;
    wxStaticText* m_textHolding = nullptr;
};
