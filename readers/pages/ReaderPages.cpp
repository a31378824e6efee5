#include "readers/pages/ReaderPages.h"

namespace ostrel::readers {

void RegisterReaderPageKinds()
{
    // One line per page kind, in the order of the containers' tabs.
}

} // namespace ostrel::readers
