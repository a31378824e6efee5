#pragma once

// The maker's KMT640WQ capture module of the WQ4 sensor: raw lines of 656
// bytes, a short start sequence, and gain and exposure in registers 0x04,
// 0xDB and 0xDC.

#include "scanner/modules/KMTFrameModule.h"

constexpr uint16_t kProductKMT640WQ = 1030;

class CKMT640WQ : public CKMTFrameModule {
public:
    CKMT640WQ();

    // Registers 0x04 := gain, 0xDB := exposure, 0xDC := exposure.
    int SetGainAndExposure(int gain, int exposure);

protected:
    int StartSequence() override;
};
