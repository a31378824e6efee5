#pragma once

namespace ostrel::readers {

// Registers the "Fingerprint" page of the Orvex, Rundo, Selka, Kavio and Lunet.
void RegisterFingerprintPages();

} // namespace ostrel::readers
