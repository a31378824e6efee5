/*
 * Checks a user's face templates, logs each problem found, drops from the list what the worst
 * problem rules out, and compares the server's and the device's copies of a face record.
 * CheckFaceTemplates sends each record through CheckRecord and then looks for gaps in the template
 * numbers. Each problem becomes a log line and a code, and Reach turns the code into how much is
 * dropped. Nothing is removed until all records have been looked at, but CheckRecord may already
 * have rewritten nTemplatecs in the caller's records.
 */
#include "app/core/FaceTemplates.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "app/core/Digest.h"
#include "app/core/ManagerHub.h"
#include "app/core/TimeConv.h"
#include "app/core/UserCompare.h"
#include "app/records/ops/BastionOps.h"
#include "app/records/ops/FleetOps.h"
#include "app/records/ops/VigilOps.h"

namespace {

// The template trailer: "LS" at 1990, zeros at 1992-1995, two single-byte
// values at 1996 and 1997, the 16-bit sum of the words before it at 1998.
constexpr size_t kTrailerMarkerAt = 1990;
// The bytes 4C 53 ("LS") as LittleEndian16 reads them, the second byte on top.
constexpr uint16_t kTrailerMarker = 0x534C;
constexpr size_t kTrailerChecksumAt = 1998;
// The sum kept in nTemplatecs covers just these first bytes, so it says nothing about the rest of
// the template or its trailer.
constexpr size_t kTemplateSumBytes = 1000;

uint16_t LittleEndian16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// How far a problem reaches: 0 nothing to drop, 1 a value corrected, 2 the
// templates 21-25 dropped, 3 every template dropped.
int Reach(int code)
{
    if (code == FACE_TEMPLATE_OK)
        return 0;
    if (code == FACE_TEMPLATE_SUM_CORRECTED)
        return 1;
    // Relies on the numbering of the codes: a low-group code is odd and its high-group partner is
    // the next, even number, which is why GroupCode can add 1. A new pair of codes must keep to
    // this, or the wrong templates are dropped.
    return code % 2 == 0 ? 2 : 3;
}

// Writes one line of fields separated by semicolons. The eight hexadecimal bytes are the template
// as stored, while sumNow comes from the caller and may belong to the decrypted bytes. Ten numbers
// of at most 11 characters, 16 digits and 10 separators make 136, so the line fits its buffer.
void LogProblemLine(const UserFaceTemplateInfo& record, uint32_t nUserIdn, int nCode, uint32_t sumNow)
{
    const uint8_t* t = record.bTemplate;
    char line[256];
    std::snprintf(line, sizeof line,
                  "%d;%" PRIu32 ";%" PRId32 ";%" PRId32 ";%02X%02X%02X%02X%02X%02X%02X%02X;%" PRId32 ";%" PRIu32
                  ";%" PRIu32 ";%" PRId32 ";%" PRId32 ";%" PRId32,
                  nCode, nUserIdn, record.nType, record.nIndex, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7],
                  record.nTemplateLen, record.nTemplatecs, sumNow, record.encrypt, record.updated,
                  record.updateIndex);
    WriteTPLLog(line, TPL_LOG_FACE_TEMPLATE);
}

// The code of a problem of the low (1-20) or high (21-25) group.
int GroupCode(int lowCode, const UserFaceTemplateInfo& record)
{
    return record.nIndex > kLowTemplates ? lowCode + 1 : lowCode;
}

