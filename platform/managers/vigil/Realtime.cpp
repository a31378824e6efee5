// Realtime monitoring: the events the readers report reach the console's
// callback from this library's own thread, one at a time, in the order they
// were reported.
//
// $OSTREL_SIM_EVENTS, when it names a rate (events a second, fractions too,
// above 0 and at most 1000), makes the registered readers report events at
// that rate while a console listens, so that a newcomer sees events arrive.

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "app/records/ops/VigilOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace {

class RealtimeFeed {
public:
    static RealtimeFeed& Instance()
    {
        static RealtimeFeed feed;
        return feed;
    }

    ~RealtimeFeed()
    {
        ostrel::sim::SetEventListener(nullptr, nullptr);
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void Listen(MonitoringResultCallbackFn callback)
    {
        // The readers' listener is set outside this feed's lock: a reported
        // event comes in holding the readers' lock and then takes this one.
        if (callback)
            ostrel::sim::SetEventListener(&RealtimeFeed::OnReported, this);
        std::lock_guard lock(m_mutex);
        m_callback = callback;
        if (!callback) {
            m_events.clear();
            return;
        }
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
    }

private:
    RealtimeFeed()
    {
        m_autoEvery = ostrel::sim::ReportingInterval(std::getenv("OSTREL_SIM_EVENTS"));
    }

    static void OnReported(const ostrel::sim::ReportedEvent& event, void* context)
    {
        auto* feed = static_cast<RealtimeFeed*>(context);
        MonitoringEventInfo info{};
        info.nIndex = event.index;
        info.nTime = event.time;
        info.nEventCode = event.code;
        info.nUserID = event.userId;
        info.nDeviceID = event.deviceId;
        info.nImageFlag = event.imageFlag;
        {
            std::lock_guard lock(feed->m_mutex);
            if (!feed->m_callback)
                return;
            feed->m_events.push_back(info);
        }
        feed->m_wake.notify_all();
    }

    void Run()
    {
        auto nextAuto = std::chrono::steady_clock::now() + m_autoEvery;
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            if (m_events.empty()) {
                if (m_autoEvery.count() > 0) {
                    if (m_wake.wait_until(lock, nextAuto) == std::cv_status::timeout && !m_stopping
                        && m_events.empty()) {
                        // Kept to the rate; a feed more than a second behind
                        // starts again from now rather than rushing.
                        nextAuto += m_autoEvery;
                        const auto now = std::chrono::steady_clock::now();
                        if (nextAuto < now - std::chrono::seconds(1))
                            nextAuto = now + m_autoEvery;
                        lock.unlock();
                        if (ostrel::store::Store::IsOpen())
                            ostrel::sim::ReportRandomEvent();
                        lock.lock();
                    }
                } else {
                    m_wake.wait(lock);
                }
                continue;
            }
            MonitoringEventInfo event = m_events.front();
            m_events.pop_front();
            MonitoringResultCallbackFn callback = m_callback;
            lock.unlock();
            if (callback)
                callback(&event);
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<MonitoringEventInfo> m_events;
    MonitoringResultCallbackFn m_callback = nullptr;
    std::chrono::nanoseconds m_autoEvery{0};
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace

OSTREL_EXPORT int SelectMonitoringData(int nInterval, MonitoringResultCallbackFn pCallback)
{
    if (nInterval <= 0)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    RealtimeFeed::Instance().Listen(pCallback);
    return 0;
}
