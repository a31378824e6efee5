#pragma once

// Tests of files that cannot be read or written mean the same under root (as
// in a CI container) as under any other user: while an object of this class
// lives, the calling thread loses root's power to read and write every file
// (CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH leave its effective set), so a
// 0444 file or a 0555 folder refuses it as it refuses its owner. For a user
// without those powers nothing changes.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ostrel::test {

class ScopedFileRightsEnforced {
public:
    ScopedFileRightsEnforced()
    {
        if (Get(m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_changed = Set(lowered) == 0;
    }
    ~ScopedFileRightsEnforced()
    {
        if (m_changed)
            Set(m_saved);
    }
    ScopedFileRightsEnforced(const ScopedFileRightsEnforced&) = delete;
    ScopedFileRightsEnforced& operator=(const ScopedFileRightsEnforced&) = delete;

private:
    static int Get(__user_cap_data_struct* data)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return static_cast<int>(syscall(SYS_capget, &header, data));
    }
    static int Set(const __user_cap_data_struct* data)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0}; // 0: the calling thread
        return static_cast<int>(syscall(SYS_capset, &header, data));
    }

    __user_cap_data_struct m_saved[2] = {};
    bool m_changed = false;
};

} // namespace ostrel::test
