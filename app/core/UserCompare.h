#pragma once

// Comparisons of a user's server copy with the copy a reader holds, both as
// user headers. Which fields take part depends on the reader's model, because
// the models keep different parts of a user. The user transfer tasks apply
// them one after another and treat a user as the same only when every one
// answers kCopiesSame.

#include <cstdint>

#include "app/records/UserRecords.h"

// The answers of the comparisons.
enum CopyComparison : int {
    kCopiesOfOtherUsers = 1, // the two headers belong to different users
    kCopiesDiffer = 2,
    kCopiesSame = 4,
};

// User ID, password, validity, level and authentication mode.
int CompareUserBasicWithDevice(int nModel, const UserHeaderInfo* pServer, const UserHeaderInfo* pDevice);
// Card ID, custom card ID and card type.
int CompareUserCardWithDevice(const UserHeaderInfo* pServer, const UserHeaderInfo* pDevice);
// The fingerprint part: count, checksums, duress fingers, security level and,
// for the Tarvo, the device finger values.
int CompareUserAccessWithDevice(const UserHeaderInfo* pServer, const UserHeaderInfo* pDevice, int nModel);
// The Tarvo face records: their count and the first face value.
int CompareUserExtraWithDevice(const UserHeaderInfo* pServer, const UserHeaderInfo* pDevice);

// The end of validity a reader means by 0: 2030-12-31 00:00:00 local time, as
// the header stores times (local wall-clock seconds).
int32_t DefaultDeviceEndOfValidity();

// The password of a copy as its salted digest: the digest of its password
// text when the copy carries one, otherwise its digest field (all zero for a
// user without a password). Readers that keep the text give the text; the
// server keeps only the digest.
void UserPasswordDigest(const UserHeaderInfo& header, uint8_t digest[32]);
