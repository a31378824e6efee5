#pragma once

// A batch of user writes through the user library: the calling thread's
// operations, from Begin to Commit, in one transaction of the server's
// database (one disk sync for many users). The library keeps each operation
// whole on its own inside; other threads' operations wait for the batch, so a
// batch is kept short and no window is shown while one is open. When the
// library cannot begin one, the writes go one by one as they come.

#include "app/core/ManagerHub.h"
#include "app/records/ops/RosterOps.h"

class CUserWriteBatch {
public:
    CUserWriteBatch() = default;
    // What is still open is kept.
    ~CUserWriteBatch() { Commit(); }
    CUserWriteBatch(const CUserWriteBatch&) = delete;
    CUserWriteBatch& operator=(const CUserWriteBatch&) = delete;

    // Opens a batch unless one is open; false when none could be.
    bool Begin()
    {
        if (!m_bOpen)
            m_bOpen = OSTREL_CALL(Roster, BeginUserBatch) >= 0;
        return m_bOpen;
    }
    // Keeps everything written since Begin. False when that failed: then
    // nothing of the batch was kept. True without an open batch.
    bool Commit()
    {
        if (!m_bOpen)
            return true;
        m_bOpen = false;
        return OSTREL_CALL(Roster, EndUserBatch, 1) >= 0;
    }
    // Drops everything written since Begin.
    void Rollback()
    {
        if (!m_bOpen)
            return;
        m_bOpen = false;
        OSTREL_CALL(Roster, EndUserBatch, 0);
    }
    bool IsOpen() const { return m_bOpen; }

private:
    bool m_bOpen = false;
};
