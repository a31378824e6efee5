#pragma once

namespace ostrel::readers {

// Registers the "Fingerprint" page of the Orvex, Rundo, Selka, Kavio, Lunet and Tarvo.
void RegisterFingerprintPages();

} // namespace ostrel::readers
