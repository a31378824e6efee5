#pragma once

// The PC-attached Mifare Classic reader/writer of the console: it loads the
// site keys into the reader, finds a card and reads its serial number, and
// reads, writes and erases the card image the system keeps on a user's card:
// a three-block header with the user's data and up to four fingerprint
// templates, each followed by its checksum.
//
// Card image (all numbers little-endian). The header is 48 bytes in blocks
// CIS, CIS + 1 and CIS + 2 of the layout: 0-1 CRC-16/MCRF4XX of bytes 2-47,
// 2 version (0x10), 3 security level, 4-7 user ID, 8 template count, 9 duress
// bits, 10 administrator flag, 11 bypass flag, 12-15 low bytes of the
// templates' start blocks, 16-31 name, 32-39 numeric password, 40-43 start,
// 44-47 expiry. The header sector's trailer carries key A = primary site key,
// access bits FF 07 80, 00, the access-group marker 1F 1F and four
// access-group ids. Template i starts at the layout's start block i and takes
// the template size plus its CRC-16/KERMIT (low byte first) over consecutive
// blocks, skipping sector trailers.

#include <cstddef>
#include <cstdint>

#include "app/records/CardHeaderInfo.h"
#include "app/records/MifareLayout.h"

// Results of the reader's operations.
constexpr int kCardKeyLoadFailed = -2;   // loading a key into the reader failed
constexpr int kCardNotDetected = -3;     // no card answered
constexpr int kCardAuthFailed = -10;     // the sector opened neither with the primary nor the secondary key
constexpr int kCardReadFailed = -11;     // a block read failed
constexpr int kCardCrcMismatch = -12;    // the header or template checksum does not match
constexpr int kCardWriteFailed = -13;    // a block write failed
// A card write while the primary site key is the published factory key: no
// card is issued that anyone can read and rewrite (reading stays possible).
constexpr int kCardFactoryKeyRefused = -14;
// Template index not below the layout's template count; also any card work
// the layout cannot place on a card (a template size outside the offered
// sizes, a header or template on block 0, on a trailer or past block 255; and
// for a write, templates on the header or on each other).
constexpr int kCardBadTemplateIndex = -20;

// The most bytes a template buffer holds: the largest offered size and its CRC.
constexpr size_t kCardTemplateBufferSize = 384;

// The template sizes a layout offers: 254 to 382 in steps of 16 (each with
// its two CRC bytes fills whole blocks).
bool IsOfferedTemplateSize(int size);
// A header block whose three blocks are data blocks of one sector (not block
// 0, no trailer among them, all on a 4K card).
bool IsUsableHeaderBlock(int cisBlock);

// Where a layout's templates (the first `count`; none without an offered
// size) would lie on a card.
enum class TemplatePlacement {
    Fits,       // each on blocks of its own
    OffTheCard, // a start on block 0, or blocks past block 255
    OnTrailer,  // a start on a sector trailer
    OnHeader,   // a block among the header's three
    OnTemplate, // a block of an earlier template
};
struct TemplatePlacementCheck {
    TemplatePlacement placement = TemplatePlacement::Fits;
    int nTemplate = -1; // the first template at fault (0-based)
    int nOther = -1;    // OnTemplate: the earlier template it meets
};
TemplatePlacementCheck CheckTemplatePlacement(const MifareLayout& layout);

class CDesktopCardReader {
public:
    // A reader with the factory default key as both site keys (tests make
    // their own; the console uses the one of GetInstance).
    CDesktopCardReader();

    // The process's reader, created on the first call and never destroyed.
    static CDesktopCardReader* GetInstance();

    // Takes the 128-byte card configuration (the shape of MifareConfig), opens
    // the reader's port, loads the directory key and the primary key and reads
    // the reader's model. 0, or -2.
    int Open(const unsigned char* pConfig);
    // Six-byte keys; a null secondary key drops the secondary key. 0 or -2.
    int LoadSiteKeys(const uint8_t* pPrimary, const uint8_t* pSecondary);
    // Model 620: the card's identification into 8 bytes. 0 or -3.
    int DetectCard(uint8_t* pSerial);
    // Model 600: the 4-byte serial number into the (8-byte) buffer. 0 or -3.
    int SelectCard(uint8_t* pSerial);
    int ReadCardHeader(CardHeaderInfo* pHeader);
    // pBuffer holds the template size + 2 bytes (at most 384).
    int ReadTemplate(int nIndex, uint8_t* pBuffer);
    int WriteCardHeader(const CardHeaderInfo* pHeader);
    // pBuffer holds the template size + 2 bytes; the CRC goes into the last two.
    int WriteTemplate(int nIndex, uint8_t* pBuffer);
    // Writes an empty header and zero templates. 0 or the first failing code.
    int EraseCard();
    // True while the primary site key is the published factory key.
    bool HasFactoryPrimaryKey() const;

    // CRC-16 over the reflected polynomial 0x1021 (table form 0x8408), no
    // final XOR: initial 0xFFFF gives MCRF4XX, initial 0 KERMIT.
    static uint16_t Crc16Update(uint16_t crc, const uint8_t* bytes, size_t length);

    MifareConfig m_Config{};  // the card configuration taken by Open
    uint8_t m_PrimaryKey[6];
    uint8_t m_SecondaryKey[6];
    int m_bSecondaryKey = 0;
    int m_nAuthSlot = 1;      // key slot that opened the sector last
    int m_nAuthSector = -1;   // sector opened last, -1 for none
    int m_nModel = 0;         // 600 or 620, set by Open

private:
    int AuthenticateBlock(int nBlock, uint8_t* pSerial);
    int ReadBlock(int nBlock, uint8_t* pData, uint8_t* pSerial = nullptr);
    int WriteBlock(int nBlock, const uint8_t* pData);
    int WriteSectorTrailer(int nBlock);
    int ReadCardSerial(uint8_t* pSerial);

    // The templates the layout lets the reader work with: its count (0 to 4),
    // or 0 when its template size is not an offered one.
    int UsableTemplateCount() const;
    // Blocks a template takes: its size plus the two CRC bytes, in whole blocks.
    int TemplateBlockCount() const;
    // The blocks of template nIndex in order, trailers skipped; false when
    // one would be block 0 or lie past block 255.
    bool TemplateBlocks(int nIndex, int* pBlocks) const;
};
