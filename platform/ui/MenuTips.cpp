#include "platform/ui/MenuTips.h"

#include <wx/menuitem.h>

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

namespace ostrel::ui {

void SetMenuItemToolTip(wxMenuItem* item, const wxString& text)
{
#ifdef __WXGTK__
    // GTK, which wx runs on here, is in the process already; its function is
    // looked up at run time rather than built against its headers.
    using SetTooltipText = void (*)(void* widget, const char* text);
    static const auto setTooltipText =
        reinterpret_cast<SetTooltipText>(dlsym(RTLD_DEFAULT, "gtk_widget_set_tooltip_text"));
    if (setTooltipText && item && item->GetMenuItem())
        setTooltipText(item->GetMenuItem(), text.utf8_str().data());
#else
    (void)item;
    (void)text;
#endif
}

} // namespace ostrel::ui
