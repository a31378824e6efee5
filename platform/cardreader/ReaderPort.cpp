/*
 * Turns plain calls on a port number into calls on one reader device held in a global pointer.
 * DUAL_InitPort makes the default device when none is installed and opens it; the other port
 * operations look the device up and fail while there is none. They take slot, block and key
 * arguments out of byte records and pass them on to the device. Nothing here locks, so calls from
 * several threads need guarding by the caller.
 */
#include "platform/cardreader/ReaderPort.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/cardreader/PcscCardReader.h"
#include "platform/cardreader/SimulatedCard.h"

namespace ostrel::cardreader {
namespace {

// Owned here: installing another device destroys this one, and pointers from GetCardReaderDevice
// end with it.
std::unique_ptr<CardReaderDevice> g_device;

constexpr int kFailure = -1;
constexpr int kResponseCapacity = 128;

// The device behind `port`, null for any other port or while none is installed.
CardReaderDevice* DeviceOn(int port)
{
    return port == kDesktopReaderPort ? g_device.get() : nullptr;
}

} // namespace

void SetCardReaderDevice(std::unique_ptr<CardReaderDevice> device)
{
    g_device = std::move(device);
}

CardReaderDevice* GetCardReaderDevice()
{
    return g_device.get();
}

std::unique_ptr<CardReaderDevice> MakeDefaultCardReaderDevice()
{
    const char* cardFile = std::getenv("OSTREL_DESKTOP_CARD");
    // An empty variable counts as unset. A file that yields no card still gives the simulated
    // reader, with nothing in its field, and does not fall back to PC/SC.
    if (cardFile && *cardFile) {
        auto reader = std::make_unique<SimulatedCardReader>();
        if (auto card = SimulatedMifareCard::FromFile(cardFile))
            reader->PlaceCard(std::move(card));
        return reader;
    }
    return std::make_unique<PcscCardReader>(MakePcscChannel());
}

} // namespace ostrel::cardreader

using namespace ostrel::cardreader;

int DUAL_InitPort(int port, int)
{
    if (port != kDesktopReaderPort)
        return kFailure;
    // A device installed beforehand is kept, and a repeated call opens the same device again.
    if (!g_device)
        g_device = MakeDefaultCardReaderDevice();
    return g_device->Open();
}

int DUAL_AM_Loadkey(int port, const uint8_t* record)
{
    CardReaderDevice* device = DeviceOn(port);
    if (!device || !record || record[0] != 0)
        return kFailure;
    return device->LoadKey(record[1], record + 2) == 0 ? 0 : kFailure;
}

int DUAL_ABM_RF_Version(int port, char* text)
{
    CardReaderDevice* device = DeviceOn(port);
    if (!device || !text)
        return kFailure;
    const std::string version = device->Version();
    // Leaves room for the closing zero in the caller's 20 bytes. The simulated reader's 23
    // characters are cut to "DE-620 V1.0 (simula".
    const size_t n = std::min<size_t>(version.size(), 19);
    std::memcpy(text, version.data(), n);
    text[n] = '\0';
    return 0;
}

int DUAL_AM_Idle_Req(int port, uint8_t* scratch)
{
    CardReaderDevice* device = DeviceOn(port);
    if (!device || !scratch)
        return kFailure;
    return device->RequestCard() == 0 ? 0 : kFailure;
}

int DUAL_AM_Anticoll(int port, uint8_t* scratch, uint8_t* serial)
{
    CardReaderDevice* device = DeviceOn(port);
    if (!device || !scratch || !serial)
        return kFailure;
    return device->SelectCard(serial) == 0 ? 0 : kFailure;
}

int DUAL_Polling(int port, int, const uint8_t* command, int length, uint8_t* response)
{
    CardReaderDevice* device = DeviceOn(port);
    if (!response)
        return kFailure;
    // Status 1: the command failed; 2: the command is not known.
    response[0] = 1;
    if (!device || !command || length != 1)
        return 1;
    if (command[0] != kPollCardCommand) {
        response[0] = 2;
        return 1;
    }
    // The status byte takes the first place, so the device may fill the remaining 127. An
    // identification of 8 bytes makes a response of 9; a failed command returns length 1, the
    // status alone.
    int n = device->Poll(response + 1, kResponseCapacity - 1);
    if (n < 0)
        return 1;
    response[0] = 0;
    return 1 + n;
}

int DUAL_AM_Req_Auth(int port, const uint8_t* record, uint8_t* serial)
{
    CardReaderDevice* device = DeviceOn(port);
    if (!device || !record || !serial || record[0] != 0)
        return kFailure;
    return device->Authenticate(record[2], record[3], serial) == 0 ? 0 : kFailure;
}

int DUAL_AM_Read(int port, const uint8_t* record, uint8_t* data)
{
    CardReaderDevice* device = DeviceOn(port);
    if (!device || !record || !data)
        return kFailure;
    return device->ReadBlock(record[0], data) == 0 ? 0 : kFailure;
}

int DUAL_AM_Write(int port, const uint8_t* record)
{
    CardReaderDevice* device = DeviceOn(port);
    if (!device || !record)
        return kFailure;
    // The record must hold 17 bytes; the pointer carries no length that could be checked here.
    return device->WriteBlock(record[0], record + 1) == 0 ? 0 : kFailure;
}
