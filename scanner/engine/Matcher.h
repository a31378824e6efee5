#pragma once

// The minutiae matcher: compares two minutiae sets and gives a similarity
// score from 0 to 9999. Integer arithmetic and tables only; a match allocates
// nothing (the workspace is allocated once).

#include "scanner/engine/MinutiaeSet.h"
#include "scanner/engine/VectorInstructions.h"

#include <cstdint>

constexpr int kMatchCapacity = 200;          // minutiae per set the matcher uses
constexpr int kPairLengthSentinel = 30000;   // length after the last listed pair
constexpr int kMatchScoreMax = 9999;
// Pair lengths of sets whose coordinates lie within 0..1023 stay below 1448.
constexpr int kPairLengthBins = 2048;
constexpr int kMatchCoordinateMax = 1023;
// Block value of the placeholder map of standard records: foreground
// without a direction.
constexpr uint8_t kStandardForegroundBlock = 181;
// Differences of two angles 0..359: -359..359.
constexpr int kAngleWindowSize = 2 * 360;
// Entries of sentinel length after the last listed pair (the voting reads
// pairs in blocks of 16).
constexpr int kPairListPadding = 16;
// Entries after the square tables and the similarity and rotation tables
// (rows are read sixteen entries at a time).
constexpr int kRowPadding = 16;

struct MatchParams {
    int32_t rotationLimit;          // 90
    int32_t distanceTolerance;      // 7
    int32_t angleTolerance;         // 20
    int32_t minPairLength;          // 10
    int32_t minAnchorDistance;      // 20
    int32_t overlapPercent;         // 5
    int32_t typeMismatchSimilarity; // 8
    int32_t typeMismatchScore;      // 8
    int32_t qualityRange;           // 30
    int32_t neighbourRadius;        // 50
    int32_t unread[4];              // 100, 1, 30, 0: travel with the record
};

// The console's values.
void SetMatchDefaults(MatchParams* params);

// Per-set tables. Square tables are stored densely with a row length of
// `count`.
struct SetPairTables {
    int32_t capacity;
    int32_t count;
    int32_t gridWidth;
    int32_t gridHeight;
    int32_t pairCount;
    int16_t* x;                     // the set's minutiae (count entries)
    int16_t* y;
    uint8_t* type;
    uint8_t* quality;
    // Null in a stored set's tables (PairTableRow works rows out).
    int16_t* distance;              // count x count
    int16_t* direction;             // count x count, 0..359
    int16_t* relativeAngle;         // count x count, 0..359
    int16_t* anglePrime;            // 360 - angle, 0 stays 0
    uint8_t* blockDirection;        // block direction under each minutia
    // Block directions in degrees, 255 no direction, row after row of
    // blockStride cells: all 64 x 64 in a workspace's tables, the grid in a
    // stored set's.
    uint8_t* blocks;
    int32_t blockStride;
    // The pair list, as parallel arrays of pairCount entries. Built tables
    // list the pairs longer than minPairLength by ascending length, equal
    // lengths in index order, followed by kPairListPadding entries of the
    // sentinel length (firstOfLength indexes it). The pairs of a stored set,
    // worked out for a comparison, are every pair first < second in row
    // order, the short ones included (firstOfLength null).
    int16_t* pairLength;
    uint8_t* pairFirst;             // first < second
    uint8_t* pairSecond;
    int16_t* pairRelativeAngle;     // relativeAngle (first, second)
    int16_t* pairDirection;         // direction (first, second)
    int16_t* pairLocalFirst;        // angle'[first] - direction, 0..359
    int16_t* pairLocalSecond;       // angle'[second] - direction, 0..359
    // firstOfLength[l]: index of the first listed pair at least l long, for
    // l = 0..longestPair + 1.
    int16_t* firstOfLength;
    int32_t longestPair;
    // The pairs longer than minPairLength and the length of the longest of
    // them (0 when there is none).
    int32_t listedPairs;
    int32_t longestListed;
    // Set when the tables are built; the voting keeps the probe's pairs
    // sorted into its buckets until then.
    int32_t bucketed;
    uint8_t* neighbours;            // count x count, or the lists one after another
    int16_t* neighbourCount;
    int16_t* neighbourStart;        // where each list starts (null: rows of count)
    // A stored own set keeps no neighbour lists (neighbours null): they
    // are worked out from the minutiae where they are needed. (A standard
    // set's lists are all empty.)
};

// Bucket entries a probe can have (two per pair of a set of up to 200
// minutiae, and a block of padding), and pairs a set can have (and a block).
constexpr int kMaxSetPairs = kMatchCapacity * (kMatchCapacity - 1) / 2;
constexpr int kBucketEntries = 2 * kMaxSetPairs + kPairListPadding;
constexpr int kWindowEntries = kMaxSetPairs + kPairListPadding;

