/*
 * Talks to a card by sending short command APDUs over a channel and judging each answer by its two
 * closing status bytes. Open has to succeed first, because it sets the flag that key loading and
 * card requests test. Connecting reads the serial number and caches it, and selection and
 * authentication hand out that copy. Keys wait in the host's slots until an authentication sends
 * one to the reader. A failed transfer drops the connection, and block transfers then fail until a
 * request, poll, selection or authentication connects again.
 */
#include "platform/cardreader/PcscCardReader.h"

#include <algorithm>
#include <cstring>

#include <PCSC/winscard.h>

namespace ostrel::cardreader {
namespace {

constexpr int kFailure = -1;
constexpr uint8_t kVolatileKeyNumber = 0x00;
constexpr uint8_t kMifareKeyA = 0x60;

// pcsc-lite over its daemon: the first reader listed.
class PcscChannel : public ApduChannel {
public:
    ~PcscChannel() override
    {
        Disconnect();
        if (m_context)
            SCardReleaseContext(m_context);
    }

    int Open(std::string& readerName) override
    {
        // The context is made once and kept, so Open can be called again after a failed listing
        // without establishing a second one.
        if (!m_context && SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &m_context) != SCARD_S_SUCCESS) {
            m_context = 0;
            return kFailure;
        }
        DWORD length = 0;
        // With a null buffer this call only gives the length of the list; the second call fills a
        // buffer of that size.
        if (SCardListReaders(m_context, nullptr, nullptr, &length) != SCARD_S_SUCCESS || length == 0)
            return kFailure;
        std::vector<char> names(length);
        if (SCardListReaders(m_context, nullptr, names.data(), &length) != SCARD_S_SUCCESS || names[0] == '\0')
            return kFailure;
        m_reader = names.data(); // the first name of the double-terminated list
        readerName = m_reader;
        return 0;
    }

    int Connect() override
    {
        // Releases the old handle first, as SCardConnect would overwrite it and leave it open.
        Disconnect();
        if (!m_context || m_reader.empty())
            return kFailure;
        DWORD protocol = 0;
        if (SCardConnect(m_context, m_reader.c_str(), SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1,
                         &m_card, &protocol) != SCARD_S_SUCCESS) {
            m_card = 0;
            return kFailure;
        }
        // The transmit header has to match the protocol settled on while connecting.
        m_sendPci = protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
        return 0;
    }

    void Disconnect() override
    {
        // The card is neither reset nor powered down, and zeroing the handle makes a repeated call
        // do nothing.
        if (m_card)
            SCardDisconnect(m_card, SCARD_LEAVE_CARD);
        m_card = 0;
    }

    int Transmit(const std::vector<uint8_t>& command, std::vector<uint8_t>& response) override
    {
        if (!m_card)
            return kFailure;
        // Room for the longest short response, 256 data bytes and two status bytes. `length` goes
        // in as that room and comes back as the bytes received.
        response.assign(258, 0);
        DWORD length = static_cast<DWORD>(response.size());
        if (SCardTransmit(m_card, m_sendPci, command.data(), static_cast<DWORD>(command.size()), nullptr,
                          response.data(), &length) != SCARD_S_SUCCESS)
            return kFailure;
        response.resize(length);
        return 0;
    }

private:
    SCARDCONTEXT m_context = 0;
    SCARDHANDLE m_card = 0;
    const SCARD_IO_REQUEST* m_sendPci = SCARD_PCI_T1;
    std::string m_reader;
};

} // namespace

std::unique_ptr<ApduChannel> MakePcscChannel()
{
    return std::make_unique<PcscChannel>();
}

PcscCardReader::PcscCardReader(std::unique_ptr<ApduChannel> channel) : m_channel(std::move(channel)) {}

int PcscCardReader::Open()
{
    m_open = m_channel->Open(m_readerName) == 0;
    return m_open ? 0 : kFailure;
}

int PcscCardReader::LoadKey(int slot, const uint8_t key[6])
{
    return m_open && m_slots.Load(slot, key) ? 0 : kFailure;
}

