#include "readers/pages/ReaderPages.h"

#include "readers/pages/network/NetworkPages.h"

namespace ostrel::readers {

void RegisterReaderPageKinds()
{
    // One line per page kind, in the order of the containers' tabs.
    network::RegisterNetworkPages();
}

} // namespace ostrel::readers
