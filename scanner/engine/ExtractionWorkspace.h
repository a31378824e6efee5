#pragma once

// The buffers of one extraction, kept from call to call: after the first
// image of a size an extraction allocates nothing and zeroes nothing it
// writes whole before reading. An extractor owns one workspace; a workspace
// serves one extraction at a time (one per thread).
//
// The stages take the workspace as an optional last argument; without it a
// stage makes a workspace of its own for the call.

#include <cstddef>
#include <cstdint>
#include <memory>

// Storage for up to the largest count of T asked for so far; Get returns
// uninitialised elements (kept from the previous use when it does not grow).
template <class T>
class ScratchArray {
public:
    T* Get(size_t count)
    {
        if (count > capacity_) {
            data_.reset(new T[count]);
            capacity_ = count;
        }
        return data_.get();
    }
    size_t Bytes() const { return capacity_ * sizeof(T); }

private:
    std::unique_ptr<T[]> data_;
    size_t capacity_ = 0;
};

// A grey image of the workspace: rows over one block, uninitialised.
class ScratchImage {
public:
    uint8_t** Reset(int width, int height)
    {
        const size_t w = width > 0 ? static_cast<size_t>(width) : 0;
        const size_t h = height > 0 ? static_cast<size_t>(height) : 0;
        uint8_t* data = data_.Get(w * h);
        uint8_t** rows = rows_.Get(h + 1);
        for (size_t y = 0; y < h; ++y)
            rows[y] = data + y * w;
        rows[h] = nullptr;
        return rows;
    }
    size_t Bytes() const { return data_.Bytes() + rows_.Bytes(); }

private:
    ScratchArray<uint8_t> data_;
    ScratchArray<uint8_t*> rows_;
};

struct CandidateList;

// Every buffer by the stage that uses it; stages that run inside another
// stage have buffers of their own.
struct ExtractionWorkspace {
    ExtractionWorkspace();
    ~ExtractionWorkspace();
    ExtractionWorkspace(const ExtractionWorkspace&) = delete;
    ExtractionWorkspace& operator=(const ExtractionWorkspace&) = delete;

    // The heap the workspace holds, in bytes.
    size_t Bytes() const;

    // The extractor's input at the working resolution and its rescaling.
    ScratchImage input;
    ScratchArray<uint8_t> rescaleRows;
    // The stage sequence: its images, block maps and candidate list.
    ScratchImage source, meanImage, directionImage;
    ScratchArray<uint8_t> blockMaps;
    std::unique_ptr<CandidateList> candidates;
    // Window sums and means (column sums, prefix sums, one row of sums,
    // reciprocals; the byte plane of a mean and the three planes of the
    // binarisation means).
    ScratchArray<int32_t> windowColumns, windowPrefix, windowRow, windowColumnsB, windowPrefixB, windowRowB;
    ScratchArray<double> windowReciprocals;
    ScratchArray<uint8_t> meanPlanes, binarizationMeans;
    // Orientation of the pixel windows: difference ring, sums, results.
    ScratchArray<int16_t> differenceRing;
    ScratchArray<int32_t> differenceColumns, differenceSums, differencePrefix, scaledSums;
    ScratchArray<uint8_t> windowOrientation, windowUnreliability;
    ScratchArray<uint8_t*> windowOrientationRows;
    // Smoothing along the ridges: the source copy, the zero-framed copy with
    // its plane of inside flags, and the sums of one run.
    ScratchArray<uint8_t> smoothSource, smoothFramed, smoothInside;
    ScratchArray<int32_t> smoothRun;
    int framedWidth = 0, framedHeight = 0;
    // Planes of the binarisations, edge densities and clean-ups.
    ScratchArray<uint8_t> planeA, planeB, nearPoints;
    // Thinning: row spans of the deletions, active rows, deleted columns.
    ScratchArray<int32_t> thinningSpans;
    ScratchArray<uint8_t> thinningRows;
    ScratchArray<int16_t> thinningDeletions;
};

// The workspace a stage works in: the caller's, or one of its own.
class WorkspaceFor {
public:
    explicit WorkspaceFor(ExtractionWorkspace* given) : given_(given)
    {
        if (!given_) {
            own_ = std::make_unique<ExtractionWorkspace>();
            given_ = own_.get();
        }
    }
    ExtractionWorkspace& operator*() const { return *given_; }
    ExtractionWorkspace* operator->() const { return given_; }

private:
    ExtractionWorkspace* given_;
    std::unique_ptr<ExtractionWorkspace> own_;
};
