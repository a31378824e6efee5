#include "readers/pages/ReaderPages.h"
#include "readers/pages/wiegand/WiegandPages.h"

namespace ostrel::readers {

void RegisterReaderPageKinds()
{
    // One line per page kind, in the order of the containers' tabs.
    RegisterWiegandPages();
}

} // namespace ostrel::readers
