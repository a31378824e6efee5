#pragma once

// Small helpers that make minutiae sets for the engine's tests, benchmarks
// and fuzz seeds: a set owned by a fixture object, filled with a fixed
// pseudo-random layout.

#include "scanner/engine/Matcher.h"
#include "scanner/engine/MinutiaeSet.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace enginetest {

class OwnedSet {
public:
    explicit OwnedSet(int capacity = kMinutiaeSetCapacity)
    {
        memset(&set_, 0, sizeof(set_));
        InitMinutiaeArrays(&set_, capacity);
        set_.count = 0;
        memset(set_.blockMap, kBlockBackground, sizeof(set_.blockMap));
    }
    ~OwnedSet() { FreeMinutiaeArrays(&set_); }
    OwnedSet(const OwnedSet&) = delete;
    OwnedSet& operator=(const OwnedSet&) = delete;

    MinutiaeSet* operator->() { return &set_; }
    MinutiaeSet* get() { return &set_; }
    const MinutiaeSet* get() const { return &set_; }

    void Add(int x, int y, int angle, int quality = 10, int type = 0)
    {
        const int i = set_.count++;
        set_.x[i] = static_cast<int16_t>(x);
        set_.y[i] = static_cast<int16_t>(y);
        set_.angle[i] = static_cast<int16_t>(angle);
        set_.quality[i] = static_cast<uint8_t>(quality);
        set_.type[i] = static_cast<uint8_t>(type);
    }

    // A width x height grid whose blocks all carry direction value v.
    void SetGrid(int width, int height, uint8_t v = 40)
    {
        set_.gridWidth = static_cast<uint8_t>(width);
        set_.gridHeight = static_cast<uint8_t>(height);
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                set_.blockMap[r][c] = v;
    }

private:
    MinutiaeSet set_;
};

// Deterministic generator (a 32-bit linear congruential one).
class Lcg {
public:
    explicit Lcg(uint32_t seed) : state_(seed) {}
    int Next(int bound)
    {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<int>((state_ >> 8) % static_cast<uint32_t>(bound));
    }

private:
    uint32_t state_;
};

// One minutia at least 8 pixels inside a w x h pixel area (the draws in a
// fixed order: argument order is not).
inline void AddRandom(OwnedSet& s, Lcg& rng, int w, int h)
{
    const int x = 8 + rng.Next(w - 16);
    const int y = 8 + rng.Next(h - 16);
    const int angle = rng.Next(360);
    const int quality = rng.Next(40);
    const int type = rng.Next(2);
    s.Add(x, y, angle, quality, type);
}

// count minutiae spread over a width x height block grid (at least 8 pixels
// from the edges), with smoothly varying block directions.
inline void FillFinger(OwnedSet& s, int count, int width, int height, uint32_t seed)
{
    Lcg rng(seed);
    s->count = 0;
    s.SetGrid(width, height);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            s->blockMap[r][c] = static_cast<uint8_t>((r * 7 + c * 3 + seed) % 120);
    for (int i = 0; i < count; ++i)
        AddRandom(s, rng, width * 16, height * 16);
}

// Another impression of the finger of `master`: turned by `degrees` (0..359)
// about the grid's top-left corner and moved by (dx, dy) in the matcher's
// sense, positions jittered by up to `jitter` pixels, `dropPercent` of the
// minutiae left out and `extra` new ones added. The block map turns with the
// finger. Integer arithmetic only, so that every build makes the same sets.
inline void MakeImpression(const OwnedSet& master, OwnedSet& out, int degrees, int dx, int dy, int jitter,
                           int dropPercent, int extra, uint32_t seed)
{
    Lcg rng(seed);
    const MinutiaeSet* m = master.get();
    const int c = CosTable(degrees), s = SinTable(degrees);
    out->count = 0;
    out.SetGrid(m->gridWidth, m->gridHeight, kBlockBackground);
    const int w = m->gridWidth * 16, h = m->gridHeight * 16;
    for (int r = 0; r < m->gridHeight; ++r) {
        for (int col = 0; col < m->gridWidth; ++col) {
            // The block centre taken back into the master.
            const int u = col * 16 + 8 - dx, v = r * 16 + 8 - dy;
            const int mx = (c * u + s * v) >> 10, my = (c * v - s * u) >> 10;
            if (mx < 0 || my < 0 || mx >= w || my >= h)
                continue;
            const int value = m->blockMap[my / 16][mx / 16];
            if (value == kBlockBackground || value == kBlockNoDirection) {
                out->blockMap[r][col] = static_cast<uint8_t>(value);
                continue;
            }
            const int turned = (value * 3 / 2 + degrees) % 180;
            out->blockMap[r][col] = static_cast<uint8_t>(turned * 2 / 3);
        }
    }
    for (int i = 0; i < m->count; ++i) {
        if (rng.Next(100) < dropPercent)
            continue;
        const int x = ((c * m->x[i] - s * m->y[i] + 512) >> 10) + dx + rng.Next(2 * jitter + 1) - jitter;
        const int y = ((s * m->x[i] + c * m->y[i] + 512) >> 10) + dy + rng.Next(2 * jitter + 1) - jitter;
        const int angle = ((m->angle[i] - degrees + rng.Next(7) - 3) % 360 + 360) % 360;
        const int quality = std::clamp(m->quality[i] + rng.Next(9) - 4, 0, 255);
        if (x < 0 || y < 0 || x >= w || y >= h)
            continue;
        out.Add(x, y, angle, quality, m->type[i]);
    }
    for (int i = 0; i < extra; ++i)
        AddRandom(out, rng, w, h);
}

} // namespace enginetest
