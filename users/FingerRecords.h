#pragma once

// The fingerprint records of one user as the fingerprint page keeps them: two
// records per finger (template index 0 and 1), fingers in list order. No
// windows here.

#include <cstdint>
#include <vector>

#include "app/records/UserRecords.h"

using FingerRecords = std::vector<UserFingerPrintInfo>;

constexpr int kMaxFingers = 10;
constexpr int kTemplatesPerFinger = 2;
constexpr int kTemplateBytes = 384;

// The highest security level of a finger (the "1:1 Security Level" list
// runs from kSecurityLevelDeviceDefault to it).
constexpr int kSecurityLevelHighest = 265;

// Whether a template is empty: its first four bytes are 0.
bool IsEmptyTemplate(const uint8_t* tpl);
inline bool IsEmptyRecord(const UserFingerPrintInfo& record)
{
    return IsEmptyTemplate(record.bTemplate);
}

// The readers' index of a finger: finger + 5 for fingers 1 to 5, finger - 5
// for fingers 6 to 10.
int DeviceFingerIndex(int finger);

// A record without a template for the finger and template index.
UserFingerPrintInfo EmptyFingerRecord(int finger, int templateNo);

// Walking the records in order, the finger number counts up at every record
// of template index 0; each record gets that number and its device index.
void RenumberFingers(FingerRecords& records);

// The number of fingers: how often the finger number changes along the list.
int CountFingers(const FingerRecords& records);

// Drops every record whose template is empty.
void RemoveEmptyRecords(FingerRecords& records);

// Drops both records of a finger.
void RemoveFinger(FingerRecords& records, int finger);
