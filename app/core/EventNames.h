#pragma once

// Names of the readers' event codes.

#include <span>
#include <string>

// String id of "Unknown (%02x)", the name of a code not in the table.
constexpr int IDS_UNKNOWN_EVENT = 10071;
// String id of "Unknown", the word that marks an unknown code's name.
constexpr int IDS_UNKNOWN = 10795;

// The event's name; 255 gives an empty text; a code not in the table gives
// "Unknown (%02x)" with the code.
std::string GetEventName(int nEventCode);
// True when the event's name holds the text "Unknown".
bool IsUnknownEventCode(int nEventCode);
// For the reader's system events 195 to 214, given as the code minus 195:
// true for those that carry no user (195-204, 213 and 214). False outside 0-19.
bool EventHasNoUser(int nSystemEvent);

// One row of the device event table: the code and its name's string id (0:
// the name is empty).
struct EventNameEntry {
    int code;
    int stringId;
};
// The device event codes with their names, in table order; the code 255 ends it.
std::span<const EventNameEntry> EventNameTable();
