/*
 * Reads a code that must fill its file exactly; the path version opens the file for the descriptor
 * version, and code stays untouched unless the size matches.
 */
#include "app/core/CodeFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

bool ReadCodeFile(int fd, uint8_t code[kCodeFileSize])
{
    // One byte more than wanted tells a longer file.
    uint8_t buffer[kCodeFileSize + 1];
    size_t done = 0;
    while (done < sizeof buffer) {
        // A read may return fewer bytes than asked, so the loop continues until end of file, an
        // error or a full buffer.
        const ssize_t n = ::read(fd, buffer + done, sizeof buffer - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (done != kCodeFileSize)
        return false;
    std::memcpy(code, buffer, kCodeFileSize);
    return true;
}

bool ReadCodeFile(const char* path, uint8_t code[kCodeFileSize])
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool read = ReadCodeFile(fd, code);
    ::close(fd);
    return read;
}
