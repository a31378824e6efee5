#pragma once

// Whether a user's server copy and the copy a reader holds agree: four
// comparisons of two UserHeaderInfo, by the reader's model. Each answers
// kCopiesAgree or kCopiesDiffer; the basic one kOtherUser for headers of two
// users. `pReason` (may be null) tells which field differed first.

#include <cstdint>

#include "app/records/UserRecords.h"

constexpr int kOtherUser = 1;
constexpr int kCopiesDiffer = 2;
constexpr int kCopiesAgree = 4;

// Reasons a comparison gives for a difference.
enum UserCompareReason {
    kReasonStartDate = 1,
    kReasonLevel = 2,
    kReasonAuthMode = 3,
    kReasonExpiry = 4,
    kReasonPassword = 5,
    kReasonPasswordDigest = 6,
    kReasonAccessGroups = 7,
    kReasonBypass = 8,
    kReasonCardID = 9,
    kReasonCustomID = 10,
    kReasonChecksums = 11,
    kReasonFingerValues = 12,
    kReasonFingerCount = 13,
    kReasonFingerFlags = 14,
    kReasonSecurityLevel = 15,
    kReasonFaceEntries = 16,
    kReasonFaceRecordCount = 17,
    kReasonFaceCount = 18,
};

// The default end of validity a reader keeps as 0: 2030-12-31 00:00:00 local
// time, as headers store times.
int32_t DefaultExpiryTime();

// User ID, then by model: password text (0, 2, 4, 5, 6) or digest (10), start,
// level, authentication mode and end of validity. Models 8, 9 and any other
// model outside 0-7, 10, 11 agree once the IDs do.
int CompareUserBasicWithDevice(uint32_t model, const UserHeaderInfo& server, const UserHeaderInfo& device,
                               int* pReason = nullptr);
// Card ID and custom ID texts and card type (an empty server card counts as "0", "0").
int CompareUserCardWithDevice(const UserHeaderInfo& server, const UserHeaderInfo& device, int* pReason = nullptr);
// The fingerprint block; models 5, 7 and 10 keep none and always agree.
int CompareUserAccessWithDevice(const UserHeaderInfo& server, const UserHeaderInfo& device, uint32_t model,
                                int* pReason = nullptr);
// The Tarvo face records' count and first value (model 4).
int CompareUserExtraWithDevice(const UserHeaderInfo& server, const UserHeaderInfo& device, int* pReason = nullptr);
// The Vimra faces: their count and every face's value.
int CompareUserFacesWithDevice(const UserHeaderInfo& server, const UserHeaderInfo& device, int* pReason = nullptr);
