#pragma once

// Fixtures of the realtime monitoring tests: a sound output that records what
// it is asked to play, and a console with its libraries over a fresh store.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "app/PalisarApp.h"
#include "app/core/AdminPrivilege.h"
#include "monitoring/AlarmSound.h"
#include "tests/shell/ShellTestApp.h"
#include "tests/shell/ShellTesting.h"
#include "tests/support/UiTesting.h"

namespace ostrel::test {

// Plays nothing: each play "lasts" `playMs` (0: ends at once; a loop lasts
// until stopped).
class RecordingSound : public ostrel::monitoring::ISoundOutput {
public:
    bool Play(const std::string& path, bool loop) override
    {
        std::lock_guard lock(m_mutex);
        plays.push_back(path);
        loops.push_back(loop);
        m_loop = loop;
        m_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(playMs.load());
        return true;
    }
    void Stop() override
    {
        std::lock_guard lock(m_mutex);
        ++stops;
        m_loop = false;
        m_until = {};
    }
    bool IsPlaying() override
    {
        std::lock_guard lock(m_mutex);
        return m_loop || std::chrono::steady_clock::now() < m_until;
    }
    size_t PlayCount()
    {
        std::lock_guard lock(m_mutex);
        return plays.size();
    }

    std::vector<std::string> plays;
    std::vector<bool> loops;
    int stops = 0;
    std::atomic<int> playMs{0};

private:
    std::mutex m_mutex;
    bool m_loop = false;
    std::chrono::steady_clock::time_point m_until{};
};

class RealtimeTest : public UiTest {
protected:
    ScopedConsoleFolders folders;
    RecordingSound sound;

    void SetUp() override
    {
        UiTest::SetUp();
        ostrel::monitoring::SetSoundOutput(&sound);
        LogInAs(ADMIN_LEVEL_ADMINISTRATOR);
        TheApp().m_bAlarmSoundPlaying = 0;
    }
    void TearDown() override
    {
        TheApp().m_bAlarmSoundPlaying = 0;
        PumpUntil([] { return ostrel::monitoring::RunningSoundWorkers() == 0; });
        ostrel::monitoring::SetSoundOutput(nullptr);
        LogInAs(-1);
        UiTest::TearDown();
    }
};

} // namespace ostrel::test
