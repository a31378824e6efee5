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
    // Block directions in degrees, 255 no direction: the rows of the grid
    // (all 64 in a workspace's tables, gridHeight in a stored set's).
    uint8_t (*blocks)[kBlockMapSize];
    // The sorted pair list: pairs longer than minPairLength by ascending
    // length, equal lengths in index order, as parallel arrays of pairCount
    // entries and kPairListPadding entries of the sentinel length.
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
    uint8_t* neighbours;            // count x count, or the lists one after another
    int16_t* neighbourCount;
    int16_t* neighbourStart;        // where each list starts (null: rows of count)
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
    uint8_t* similarityLists;       // CA x CB (made for the portable path only)
    uint8_t* similarityCounts;      // CA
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
    uint8_t* compatibleLists;       // CA x CB
    uint8_t* compatibleCounts;      // CA
    int32_t* bestPartner;           // CA (voting); projected x (alignment)
    int32_t* bestVotes;             // CA (voting); projected y (alignment)
    int16_t* partnerOfB;            // CB: -1 free, -2 outside A's area
    int32_t* weights;               // CA: neighbour weights of the rescoring
    int16_t* rowsOfB;               // 3 x (CB + kRowPadding): a row of B's square tables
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

// A set's B tables built once (when the set is stored or loaded) for 1:N
// comparisons, in one block of exactly the size the set needs.
class StoredPairTables {
public:
    StoredPairTables() = default;
    StoredPairTables(const StoredPairTables&) = delete;
    StoredPairTables& operator=(const StoredPairTables&) = delete;
    StoredPairTables(StoredPairTables&&) noexcept;
    StoredPairTables& operator=(StoredPairTables&&) noexcept;
    ~StoredPairTables();

    // The tables of an own set (standard = false) or of a set read from an
    // ISO or ANSI record, built in the workspace's B tables and kept. False
    // when memory runs out.
    bool Build(const MinutiaeSet* set, bool standard, MatchWorkspace* workspace, const MatchParams* params);
    const SetPairTables& Tables() const { return tables_; }
    // Minutiae of the set as it came (before the matcher's capacity).
    int Count() const { return count_; }
    size_t Bytes() const { return bytes_; }
    // Asks the processor to bring the tables into its caches.
    void Prefetch() const;

private:
    SetPairTables tables_{};
    uint8_t* storage_ = nullptr;
    size_t bytes_ = 0;
    int count_ = 0;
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
