/*
 * Holds one page factory and one settings callback in function-local statics, which are
 * constructed on first use, so registering works even during static initialisation.
 */
#include "monitoring/MonitoringTabs.h"

#include <utility>

namespace ostrel::monitoring {

namespace {

RealtimePageFactory& RealtimeFactory()
{
    static RealtimePageFactory factory;
    return factory;
}

std::function<void()>& SettingsListener()
{
    static std::function<void()> listener;
    return listener;
}

} // namespace

void RegisterRealtimePage(RealtimePageFactory factory)
{
    RealtimeFactory() = std::move(factory);
}

const RealtimePageFactory* FindRealtimePage()
{
    // An empty std::function tests false, so registering an empty factory brings back null.
    return RealtimeFactory() ? &RealtimeFactory() : nullptr;
}

void SetEventSettingsListener(std::function<void()> listener)
{
    SettingsListener() = std::move(listener);
}

void NotifyEventSettingsSaved()
{
    if (SettingsListener())
        SettingsListener()();
}

} // namespace ostrel::monitoring
