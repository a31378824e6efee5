// Runs of one operation over several readers (firmware upgrade, factory
// default): checked and queued by the call, carried out reader by reader on
// the library's own thread, each reader's result handed to the caller's
// callback from there.

#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace {

constexpr int kFileIOError = -304;

struct Job {
    std::vector<uint32_t> devices;
    DeviceJobCallbackFn callback;
    // One reader's part: 0 or the reader's code.
    std::function<int(uint32_t deviceId)> step;
};

class JobThread {
public:
    static JobThread& Instance()
    {
        // Destroyed when the library is unloaded: the runs queued finish first.
        static JobThread runner;
        return runner;
    }

    ~JobThread()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void Queue(Job job)
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
        m_wake.notify_all();
    }

private:
    JobThread() = default;

    void Run()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            for (uint32_t deviceId : job.devices) {
                DeviceJobProgress progress{};
                progress.nDeviceID = deviceId;
                progress.nResult = job.step(deviceId);
                job.callback(&progress);
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

std::vector<uint32_t> DeviceIds(const CObLinkedList& devices)
{
    std::vector<uint32_t> ids;
    for (const DeviceListItem* device : devices.Items<DeviceListItem>())
        ids.push_back(device->nDeviceID);
    return ids;
}

// The size of the regular file at the path (a link is taken as the file it
// names) when this process may read it; -1 when it is no readable regular file.
int64_t ReadableFileSize(const char* path)
{
    // Non-blocking, so that a pipe or device named here cannot hold the call.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat opened {};
    const bool regular = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    ::close(fd);
    return regular ? static_cast<int64_t>(opened.st_size) : -1;
}

// One reader's step: the injected fault or delay of the step, the reader's
// state, then what it does.
int ReaderStep(const char* step, uint32_t deviceId, const std::function<int()>& apply)
{
    if (int injected = ostrel::sim::Intercept(step, deviceId))
        return injected;
    if (int state = ostrel::sim::CheckReader(deviceId); state < 0)
        return state;
    const int result = apply();
    if (result == 0)
        ostrel::sim::RestartReader(deviceId);
    return result;
}

} // namespace

OSTREL_EXPORT int UpdateFirmware(CObLinkedList* pDevices, FirmwareFileInfo* pFile, DeviceJobCallbackFn callback)
{
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    if (!pDevices || !pFile || !callback)
        return ostrel::store::kInvalidParam;
    if (!std::memchr(pFile->szPath, '\0', sizeof pFile->szPath) || pFile->szPath[0] == '\0')
        return ostrel::store::kInvalidParam;
    const std::string path(pFile->szPath);
    const int64_t size = ReadableFileSize(path.c_str());
    if (size < 0)
        return kFileIOError;
    if (size == 0 || static_cast<uint64_t>(size) > kFirmwareMaxBytes)
        return ostrel::store::kInvalidParam;

    // The readers take the firmware the image's name carries; an image without
    // one is refused by every reader.
    const size_t slash = path.find_last_of('/');
    std::string text;
    double version = 0;
    const bool named =
        ostrel::sim::FirmwareOfFileName(slash == std::string::npos ? path : path.substr(slash + 1), text, version);
    Job job{DeviceIds(*pDevices), callback, [named, text, version](uint32_t deviceId) {
                return ReaderStep(ostrel::sim::kFirmwareStep, deviceId, [&] {
                    constexpr int kInvalidPacket = -301;
                    return named ? ostrel::sim::InstallFirmware(deviceId, text, version) : kInvalidPacket;
                });
            }};
    JobThread::Instance().Queue(std::move(job));
    return 0;
}

OSTREL_EXPORT int ExecuteFactoryDefaultToMultipleDevice(CObLinkedList* pDevices, int nOption,
                                                        DeviceJobCallbackFn callback)
{
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    if (!pDevices || !callback || nOption != kFactoryDefaultConfiguration)
        return ostrel::store::kInvalidParam;
    Job job{DeviceIds(*pDevices), callback, [](uint32_t deviceId) {
                return ReaderStep(ostrel::sim::kFactoryDefaultStep, deviceId,
                                  [deviceId] { return ostrel::sim::ResetReaderToFactory(deviceId); });
            }};
    JobThread::Instance().Queue(std::move(job));
    return 0;
}
