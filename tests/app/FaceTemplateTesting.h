#pragma once

// Face templates as a Vimra terminal sends them, for the tests of the
// face-template checks.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/core/FaceTemplates.h"

namespace ostrel::test {

// A template block of user 42 that passes every check: bytes from `seed`,
// the "LS" trailer with its values and the 16-bit sum of the words before it.
inline UserFaceTemplateInfo ValidTemplate(int face, int index, uint32_t seed = 1)
{
    UserFaceTemplateInfo record{};
    record.nUserIdn = 42;
    record.nType = face;
    record.nIndex = index;
    uint32_t state = seed * 2654435761u + static_cast<uint32_t>(face * 100 + index);
    for (int i = 0; i < 1990; ++i) {
        state = state * 1103515245u + 12345u;
        record.bTemplate[i] = static_cast<uint8_t>(state >> 16);
    }
    record.bTemplate[1990] = 0x4C;
    record.bTemplate[1991] = 0x53;
    record.bTemplate[1996] = 0x11;
    record.bTemplate[1997] = 0x22;
    uint16_t sum = 0;
    for (int i = 0; i < 1990; i += 2)
        sum = static_cast<uint16_t>(sum + (record.bTemplate[i] | (record.bTemplate[i + 1] << 8)));
    record.bTemplate[1998] = static_cast<uint8_t>(sum);
    record.bTemplate[1999] = static_cast<uint8_t>(sum >> 8);
    record.nTemplateLen = 2000;
    record.nTemplatecs = FaceTemplateSum(record.bTemplate);
    record.updated = index > 20;
    record.updateIndex = face;
    return record;
}

// Valid templates of a face, by number.
inline std::vector<UserFaceTemplateInfo> Face(int face, int from, int to, std::vector<int> without = {})
{
    std::vector<UserFaceTemplateInfo> records;
    for (int index = from; index <= to; ++index)
        if (std::find(without.begin(), without.end(), index) == without.end())
            records.push_back(ValidTemplate(face, index));
    return records;
}

inline std::vector<UserFaceTemplateInfo> Join(std::vector<UserFaceTemplateInfo> a,
                                              const std::vector<UserFaceTemplateInfo>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace ostrel::test
