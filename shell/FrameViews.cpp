/*
 * Keeps the hooks through which other subsystems give the main frame its views, dialogs and zone
 * commands. Registering stores into a function-local static that is built on first use, so it
 * works at any point of start-up; a second registration under the same key replaces the first. For
 * factories and openers, finding returns a pointer into that storage, or null while nothing
 * callable is stored.
 */
#include "shell/FrameViews.h"

#include <map>

namespace ostrel::shell {
namespace {
std::map<int, FrameViewFactory>& Factories()
{
    static std::map<int, FrameViewFactory> factories;
    return factories;
}
} // namespace

void RegisterFrameView(int page, FrameViewFactory factory)
{
    Factories()[page] = std::move(factory);
}

const FrameViewFactory* FindFrameView(int page)
{
    auto it = Factories().find(page);
    // An empty function counts as no factory, so a non-null result can be called without another
    // test. Registering other pages does not move a map entry; ClearFrameViews ends the pointer's
    // life.
    return it == Factories().end() || !it->second ? nullptr : &it->second;
}

void ClearFrameViews()
{
    Factories().clear();
}

namespace {
DeviceSearchOpener& SearchOpener()
{
    static DeviceSearchOpener opener;
    return opener;
}
CustomFieldDialogOpener& CustomFieldOpener()
{
    static CustomFieldDialogOpener opener;
    return opener;
}
} // namespace

void RegisterDeviceSearch(DeviceSearchOpener opener)
{
    SearchOpener() = std::move(opener);
}

const DeviceSearchOpener* FindDeviceSearch()
{
    return SearchOpener() ? &SearchOpener() : nullptr;
}

void RegisterCustomFieldDialog(CustomFieldDialogOpener opener)
{
    CustomFieldOpener() = std::move(opener);
}

const CustomFieldDialogOpener* FindCustomFieldDialog()
{
    return CustomFieldOpener() ? &CustomFieldOpener() : nullptr;
}

namespace {
UserTransferOpener& TransferOpener()
{
    static UserTransferOpener opener;
    return opener;
}
} // namespace

void RegisterUserTransfer(UserTransferOpener opener)
{
    TransferOpener() = std::move(opener);
}

const UserTransferOpener* FindUserTransfer()
{
    return TransferOpener() ? &TransferOpener() : nullptr;
}

namespace {
std::map<int, CommandDialogOpener>& CommandDialogs()
{
    static std::map<int, CommandDialogOpener> openers;
    return openers;
}
} // namespace

void RegisterCommandDialog(int command, CommandDialogOpener opener)
{
    CommandDialogs()[command] = std::move(opener);
}

const CommandDialogOpener* FindCommandDialog(int command)
{
    auto it = CommandDialogs().find(command);
    return it == CommandDialogs().end() || !it->second ? nullptr : &it->second;
}

namespace {
CZoneCommands*& ZoneCommands()
{
    static CZoneCommands* commands = nullptr;
    return commands;
}
} // namespace

void RegisterZoneCommands(CZoneCommands* commands)
{
    // Only the pointer is kept. The caller still owns the object and must keep it alive for as
    // long as FindZoneCommands can return it.
    ZoneCommands() = commands;
}

CZoneCommands* FindZoneCommands()
{
    return ZoneCommands();
}

} // namespace ostrel::shell
