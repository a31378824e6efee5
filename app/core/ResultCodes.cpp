#include "app/core/ResultCodes.h"

namespace {

struct CodeText {
    int code;
    int stringId;
};

// Every code a library or reader gives back, with the string id of its text.
constexpr CodeText kCodes[] = {
    {-790, 14343}, // Due to the limitation of user number(10,000), it can't transfer to the Device.
    {-791, 14345}, // Due to the limitation of 1:N face number(1,000), it can't transfer to the Device.
    {-792, 14344}, // Due to the limitation of 1:1 face number(10,000), it can't transfer to the Device.
    {-722, 12069}, // No available channel
    {-702, 12036}, // Out of memory
    {-601, 12017}, // Cannot initialize SSL
    {-602, 12018}, // Invalid CTX
    {-603, 12019}, // Invalid certfile
    {-604, 12020}, // Invalid key file
    {-605, 12021}, // Invalid cafile
    {-606, 12022}, // Invalid SSL path
    {-607, 12023}, // Cannot connect SSL
    {-500, 12014}, // DB not exist
    {-501, 12015}, // Cannot connect to DB
    {-502, 12016}, // DB initialize error
    {-400, 12006}, // No more device
    {-401, 12011}, // Cannot find device
    {-402, 12080}, // Terminal communication error
    {-403, 12012}, // Certificate of device is not issued
    {-404, 12013}, // Device is busy
    {-300, 12043}, // Device is busy
    {-301, 12068}, // Invalid packet
    {-302, 12028}, // Checksum error
    {-303, 12040}, // Unsupported operation or parameter
    {-304, 12052}, // File I/O Error
    {-305, 12067}, // Disk full
    {-306, 12033}, // Not found
    {-307, 12051}, // Invalid parameter
    {-308, 12078}, // Cannot access RTC driver
    {-309, 12036}, // Out of memory
    {-310, 12077}, // Cannot enroll more users
    {-311, 12041}, // Invalid ID
    {-312, 12079}, // USB port is disabled
    {-313, 12007}, // COM is disabled
    {-314, 12008}, // Wrong password
    {-315, 12035}, // Try again
    {-316, 12024}, // Already registered finger
    {-320, 12010}, // No user
    {-240, 12083}, // Cannot open USB
    {-260, 12084}, // Invalid USB memory
    {-261, 12000}, // No more USB memory
    {-262, 12001}, // Cannot find USB memory
    {-263, 12002}, // Virtual device exist in memory
    {-264, 12003}, // USB memory full
    {-220, 12026}, // Cannot open serial port
    {-200, 12066}, // Cannot initialize the socket
    {-201, 12063}, // Cannot connect to the socket
    {-202, 12063}, // Cannot connect to the socket
    {-203, 12082}, // Socket is closed
    {-100, 12069}, // No available channel
    {-101, 12071}, // Invalid comm handle
    {-102, 12072}, // Cannot write to the channel
    {-103, 12073}, // Timeout writing to the channel
    {-104, 12074}, // Cannot read from the channel
    {-105, 12075}, // Timeout reading from the channel
    {-106, 12076}, // Channel overflow
    {-107, 12081}, // Channel is closed
};

} // namespace

int GetErrorMessageID(int nResult)
{
    for (const CodeText& entry : kCodes)
        if (entry.code == nResult)
            return entry.stringId;
    return IDS_UNKNOWN_ERROR;
}
