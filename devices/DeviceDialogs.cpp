/*
 * Lets a wxChoice carry an int in each row by storing the number itself in the row's client-data
 * pointer, and formats the texts and notices that device dialogs have in common. Rows are written
 * through AppendValue and read back through ValueAt, on which SelectedValue and SelectValue rely.
 * The pointer is a number in disguise and is not dereferenced here, so no row owns memory.
 */
#include "devices/DeviceDialogs.h"

#include <cassert>
#include <cstdint>

#include <wx/choice.h>

#include "app/records/DeviceListItem.h"
#include "platform/ui/MessageBox.h"
#include "shell/MainFrame.h"

namespace ostrel::devices {
namespace {
constexpr int IDS_NO_DEVICE_FOUND = 10784;
constexpr int IDS_ZIO = 10373;
} // namespace

void AppendValue(wxChoice* choice, const wxString& text, int value)
{
    choice->Append(text, reinterpret_cast<void*>(static_cast<intptr_t>(value)));
}

int ValueAt(const wxChoice* choice, unsigned row)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(choice->GetClientData(row)));
}

int SelectedValue(const wxChoice* choice)
{
    const int row = choice->GetSelection();
    // A selected row that carries -1 would look the same as no selection, so rows need other
    // values.
    return row == wxNOT_FOUND ? -1 : ValueAt(choice, static_cast<unsigned>(row));
}

bool SelectValue(wxChoice* choice, int value)
{
    for (unsigned row = 0; row < choice->GetCount(); ++row)
        if (ValueAt(choice, row) == value) {
            choice->SetSelection(static_cast<int>(row));
            return true;
        }
    choice->SetSelection(wxNOT_FOUND);
    return false;
}

wxString DeviceNumberText(uint32_t nDeviceID)
{
    return wxString::Format("%u", DisplayDeviceID(nDeviceID));
}

wxString ModuleText(int slot)
{
    return wxString::Format(ostrel::ui::LoadString(IDS_ZIO), slot);
}

wxString RangeMessage(unsigned long long min, unsigned long long max)
{
    return wxString::Format("Enter an integer between %llu and %llu.", min, max);
}

CMainFrame& MainFrame()
{
    CMainFrame* frame = GetMainFrame();
    assert(frame && "device dialogs open over the main frame");
    return *frame;
}

void ShowNoDeviceFound()
{
    MainFrame().ShowMessageDlgByID(IDS_NO_DEVICE_FOUND, 2000);
}

} // namespace ostrel::devices
