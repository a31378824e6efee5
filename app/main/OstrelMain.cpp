#include "app/PalisarApp.h"

wxIMPLEMENT_APP(CPalisarApp);