// The record's own checks (lengths, zeros, nTemplatecs, trailer); `found`
// hears of every problem with the sum of the first 1000 bytes.
template <class Found>
void CheckRecord(UserFaceTemplateInfo& record, const uint8_t* pDataKey, Found found)
{
    if (record.nTemplateLen <= 0) {
        // Without a length the template is not decrypted or checked further, so the sum reported
        // here is that of the stored bytes.
        found(GroupCode(FACE_TEMPLATE_NO_LENGTH_LOW, record), FaceTemplateSum(record.bTemplate));
        return;
    }
    // The checks read the plain template; the record keeps its stored bytes.
    uint8_t plain[kFaceTemplateBlockSize];
    std::memcpy(plain, record.bTemplate, sizeof plain);
    if (pDataKey) {
        // The key is set before each decryption, as the decrypting call takes only the buffer,
        // which it changes in place.
        OSTREL_CALL(Bastion, SetKey, pDataKey);
        OSTREL_CALL(Bastion, SetDecryptFaceTemplate, plain);
    }
    const uint32_t sum = FaceTemplateSum(plain);
    int code = FACE_TEMPLATE_OK;

    // The stored length is cut to the block size, so a too large value cannot lead the zero check
    // past the buffer.
    const size_t length = std::min<size_t>(static_cast<size_t>(record.nTemplateLen), sizeof plain);
    if (record.nType > 0 && std::all_of(plain, plain + length, [](uint8_t b) { return b == 0; })) {
        code = GroupCode(FACE_TEMPLATE_ZERO_LOW, record);
        found(code, sum);
    }
    // A wrong sum is corrected in the record itself. It is reported first, so the log line still
    // shows the old nTemplatecs beside the new sum. For a template already reported as all zeros
    // the correction is made without a second report.
    if (sum != record.nTemplatecs) {
        if (code != FACE_TEMPLATE_ZERO_LOW && code != FACE_TEMPLATE_ZERO_HIGH)
            found(FACE_TEMPLATE_SUM_CORRECTED, sum);
        record.nTemplatecs = sum;
    }
    bool checksumMatches = false;
    // Only a missing marker or nonzero filler fails the call; a wrong checksum comes back through
    // the flag and gets its own code.
    if (!IsFaceTemplateValid(plain, nullptr, nullptr, &checksumMatches))
        found(GroupCode(FACE_TEMPLATE_NO_TRAILER_LOW, record), sum);
    else if (!checksumMatches)
        found(GroupCode(FACE_TEMPLATE_CHECKSUM_LOW, record), sum);
    // The copy may hold the decrypted template, so it does not stay on the stack.
    WipeMemory(plain, sizeof plain);
}

} // namespace

// Gives a string literal, which is not to be freed; an unknown origin gives an empty text, not
// null.
const char* GetTplOriginText(int nOrigin)
{
    switch (nOrigin) {
    case 100: return "[Console: CTaskReceiveUserData::DeviceUserDataToDB(from TERM)]";
    case 101: return "[Console: CUserInfoFaceEx::UpdateUserFaceTemplate (form TERM)]";
    case 200: return "[Server : Rosterdll::Select User FaceTemplate(from DB  )]";
    case 201: return "[Server : RosterDll::Insert User FaceTemplate(to DB    )]";
    case 1100: return "[Console: CTaskReceiveUserData::OnTvnSelchangedTreeDevice(from DB)]";
    case 1200: return "[Console: CTaskReceiveUserData::OnBnClickedReceive(from TERM)]";
    case 1300: return "[Console: CTaskTransmitUserData::OverwriteToDevice(to TERM  )]";
    case 1400: return "[Console: CTaskTransmitUserData::TransferToDevice (to TERM  )]";
    case 1500: return "[Console: CTaskTransmitUserData::OnBnClickedSyncAllUsers(to TERM)]";
    case 1600: return "[Console: CUserInfoFaceEx::ApplyUserFaceData      (to DB    )]";
    default: return "";
    }
}

// Sends one log entry stamped with local time. It returns 1 even when no record could be
// allocated, so the result does not tell whether the entry was written.
int WriteTPLLog(std::string_view text, int nOrigin)
{
    TplLogEntry* entry = NewRecord<TplLogEntry>();
    if (!entry)
        return 1;
    entry->nTime = UtcToLocalTime(static_cast<int32_t>(std::time(nullptr)));
    entry->nOrigin = nOrigin;
    // A longer text is cut to the field. No terminator is added here, so a reader of the entry has
    // to go by nTextLen.
    entry->nTextLen = static_cast<uint32_t>(std::min(text.size(), sizeof entry->szText));
    std::memcpy(entry->szText, text.data(), entry->nTextLen);
    OSTREL_CALL(Vigil, UpdateTPLLogList, entry);
    FreeRecord(entry);
    return 1;
}

// Adds single bytes, so pTemplate must hold at least 1000 of them; the largest sum, 255000, fits
// easily.
uint32_t FaceTemplateSum(const uint8_t* pTemplate)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < kTemplateSumBytes; ++i)
        sum += pTemplate[i];
    return sum;
}

// For callers without a sum at hand: it is taken from the record's bytes as they stand, with no
// decryption.
void LogFaceTemplateProblem(const UserFaceTemplateInfo& record, uint32_t nUserIdn, int nCode)
{
    LogProblemLine(record, nUserIdn, nCode, FaceTemplateSum(record.bTemplate));
}

