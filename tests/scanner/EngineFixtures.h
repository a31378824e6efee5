#pragma once

// Small helpers that make minutiae sets for the engine's tests, benchmarks
// and fuzz seeds: a set owned by a fixture object, filled with a fixed
// pseudo-random layout.

#include "scanner/engine/MinutiaeSet.h"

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
        s.Add(8 + rng.Next(width * 16 - 16), 8 + rng.Next(height * 16 - 16), rng.Next(360), rng.Next(40),
              rng.Next(2));
}

} // namespace enginetest
