/*
 * Serves reader pages without an editor by carrying their settings as raw bytes. A table entry for
 * each such section gives the sizes of its records and the calls that read and write them, and
 * FindHeldSection picks the entry for a model and page kind. The page allocates zeroed buffers of
 * those sizes, lets the read call fill them and hands the same buffers to the write call. Its
 * controls show only a notice and how many bytes are held from which reader.
 */
#include "readers/container/HeldSectionPage.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/core/ManagerHub.h"
#include "app/records/ops/FleetOps.h"
#include "platform/ui/MessageBox.h"
#include "readers/container/ReaderCalls.h"
#include "readers/container/ReaderInfoBasic.h"

using namespace ostrel::readers;

namespace ostrel::readers {
namespace {

using Records = std::vector<std::vector<uint8_t>>;

// Views a buffer as the library's struct without copying. Nothing checks the index or the size, so
// `records` must have been laid out from the same section's `sizes`.
template <class T>
T* As(Records& records, size_t index)
{
    return reinterpret_cast<T*>(records[index].data());
}

// The order of `sizes` fixes the indexes used in both calls: record 0 is the MatchingOptionInfo.
// The operation mode calls take two records, and the null leaves the first one out, so this page
// handles the matching options alone.
const HeldSection kTarvoFingerprint = {
    {sizeof(MatchingOptionInfo)},
    [](DeviceListItem* d, Records& r) {
        return OSTREL_CALL(Fleet, SelectOPModeInfoFromTRV, d, nullptr, As<MatchingOptionInfo>(r, 0));
    },
    [](DeviceListItem* d, Records& r) {
        return OSTREL_CALL(Fleet, UpdateOPModeInfoToTRV, d, nullptr, As<MatchingOptionInfo>(r, 0));
    },
};

const HeldSection kVimraFace = {
    {sizeof(FaceMatchingOption)},
    [](DeviceListItem* d, Records& r) {
        return OSTREL_CALL(Fleet, SelectOPModeInfoFromVMR, d, nullptr, As<FaceMatchingOption>(r, 0));
    },
    [](DeviceListItem* d, Records& r) {
        return OSTREL_CALL(Fleet, UpdateOPModeInfoToVMR, d, nullptr, As<FaceMatchingOption>(r, 0));
    },
};

// Shared by the Tarvo, Vimra and Ulvan. Both records travel in one call, so a change in the order
// of `sizes` must be made in the indexes of both lambdas too.
const HeldSection kCamera = {
    {sizeof(FaceConfig), sizeof(CameraEventTable)},
    [](DeviceListItem* d, Records& r) {
        return OSTREL_CALL(Fleet, SelectFaceConfigFromDevice, d, As<FaceConfig>(r, 0), As<CameraEventTable>(r, 1));
    },
    [](DeviceListItem* d, Records& r) {
        return OSTREL_CALL(Fleet, UpdateFaceConfigToDevice, d, As<FaceConfig>(r, 0), As<CameraEventTable>(r, 1));
    },
};

const HeldSection kVimraInterphone = {
    {sizeof(InterphoneConfig), sizeof(VideophoneConfig)},
    [](DeviceListItem* d, Records& r) {
        return OSTREL_CALL(Fleet, SelectInterphoneConfigFromDevice, d, As<InterphoneConfig>(r, 0),
                           As<VideophoneConfig>(r, 1));
    },
    [](DeviceListItem* d, Records& r) {
        return OSTREL_CALL(Fleet, UpdateInterphoneConfigToDevice, d, As<InterphoneConfig>(r, 0),
                           As<VideophoneConfig>(r, 1));
    },
};

// The read fills the ResourceConfig alone, and the write passes null for its three further
// arguments, as the page holds nothing for them.
const HeldSection kDisplay = {
    {sizeof(ResourceConfig)},
    [](DeviceListItem* d, Records& r) {
        return OSTREL_CALL(Fleet, SelectResourceConfigFromDevice, d, As<ResourceConfig>(r, 0));
    },
    [](DeviceListItem* d, Records& r) {
        return OSTREL_CALL(Fleet, UpdateResourceConfigToDevice, d, As<ResourceConfig>(r, 0), nullptr, nullptr,
                           nullptr);
    },
};

} // namespace

// The pointers lead to constants of this file that live as long as the program, so a page may keep
// a reference to its section. A new held page needs an entry above and a case here; any other pair
// gives null.
const HeldSection* FindHeldSection(uint32_t model, ReaderPageKind kind)
{
    switch (model) {
    case MODEL_TARVO:
        switch (kind) {
        case kKindFP: return &kTarvoFingerprint;
        case kKindCamera: return &kCamera;
        default: return nullptr;
        }
    case MODEL_VIMRA:
        switch (kind) {
        case kKindFace: return &kVimraFace;
        case kKindCamera: return &kCamera;
        case kKindInterphone: return &kVimraInterphone;
        case kKindDisplay: return &kDisplay;
        default: return nullptr;
        }
    case MODEL_ULVAN:
        switch (kind) {
        case kKindCamera: return &kCamera;
        case kKindDisplay: return &kDisplay;
        default: return nullptr;
        }
    default: return nullptr;
    }
}

} // namespace ostrel::readers

