#include "readers/pages/ReaderPages.h"
#include "readers/pages/wiegand/WiegandPages.h"

#include "readers/pages/display/DisplayPage.h"
#include "readers/pages/input/InputPage.h"
#include "readers/pages/output/OutputPage.h"

namespace ostrel::readers {

void RegisterReaderPageKinds()
{
    // One line per page kind, in the order of the containers' tabs.
    RegisterInputPages();
    RegisterOutputPages();
    RegisterWiegandPages();
    RegisterDisplayPages();
}

} // namespace ostrel::readers
