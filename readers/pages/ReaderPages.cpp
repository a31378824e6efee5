/*
 * Fills the page registry by calling the registration function of each page kind, where a later
 * registration for a kind takes the place of an earlier one.
 */
#include "readers/pages/ReaderPages.h"
#include "readers/pages/wiegand/WiegandPages.h"

#include "readers/pages/display/DisplayPage.h"
#include "readers/pages/input/InputPage.h"
#include "readers/pages/output/OutputPage.h"
#include "readers/pages/outsignal/OutputSignal.h"

#include "readers/pages/opmode/OPModePages.h"

#include "readers/pages/face/FacePage.h"
#include "readers/pages/fingerprint/FingerprintPages.h"

#include "readers/pages/network/NetworkPages.h"

#include "readers/pages/camera/CameraPage.h"
#include "readers/pages/interphone/InterphonePage.h"
#include "readers/pages/ta/TAPages.h"
#include "readers/pages/language/SelkaLanguagePage.h"

namespace ostrel::readers {

void RegisterReaderPageKinds()
{
    // One line per page kind, in the order of the containers' tabs.
    RegisterInputPages();
    RegisterOutputPages();
    RegisterWiegandPages();
    RegisterOPModePages();
    RegisterFingerprintPages();
    RegisterFacePages();
    network::RegisterNetworkPages();
    RegisterDisplayPages();
    RegisterOutputSignalPages();
    // This registration keeps the Camera factory stored before it and calls that for models it has
    // no page for. Another Camera factory therefore has to be registered earlier; registered
    // later, it would replace this one.
    RegisterCameraPages();
    RegisterInterphonePages();
    RegisterTAPages();
    RegisterSelkaLanguagePage(); // over the Display page registered before it
}

} // namespace ostrel::readers
