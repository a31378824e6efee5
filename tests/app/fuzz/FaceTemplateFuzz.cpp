// Fuzz target: the checks of received face templates and the comparison of
// face copies, over records built from any bytes. No manager library is
// loaded: the log lines go nowhere and the firmware is read as unknown.
//
// Input: a record count, four bytes per record (face, template number,
// length choice, flags), then the bytes the templates and face copies are
// filled with.
#include <cstdint>
#include <cstring>
#include <memory>

#include "app/core/FaceTemplates.h"
#include "app/core/ManagerHub.h"
#include "app/core/UserCompare.h"

namespace {

CManagerHub& Hub()
{
    static CManagerHub hub("/nonexistent", [](const std::string&) {});
    return hub;
}

void Fill(uint8_t* out, size_t size, const uint8_t* pattern, size_t length, size_t shift)
{
    for (size_t i = 0; i < size; ++i)
        out[i] = length ? pattern[(i + shift) % length] : 0;
}

void MakeTrailer(uint8_t* t)
{
    t[1990] = 0x4C;
    t[1991] = 0x53;
    std::memset(t + 1992, 0, 4);
    uint16_t sum = 0;
    for (int i = 0; i < 1990; i += 2)
        sum = static_cast<uint16_t>(sum + (t[i] | (t[i + 1] << 8)));
    t[1998] = static_cast<uint8_t>(sum);
    t[1999] = static_cast<uint8_t>(sum >> 8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    SetManagerHub(&Hub());
    const int count = 1 + (data[0] & 0x7F) % 40;
    size_t at = 1;
    if (size < at + 4 * static_cast<size_t>(count))
        return 0;
    const uint8_t* pattern = data + at + 4 * count;
    const size_t patternLength = size - (at + 4 * count);

    CObLinkedList list;
    for (int r = 0; r < count; ++r, at += 4) {
        auto record = std::make_unique<UserFaceTemplateInfo>();
        std::memset(record.get(), 0, sizeof *record);
        record->nUserIdn = 9;
        record->nType = data[at] % 8;
        record->nIndex = data[at + 1] % 27;
        const uint8_t lengthChoice = data[at + 2];
        record->nTemplateLen = lengthChoice == 0 ? 0 : lengthChoice == 1 ? -1 : lengthChoice == 2 ? 100000
                                                                                                 : 2000 - lengthChoice * 7;
        const uint8_t flags = data[at + 3];
        if (!(flags & 4))
            Fill(record->bTemplate, sizeof record->bTemplate, pattern, patternLength, static_cast<size_t>(r) * 31);
        if (flags & 1)
            MakeTrailer(record->bTemplate);
        record->nTemplatecs = (flags & 2) ? FaceTemplateSum(record->bTemplate) : flags;
        AddRecordCopy(list, *record);
    }

    const int before = list.GetCount();
    const uint8_t key[32] = {};
    const int result = CheckFaceTemplates(&list, 9, (data[0] & 0x80) ? key : nullptr);
    if (result < 0 || result > FACE_TEMPLATE_SUM_CORRECTED || list.GetCount() > before)
        __builtin_trap();
    const bool dropsAll = result % 2 == 1 && result != FACE_TEMPLATE_SUM_CORRECTED;
    const bool dropsHigh = result != FACE_TEMPLATE_OK && result % 2 == 0;
    if (dropsAll && list.GetCount() != 0)
        __builtin_trap();
    for (const UserFaceTemplateInfo* record : list.Items<UserFaceTemplateInfo>()) {
        if (dropsHigh && record->nIndex > kLowTemplates)
            __builtin_trap();
        // Every sum was corrected (no key: the checks read the stored bytes).
        if (!(data[0] & 0x80) && record->nTemplateLen > 0 && record->nTemplatecs != FaceTemplateSum(record->bTemplate))
            __builtin_trap();
    }
    list.RemoveAll();

    auto server = std::make_unique<UserFaceInfo>();
    auto device = std::make_unique<UserFaceInfo>();
    Fill(server->bData, sizeof server->bData, pattern, patternLength, 0);
    Fill(device->bData, sizeof device->bData, pattern, patternLength, data[0]);
    int reason = 0;
    const int same = CompareUserFacesWithDevice(server.get(), device.get(), 1, &reason);
    if (same != kCopiesSame && same != kCopiesDiffer)
        __builtin_trap();
    if (CompareUserFacesWithDevice(server.get(), server.get(), 1, &reason) != kCopiesSame)
        __builtin_trap();
    SetManagerHub(nullptr);
    return 0;
}
