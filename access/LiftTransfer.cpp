/*
 * Computes what a lift transfer sends, without touching a device or window: floor masks are
 * gathered bit by bit from the user's entries, device models are sorted into send groups, and
 * entry counts are cut into half-open index ranges.
 */
#include "access/LiftTransfer.h"

#include "app/records/DeviceListItem.h"

namespace ostrel::access {

void SetFloorBit(FloorMask& mask, int board, int relay)
{
    if (board < 0 || board > 9 || relay < 0 || relay > 11)
        return;
    const int bit = board * 12 + relay;
    // Board 1, relay 2 is bit 14: byte 1, and 0x80 >> 6 sets 0x02 there.
    mask[static_cast<size_t>(bit / 8)] |= static_cast<uint8_t>(0x80u >> (bit % 8));
}

FloorMask FloorMaskOfUser(int userIdn, const CObLinkedList& liftUsers, const CObLinkedList& floors)
{
    FloorMask mask{};
    for (const LiftUserInfo* entry : liftUsers.Items<LiftUserInfo>()) {
        if (entry->nLibUserIdn != userIdn)
            continue;
        for (const LiftFloorInfo* floor : floors.Items<LiftFloorInfo>())
            if (floor->nFloorID == entry->nFloorID) {
                SetFloorBit(mask, floor->nBoard, floor->nRelay);
                break;
            }
    }
    return mask;
}

int LiftSendGroupOfModel(int model)
{
    switch (model) {
    case MODEL_KAVIO: return kLiftGroupA;
    case MODEL_ORVEX:
    case MODEL_SELKA:
    case MODEL_WENLO:
    case MODEL_YARROW:
    case MODEL_RUNDO: return kLiftGroupB;
    case MODEL_TARVO:
    case MODEL_ULVAN:
    case MODEL_LUNET:
    case MODEL_VIMRA: return kLiftGroupC;
    default: return -1;
    }
}

std::vector<std::pair<int, int>> LiftBatches(int entries, int batch)
{
    std::vector<std::pair<int, int>> batches;
    // A step below 1 would keep the loop below from ever advancing.
    if (batch < 1)
        return batches;
    // 23 entries in batches of 10 give [0, 10), [10, 20) and [20, 23).
    for (int first = 0; first < entries; first += batch)
        batches.emplace_back(first, first + batch < entries ? first + batch : entries);
    return batches;
}

} // namespace ostrel::access
