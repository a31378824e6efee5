// Batches of user writes: one transaction of the server's database for many
// operations of the calling thread.

#include "app/records/ops/RosterOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

OSTREL_EXPORT int BeginUserBatch()
{
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::Store::BeginBatch();
}

OSTREL_EXPORT int EndUserBatch(int bCommit)
{
    // A failure injected here is a commit that failed: the batch is dropped.
    if (int injected = ostrel::sim::Intercept(__func__, 0)) {
        ostrel::store::Store::EndBatch(false);
        return injected;
    }
    return ostrel::store::Store::EndBatch(bCommit != 0);
}
