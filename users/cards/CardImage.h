#pragma once

// What the user card dialogs put on a template card and take from one,
// without windows: the card header built from a user's stored record, the
// templates fitted to the card layout's size, and the checks every card image
// from a reader or the desktop card reader passes before the console uses
// it. Also the card numbers the desktop card reader reports.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/records/CardHeaderInfo.h"
#include "app/records/MifareLayout.h"
#include "app/records/SmartCardHeader.h"
#include "app/records/UserRecords.h"

namespace ostrel::cards {

// Bytes of a stored template and of each template place of the dialogs.
constexpr int kTemplateBytes = 384;

// The layouts the dialogs store when the server has none.
constexpr MifareLayout kMifareDefaultLayout = {4, 2, 334, {8, 36, 0, 0}};
constexpr MifareLayout kIClassDefaultLayout = {6, 2, 382, {13, 62, 0, 0}};

// A failure of card data that disagrees with the layout (a count or length
// that would reach past what was read): "Invalid packet".
constexpr int kCardDataMismatch = -301;

// The four template places of a card dialog.
struct CardTemplateSlots {
    uint8_t source[kCardTemplateSlots][kTemplateBytes]; // the user's templates, or the card's
    uint8_t fitted[kCardTemplateSlots][kTemplateBytes]; // the same re-encoded to the card's size
    uint8_t duress[kCardTemplateSlots];
    void Clear();
};

// A template place holds nothing when its first four bytes are zero.
bool IsEmptyTemplate(const uint8_t* tpl);

// Re-encodes the template of `slot` in place within `limit` bytes (the rest of
// the slot zero), as an ISO record when isoFlag is set, else in the own
// format. The template's new length; 0 when it could not be read.
int FitCardTemplate(uint8_t* slot, int limit, int isoFlag);

// The template size and count of a layout the console can work with: a size
// of 1 to 384 bytes; a count of 0 to 4 (more counts as 4). False otherwise.
bool IsWorkableLayout(const MifareLayout& layout);

// The text of a user's stored security level: 260-265 give "Device Default"
// to "Highest (1/10,000,000)", any other level "Device Default".
const char* SecurityLevelText(int storedLevel);
// The security byte of a card: the low 8 bits of the stored level (260-265
// give 4-9), as the readers take it.
uint8_t CardSecurityByte(int storedLevel);
// The text of a card's security byte: 4-9 as the console writes them for
// 260-265; 0-3 taken as an index of the texts; empty for any other byte.
const char* CardSecurityText(uint8_t securityByte);

// The header of the user's card from the stored record: user ID (the integer
// part of its text, cut to 32 bits), name (UTF-8 cut to 16 bytes on a
// character boundary), administrator flag, security level, bypass flag and
// validity; access groups 0. The PIN is the stored password text as a
// decimal number, 0 when the text is empty or not a number (the server keeps
// only password digests, so a stored record's text is empty).
// Template count and duress flags are left to PrepareCardTemplates.
void BuildCardHeader(const UserBasicInfo& stored, int securityLevel, bool bypass, SmartCardHeader& header);

// The name of a card header: its 16 bytes up to a terminator, never more.
std::string CardNameText(const char (&name)[16]);

// Fills the fitted places and the template buffer for a write: each of the
// first layout-count source places that holds a template is fitted to the
// layout's size and put after the previous one in `buffer` (zeroed first);
// the header gets the count and each template's duress flag. The count, or
// -1 when the layout cannot be worked with or a template does not fit the
// card's size (nothing is to be written then).
int PrepareCardTemplates(const MifareLayout& layout, int isoFlag, CardTemplateSlots& slots, SmartCardHeader& header,
                         uint8_t (&buffer)[kCardTemplateBufferBytes]);

// Takes the templates of a card read through a reader: the header's count
// (at most 4) of templates of the layout's size from `buffer`, which holds
// `length` bytes, each fitted back to 384 bytes into its source place with
// its duress flag. The count taken, or kCardDataMismatch (the places left
// empty) when the buffer does not hold them or the layout cannot be worked with.
int TakeCardTemplates(const MifareLayout& layout, const SmartCardHeader& header, const uint8_t* buffer, int length,
                      int isoFlag, CardTemplateSlots& slots);

// The two headers: the one the dialogs and the readers exchange, and the one
// of the desktop card reader's card image.
CardHeaderInfo ToDesktopHeader(const SmartCardHeader& header);
SmartCardHeader FromDesktopHeader(const CardHeaderInfo& header);

// The card number the desktop card reader of model 620 reports in 8 bytes:
// bytes 1-4 the card value, bytes 5-7 the custom number shown; the custom
// value kept is bytes 4-7 with byte 4 taken as 0 (the shown number x 256).
struct DetectedCardNumber {
    uint32_t nCardValue;
    uint32_t nCustomValue;
    uint32_t nShownCustom;
};
DetectedCardNumber DecodeDetectedCard(const uint8_t (&ident)[8]);
// Model 600: the first four bytes.
uint32_t DecodeSelectedCard(const uint8_t (&serial)[8]);

} // namespace ostrel::cards
