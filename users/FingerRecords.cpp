/*
 * Edits and counts one user's fingerprint list and relies on its order: a template 0 opens a new
 * finger, so renumbering after a removal closes the gap in the numbers.
 */
#include "users/FingerRecords.h"

#include <algorithm>

bool IsEmptyTemplate(const uint8_t* tpl)
{
    return tpl[0] == 0 && tpl[1] == 0 && tpl[2] == 0 && tpl[3] == 0;
}

int DeviceFingerIndex(int finger)
{
    return finger <= 5 ? finger + 5 : finger - 5;
}

UserFingerPrintInfo EmptyFingerRecord(int finger, int templateNo)
{
    UserFingerPrintInfo record{};
    record.nFinger = finger;
    record.nTemplateNo = templateNo;
    return record;
}

void RenumberFingers(FingerRecords& records)
{
    int finger = 0;
    for (UserFingerPrintInfo& record : records) {
        // Template indexes 0, 1, 0, 1 give the fingers 1, 1, 2, 2.
        if (record.nTemplateNo == 0)
            ++finger;
        record.nFinger = finger;
        record.nDeviceFinger = DeviceFingerIndex(finger);
    }
}

int CountFingers(const FingerRecords& records)
{
    int count = 0;
    // Starting from 0 makes a first record with finger 1 count as a change; an empty list gives 0.
    int previous = 0;
    for (const UserFingerPrintInfo& record : records) {
        if (record.nFinger != previous)
            ++count;
        previous = record.nFinger;
    }
    return count;
}

void RemoveEmptyRecords(FingerRecords& records)
{
    std::erase_if(records, [](const UserFingerPrintInfo& record) { return IsEmptyRecord(record); });
}

void RemoveFinger(FingerRecords& records, int finger)
{
    std::erase_if(records, [finger](const UserFingerPrintInfo& record) { return record.nFinger == finger; });
}
