#include "app/core/EventNames.h"

#include <cstdio>

#include "resources/Resources.h"

namespace {

using EventText = EventNameEntry;

// Searched in this order.
constexpr EventText kEvents[] = {
    {22, 13016}, // Enroll Bad Finger
    {23, 13017}, // Enroll Success
    {24, 13018}, // Enroll Fail
    {25, 13019}, // Fingerprint Scan Fail
    {32, 13020}, // Card Enroll Success
    {33, 13021}, // Card Enroll Fail
    {39, 13023}, // Verify Success
    {40, 13024}, // Verify Fail
    {43, 13025}, // Verify Success(ID and Finger)
    {44, 13026}, // Verify Success(ID and PIN)
    {45, 13027}, // Verify Success(Card and Finger)
    {46, 13028}, // Verify Success(Card and PIN)
    {47, 13029}, // Verify Success(Card Only)
    {48, 13030}, // Verify Success(Card and Finger and PIN)
    {49, 13031}, // Verify Success(Finger and PIN)
    {55, 13033}, // Identify Success
    {56, 13034}, // Identify Fail
    {58, 13035}, // Identify Success(Finger Only)
    {59, 13036}, // Identify Success(Finger and PIN)
    {71, 13037}, // Delete Success
    {72, 13038}, // Delete Fail
    {73, 13039}, // Delete All
    {84, 13040}, // Detect Input 0
    {85, 13041}, // Detect Input 1
    {98, 13042}, // Verify Duress
    {99, 13043}, // Identify Duress
    {100, 13044}, // Tamper Switch On
    {101, 13045}, // Tamper Switch Off
    {106, 13046}, // System Reset
    {112, 13100}, // Auth repeat limit
    {113, 13101}, // Disabled
    {118, 13106}, // Auth Mode Error
    {119, 13107}, // Expired User
    {144, 13121}, // Event Timeout
    {149, 13122}, // Card Verify Duress
    {151, 13123}, // Card Verify Success
    {152, 13124}, // Card Verify Fail
    {156, 13128}, // Card Auth Mode Error
    {157, 13129}, // Card Expired User
    {160, 13150}, // Detect Internal Input #0
    {161, 13151}, // Detect Internal Input #1
    {176, 13154}, // Detect ZIO #0 Input #0
    {177, 13155}, // Detect ZIO #0 Input #1
    {178, 13156}, // Detect ZIO #0 Input #2
    {179, 13157}, // Detect ZIO #0 Input #3
    {180, 13158}, // Detect ZIO #1 Input #0
    {181, 13159}, // Detect ZIO #1 Input #1
    {182, 13160}, // Detect ZIO #1 Input #2
    {183, 13161}, // Detect ZIO #1 Input #3
    {184, 13162}, // Detect ZIO #2 Input #0
    {185, 13163}, // Detect ZIO #2 Input #1
    {186, 13164}, // Detect ZIO #2 Input #2
    {187, 13165}, // Detect ZIO #2 Input #3
    {188, 13166}, // Detect ZIO #3 Input #0
    {189, 13167}, // Detect ZIO #3 Input #1
    {190, 13168}, // Detect ZIO #3 Input #2
    {191, 13169}, // Detect ZIO #3 Input #3
    {192, 13170}, // Lock Device
    {193, 13171}, // Unlock Device
    {210, 13188}, // Time Change
    {211, 13189}, // Socket Connected
    {212, 13190}, // Socket Disconnected
    {213, 13191}, // Server Socket Connected
    {214, 13192}, // Server Socket Disconnected
    {215, 13193}, // Link Connected
    {216, 13194}, // Link Disconnected
    {217, 13195}, // IP Initializing
    {218, 13196}, // DHCP Initializing
    {219, 13197}, // DHCP Success
    {249, 13199}, // Admin Menu Entered
    {255, 0},
};
static_assert(sizeof(kEvents) / sizeof(kEvents[0]) == 71);

// Which of the system events 195 to 214 carry no user.
constexpr bool kNoUser[20] = {
    true,  true,  true,  true,  true,  true,  true,  true,  true,  true,  // 195-204
    false, false, false, false, false, false, false, false,               // 205-212
    true,  true,                                                          // 213-214
};

} // namespace

std::span<const EventNameEntry> EventNameTable()
{
    return kEvents;
}

std::string GetEventName(int nEventCode)
{
    for (const EventText& e : kEvents)
        if (e.code == nEventCode)
            return e.stringId ? ostrel::res::LoadStringId(e.stringId) : "";
    char text[64];
    std::snprintf(text, sizeof(text), ostrel::res::LoadStringId(IDS_UNKNOWN_EVENT), unsigned(nEventCode));
    return text;
}

bool IsUnknownEventCode(int nEventCode)
{
    return GetEventName(nEventCode).find(ostrel::res::LoadStringId(IDS_UNKNOWN)) != std::string::npos;
}

bool EventHasNoUser(int nSystemEvent)
{
    return nSystemEvent >= 0 && nSystemEvent < 20 && kNoUser[nSystemEvent];
}
