#pragma once

// The card lying on a simulated reader's field. Tests put a card there (and
// take it away, to present it at another reader); the device library's card
// operations read its number, and read, write and erase what a template card
// holds. A reader sees only the cards its model text names: Mifare
// (IsMifareModel), iCLASS (IsIClassModel), EM 4100 (IsProxCardModel), HID Prox
// (IsHIDProxModel); the slim card reader "YWTM" reads Mifare and iCLASS cards.
// Reachability and the lock are the caller's to check (BeginReaderCall).

#include <cstdint>
#include <vector>

#include "app/records/SmartCardHeader.h"

namespace ostrel::sim {

enum class CardTechnology : int { Mifare = 1, IClass = 2, EM4100 = 3, HIDProx = 4 };

struct PresentedCard {
    CardTechnology technology = CardTechnology::Mifare;
    uint32_t cardValue = 0;   // the serial number
    uint32_t customValue = 0; // the custom value; iCLASS: the second number
    // What a template card holds: the header bytes as last written (empty for
    // a blank card), the template size it was written with and the templates.
    std::vector<uint8_t> header;
    int templateSize = 0;
    std::vector<uint8_t> templates;
};

// Lays a card on the reader's field (replacing any card there). 0 or -401.
int PresentCard(uint32_t deviceId, const PresentedCard& card);
// Takes the card off the field; false when there was none.
bool TakeCard(uint32_t deviceId, PresentedCard* card);
// The card on the field, left where it is; false when there is none.
bool PeekCard(uint32_t deviceId, PresentedCard* card);

// What the reader reads of the card on its field; kNoCardPresented (-315)
// when there is none it can read.
int ReadFieldCardNumber(uint32_t deviceId, uint32_t* cardValue, uint32_t* customValue);
// The header and templates of a Mifare or iCLASS card on the field; -306 for
// a blank card, -307 when `capacity` is less than the templates.
int ReadFieldTemplateCard(uint32_t deviceId, SmartCardHeader* header, uint8_t* templates, int capacity,
                          int* length);
// Writes a card of `technology` (Mifare or iCLASS) on the field, within the
// reader's smart-card layout (-307 beyond it or for lengths that disagree).
int WriteFieldTemplateCard(uint32_t deviceId, CardTechnology technology, const SmartCardHeader& header,
                           const uint8_t* templates, int length, int templateSize);
// Erases the user data of a card of `technology` on the field.
int FormatFieldTemplateCard(uint32_t deviceId, CardTechnology technology);

} // namespace ostrel::sim