// The listed pairs of the probe (the A tables) sorted into overlapping
// buckets by the angle of their first minutia measured from their direction
// (pairLocalFirst), for the voting: bucket b holds, by ascending length,
// every pair whose angle lies within the angle tolerance of bucketWidth x b
// .. bucketWidth x (b + 1) - 1 (a pair lies in one or two buckets), so
// that the pairs that can agree with a B pair all lie in the bucket of its
// angle.
struct PairBuckets {
    int32_t buckets;                // 360 / bucketWidth
    int32_t bucketWidth;            // 40, or 360 for angle tolerances over 20
    int32_t tolerance;              // the angle tolerance they were made for
    int32_t lengths;                // longest A pair + 2: the row length of start
    uint8_t bucketOf[360];          // bucket of an angle
    int32_t rowOf[360];             // bucket of an angle x lengths
    uint16_t* start;                // [bucket][length]: first entry at least that long
    int16_t* length;                // the entries, bucket after bucket
    // The entries' pairLocalFirst, pairRelativeAngle, pairLocalSecond and
    // pairDirection, kBucketEntries apart.
    int16_t* angles;
    uint8_t* first;
    uint8_t* second;
};

struct MatchCandidate {
    uint8_t indexA;
    uint8_t indexB;
    int32_t votes;
};

// Arrays indexed [A minutia][B minutia] have a row length of the B count.
struct MatchWorkspace {
    SetPairTables tablesA;
    SetPairTables tablesB;
    // The B tables of the comparison: tablesB, or a stored set's tables.
    const SetPairTables* b;
    int16_t* similarity;            // CA x CB, 0 = impossible pair
    int16_t* rotation;              // CA x CB, 0..359
    MatchCandidate* candidates;     // CA
    uint8_t qualityWeights[256];    // by quality difference, for qualityRange
    int32_t qualityRange;
    // Angle windows of the current parameters: angleWindow[d + 360] is set
    // when a difference d (-359..359) lies within the angle tolerance of a
    // full turn; rotationWindow[t] when t is within the rotation limit.
    uint8_t angleWindow[kAngleWindowSize];
    uint8_t rotationWindow[360];
    int32_t windowAngleTolerance;
    int32_t windowRotationLimit;
    const MinutiaeSet* setA;
    const MinutiaeSet* setB;
    int32_t* votes;                 // CA x CB
    // The pairs (A minutia j, B minutia k) consistent with an anchor, as
    // j << 8 | k (CA x CB + 16).
    uint16_t* compatiblePairs;
    int32_t* bestPartner;           // CA (voting); projected x (alignment)
    int32_t* bestVotes;             // CA (voting); projected y (alignment)
    int16_t* partnerOfB;            // CB: -1 free, -2 outside A's area
    int32_t* weights;               // CA: neighbour weights of the rescoring
    int16_t* rowsOfB;               // 3 x (CB + kRowPadding): a row of B's square tables
    PairBuckets buckets;            // of tablesA
    // For each B pair of the comparison: the first bucket entry it looks
    // at, their number (both as unsigned 16-bit values), and its
    // pairLocalFirst, pairRelativeAngle, pairLocalSecond and pairDirection;
    // six rows kWindowEntries apart.
    int16_t* windows;
    // The B pairs whose window holds more than sixteen entries.
    int32_t* longWindows;
    // The blocks of sixteen entries with agreeing pairs: B pair, first
    // entry, and a bit for each agreeing entry from it.
    uint64_t* agreeing;
    // A stored set's tables with its pairs for the comparison under way:
    // lengths and minutiae in tablesB's pair arrays, angles in the rows of
    // windows.
    SetPairTables storedView;
};

struct MatchResult {
    int32_t score;
    int32_t rotation;
    int32_t translationX;
    int32_t translationY;
    int32_t pairing[kMatchCapacity]; // B partner of each A minutia, -1 none
    int32_t anchor1;
    int32_t anchor2;
    int32_t normaliser;
};

// Allocates a workspace for sets of up to capacity minutiae (at most 200)
// and block grids of up to 64 x 64. Returns false when memory runs out.
bool AllocMatchWorkspace(int capacityA, int blockColumnsA, int blockRowsA, int capacityB, int blockColumnsB,
                         int blockRowsB, const MatchParams* params, MatchWorkspace* workspace);
void FreeMatchWorkspace(MatchWorkspace* workspace);
bool AllocPairTables(SetPairTables* tables, int capacity);
void FreePairTables(SetPairTables* tables);

