/*
 * Builds a page of lists over one FaceMatchingOption record and moves values between the two. The
 * table in FaceLists() drives all of it: each entry gives a label, the rows, the field's offset
 * and the default, and m_choices holds the control for the entry at the same index. ReadSection
 * brings the record in, FillControls shows it, OnListChange stores an operator's choice back into
 * it and WriteSection sends it whole. The field access goes through the fingerprint helpers, which
 * see the record only as bytes and an offset.
 */
#include "readers/pages/face/FacePage.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "app/core/ManagerHub.h"
#include "app/records/ops/FleetOps.h"
#include "readers/container/ReaderCalls.h"
#include "readers/container/ReaderInfoBasic.h"

using namespace ostrel::readers;
using namespace ostrel::readers::face;
using ostrel::readers::fingerprint::FingerprintList;

namespace ostrel::readers::face {
namespace {

// Rows 0 to count - 1 whose texts read "0(Min)", "1", ..., "<last>(Max)".
template <int Count>
std::span<const ChoiceEntry> NumberRows()
{
    // Built on the first call and kept for the rest of the program, because the spans handed out
    // point into it. Each Count has its own table, so the two lists that ask for 256 rows share
    // one.
    static const auto rows = [] {
        struct Rows {
            std::vector<std::string> texts;
            std::vector<ChoiceEntry> entries;
        } made;
        made.texts.reserve(Count);
        for (int value = 0; value < Count; ++value)
            made.texts.push_back(value == 0           ? std::to_string(value) + "(Min)"
                                 : value == Count - 1 ? std::to_string(value) + "(Max)"
                                                      : std::to_string(value));
        // The entries hold pointers into the strings, so this second loop starts only when texts
        // is complete and no string will move again. Returning the struct keeps the pointers good,
        // since a moved vector hands over its elements in place. With Count 10 the rows run from
        // "0(Min)" to "9(Max)".
        for (int value = 0; value < Count; ++value)
            made.entries.push_back({value, made.texts[static_cast<size_t>(value)].c_str()});
        return made;
    }();
    return rows.entries;
}

constexpr ChoiceEntry kSecurity[] = {{0, "Normal"}, {1, "Secure"}, {2, "More Secure"}};
// The row order is not the value order here: value 1 sits on row 0. Code must go through the table
// and not take a row number for a value.
constexpr ChoiceEntry kYesNo[] = {{1, "Yes"}, {0, "No"}};
constexpr ChoiceEntry kRange[] = {{0, "0(Min)"}, {1, "1"}, {2, "2"}, {3, "3(Max)"}};
constexpr ChoiceEntry kAuthMode[] = {{0, "Single"}, {1, "Continue"}};

} // namespace

#define OSTREL_FACE(field) offsetof(FaceMatchingOption, field)
std::span<const FaceList> FaceLists()
{
    // The false in each inner entry is bByte, so the helpers copy four bytes at the offset; a
    // field listed this way has to be 32 bits wide. The last flag is bEditable.
    static const FaceList lists[] = {
        {{"Security Level", kSecurity, OSTREL_FACE(nSecurityLevel), false, 0}, true},
        {{"Enroll Sensitivity", NumberRows<10>(), OSTREL_FACE(nEnrollSensitivity), false, 4}, true},
        {{"Use Template Image", kYesNo, OSTREL_FACE(nUseTemplateImage), false, 0}, true},
        {{"Size Range", kRange, OSTREL_FACE(nSizeRange), false, 3}, false},
        {{"Sensitivity", kRange, OSTREL_FACE(nSensitivity), false, 3}, false},
        {{"Auth Mode", kAuthMode, OSTREL_FACE(nAuthMode), false, 0}, false},
        {{"Search Range", kRange, OSTREL_FACE(nSearchRange), false, 2}, false},
        {{"Bright Threshold", NumberRows<256>(), OSTREL_FACE(nBrightThreshold), false, 128}, false},
        {{"LPF Gain", NumberRows<256>(), OSTREL_FACE(nLpfGain), false, 0}, false},
    };
    return lists;
}
#undef OSTREL_FACE

} // namespace ostrel::readers::face

