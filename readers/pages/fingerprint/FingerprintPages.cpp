// The fingerprint page kind: the page of each model that has one.

#include "readers/pages/fingerprint/FingerprintPages.h"

#include "app/records/DeviceListItem.h"
#include "readers/container/ReaderInfoBasic.h"
#include "readers/pages/fingerprint/FirstGenerationPage.h"
#include "readers/pages/fingerprint/MatchingOptionPage.h"

namespace ostrel::readers {

// One factory serves the whole kind and picks the page class from the container's model at the
// time of the call. A model that gains a fingerprint page needs its own case here.
void RegisterFingerprintPages()
{
    RegisterReaderPage(kKindFP, [](wxWindow* parent, CReaderInfoBasic& container) -> CReaderPage* {
        switch (container.GetModel().model) {
        case MODEL_ORVEX: return new CORXReaderInfoFP(parent, container);
        case MODEL_RUNDO: return new CRNDReaderInfoFP(parent, container);
        case MODEL_SELKA: return new CSLKReaderInfoFP(parent, container);
        case MODEL_KAVIO: return new CKVOReaderInfoFP(parent, container);
        case MODEL_LUNET: return new CLNTReaderInfoFP(parent, container);
        case MODEL_TARVO: return new CTRVReaderInfoFP(parent, container);
        // A model without a fingerprint page gets null, so the caller must check the result before
        // using it.
        default: return nullptr;
        }
    });
}

} // namespace ostrel::readers
