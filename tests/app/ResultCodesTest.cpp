/*
 * Passes result codes through GetErrorMessageID and the resulting string ids through LoadStringId,
 * so that code, id and text are checked as one chain. Values outside the table must all end at the
 * same fallback text, and the string table itself is asked for repeated ids.
 */
#include <gtest/gtest.h>

#include "app/core/ResultCodes.h"
#include "resources/Resources.h"

namespace {

TEST(ResultCodes, EveryCodeOfTheTableGivesItsText)
{
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {-790, "Due to the limitation of user number(10,000), it can't transfer to the Device."},
        {-791, "Due to the limitation of 1:N face number(1,000), it can't transfer to the Device."},
        {-792, "Due to the limitation of 1:1 face number(10,000), it can't transfer to the Device."},
        {-722, "No available channel"}, {-702, "Out of memory"}, {-601, "Cannot initialize SSL"},
        {-602, "Invalid CTX"}, {-603, "Invalid certfile"}, {-604, "Invalid key file"}, {-605, "Invalid cafile"},
        {-606, "Invalid SSL path"}, {-607, "Cannot connect SSL"}, {-500, "DB not exist"},
        {-501, "Cannot connect to DB"}, {-502, "DB initialize error"}, {-400, "No more device"},
        {-401, "Cannot find device"}, {-402, "Terminal communication error"},
        {-403, "Certificate of device is not issued"}, {-404, "Device is busy"}, {-300, "Device is busy"},
        {-301, "Invalid packet"}, {-302, "Checksum error"}, {-303, "Unsupported operation or parameter"},
        {-304, "File I/O Error"}, {-305, "Disk full"}, {-306, "Not found"}, {-307, "Invalid parameter"},
        {-308, "Cannot access RTC driver"}, {-309, "Out of memory"}, {-310, "Cannot enroll more users"},
        {-311, "Invalid ID"}, {-312, "USB port is disabled"}, {-313, "COM is disabled"}, {-314, "Wrong password"},
        {-315, "Try again"}, {-316, "Already registered finger"}, {-320, "No user"}, {-240, "Cannot open USB"},
        {-260, "Invalid USB memory"}, {-261, "No more USB memory"}, {-262, "Cannot find USB memory"},
        {-263, "Virtual device exist in memory"}, {-264, "USB memory full"}, {-220, "Cannot open serial port"},
        {-200, "Cannot initialize the socket"}, {-201, "Cannot connect to the socket"},
        {-202, "Cannot connect to the socket"}, {-203, "Socket is closed"}, {-100, "No available channel"},
        {-101, "Invalid comm handle"}, {-102, "Cannot write to the channel"},
        {-103, "Timeout writing to the channel"}, {-104, "Cannot read from the channel"},
        {-105, "Timeout reading from the channel"}, {-106, "Channel overflow"}, {-107, "Channel is closed"},
    };
    // Guards the table rather than the code: the loop below would pass just as well with a row
    // lost, only checking less.
    EXPECT_EQ(std::size(cases), 57u);
    for (const Case& c : cases)
        EXPECT_STREQ(ostrel::res::LoadStringId(GetErrorMessageID(c.code)), c.text) << c.code;
    // Two codes that read alike keep their own strings.
    EXPECT_EQ(GetErrorMessageID(-300), 12043);
    // Both codes read "Device is busy", so the text loop cannot tell whether one was mapped to the
    // other's id. Only the two numbers show it.
    EXPECT_EQ(GetErrorMessageID(-404), 12013);
}

TEST(ResultCodes, AnyOtherValueIsUnknownError)
{
    // Picked from the edges and gaps of the table: -317 to -319 lie between -316 and -320, and
    // -265 comes right after -264. Zero and positive values get the fallback text too.
    for (int code : {0, 1, 100, -1, -99, -108, -199, -204, -221, -241, -259, -265, -299, -317, -318, -319, -321,
                     -399, -405, -499, -503, -600, -608, -701, -703, -721, -723, -789, -793, -9000, -9997})
        EXPECT_STREQ(ostrel::res::LoadStringId(GetErrorMessageID(code)), "Unknown error") << code;
}

TEST(StringTable, EveryIdIsDefinedOnce)
{
    // Zero is the answer for a table without repeats. With any other answer the failure message
    // prints the number returned.
    EXPECT_EQ(ostrel::res::DuplicateStringId(), 0);
}

} // namespace
