// Fuzz target: a reader's reply file of any bytes is taken only when it is exactly 32 bytes long.
#include <cstdint>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#include "app/core/CodeFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = memfd_create("reply", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return 0;
    }
    ::lseek(fd, 0, SEEK_SET);
    uint8_t code[kCodeFileSize];
    std::memset(code, 0xA5, sizeof code);
    const bool read = ReadCodeFile(fd, code);
    ::close(fd);
    if (read != (size == kCodeFileSize))
        __builtin_trap();
    if (read && std::memcmp(code, data, kCodeFileSize) != 0)
        __builtin_trap();
    if (!read)
        for (uint8_t byte : code)
            if (byte != 0xA5)
                __builtin_trap(); // a refused file leaves the code as it was
    return 0;
}
