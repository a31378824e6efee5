#pragma once

// What the transfer of lift users computes without windows: the floor mask a
// user is sent with, the group a device's model sends through, and the
// batches of entries sent per call.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "app/records/LiftRecords.h"
#include "app/records/ObLinkedList.h"

namespace ostrel::access {

using FloorMask = std::array<uint8_t, kLiftFloorMaskBytes>;

// Sets the bit of the floor on board `board`, relay `relay`: bit board x 12 +
// relay, byte bit / 8, the most significant bit of the byte first. A board
// outside 0-9 or a relay outside 0-11 sets nothing.
void SetFloorBit(FloorMask& mask, int board, int relay);

// The mask of user index `userIdn`: every entry of `liftUsers` (LiftUserInfo)
// whose library user index is the user's sets the bit of its floor, looked up
// in `floors` (LiftFloorInfo). Entries of floors not in the list set nothing.
FloorMask FloorMaskOfUser(int userIdn, const CObLinkedList& liftUsers, const CObLinkedList& floors);

// The send groups, in the order they are sent.
enum LiftSendGroup { kLiftGroupA = 0, kLiftGroupC = 1, kLiftGroupB = 2, kLiftGroupCount = 3 };
// The group of a model: 0 A; 1, 2, 3, 7, 11 B; 4, 5, 6, 10 C; -1 for models
// that are sent nothing (the I/O modules and lift boards, RF readers).
int LiftSendGroupOfModel(int model);

// The entries [first, last) of each call: batches of `batch` in entry order,
// the last one shorter.
std::vector<std::pair<int, int>> LiftBatches(int entries, int batch = 10);

} // namespace ostrel::access
