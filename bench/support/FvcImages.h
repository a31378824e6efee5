#pragma once

// The FVC2002 "B" sets for the engine's benchmarks: 10 fingers x 8
// impressions of 8-bit grey PGM images per set, read from the folder named by
// OSTREL_FVC2002_DIR, else from shared/data/fvc2002 beside the repository.
// Nothing here is needed by a test: without the folder the benchmarks that
// use it are not registered.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fvc {

struct Image {
    int finger = 0;     // 101..110
    int impression = 0; // 1..8
    int width = 0, height = 0;
    std::vector<uint8_t> pixels; // width x height, rows top to bottom
};

struct Set {
    std::string name;            // "DB1_B"
    std::vector<Image> images;   // finger by finger, impressions in order
};

// The folder of the sets, or "" when it is not there.
std::string Folder();

// Reads a binary 8-bit PGM file ("P5", comments allowed, maximum value up to
// 255); false for anything else, a short file or an image over 4096 x 4096.
bool ReadPgm(const std::string& path, Image& image);

// The sets DB1_B .. DB4_B found in the folder, each with all 80 images
// (a set missing an image is left out).
const std::vector<Set>& Sets();

// The FVC protocol: genuine pairs are all pairs of impressions of one finger,
// impostor pairs all pairs of impressions of different fingers (indices into
// the set's images, first < second).
std::vector<std::pair<int, int>> GenuinePairs(const Set& set);
std::vector<std::pair<int, int>> ImpostorPairs(const Set& set);

// Error rates of raw scores 0..9999 where a score at or above the threshold
// is a match: the equal error rate as FVC defines it, and the false
// non-match rate at a false match rate of at most 1 % and 0.1 %.
struct Accuracy {
    double eer = 0;
    double fnmrAt1 = 0;
    double fnmrAt01 = 0;
};
Accuracy AccuracyOf(const std::vector<int>& genuine, const std::vector<int>& impostor);

// The image centred on a larger canvas of the grey of its own border (a
// finger on a large sensor window), cut when the canvas is smaller.
Image OnCanvas(const Image& image, int width, int height);

// The template of every image of the set in the format (2001, 2002 or 2003)
// through the extractor operation of the console; an image whose extraction
// fails gives an empty template.
std::vector<std::vector<uint8_t>> ExtractTemplates(const Set& set, int format);

// A gallery of stored templates of the format for 1:N searches: the
// templates of every set, then impressions of generated fingers up to
// `size` templates (the generator's fingers are grown once, on all cores).
// `set` tells which set a template comes from ("" for a generated finger),
// `finger` its finger (generated fingers count from 1000).
struct GalleryEntry {
    std::string set;
    int finger = 0;
    std::vector<uint8_t> tpl;
};
const std::vector<GalleryEntry>& Gallery(int format, size_t size = 1000);

// 64-bit FNV-1a digest, to show that two builds give the same bytes.
struct Digest {
    uint64_t value = 1469598103934665603ULL;
    void Add(const void* data, size_t n);
    void Add(int v) { Add(&v, sizeof v); }
};

// The instruction set the engine's benchmarks run with, said once on the
// error stream and given back by name ("AVX-512", "AVX2", "portable"):
// OSTREL_BENCH_AVX2=1 in the environment keeps the engine to AVX2, the
// paths of a processor without AVX-512.
const char* EngineInstructionSet();

// The heap the process has in use (bytes) and its peak resident size so far.
size_t HeapInUse();
size_t PeakResidentBytes();

} // namespace fvc
