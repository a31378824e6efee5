#pragma once

// What the three template fuzz targets share: a matcher workspace made once
// and a bounded match of whatever a decoder accepted.

#include "scanner/engine/Matcher.h"
#include "scanner/engine/MinutiaeSet.h"

#include <initializer_list>

namespace enginefuzz {

// Sets of at most this many minutiae are also matched (larger ones only
// make each run slower, not different; the runs are bounded in count).
constexpr int kMatchedMinutiae = 24;

struct Engine {
    MatchParams params{};
    MatchWorkspace workspace{};
    MatchResult result{};
    MinutiaeSet set{};
    MinutiaeSet copy{};
    Engine()
    {
        SetMatchDefaults(&params);
        AllocMatchWorkspace(kMatchCapacity, 64, 64, kMatchCapacity, 64, 64, &params, &workspace);
        InitMinutiaeArrays(&set, 300);
        InitMinutiaeArrays(&copy, 300);
    }
};

inline Engine& TheEngine()
{
    static Engine engine;
    return engine;
}

// Matches the set against a copy missing its first minutia, then against
// itself with the kept tables; any score must lie in 0..9999.
template <typename Match>
void MatchDecoded(Engine& e, Match match)
{
    if (e.set.count > kMatchedMinutiae)
        return;
    CopyMinutiaeSet(&e.copy, &e.set);
    if (e.copy.count > 0) {
        e.copy.x[0] = e.copy.x[e.copy.count - 1];
        e.copy.y[0] = e.copy.y[e.copy.count - 1];
        --e.copy.count;
    }
    for (int rebuild : {1, 0}) {
        const MinutiaeSet* other = rebuild ? &e.copy : &e.set;
        const int score = match(&e.set, other, &e.workspace, &e.params, &e.result, rebuild);
        if (score < 0 || score > kMatchScoreMax)
            __builtin_trap();
    }
}

} // namespace enginefuzz
