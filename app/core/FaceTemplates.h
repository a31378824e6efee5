#pragma once

// The checks of the face templates received from Vimra terminals, the
// template problem log they write to, and the comparison of a user's face
// data on the server with the reader's copy.
//
// Templates may be stored enciphered; what the log gets of a template is its
// stored form and checksums, never deciphered bytes.

#include <cstdint>
#include <string_view>

#include "app/records/ObLinkedList.h"
#include "app/records/TplLogEntry.h"
#include "app/records/UserRecords.h"

// What the checks find. "Low" templates are 1 to 20, "high" ones 21 to 25.
enum FaceTemplateProblem : int {
    FACE_TEMPLATE_OK = 0,
    FACE_TEMPLATE_ZERO_LOW = 1,          // every byte is zero
    FACE_TEMPLATE_ZERO_HIGH = 2,
    FACE_TEMPLATE_CHECKSUM_LOW = 3,      // the trailer is present, its check sum wrong
    FACE_TEMPLATE_CHECKSUM_HIGH = 4,
    FACE_TEMPLATE_NO_TRAILER_LOW = 5,    // no valid trailer
    FACE_TEMPLATE_NO_TRAILER_HIGH = 6,
    FACE_TEMPLATE_NO_LENGTH_LOW = 7,     // a length of 0 or less
    FACE_TEMPLATE_NO_LENGTH_HIGH = 8,
    FACE_TEMPLATE_MISSING_LOW = 9,       // a face lacks a template among 1 to 20
    FACE_TEMPLATE_MISSING_HIGH = 10,     // a face lacks one among 21 to 25 below its highest
    FACE_TEMPLATE_SUM_CORRECTED = 11,    // nTemplatecs was not the sum of the first 1000 bytes
};

constexpr int kFaceTemplateBlockSize = 2000;
constexpr int kFacesPerUser = 5;
constexpr int kTemplatesPerFace = 25;
constexpr int kLowTemplates = 20; // templates 1 to 20; 21 to 25 are the second group

// Sends one line to the template problem log, stamped with the local
// wall-clock time; a text longer than the entry's field is cut. A line the
// library loses is not reported. Answers 1.
int WriteTPLLog(std::string_view text, int nOrigin);

// The title of a template problem log entry's origin ("" for an unknown code).
const char* GetTplOriginText(int nOrigin);

// The sum of the first 1000 bytes of a template block, taken unsigned.
uint32_t FaceTemplateSum(const uint8_t* pTemplate);

// One problem line (origin 100): code, user index, face, template number,
// the first 8 bytes of the template as it stands in the record, length,
// nTemplatecs, the sum of the first 1000 bytes now, and the record's
// encrypt, updated and updateIndex values.
void LogFaceTemplateProblem(const UserFaceTemplateInfo& record, uint32_t nUserIdn, int nCode);

// True when the block ends in the template trailer (the marker "LS" at 1990
// and zeros at 1992-1995); the two single-byte values at 1997 and 1996 and
// whether the 16-bit sum of bytes 0-1989 matches the trailer's are reported
// through the pointers that are not null.
bool IsFaceTemplateValid(const uint8_t* pTemplate, uint8_t* pByte1997, uint8_t* pByte1996,
                         bool* pChecksumMatches);

// Checks a user's received face templates (an owning list of
// UserFaceTemplateInfo), logs every problem found, corrects wrong
// nTemplatecs values, and drops what cannot be trusted: every template for a
// problem among 1 to 20, the templates 21 to 25 for one among them. With a
// data key (template encryption on) the templates are deciphered into a
// scratch copy for the checks; the records keep their stored bytes. The
// answer is the worst problem found (FACE_TEMPLATE_OK when none).
int CheckFaceTemplates(CObLinkedList* pList, uint32_t nUserIdn, const uint8_t* pDataKey);

// Why two face copies differ.
enum FaceCopyDifference : int {
    FACE_COPY_TEMPLATES_DIFFER = 16,
    FACE_COPY_COUNTS_DIFFER = 18,
};

// Compares a user's face data on the server with the reader's copy: the face
// counts (readers from firmware 1.2 on), and the values of templates 1 to 20
// of every face (of the first face only on older firmware). kCopiesSame (4)
// or kCopiesDiffer (2) with the reason in `pReason` (may be null).
int CompareUserFacesWithDevice(const UserFaceInfo* pServer, const UserFaceInfo* pDevice, uint32_t nDeviceID,
                               int* pReason);