// Needs 2000 readable plain bytes. True means that the marker and the four zeros are there, not
// that the checksum agrees. Any output pointer may be null, and when the result is false none of
// the outputs has been written.
bool IsFaceTemplateValid(const uint8_t* pTemplate, uint8_t* pByte1997, uint8_t* pByte1996, bool* pChecksumMatches)
{
    if (LittleEndian16(pTemplate + kTrailerMarkerAt) != kTrailerMarker)
        return false;
    for (size_t i = kTrailerMarkerAt + 2; i < kTrailerMarkerAt + 6; ++i)
        if (pTemplate[i] != 0)
            return false;
    if (pByte1997)
        *pByte1997 = pTemplate[1997];
    if (pByte1996)
        *pByte1996 = pTemplate[1996];
    // Adds the 995 words of bytes 0 to 1989, leaving out the trailer, and wraps at 16 bits: 0xFFFF
    // + 2 gives 1.
    uint16_t sum = 0;
    for (size_t i = 0; i < kTrailerMarkerAt; i += 2)
        sum = static_cast<uint16_t>(sum + LittleEndian16(pTemplate + i));
    if (pChecksumMatches)
        *pChecksumMatches = sum == LittleEndian16(pTemplate + kTrailerChecksumAt);
    return true;
}

// Returns the deciding code and changes the list to match: sums may be corrected and records
// removed. A null or empty list counts as having no problem.
int CheckFaceTemplates(CObLinkedList* pList, uint32_t nUserIdn, const uint8_t* pDataKey)
{
    if (!pList || pList->GetCount() == 0)
        return FACE_TEMPLATE_OK;

    // The answer is the problem that reaches furthest (of those that reach
    // as far, the last found): a clean record after a corrupt one, or a gap
    // among 21-25 after a corrupt template, does not lessen it.
    int result = FACE_TEMPLATE_OK;
    // With ">=" a later problem of equal reach replaces the earlier one, while a corrected sum
    // found after a dropped group changes nothing.
    auto raise = [&result](int code) {
        if (Reach(code) >= Reach(result))
            result = code;
    };

    bool present[kFacesPerUser][kTemplatesPerFace] = {};
    std::vector<int> faces; // the faces 1-5 present, in order of first appearance
    for (UserFaceTemplateInfo* record : pList->Items<UserFaceTemplateInfo>()) {
        const int face = record->nType;
        // Records with another face number still go through CheckRecord, but take no part in the
        // search for gaps. A face whose records all have an index out of range is listed without
        // marks, so its template 1 counts as missing.
        if (face >= 1 && face <= kFacesPerUser) {
            if (std::find(faces.begin(), faces.end(), face) == faces.end())
                faces.push_back(face);
            if (record->nIndex >= 1 && record->nIndex <= kTemplatesPerFace)
                present[face - 1][record->nIndex - 1] = true;
        }
        CheckRecord(*record, pDataKey, [&](int code, uint32_t sum) {
            LogProblemLine(*record, nUserIdn, code, sum);
            raise(code);
        });
    }

    // Every face present must hold its templates without a gap.
    for (int face : faces) {
        const bool* marks = present[face - 1];
        int highest = 0;
        for (int i = kTemplatesPerFace; i >= 1 && highest == 0; --i)
            if (marks[i - 1])
                highest = i;
        int missing = 0;
        // A face needs at least its low templates. If the highest is 18, number 19 is reported,
        // even if a lower one is absent too; the code is the same for both.
        if (highest < kLowTemplates) {
            missing = highest + 1;
        } else {
            // Looks only below the highest template: 1 to 21 and 23 lack 22, a gap in the high
            // group, while 1 to 23 without 24 and 25 are complete.
            for (int i = 1; i < highest && missing == 0; ++i)
                if (!marks[i - 1])
                    missing = i;
        }
        if (missing == 0)
            continue;
        const int code = missing <= kLowTemplates ? FACE_TEMPLATE_MISSING_LOW : FACE_TEMPLATE_MISSING_HIGH;
        // Stands in for the absent record, so its log line shows the face and the missing number,
        // with zeros for the template's bytes, length and sums.
        UserFaceTemplateInfo gap{};
        gap.nUserIdn = nUserIdn;
        gap.nType = face;
        gap.nIndex = missing;
        LogFaceTemplateProblem(gap, nUserIdn, code);
        raise(code);
        break;
    }

    switch (Reach(result)) {
    case 3: pList->RemoveAll(); break;
    case 2:
        for (ObNode* node = pList->GetHead(); node;) {
            // Taken before RemoveNode, after which the node's own link can no longer be relied on.
            ObNode* next = node->pNext;
            const auto* record = static_cast<const UserFaceTemplateInfo*>(node->pItem);
            if (record && record->nIndex > kLowTemplates)
                pList->RemoveNode(node);
            node = next;
        }
        break;
    default: break;
    }
    return result;
}