CVMRReaderInfoFace::CVMRReaderInfoFace(wxWindow* parent, CReaderInfoBasic& container)
    : CSectionPage(parent, container, kKindFace)
{
    SetName(PageClassName(container.GetModel(), kKindFace));
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Face");
    wxStaticBox* box = group->GetStaticBox();
    // Two columns of label and list, filled row by row.
    auto* grid = new wxFlexGridSizer(4, 6, 12);
    grid->AddGrowableCol(1);
    grid->AddGrowableCol(3);
    const std::span<const FaceList> lists = FaceLists();
    for (size_t index = 0; index < lists.size(); ++index) {
        // The entry's inner part is a FingerprintList, the type that FindChoiceRow's table,
        // FieldValue and StoreField work from.
        const FingerprintList& list = lists[index].list;
        grid->Add(new wxStaticText(box, wxID_ANY, list.pszLabel), 0,
                  wxALIGN_CENTER_VERTICAL | (index % 2 ? wxLEFT : 0), 16);
        auto* choice = new wxChoice(box, wxID_ANY);
        FillChoice(choice, list.table);
        choice->SetMinSize(wxSize(FromDIP(120), -1));
        if (lists[index].bEditable)
            choice->Bind(wxEVT_CHOICE, [this, index](wxCommandEvent&) { OnListChange(index); });
        else
            choice->SetToolTip("Shown as the reader reports it: the reader keeps this tuning value.");
        grid->Add(choice, 1, wxEXPAND);
        // Shown-only lists are pushed too; leaving one out would shift the later controls away
        // from their FaceLists() index.
        m_choices.push_back(choice);
    }
    group->Add(grid, 0, wxEXPAND | wxALL, 8);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(group, 0, wxALL, 16);
    SetSizer(sizer);
    // Comes after the loop because both calls index m_choices for every entry of FaceLists().
    ShowDefaults();
    EnableControls(false);
}

// Compares the text, not the pointer, so a label spelled out by the caller matches. The label
// itself must not be null.
wxChoice* CVMRReaderInfoFace::ListOf(const char* label) const
{
    const std::span<const FaceList> lists = FaceLists();
    for (size_t index = 0; index < lists.size(); ++index)
        if (std::string_view(label) == lists[index].list.pszLabel)
            return m_choices[index];
    return nullptr;
}

int CVMRReaderInfoFace::ReadSection(DeviceListItem* pDevice)
{
    return OSTREL_CALL(Fleet, SelectOPModeInfoFromVMR, pDevice, nullptr, &m_record);
}

// Sends every field of m_record, not only the changed ones, so the tuning values must still be
// there as the last read left them.
int CVMRReaderInfoFace::WriteSection(DeviceListItem* pDevice)
{
    return OSTREL_CALL(Fleet, UpdateOPModeInfoToVMR, pDevice, nullptr, &m_record);
}

void CVMRReaderInfoFace::ClearSection()
{
    m_record = FaceMatchingOption{};
}

void CVMRReaderInfoFace::EnableControls(bool enable)
{
    // An editable list follows the argument, while for the others the "and" gives false even when
    // enable is true. Turning the page off also drops the device id; turning it on leaves the id
    // alone.
    const std::span<const FaceList> lists = FaceLists();
    // The tuning lists stay off in every state.
    for (size_t index = 0; index < lists.size(); ++index)
        m_choices[index]->Enable(enable && lists[index].bEditable);
    if (!enable)
        m_nDeviceID = -1;
}

void CVMRReaderInfoFace::FillControls()
{
    // A value with no row leaves its list on the row it showed.
    const std::span<const FaceList> lists = FaceLists();
    for (size_t index = 0; index < lists.size(); ++index) {
        // The stored value is turned into a row through the table: nUseTemplateImage 0 gives row
        // 1, "No". SetSelection raises no choice event, so filling the lists does not run
        // OnListChange.
        const int row = FindChoiceRow(lists[index].list.table, fingerprint::FieldValue(Bytes(), lists[index].list));
        if (row >= 0)
            m_choices[index]->SetSelection(row);
    }
}

// Changes only what the lists show and not m_record: Enroll Sensitivity goes to row "4" whatever
// the record holds.
void CVMRReaderInfoFace::ShowDefaults()
{
    const std::span<const FaceList> lists = FaceLists();
    for (size_t index = 0; index < lists.size(); ++index)
        SelectChoiceValue(m_choices[index], lists[index].list.table, lists[index].list.nDefault);
}

void CVMRReaderInfoFace::OnListChange(size_t list)
{
    const std::span<const FaceList> lists = FaceLists();
    // The method is public, so it checks the index and the editable flag itself and keeps the
    // tuning fields from being overwritten.
    if (list >= lists.size() || !lists[list].bEditable)
        return;
    if (const std::optional<int> value = SelectedChoiceValue(m_choices[list], lists[list].list.table))
        fingerprint::StoreField(Bytes(), lists[list].list, *value);
}

namespace ostrel::readers {

void RegisterFacePages()
{
    // The kind is registered once for all models, and the null tells the caller that this model
    // has no face page.
    RegisterReaderPage(kKindFace, [](wxWindow* parent, CReaderInfoBasic& container) -> CReaderPage* {
        return container.GetModel().model == MODEL_VIMRA ? new CVMRReaderInfoFace(parent, container) : nullptr;
    });
}

} // namespace ostrel::readers
