// Smart-card layouts kept by the server.

#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace {
// Reads and saves one smart-card layout per card kind in card_layout, with MIFARE and iCLASS as
// the only kinds accepted. Both calls check the kind and the pointer before sim::Intercept and the
// store are reached. A kind that was never saved reads as an all-zero layout with result 0, so a
// caller cannot tell it from a saved layout of zeros by the return value.
bool IsCardKind(int nKind)
{
    return nKind == CARD_LAYOUT_MIFARE || nKind == CARD_LAYOUT_ICLASS;
}
} // namespace

OSTREL_EXPORT int SelectMifareLayout(int nKind, MifareLayout* pLayout)
{
    if (!pLayout || !IsCardKind(nKind))
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT cis_block, template_count, template_size, start_block1, start_block2,"
                                    " start_block3, start_block4 FROM card_layout WHERE kind = ?");
        query.bind(1, nKind);
        *pLayout = MifareLayout{};
        // Without a row the layout stays as cleared above, so no values from an earlier use of the
        // caller's record remain.
        if (query.executeStep()) {
            pLayout->nCisBlock = query.getColumn(0).getInt();
            pLayout->nTemplateCount = query.getColumn(1).getInt();
            pLayout->nTemplateSize = query.getColumn(2).getInt();
            // The start blocks follow the three single values: i = 0 reads column 3, i = 3 reads
            // column 6.
            for (int i = 0; i < 4; ++i)
                pLayout->nStartBlock[i] = query.getColumn(3 + i).getInt();
        }
        return 0;
    });
}

OSTREL_EXPORT int UpdateMifareLayout(int nKind, const MifareLayout* pLayout)
{
    if (!pLayout || !IsCardKind(nKind))
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    return ostrel::store::WithWriteTx([&](SQLite::Database& db) {
        // One statement covers both the first save and later ones. Replacing relies on kind being
        // unique in the table, and it writes the whole row anew, so every column has to be given.
        SQLite::Statement update(db, "INSERT OR REPLACE INTO card_layout(kind, cis_block, template_count,"
                                     " template_size, start_block1, start_block2, start_block3, start_block4)"
                                     " VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        update.bind(1, nKind);
        update.bind(2, pLayout->nCisBlock);
        update.bind(3, pLayout->nTemplateCount);
        update.bind(4, pLayout->nTemplateSize);
        // Parameters 5 to 8, after the kind and the three single values.
        for (int i = 0; i < 4; ++i)
            update.bind(5 + i, pLayout->nStartBlock[i]);
        update.exec();
        return 0;
    });
}
