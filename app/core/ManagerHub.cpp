/*
 * Opens the manager libraries with dlopen and looks an operation up by name at every call, so no
 * resolved address is kept between calls. The constructor opens Bastion alone; the other libraries
 * wait for LoadLibraries, and until then calls into them fail with kOperationNotFound. The
 * control-gate functions at the end reach Fleet through the registered hub, so SetManagerHub and
 * LoadLibraries must come before the first gate switch.
 */
#include "app/core/ManagerHub.h"

#include <cassert>
#include <chrono>
#include <cstdio>
#include <thread>

#include <dlfcn.h>

namespace {

// Not owned: whoever registers a hub must keep it alive for as long as calls are made through it.
CManagerHub* g_pHub = nullptr;

// Indexed by Library, so the names must stand in the enum's order, or a manager would be opened
// from another one's file.
constexpr const char* kFiles[CManagerHub::LibraryCount] = {
    "libRoster.so", "libBastion.so", "libFleet.so",    "libWarden.so", "libVigil.so",
    "libDeploy.so", "libKitbag.so",  "libTimecard.so", "libOptic.so",
};

std::string LastLoadError()
{
    // dlerror clears the error as it returns it, so it is read once and kept; a second read would
    // give null.
    const char* error = dlerror();
    return error ? error : "unknown error";
}

// A model in neither group, Selka for one, takes the gate whatever skipNewer says.
bool NeedsNoGate(uint32_t model, bool skipNewer)
{
    switch (model) {
    case MODEL_ORVEX:
    case MODEL_WENLO:
    case MODEL_YARROW:
    case MODEL_RUNDO:
        return true;
    case MODEL_TARVO:
    case MODEL_ULVAN:
    case MODEL_LUNET:
    case MODEL_VIMRA:
        return skipNewer;
    default:
        return false;
    }
}

int SwitchControlWithRetry(DeviceListItem* pDevice, int bEnable)
{
    int result = OSTREL_CALL(Fleet, ExecuteEnableControlToDevice, pDevice, bEnable);
    if (result == 0)
        return 0;
    // Any nonzero result leads here, kOperationNotFound included, so a missing operation is
    // reported twice.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return OSTREL_CALL(Fleet, ExecuteEnableControlToDevice, pDevice, bEnable);
}

} // namespace

const char* CManagerHub::LibraryFile(Library library)
{
    return kFiles[library];
}

CManagerHub::CManagerHub(const std::string& exeFolder, MessageSink sink)
    : m_szExeFolder(exeFolder), m_sink(std::move(sink))
{
    std::string path = m_szExeFolder + "/" + kFiles[Bastion];
    m_hModules[Bastion] = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_hModules[Bastion])
        Report(path + ", GetLastError " + LastLoadError() + "\n");
}

CManagerHub::~CManagerHub()
{
    FreeLibraries();
}

void CManagerHub::LoadLibraries()
{
    static constexpr Library kOrder[] = {Roster, Fleet, Warden, Vigil, Deploy, Kitbag, Timecard, Optic};
    for (Library library : kOrder) {
        // Open handles are kept, so a repeated call tries again just the libraries that failed
        // before.
        if (m_hModules[library])
            continue;
        std::string path = m_szExeFolder + "/" + kFiles[library];
        m_hModules[library] = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_hModules[library]) {
            // The user library's text has always ended with a blank.
            Report(std::string("ERROR - Loadlibary.. : ") + kFiles[library] + (library == Roster ? " " : ""));
        }
    }
}

void CManagerHub::FreeLibraries()
{
    static constexpr Library kOrder[] = {Bastion, Roster, Fleet, Warden, Vigil, Deploy, Kitbag, Timecard, Optic};
    for (Library library : kOrder) {
        if (m_hModules[library]) {
            dlclose(m_hModules[library]);
            // Cleared so that the destructor, running after an explicit FreeLibraries, does not
            // close the handle a second time.
            m_hModules[library] = nullptr;
        }
    }
}

void* CManagerHub::GetProc(Library library, const char* name)
{
    void* proc = m_hModules[library] ? dlsym(m_hModules[library], name) : nullptr;
    if (!proc) {
        char text[160];
        std::snprintf(text, sizeof text, "Not Founded - %s()\n", name);
        Report(text);
    }
    return proc;
}

void CManagerHub::Report(const std::string& text)
{
    if (m_sink)
        m_sink(text);
    else
        std::fputs(text.c_str(), stderr);
}

CManagerHub& GetManagerHub()
{
    assert(g_pHub && "no manager hub registered");
    return *g_pHub;
}

void SetManagerHub(CManagerHub* pHub)
{
    g_pHub = pHub;
}

int EnableDeviceControl(DeviceListItem* pDevice, int bEnable, int bSkipNewer)
{
    if (!pDevice)
        return 0;
    if (NeedsNoGate(pDevice->nModel, bSkipNewer != 0))
        return 0;
    return SwitchControlWithRetry(pDevice, bEnable);
}

int EnableDeviceListControl(CObLinkedList* pList, int bEnable)
{
    for (DeviceListItem* pDevice : pList->Items<DeviceListItem>()) {
        if (NeedsNoGate(pDevice->nModel, false))
            continue;
        // Devices switched before a failing one stay switched; nothing is rolled back here.
        int result = SwitchControlWithRetry(pDevice, bEnable);
        if (result != 0)
            return result;
    }
    return 0;
}