namespace {

// The layout of a face record that the comparison reads: the face count,
// one value per face after it, and per face a block of 25 template values
// from byte 544, of which the first 20 are compared.
constexpr size_t kFaceValuesAt = 4;
constexpr size_t kFaceBlocksAt = 544;
// 25 values of 4 bytes make 100 bytes, so the third face's block starts at 544 + 200 = 744; the
// comparison covers its first 80 bytes.
constexpr size_t kFaceBlockSize = kTemplatesPerFace * sizeof(int32_t);
constexpr size_t kFaceBlockCompared = kLowTemplates * sizeof(int32_t);
// The faces whose values and blocks lie inside the record.
constexpr int32_t kFacesInRecord = static_cast<int32_t>(
    std::min((sizeof(UserFaceInfo) - kFaceBlocksAt) / kFaceBlockSize, (kFaceBlocksAt - kFaceValuesAt) / 4));
constexpr float kFaceCountFirmware = 1.2f;

int32_t Int32At(const UserFaceInfo& face, size_t offset)
{
    int32_t value;
    // Copies the bytes rather than casting the pointer, so the offset needs no alignment.
    std::memcpy(&value, face.bData + offset, sizeof value);
    return value;
}

// The record's face count, as far as the record holds faces.
int32_t FaceCount(const UserFaceInfo& face)
{
    // The count comes from the record's data; a negative or oversized one would otherwise send the
    // loops outside bData.
    return std::clamp(Int32At(face, 0), int32_t{0}, kFacesInRecord);
}

int64_t FaceValueSum(const UserFaceInfo& face)
{
    // 64 bits wide, so that adding many large 32-bit values cannot overflow.
    int64_t sum = 0;
    for (int32_t i = 0; i < FaceCount(face); ++i)
        sum += Int32At(face, kFaceValuesAt + 4 * static_cast<size_t>(i));
    return sum;
}

} // namespace

// Compares the counts first, then the template blocks. Both records must be given; pReason may be
// null and is written only when the copies differ.
int CompareUserFacesWithDevice(const UserFaceInfo* pServer, const UserFaceInfo* pDevice, uint32_t nDeviceID,
                               int* pReason)
{
    float version = 0;
    // When the version cannot be read, the device is treated as one that keeps a face count, which
    // gives the fuller comparison.
    if (OSTREL_CALL(Fleet, GetDeviceFirmwareVersion, nDeviceID, &version) < 0)
        version = kFaceCountFirmware;
    const bool countsFaces = version >= kFaceCountFirmware;

    // The raw counts are compared, so two different values differ even if both would be clamped to
    // the same number.
    if (countsFaces && Int32At(*pServer, 0) != Int32At(*pDevice, 0)) {
        if (pReason)
            *pReason = FACE_COPY_COUNTS_DIFFER;
        return kCopiesDiffer;
    }
    // When the values of both copies add up to 0, they count as the same and the template blocks
    // are not looked at.
    if (FaceValueSum(*pServer) == 0 && FaceValueSum(*pDevice) == 0)
        return kCopiesSame;

    // The counts are equal by now, so the server's serves for both. Below firmware 1.2 the count
    // is not used here, and only the first block is compared.
    const int32_t faces = countsFaces ? FaceCount(*pServer) : 1;
    for (int32_t i = 0; i < faces; ++i) {
        const size_t block = kFaceBlocksAt + kFaceBlockSize * static_cast<size_t>(i);
        if (std::memcmp(pServer->bData + block, pDevice->bData + block, kFaceBlockCompared) != 0) {
            if (pReason)
                *pReason = FACE_COPY_TEMPLATES_DIFFER;
            return kCopiesDiffer;
        }
    }
    return kCopiesSame;
}
