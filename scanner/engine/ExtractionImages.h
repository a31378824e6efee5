#pragma once

// How the extraction stages hold their images and what they hand on.
//
// - A grey image is an array of row pointers (width bytes a row, rows top to
//   bottom, 0 = black).
// - A binary image uses 0 for ridge pixels and 255 for background (valleys).
// - A direction map has one byte a pixel: bit 7 set = background; bits 0..6
//   the ridge orientation 0..119 in steps of 1.5 degrees (0 along x, growing
//   towards +y, so 60 is a vertical ridge and 30 runs from upper left to lower
//   right), or 127 = no orientation. Block maps use 255 for a block without
//   direction.
// - Minutia and singular-point directions are whole degrees in the convention
//   of VectorAngle.

#include "scanner/engine/MinutiaeSet.h"

#include <algorithm>
#include <cstdint>
#include <vector>

constexpr int kMaxCandidates = 1000;
constexpr uint8_t kNoOrientation = 127;
constexpr uint8_t kBackgroundBit = 0x80;
constexpr uint8_t kOrientationBits = 0x7F;
constexpr int kOrientationCodes = 120;

// Rejection reasons carried in a candidate's angle until CompactCandidates.
constexpr int kRejectCluster = -15;
constexpr int kRejectShortRidge = -20;
constexpr int kRejectBorder = -25;
constexpr int kRejectForkedBranches = -30;
constexpr int kRejectOpposedPair = -45;
constexpr int kRejectShortBranch = -666;
constexpr int kRejectNoContrast = -1;

// Singular points (cores, deltas, whorls), at block or at pixel level.
struct SingularPointList {
    int32_t count;
    int16_t x[kMaxSingularPoints];
    int16_t y[kMaxSingularPoints];
    int16_t direction[kMaxSingularPoints]; // degrees; -1 at block level
    int8_t kind[kMaxSingularPoints];       // 1 core, -1 delta, 2 round a whorl
};

// What the stage sequence hands to CollectMinutiae.
struct CandidateList {
    int32_t count;
    int16_t x[kMaxCandidates];
    int16_t y[kMaxCandidates];
    int16_t angle[kMaxCandidates]; // negative: rejected, the value is the reason
    uint8_t type[kMaxCandidates];  // 0 ridge ending, 1 bifurcation
    uint8_t spread[kMaxCandidates];
    SingularPointList points;
    uint8_t edgeRatio;
    uint8_t gridWidth;
    uint8_t gridHeight;
    uint8_t blockMap[kBlockMapSize][kBlockMapSize];
};

// An image owned by the caller of a stage: one buffer and its row pointers.
class ImageRows {
public:
    ImageRows() = default;
    ImageRows(int width, int height, uint8_t fill = 0) { Reset(width, height, fill); }
    ImageRows(const ImageRows& other) { *this = other; }
    ImageRows& operator=(const ImageRows& other)
    {
        if (this != &other) {
            Reset(other.width_, other.height_);
            std::copy(other.data_.begin(), other.data_.end(), data_.begin());
        }
        return *this;
    }

    void Reset(int width, int height, uint8_t fill = 0)
    {
        width_ = width;
        height_ = height;
        data_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
        rows_.resize(static_cast<size_t>(height) + 1);
        for (int y = 0; y < height; ++y)
            rows_[y] = data_.data() + static_cast<size_t>(y) * width;
        rows_[height] = nullptr;
    }

    int Width() const { return width_; }
    int Height() const { return height_; }
    uint8_t** Rows() { return rows_.data(); }
    uint8_t* operator[](int y) { return rows_[y]; }
    const uint8_t* operator[](int y) const { return rows_[y]; }
    uint8_t* Data() { return data_.data(); }
    const uint8_t* Data() const { return data_.data(); }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> data_;
    std::vector<uint8_t*> rows_;
};
