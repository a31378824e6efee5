/*
 * Sets up the KMT640WQ for the shared frame reading of CKMTFrameModule, with the image 11 bytes
 * into each 656-byte line and one-byte requests.
 */
#include "scanner/modules/KMT640WQ.h"

CKMT640WQ::CKMT640WQ() : CKMTFrameModule({kProductKMT640WQ, 656, 11, false, true}) {}

int CKMT640WQ::StartSequence()
{
    uint8_t status[2] = {};
    uint8_t again = 0;
    ReadStatus(status);
    ReadPipeMode(&m_modeByte);
    ReadPipeMode(&again);
    // Any answer but 1 is sent as 0.
    const uint8_t fast = again == 1 ? 1 : 0;
    SendVendorRequest(kRequestFastMode, 1, &fast);
    return 1;
}

int CKMT640WQ::SetGainAndExposure(int gain, int exposure)
{
    WriteSensorRegister(0x04, static_cast<uint8_t>(gain));
    WriteSensorRegister(0xDB, static_cast<uint8_t>(exposure));
    return WriteSensorRegister(0xDC, static_cast<uint8_t>(exposure));
}
