#pragma once

// The desktop card reader's library: nine operations on a logical port, each
// returning 0 on success unless said otherwise. Behind port 100 stands one
// reader device: a PC/SC reader (pcsc-lite), or a simulated reader with a
// simulated card. Tests install their own device; the console takes the
// default one at the first DUAL_InitPort.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/cardreader/MifareGeometry.h"

namespace ostrel::cardreader {

// One PC-attached Mifare Classic reader/writer. Key slots hold 6-byte keys;
// a card is woken, selected, authenticated sector by sector, read and written
// one 16-byte block at a time. Results: 0 success, negative failure.
class CardReaderDevice {
public:
    virtual ~CardReaderDevice() = default;

    // Prepares the reader; 0 when it answers.
    virtual int Open() = 0;
    virtual int LoadKey(int slot, const uint8_t key[6]) = 0;
    // The reader's version text.
    virtual std::string Version() = 0;
    // Wakes a card in the field; 0 when one answers.
    virtual int RequestCard() = 0;
    // Selects the card and gives its 4-byte serial number.
    virtual int SelectCard(uint8_t serial[4]) = 0;
    // Looks for a card and gives its identification (up to `capacity` bytes:
    // the serial number's length, the serial number, the card's custom ID);
    // the number of bytes, or negative when no card answers.
    virtual int Poll(uint8_t* ident, int capacity) = 0;
    // Opens the sector of `block` with key A from `slot`; gives the serial number.
    virtual int Authenticate(int slot, int block, uint8_t serial[4]) = 0;
    virtual int ReadBlock(int block, uint8_t data[16]) = 0;
    virtual int WriteBlock(int block, const uint8_t data[16]) = 0;
};

// The key slots a reader keeps: 16 places of one 6-byte key each.
class KeySlots {
public:
    // False for a slot outside the 16.
    bool Load(int slot, const uint8_t key[6])
    {
        if (slot < 0 || slot >= static_cast<int>(m_slots.size()))
            return false;
        SectorKey stored;
        std::copy(key, key + stored.size(), stored.begin());
        m_slots[slot] = stored;
        return true;
    }
    // The key of a slot; null when the slot is empty or outside the 16.
    const SectorKey* Get(int slot) const
    {
        if (slot < 0 || slot >= static_cast<int>(m_slots.size()) || !m_slots[slot])
            return nullptr;
        return &*m_slots[slot];
    }

private:
    std::array<std::optional<SectorKey>, 16> m_slots;
};

// The logical port the console drives its desktop reader on.
constexpr int kDesktopReaderPort = 100;
// The one polling command of the console: report the card's identification.
constexpr uint8_t kPollCardCommand = 0x3D;

// Puts `device` behind the desktop reader's port (null: none, so that the next
// DUAL_InitPort takes the default device again).
void SetCardReaderDevice(std::unique_ptr<CardReaderDevice> device);
// The device behind the port, null while none is installed.
CardReaderDevice* GetCardReaderDevice();

// The default device: with OSTREL_DESKTOP_CARD naming a file, a simulated
// reader holding the card image kept in that file (a factory-fresh 1K card
// when the file does not exist yet); otherwise the first PC/SC reader.
std::unique_ptr<CardReaderDevice> MakeDefaultCardReaderDevice();

} // namespace ostrel::cardreader

// The reader library's operations (the first argument is the port).
int DUAL_InitPort(int port, int reserved);
// record: {key type (0 = key A), key slot, key[6]}. Nonzero = failure.
int DUAL_AM_Loadkey(int port, const uint8_t* record);
// Zero-terminated version text into a buffer of 20 bytes.
int DUAL_ABM_RF_Version(int port, char* text);
// Wakes a card; scratch holds at least 10 bytes. Nonzero = no card.
int DUAL_AM_Idle_Req(int port, uint8_t* scratch);
// Selects one card; scratch's first byte 0; the 4-byte serial number out.
int DUAL_AM_Anticoll(int port, uint8_t* scratch, uint8_t* serial);
// Sends a reader command; the response (128 bytes) starts with a status byte
// (0 = success). Returns the response length.
int DUAL_Polling(int port, int reserved, const uint8_t* command, int length, uint8_t* response);
// record: {key type (0 = key A), 0, key slot, block}; the 4-byte serial number out.
int DUAL_AM_Req_Auth(int port, const uint8_t* record, uint8_t* serial);
// record: {block}; 16 bytes out.
int DUAL_AM_Read(int port, const uint8_t* record, uint8_t* data);
// record: {block, 16 data bytes}.
int DUAL_AM_Write(int port, const uint8_t* record);
