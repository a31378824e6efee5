// The fingerprint page's records without windows: the template checksum, the
// numbering of fingers and their device index.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "users/FingerRecords.h"

namespace {

// Builds a record whose template bytes all equal the mark, so that one byte tells later which
// finger and template it came from. The mark must not be 0, or the record would count as empty.
UserFingerPrintInfo Enrolled(int finger, int templateNo, uint8_t mark)
{
    UserFingerPrintInfo record = EmptyFingerRecord(finger, templateNo);
    std::memset(record.bTemplate, mark, sizeof record.bTemplate);
    record.nDeviceFinger = DeviceFingerIndex(finger);
    return record;
}

} // namespace

TEST(FingerRecords, ChecksumIsTheSixteenBitSumOfTheTemplateBytes)
{
    uint8_t tpl[384];
    std::memset(tpl, 0xFF, sizeof tpl);
    EXPECT_EQ(TemplateChecksum(tpl), 32384); // 97 920 wraps at 65 536
    std::memset(tpl, 0, sizeof tpl);
    EXPECT_EQ(TemplateChecksum(tpl), 0);
    // The first and last bytes are set to show that the sum covers the whole template: 128 + 1 =
    // 129. With signed bytes 0x80 would count as -128 and the result would differ.
    tpl[0] = 0x80;
    tpl[383] = 0x01;
    EXPECT_EQ(TemplateChecksum(tpl), 129) << "bytes count unsigned";
}

TEST(FingerRecords, DeviceIndexPairsTheHandsAsTheReadersCountThem)
{
    // Fingers 1 to 5 become 6 to 10 and fingers 6 to 10 become 1 to 5, so each hand keeps its
    // order.
    const int expected[] = {6, 7, 8, 9, 10, 1, 2, 3, 4, 5};
    for (int finger = 1; finger <= 10; ++finger)
        EXPECT_EQ(DeviceFingerIndex(finger), expected[finger - 1]) << finger;
}

TEST(FingerRecords, DeletingTheSecondOfThreeFingersMakesTheThirdTheSecond)
{
    FingerRecords records;
    // The marks are 16 and 17 for finger 1, 32 and 33 for finger 2, 48 and 49 for finger 3.
    for (int finger = 1; finger <= 3; ++finger)
        for (int templateNo = 0; templateNo < 2; ++templateNo)
            records.push_back(Enrolled(finger, templateNo, static_cast<uint8_t>(finger * 16 + templateNo)));
    RemoveFinger(records, 2);
    RenumberFingers(records);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(CountFingers(records), 2);
    EXPECT_EQ(records[2].nFinger, 2);
    EXPECT_EQ(records[3].nFinger, 2);
    // The device index has to follow the new number: finger 3 had 8, and as finger 2 it has 7. The
    // templates themselves stay untouched.
    EXPECT_EQ(records[2].nDeviceFinger, 7);
    EXPECT_EQ(records[2].bTemplate[0], 3 * 16) << "the old third finger's templates";
    EXPECT_EQ(records[3].bTemplate[0], 3 * 16 + 1);
}

TEST(FingerRecords, EmptyTemplatesAreThoseWhoseFirstFourBytesAreZero)
{
    FingerRecords records = {Enrolled(1, 0, 7), EmptyFingerRecord(1, 1), EmptyFingerRecord(2, 0)};
    records[1].bTemplate[4] = 9; // still empty: only the first four bytes count
    EXPECT_FALSE(IsEmptyRecord(records[0]));
    EXPECT_TRUE(IsEmptyRecord(records[1]));
    RemoveEmptyRecords(records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].bTemplate[0], 7);
}
