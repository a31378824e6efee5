#pragma once

// Synthetic fingerprints for the engine's tests and benchmarks.
//
// A master finger is grown from noise by oriented (Gabor) filters that follow
// an orientation model with cores and deltas, at a ridge period of about
// 9 pixels (500 dpi). Its ridge endings and bifurcations are read off the
// grown pattern and kept as ground truth. Impressions of one master differ by
// rotation, translation, cropping, contrast and noise; impressions of other
// seeds are other fingers.

#include <cstdint>
#include <vector>

namespace synthfp {

enum class Pattern { Arch, LeftLoop, RightLoop, Whorl };

struct Minutia {
    double x, y;
    int angle; // degrees, the engine's convention (y up, counter-clockwise)
    int type;  // 0 ridge ending, 1 bifurcation
};

struct SingularPoint {
    double x, y;
    int kind; // 1 core, -1 delta
};

struct Master {
    int width = 0, height = 0;
    Pattern pattern = Pattern::Arch;
    std::vector<float> ridge;   // > 0 on ridges, < 0 in valleys, about -1..1
    std::vector<uint8_t> finger; // 1 inside the finger's outline
    std::vector<Minutia> minutiae;
    std::vector<SingularPoint> singular;
    double centreX = 0, centreY = 0; // where impressions are centred
};

// A master finger of the given pattern (its layout drawn from the seed).
Master MakeMaster(uint32_t seed, Pattern pattern, int width = 400, int height = 460);
// The pattern a seed gets when the caller does not choose: loops most often,
// then whorls, arches rarely.
Pattern PatternForSeed(uint32_t seed);

struct Capture {
    double rotation = 0;       // degrees, clockwise on screen
    double shiftX = 0, shiftY = 0; // pixels
    int width = 288, height = 320;
    double noise = 6;          // standard deviation of the grey noise
    double contrast = 1;       // ridge contrast factor
    double distortion = 0;     // pixels of smooth elastic displacement
    uint32_t seed = 1;         // of the noise and of the pressure variation
};

struct Impression {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels; // width x height, rows top to bottom
    std::vector<Minutia> minutiae;       // ground truth inside the capture
    std::vector<SingularPoint> singular; // likewise
};

Impression Render(const Master& master, const Capture& capture);

// A random capture of a master: rotation within +-maxRotation degrees,
// translation within +-maxShift pixels, elastic displacement up to
// maxDistortion pixels, noise and contrast varied.
Capture RandomCapture(uint32_t seed, int width, int height, double maxRotation = 15, double maxShift = 20,
                      double maxDistortion = 0);

} // namespace synthfp