// Score 0..9999 of two sets from own templates. When rebuildA is 0 the A
// tables of the previous call are reused (the same probe against many sets).
int MatchMinutiae(const MinutiaeSet* a, const MinutiaeSet* b, MatchWorkspace* workspace, const MatchParams* params,
                  MatchResult* result, int rebuildA);
// The same for sets read from ISO or ANSI records.
int MatchStandardMinutiae(const MinutiaeSet* a, const MinutiaeSet* b, MatchWorkspace* workspace,
                          const MatchParams* params, MatchResult* result, int rebuildA);

// A set's minutiae and block map kept for 1:N comparisons in one small
// block (the pair tables are worked out for each comparison).
class StoredPairTables {
public:
    StoredPairTables() = default;
    StoredPairTables(const StoredPairTables&) = delete;
    StoredPairTables& operator=(const StoredPairTables&) = delete;
    StoredPairTables(StoredPairTables&&) noexcept;
    StoredPairTables& operator=(StoredPairTables&&) noexcept;
    ~StoredPairTables();

    // The minutiae of an own set (standard = false) or of a set read from an
    // ISO or ANSI record, as the workspace's B tables take them, kept. False
    // when memory runs out.
    bool Build(const MinutiaeSet* set, bool standard, MatchWorkspace* workspace, const MatchParams* params);
    // Fills a view of the set's tables: the minutiae, their block
    // directions and the block map (no square tables, pair list or
    // neighbour lists).
    void View(SetPairTables* view) const;
    // Minutiae the matcher takes (at most its capacity; 0 for a set of
    // fewer than four).
    int Count() const;
    size_t Bytes() const;
    // Asks the processor to bring the set into its caches.
    void Prefetch() const;

private:
    uint8_t* storage_ = nullptr;
};

// The score of probe a against a stored set: the same as MatchMinutiae or
// MatchStandardMinutiae(a, set, ...) for the set the tables were built from
// (with the same parameters). rebuildA as there.
int MatchStoredMinutiae(const MinutiaeSet* a, const StoredPairTables& b, MatchWorkspace* workspace,
                        const MatchParams* params, MatchResult* result, int rebuildA);
int MatchStoredStandardMinutiae(const MinutiaeSet* a, const StoredPairTables& b, MatchWorkspace* workspace,
                                const MatchParams* params, MatchResult* result, int rebuildA);

// --- Stages -----------------------------------------------------------------

void ResetMatchResult(MatchResult* result, int countA);
// Fills the workspace's angle windows for the parameters (when they changed).
void PrepareAngleWindows(MatchWorkspace* workspace, const MatchParams* params);
void BuildPairTables(const MinutiaeSet* set, SetPairTables* tables, const MatchParams* params);
void BuildStandardPairTables(const MinutiaeSet* set, SetPairTables* tables, const MatchParams* params);
void ComputeMinutiaSimilarity(MatchWorkspace* workspace, const MatchParams* params);
void ComputeStandardSimilarity(MatchWorkspace* workspace, const MatchParams* params);
void VoteCandidatePairs(MatchWorkspace* workspace, const MatchParams* params);

void AlignAndScore(MatchWorkspace* workspace, const MatchParams* params, MatchResult* result);
void RefineScore(MatchWorkspace* workspace, const MatchParams* params, const MatchResult* first,
                 MatchResult* second);
void CheckOrientationConsistency(const SetPairTables* a, const SetPairTables* b, MatchResult* result);
void NoOrientationCheck(const SetPairTables* a, const SetPairTables* b, MatchResult* result);

// Every pair first < second of a set's minutiae in row order into the
// pair list of out (room for count x (count - 1) / 2 + 16 entries), with
// out's pairCount, listedPairs, longestListed and longestPair; out's other
// fields are left alone.
void BuildAllPairs(const SetPairTables& t, SetPairTables* out, const MatchParams* params);

// Row i of the distance, relative-angle and direction tables exactly as
// BuildPairTables fills them, worked out from the minutiae (each output has
// room for count + kRowPadding entries); and single entries, from the
// tables when they are there.
void PairTableRow(const SetPairTables& t, int i, int16_t* distance, int16_t* relative, int16_t* direction);
int PairDirection(const SetPairTables& t, int i, int j);
int PairRelativeAngle(const SetPairTables& t, int i, int j);

// --- Table arithmetic -------------------------------------------------------

int IntSqrt(uint32_t v);
// Direction 0..359 of the vector (dx, dy); 0 for (0, 0).
int VectorDirection(int dx, int dy);
int CosTable(int degrees);
int SinTable(int degrees);

// --- Decision ---------------------------------------------------------------

// The smallest raw score that counts as the same finger at a security level
// (clamped to 1..7) for a template format (2001, or 2002/2003).
int MatchThreshold(int templateFormat, int securityLevel);
