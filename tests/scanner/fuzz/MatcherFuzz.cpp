// Fuzz target: the matcher on sets of the size real templates hold (30 to 200
// minutiae each). Input: the two counts, the grids, then per minutia its
// position, direction and kind; what the input leaves out comes from a
// generator seeded by it, so short inputs still give full sets.

#include "scanner/engine/Matcher.h"
#include "scanner/engine/MinutiaeSet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size)
    {
        for (size_t i = 0; i < size; ++i)
            m_state = (m_state ^ data[i]) * 0x100000001B3ull;
    }
    uint8_t Next()
    {
        if (m_at < m_size)
            return m_data[m_at++];
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return static_cast<uint8_t>(m_state >> 24);
    }
    int Next16() { return Next() | Next() << 8; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    uint64_t m_state = 0xCBF29CE484222325ull;
};

void Fill(MinutiaeSet& set, Bytes& in)
{
    set.count = 30 + in.Next() % 171;
    set.gridWidth = static_cast<uint8_t>(8 + in.Next() % 57);
    set.gridHeight = static_cast<uint8_t>(8 + in.Next() % 57);
    for (int r = 0; r < kBlockMapSize; ++r)
        for (int c = 0; c < kBlockMapSize; ++c)
            set.blockMap[r][c] = r < set.gridHeight && c < set.gridWidth ? in.Next() : 255;
    for (int i = 0; i < set.count; ++i) {
        set.x[i] = static_cast<int16_t>(in.Next16() % (set.gridWidth * 16));
        set.y[i] = static_cast<int16_t>(in.Next16() % (set.gridHeight * 16));
        set.angle[i] = static_cast<int16_t>(in.Next16() % 360);
        set.quality[i] = in.Next();
        set.type[i] = in.Next() & 1;
    }
}

struct Engine {
    MatchParams params{};
    MatchWorkspace workspace{};
    MatchResult result{};
    MinutiaeSet a{}, b{};
    Engine()
    {
        SetMatchDefaults(&params);
        AllocMatchWorkspace(kMatchCapacity, 64, 64, kMatchCapacity, 64, 64, &params, &workspace);
        InitMinutiaeArrays(&a, kMatchCapacity);
        InitMinutiaeArrays(&b, kMatchCapacity);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Engine e;
    Bytes in(data, size);
    const bool vector = in.Next() & 1;
    Fill(e.a, in);
    Fill(e.b, in);
    SetVectorInstructions(vector);
    for (auto match : {MatchMinutiae, MatchStandardMinutiae}) {
        // A new probe, then the same probe with its tables kept, then the sets swapped.
        for (int rebuild : {1, 0}) {
            const int score = match(&e.a, &e.b, &e.workspace, &e.params, &e.result, rebuild);
            if (score < 0 || score > kMatchScoreMax)
                __builtin_trap();
        }
        const int swapped = match(&e.b, &e.a, &e.workspace, &e.params, &e.result, 1);
        if (swapped < 0 || swapped > kMatchScoreMax)
            __builtin_trap();
    }
    SetVectorInstructions(true);
    return 0;
}
