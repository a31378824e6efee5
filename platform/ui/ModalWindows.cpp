#include "platform/ui/ModalWindows.h"

#include <dlfcn.h>

#include <wx/toplevel.h>

// The toolkit's own functions, found in the process (wxWidgets links them);
// the console is built without the toolkit's headers.
namespace {

template <class Function>
Function Resolve(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

} // namespace

namespace ostrel::ui {

void KeepOutOfModalHold(wxTopLevelWindow* window)
{
#ifdef __WXGTK__
    using GroupNew = void* (*)();
    using GroupAdd = void (*)(void*, void*);
    using Unref = void (*)(void*);
    static const auto groupNew = Resolve<GroupNew>("gtk_window_group_new");
    static const auto groupAdd = Resolve<GroupAdd>("gtk_window_group_add_window");
    static const auto unref = Resolve<Unref>("g_object_unref");
    if (!groupNew || !groupAdd || !unref || !window->GetHandle())
        return;
    void* group = groupNew();
    groupAdd(group, window->GetHandle());
    unref(group); // the window holds its group
#else
    (void)window;
#endif
}

void SetWindowModal(wxTopLevelWindow* window, bool modal)
{
#ifdef __WXGTK__
    using Grab = void (*)(void*);
    static const auto grabAdd = Resolve<Grab>("gtk_grab_add");
    static const auto grabRemove = Resolve<Grab>("gtk_grab_remove");
    if (grabAdd && grabRemove && window->GetHandle())
        (modal ? grabAdd : grabRemove)(window->GetHandle());
#else
    (void)window;
    (void)modal;
#endif
}

} // namespace ostrel::ui
