#pragma once

// A PC/SC reader (pcsc-lite) as the desktop card reader: Mifare Classic cards
// through the storage-card commands of PC/SC readers (load key, general
// authenticate, read binary, update binary, get data for the serial number).
// The reader keeps the console's key slots itself and loads the slot's key
// into the reader's volatile key memory before each authentication, so any
// such reader serves, whatever number of key places it has.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/cardreader/MifareGeometry.h"
#include "platform/cardreader/ReaderPort.h"

namespace ostrel::cardreader {

// The way to one reader and the card in its field: command APDUs in, response
// APDUs (data and status word) out. Results: 0 success, negative failure.
class ApduChannel {
public:
    virtual ~ApduChannel() = default;
    // Finds the reader and gives its name.
    virtual int Open(std::string& readerName) = 0;
    // Connects to the card in the field (anew, when one was connected).
    virtual int Connect() = 0;
    virtual void Disconnect() = 0;
    virtual int Transmit(const std::vector<uint8_t>& command, std::vector<uint8_t>& response) = 0;
};

// The first reader that pcsc-lite lists.
std::unique_ptr<ApduChannel> MakePcscChannel();

class PcscCardReader : public CardReaderDevice {
public:
    explicit PcscCardReader(std::unique_ptr<ApduChannel> channel);

    int Open() override;
    int LoadKey(int slot, const uint8_t key[6]) override;
    std::string Version() override { return m_readerName; }
    int RequestCard() override;
    int SelectCard(uint8_t serial[4]) override;
    int Poll(uint8_t* ident, int capacity) override;
    int Authenticate(int slot, int block, uint8_t serial[4]) override;
    int ReadBlock(int block, uint8_t data[16]) override;
    int WriteBlock(int block, const uint8_t data[16]) override;

private:
    // Sends a command; true when the card answers 90 00 (the data, without the
    // status word, in `data`). A failed transfer drops the card connection.
    bool Command(const std::vector<uint8_t>& apdu, std::vector<uint8_t>* data = nullptr);
    int EnsureCard();

    std::unique_ptr<ApduChannel> m_channel;
    std::string m_readerName;
    bool m_open = false;
    bool m_connected = false;
    uint8_t m_serial[4] = {}; // of the card connected
    KeySlots m_slots;
};

} // namespace ostrel::cardreader
