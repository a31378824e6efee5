#pragma once

// One call of a section operation of the readers configured one page at a
// time: the reader must answer and be of one of the operation's models; then
// each record whose pointer is not null is read from (or written to) its
// section, the writes all or nothing.

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "app/records/DeviceListItem.h"

namespace ostrel::fleet {

struct SectionPart {
    const char* section;
    void* data; // null: this record is left alone
    size_t size;
};

// 0, or the code to answer (-307 for a record the reader's model does not keep).
int SectionCall(const char* operation, std::initializer_list<uint32_t> models, bool write, DeviceListItem* pDevice,
                std::initializer_list<SectionPart> parts);

} // namespace ostrel::fleet
