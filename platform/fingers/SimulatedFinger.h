#pragma once

// The synthetic finger that the simulated fingerprint sensors show: the
// stand-in Digent scanners and the simulated readers. A finger is a seed;
// every impression of it lies a few pixels elsewhere on the sensor, so two
// impressions of one seed match and impressions of two seeds do not.

#include <cstdint>

namespace ostrel::fingers {

constexpr int kSimulatedFingerWidth = 280;
constexpr int kSimulatedFingerHeight = 320;

// Impression `shot` of finger `seed` into `image` (280 x 320 grey bytes, rows
// top to bottom): ridges about 9 pixels apart inside an elliptical finger
// area, with spiral dislocations that make ridge endings and bifurcations.
void DrawSimulatedFinger(uint32_t seed, int shot, uint8_t* image);

} // namespace ostrel::fingers
