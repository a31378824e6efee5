/*
 * Registers, under the operation-mode kind, a factory that picks the page class from the reader
 * model in the container. Ten models get a page class of their own; any other model yields
 * nullptr, so a further model with its own page needs a case here. The lambda captures nothing and
 * works from its two arguments alone, and nothing is registered until RegisterOPModePages runs.
 */
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/opmode/OPModePages.h"

namespace ostrel::readers {

void RegisterOPModePages()
{
    RegisterReaderPage(kKindOPMode, [](wxWindow* parent, CReaderInfoBasic& container) -> CReaderPage* {
        switch (container.GetModel().model) {
        case MODEL_ORVEX: return new CORXReaderInfoOPMode(parent, container);
        case MODEL_RUNDO: return new CRNDReaderInfoOPMode(parent, container);
        case MODEL_SELKA: return new CSLKReaderInfoOPMode(parent, container);
        case MODEL_WENLO: return new CWenloReaderInfoOPMode(parent, container);
        case MODEL_YARROW: return new CYarrowReaderInfoOPMode(parent, container);
        case MODEL_LUNET: return new CLNTReaderInfoOPMode(parent, container);
        case MODEL_KAVIO: return new CKVOReaderInfoOPMode(parent, container);
        case MODEL_TARVO: return new CTRVReaderInfoOPMode(parent, container);
        case MODEL_VIMRA: return new CVMRReaderInfoOPMode(parent, container);
        case MODEL_ULVAN: return new CULVReaderInfoOPMode(parent, container);
        // The other models keep the page that holds their section as it stands.
        default: return nullptr;
        }
    });
}

} // namespace ostrel::readers