// `section` is kept by reference and must outlive the page, which the entries from FindHeldSection
// do.
CHeldSectionPage::CHeldSectionPage(wxWindow* parent, CReaderInfoBasic& container, ReaderPageKind kind,
                                   const HeldSection& section)
    : CSectionPage(parent, container, kind), m_section(section)
{
    // Allocates the buffers before anything can read into them or count their bytes.
    ClearSection();
    wxString caption = ostrel::ui::LoadString(CaptionIdOfKind(kind));
    // Captions double the ampersand so that a label shows it instead of underlining the next
    // letter. The notice uses the plain form: "A && B" becomes "A & B".
    caption.Replace("&&", "&");
    m_strNotice = wxString::Format("The %s editor of the %s comes later. Until then this page reads the reader's "
                                   "%s settings, holds them, writes them back on Apply and copies them on Apply to "
                                   "Others as they stand.",
                                   caption, container.GetModel().displayName, caption);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    AddPageNotice(this, sizer, m_strNotice);
    m_textHolding = new wxStaticText(this, wxID_ANY, GetHolding());
    sizer->Add(m_textHolding, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 16);
    SetSizer(sizer);
}

// Needs both a reader on the page and a successful last read. The buffers have their full size
// even when they hold only zeros, so their size alone would not tell whether anything was read.
wxString CHeldSectionPage::GetHolding() const
{
    if (m_nDeviceID < 0 || !Succeeded(m_nLastRead))
        return "Holds no settings of a reader.";
    // Adds up the records of the section: two records of 100 and 28 bytes would be reported as 128
    // bytes.
    size_t bytes = 0;
    for (const auto& record : m_records)
        bytes += record.size();
    return wxString::Format("Holds %u bytes of settings read from Device[ID:%u].", static_cast<unsigned>(bytes),
                            DisplayDeviceID(static_cast<uint32_t>(m_nDeviceID)));
}

// The library writes straight into m_records, so the buffers must have their sizes from
// ClearSection by now. The call's result is passed on unchanged.
int CHeldSectionPage::ReadSection(DeviceListItem* pDevice)
{
    return m_section.read(pDevice, m_records);
}

// Sends the buffers as they stand, including changes made through the non-const Records().
int CHeldSectionPage::WriteSection(DeviceListItem* pDevice)
{
    return m_section.write(pDevice, m_records);
}

// Rebuilds the buffers instead of emptying them, so there is always one zeroed buffer per entry of
// `sizes` and As finds a record at each index. Pointers into the earlier buffers are invalid
// afterwards.
void CHeldSectionPage::ClearSection()
{
    m_records.clear();
    for (size_t size : m_section.sizes)
        m_records.emplace_back(size, 0);
}

void CHeldSectionPage::FillControls()
{
    m_textHolding->SetLabel(GetHolding());
}

// With no editor there are no default values to show. The label is worked out again from the
// page's current state, just as in FillControls.
void CHeldSectionPage::ShowDefaults()
{
    m_textHolding->SetLabel(GetHolding());
}
