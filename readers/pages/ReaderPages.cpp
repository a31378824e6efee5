#include "readers/pages/ReaderPages.h"

#include "readers/pages/opmode/OPModePages.h"

namespace ostrel::readers {

void RegisterReaderPageKinds()
{
    // One line per page kind, in the order of the containers' tabs.
    RegisterOPModePages();
}

} // namespace ostrel::readers
