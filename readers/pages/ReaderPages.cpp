#include "readers/pages/ReaderPages.h"

#include "readers/pages/fingerprint/FingerprintPages.h"

namespace ostrel::readers {

void RegisterReaderPageKinds()
{
    // One line per page kind, in the order of the containers' tabs.
    RegisterFingerprintPages();
}

} // namespace ostrel::readers
