#include "app/core/FileReplace.h"

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, const std::string& text)
{
    for (size_t written = 0; written < text.size();) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

// Writes the text to a fresh file made from the mkstemp pattern (which ends
// in "XXXXXX"), first giving it `mode` when that is not -1; its name, or
// empty (and no file) when that fails.
std::string WriteFresh(std::string pattern, const std::string& text, int mode)
{
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return {};
    bool ok = mode < 0 || ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
    ok = WriteAll(fd, text) && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(pattern.c_str());
        return {};
    }
    return pattern;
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
    if (temporary.empty())
        return false;
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}