bool PcscCardReader::Command(const std::vector<uint8_t>& apdu, std::vector<uint8_t>* data)
{
    std::vector<uint8_t> response;
    if (m_channel->Transmit(apdu, response) != 0) {
        m_channel->Disconnect();
        m_connected = false;
        return false;
    }
    // A block read answers 18 bytes, of which 16 reach `data`. A refusal by status leaves the
    // connection up, unlike a failed transfer.
    if (response.size() < 2 || response[response.size() - 2] != 0x90 || response.back() != 0x00)
        return false;
    if (data)
        data->assign(response.begin(), response.end() - 2);
    return true;
}

int PcscCardReader::RequestCard()
{
    if (!m_open)
        return kFailure;
    // The reader answers the serial number from its own memory: read once per card.
    m_connected = m_channel->Connect() == 0;
    // The card counts as connected only once its serial number is known. Of a longer number, such
    // as one of 7 bytes, the first four are kept.
    std::vector<uint8_t> uid;
    if (m_connected && (!Command({0xFF, 0xCA, 0x00, 0x00, 0x00}, &uid) || uid.size() < 4)) {
        m_channel->Disconnect();
        m_connected = false;
    }
    if (!m_connected)
        return kFailure;
    std::memcpy(m_serial, uid.data(), 4);
    return 0;
}

int PcscCardReader::EnsureCard()
{
    return m_connected ? 0 : RequestCard();
}

int PcscCardReader::SelectCard(uint8_t serial[4])
{
    if (EnsureCard() != 0)
        return kFailure;
    std::memcpy(serial, m_serial, 4);
    return 0;
}

int PcscCardReader::Poll(uint8_t* ident, int capacity)
{
    if (capacity < 8 || RequestCard() != 0)
        return kFailure;
    // Eight bytes: the length 4, the four serial bytes, and three zeros in the place of the custom
    // ID, which no command here reads.
    ident[0] = 4;
    std::memcpy(ident + 1, m_serial, 4);
    std::memset(ident + 5, 0, 3);
    return 8;
}

int PcscCardReader::Authenticate(int slot, int block, uint8_t serial[4])
{
    // Slot and block are checked before the card is touched; the block number has to fit one byte
    // of the command.
    const SectorKey* key = m_slots.Get(slot);
    if (!key || block < 0 || block > 255)
        return kFailure;
    if (EnsureCard() != 0)
        return kFailure;
    // The key goes to the reader's place 0 and the next command authenticates from that same
    // place, so the order is fixed. If loading fails, && skips the authentication, which would
    // otherwise use whatever key the place still held.
    std::vector<uint8_t> loadKey = {0xFF, 0x82, 0x00, kVolatileKeyNumber, 0x06};
    loadKey.insert(loadKey.end(), key->begin(), key->end());
    const bool opened =
        Command(loadKey) &&
        Command({0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x00, static_cast<uint8_t>(block), kMifareKeyA, kVolatileKeyNumber});
    // Clears this copy of the key whether or not the card accepted it; the slot keeps its own.
    std::fill(loadKey.begin(), loadKey.end(), 0);
    if (!opened)
        return kFailure;
    std::memcpy(serial, m_serial, 4);
    return 0;
}

int PcscCardReader::ReadBlock(int block, uint8_t data[16])
{
    std::vector<uint8_t> bytes;
    if (!m_connected || block < 0 || block > 255 ||
        !Command({0xFF, 0xB0, 0x00, static_cast<uint8_t>(block), kBlockSize}, &bytes) || bytes.size() != kBlockSize)
        return kFailure;
    std::memcpy(data, bytes.data(), kBlockSize);
    return 0;
}

int PcscCardReader::WriteBlock(int block, const uint8_t data[16])
{
    if (!m_connected || block < 0 || block > 255)
        return kFailure;
    std::vector<uint8_t> apdu = {0xFF, 0xD6, 0x00, static_cast<uint8_t>(block), kBlockSize};
    apdu.insert(apdu.end(), data, data + kBlockSize);
    const bool written = Command(apdu);
    // The data may be a sector trailer with keys in it, so the buffer is cleared after success and
    // failure alike.
    std::fill(apdu.begin(), apdu.end(), 0);
    return written ? 0 : kFailure;
}

} // namespace ostrel::cardreader
