#pragma once

// What "Apply All Page" lays over another first-generation reader: the target's
// whole record is read into an update, then the flags of the model are set and
// the shown reader's sections copied over it; what the target keeps stays as
// it read (its address and the rest of its network section, its input and
// output rules and, but on a Selka, its T&A section).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/records/DeviceListItem.h"
#include "app/records/ReaderSections.h"

namespace ostrel::readers {

// The network fields a target takes from the shown reader, as (offset, size)
// inside the network section; the rest of the section, the address among it,
// is the target's own.
struct ByteRange {
    size_t offset;
    size_t size;
};
inline constexpr ByteRange kCopiedNetworkFields[] = {{0, 4}, {4, 1}, {8, 4}, {44, 32}, {76, 32}};

// Whether a model text names the variant that keeps three values per item of
// the third list ("I" or "i" in it).
inline bool HoldsWideList3(uint32_t model, std::string_view modelText)
{
    return (model == MODEL_ORVEX || model == MODEL_RUNDO) && modelText.find_first_of("Ii") != std::string_view::npos;
}

// Appends copies of the source's items, each `toSize` bytes: the first
// `fromSize` bytes (or fewer) copied, the rest zero. An item that cannot be
// allocated or linked is skipped.
inline void CopyListItems(const CObLinkedList& source, size_t fromSize, CObLinkedList& target, size_t toSize)
{
    for (const uint8_t* item : source.Items<const uint8_t>()) {
        auto* copy = static_cast<uint8_t*>(std::calloc(1, toSize));
        if (!copy)
            continue;
        std::memcpy(copy, item, fromSize < toSize ? fromSize : toSize);
        if (!target.AddTail(copy))
            std::free(copy);
    }
}

// The flags each model's "Apply All Page" sets.
inline void SetApplyAllFlags(uint32_t model, uint8_t (&flags)[DEVINFO_SECTION_COUNT])
{
    for (int section = 0; section < DEVINFO_SECTION_COUNT; ++section)
        flags[section] = 1;
    if (model == MODEL_SELKA) {
        flags[DEVINFO_BLOCK8] = 0;
    } else {
        flags[DEVINFO_TA] = 0;
        if (model == MODEL_WENLO || model == MODEL_YARROW)
            flags[DEVINFO_FINGERPRINT] = 0;
    }
}

// Lays the shown reader's record over the target's (read into the update).
// `sourceWide`: the shown reader keeps three values per third-list item.
template <class Body>
void OverlayApplyAll(uint32_t model, const Body& source, bool sourceWide, const DeviceListItem& target,
                     DeviceInfoUpdateRecord<Body>& update)
{
    SetApplyAllFlags(model, update.flags);
    Body& body = update.body;
    std::memcpy(body.opMode, source.opMode, sizeof body.opMode);
    for (const ByteRange& field : kCopiedNetworkFields)
        std::memcpy(body.network + field.offset, source.network + field.offset, field.size);
    std::memcpy(body.networkValues, source.networkValues, sizeof body.networkValues);
    std::memcpy(body.block272, source.block272, sizeof body.block272);
    std::memcpy(body.wiegand, source.wiegand, sizeof body.wiegand);
    std::memcpy(body.display, source.display, sizeof body.display);

    const size_t sourceList3 = sourceWide ? kList3WideItemSize : kList3ItemSize;
    const size_t targetList3 = HoldsWideList3(model, std::string_view(target.szModel, strnlen(target.szModel, sizeof target.szModel)))
                                   ? kList3WideItemSize
                                   : kList3ItemSize;
    body.list3.RemoveNodes();
    CopyListItems(source.list3, sourceList3, body.list3, targetList3);
    if (model == MODEL_SELKA) {
        // A Selka takes the T&A values and keeps its own fourth and fifth lists.
        body.nTAMode = source.nTAMode;
        body.nTAValue748 = source.nTAValue748;
        body.nTAValue752 = source.nTAValue752;
    } else {
        // The third value of each item starts at 0 on the target.
        body.list4.RemoveNodes();
        CopyListItems(source.list4, 2 * sizeof(uint32_t), body.list4, kList4ItemSize);
    }
}

} // namespace ostrel::readers
