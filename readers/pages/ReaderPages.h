#pragma once

// The page kinds built for the reader containers. Each kind's folder under
// readers/pages/ offers one registration function, called from here before
// the main frame is made; a kind not registered keeps its placeholder (or,
// on the readers configured one page at a time, the page that holds its
// section as it stands).

namespace ostrel::readers {

void RegisterReaderPageKinds();

} // namespace ostrel::readers
