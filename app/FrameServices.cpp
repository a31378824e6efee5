/*
 * Holds one process-wide, non-owning pointer, null until the first SetFrameServices call.
 */
#include "app/FrameServices.h"

namespace {
IFrameServices* g_services = nullptr;
} // namespace

IFrameServices* GetFrameServices()
{
    return g_services;
}

void SetFrameServices(IFrameServices* pServices)
{
    g_services = pServices;
}
