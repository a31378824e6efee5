#include "app/core/FileReplace.h"

#include <cerrno>
#include <cstdlib>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, const char* data, size_t size)
{
    for (size_t written = 0; written < size;) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

// Makes a fresh file from the mkstemp pattern (which ends in "XXXXXX"),
// first giving it `mode` when that is not -1, and lets `fill` write it; its
// name, or empty (and no file) when that fails. mkstemp creates the file
// exclusively, so a link planted at any name is never followed.
std::string WriteFresh(std::string pattern, int mode, const std::function<bool(int)>& fill)
{
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return {};
    bool ok = mode < 0 || ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
    ok = fill(fd) && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(pattern.c_str());
        return {};
    }
    return pattern;
}

std::string WriteFresh(const std::string& pattern, const std::string& text, int mode)
{
    return WriteFresh(pattern, mode, [&](int fd) { return WriteAll(fd, text.data(), text.size()); });
}

// The temporary file takes the name of `path`: a link at that name is
// replaced, never followed.
bool Rename(const std::string& temporary, const std::string& path)
{
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

std::string WritePrivateFile(const std::string& pattern, const std::string& text)
{
    return WriteFresh(pattern, text, -1);
}

bool ReplaceFile(const std::string& path, const std::string& text)
{
    struct stat st {};
    const int mode = ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    const std::string temporary = WriteFresh(path + ".XXXXXX", text, mode);
    return !temporary.empty() && Rename(temporary, path);
}

bool ReplaceFileWithCopy(const std::string& path, const std::string& source)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    const std::string temporary = WriteFresh(path + ".partXXXXXX", -1, [in](int fd) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (n == 0)
                return true;
            if (!WriteAll(fd, buffer, static_cast<size_t>(n)))
                return false;
        }
    });
    ::close(in);
    return !temporary.empty() && Rename(temporary, path);
}
