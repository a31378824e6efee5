#pragma once

// The nine manager libraries, loaded from the executable's folder and called by
// operation name. A library that does not load is reported and left out; an
// operation that does not resolve is reported at every call ("Not Founded -
// %s()\n") and the call fails with kOperationNotFound.

#include <functional>
#include <string>
#include <utility>

#include "app/records/ObLinkedList.h"
#include "app/records/ops/FleetOps.h"

// Result of a call whose operation could not be resolved: none of the codes of
// the result-code table, so its text is "Unknown error".
constexpr int kOperationNotFound = -9000;

class CManagerHub {
public:
    enum Library { Roster, Bastion, Fleet, Warden, Vigil, Deploy, Kitbag, Timecard, Optic, LibraryCount };

    using MessageSink = std::function<void(const std::string&)>;

    // Stores the executable folder and loads the authentication library.
    // Messages go to `sink` (a message box in the console).
    CManagerHub(const std::string& exeFolder, MessageSink sink);
    ~CManagerHub();
    CManagerHub(const CManagerHub&) = delete;
    CManagerHub& operator=(const CManagerHub&) = delete;

    // Loads the other eight libraries, in the order Roster, Fleet, Warden,
    // Vigil, Deploy, Kitbag, Timecard, Optic.
    void LoadLibraries();
    // Releases every loaded library.
    void FreeLibraries();

    bool IsLoaded(Library library) const { return m_hModules[library] != nullptr; }
    const std::string& ExeFolder() const { return m_szExeFolder; }
    // File name a library is loaded from ("libFleet.so").
    static const char* LibraryFile(Library library);

    void* GetBastionProc(const char* name) { return GetProc(Bastion, name); }
    void* GetRosterProc(const char* name) { return GetProc(Roster, name); }
    void* GetFleetProc(const char* name) { return GetProc(Fleet, name); }
    void* GetWardenProc(const char* name) { return GetProc(Warden, name); }
    void* GetVigilProc(const char* name) { return GetProc(Vigil, name); }
    void* GetDeployProc(const char* name) { return GetProc(Deploy, name); }
    void* GetTimecardProc(const char* name) { return GetProc(Timecard, name); }
    void* GetOpticProc(const char* name) { return GetProc(Optic, name); }
    void* GetSendToMailProc() { return GetProc(Kitbag, "SendToMail"); }

    // Resolves `name` in `library`; null (after the "Not Founded" message) when
    // it does not resolve.
    void* GetProc(Library library, const char* name);

    // Resolves and calls; kOperationNotFound when the operation is missing.
    template <class Fn, class... Args>
    int Call(Library library, const char* name, Args&&... args)
    {
        auto* fn = reinterpret_cast<Fn>(GetProc(library, name));
        if (!fn)
            return kOperationNotFound;
        return fn(std::forward<Args>(args)...);
    }

private:
    void Report(const std::string& text);

    void* m_hModules[LibraryCount] = {};
    std::string m_szExeFolder;
    MessageSink m_sink;
};

// Calls a manager operation by its name, typed by its prototype in
// app/records/ops: OSTREL_CALL(Fleet, ExecuteEnableControlToDevice, pDevice, 1).
#define OSTREL_CALL(library, operation, ...) \
    (GetManagerHub().Call<decltype(&::operation)>(CManagerHub::library, #operation __VA_OPT__(, ) __VA_ARGS__))

// The process's hub, owned by the application object (tests register their own).
CManagerHub& GetManagerHub();
void SetManagerHub(CManagerHub* pHub);

// The control gate around reader writes: switches the reader's control off (0)
// or on (1). Models 1, 3, 7 and 11 need no gate; with bSkipNewer set neither do
// 4, 5, 6 and 10. A failed call is repeated once after 50 ms. 0 = done.
int EnableDeviceControl(DeviceListItem* pDevice, int bEnable, int bSkipNewer = 0);
// The same over a list of DeviceListItem; stops at the first device whose
// retry fails and returns that code; 0 after the whole list.
int EnableDeviceListControl(CObLinkedList* pList, int bEnable);
