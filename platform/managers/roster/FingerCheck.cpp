// The server's check of a scanned finger against every stored template: a
// finger that another user's templates identify does not belong to this user.

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/records/ops/RosterOps.h"
#include "platform/managers/roster/UserStore.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"
#include "scanner/Extractor.h"

using namespace ostrel::store;

namespace {

constexpr int kChecksumError = -302;
constexpr int kOutOfMemory = -309;

int FormatOf(TemplateKind kind)
{
    return kind == TemplateKind::Iso ? kTemplateFormatIso
           : kind == TemplateKind::Ansi ? kTemplateFormatAnsi
                                        : kTemplateFormatOwn;
}

// Judges by the first four bytes alone, so the caller must pass at least that many. A zero-filled
// buffer that nothing was copied into counts as empty.
bool IsEmptyTemplate(const uint8_t* tpl)
{
    return tpl[0] == 0 && tpl[1] == 0 && tpl[2] == 0 && tpl[3] == 0;
}

// Lets unique_ptr release the matcher through DeleteMatcher on each return path after its
// creation.
struct MatcherDeleter {
    void operator()(FingerprintMatcher* matcher) const { DeleteMatcher(matcher); }
};

} // namespace

// Returns 0 when no compared template of another user matches, and kFingerOfAnotherUser at the
// first one that does. The checksum is compared before a matcher is made or the database is read.
OSTREL_EXPORT int SelectSameUserFingerPrintInfo(int nUserIdn, UserFingerPrintInfo* pQuery)
{
    if (nUserIdn <= 0 || !pQuery || IsEmptyTemplate(pQuery->bTemplate))
        return kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    if (pQuery->nChecksum != TemplateChecksum(pQuery->bTemplate))
        return kChecksumError;

    FingerprintMatcher* made = nullptr;
    if (CreateMatcher(&made) != kMatcherOk)
        return kOutOfMemory;
    const std::unique_ptr<FingerprintMatcher, MatcherDeleter> matcher(made);
    // The scanned template's kind sets up the matcher once and also filters the stored rows below,
    // so the two must stay in step.
    const TemplateKind kind = ClassifyTemplate(pQuery->bTemplate);
    SetMatcherTemplateFormat(matcher.get(), FormatOf(kind), kind == TemplateKind::Iso ? 1 : 0);

    return WithDb([&](SQLite::Database& db) {
        if (!ostrel::roster::UserExists(db, nUserIdn))
            return kNotFound;
        // Templates stored enciphered cannot be read here; the others of the
        // same format are compared.
        SQLite::Statement query(db, "SELECT template FROM user_fingerprint"
                                    " WHERE user_index <> ? AND encrypted = 0 ORDER BY user_index, position");
        query.bind(1, nUserIdn);
        while (query.executeStep()) {
            const SQLite::Column column = query.getColumn(0);
            // Zeroed anew for each row, so a short blob is followed by zeros and not by the
            // previous row's bytes. A longer blob is cut at kTemplateSizeLimit.
            uint8_t stored[kTemplateSizeLimit] = {};
            std::memcpy(stored, column.getBlob(),
                        std::min(sizeof stored, static_cast<size_t>(std::max(column.getBytes(), 0))));
            if (IsEmptyTemplate(stored) || ClassifyTemplate(stored) != kind)
                continue;
            float score = 0;
            int match = 0;
            // A match needs both a successful status and the match flag; a comparison that fails
            // is passed over and the scan goes on.
            if (VerifyTemplate(stored, pQuery->bTemplate, matcher.get(), &score, &match) == kMatcherOk && match)
                return kFingerOfAnotherUser;
        }
        return 0;
    });
}
