/*
 * Keeps one private folder for temporary image files and writes files into it. GetTempImageFolder
 * picks the folder, preferring the user's runtime folder over a newly made temporary one, and
 * remembers it in g_strFolder; WriteTempImageFile goes through it. g_bFresh records which kind it
 * was, because RemoveFreshTempImageFolder deletes only the temporary kind. The two variables have
 * no lock, so calls must not overlap between threads.
 */
#include "shell/TempImageFolder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::shell {
namespace {

std::string g_strFolder;
bool g_bFresh = false; // g_strFolder was made with mkdtemp for this run

// A real folder (not a link) of this user that nobody else may enter.
bool IsPrivateFolder(const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return false;
    // lstat describes a link itself, so a link fails S_ISDIR. Mode 0700 passes; 0750 leaves 050
    // under the mask and fails.
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// "Palisar10" in the runtime folder, made when `make` and missing.
std::string RuntimeFolder(bool make = true)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/' || !IsPrivateFolder(runtime))
        return {};
    std::string path = std::string(runtime) + "/Palisar10";
    // An existing entry is accepted here because the check below decides whether it is usable.
    if (make && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateFolder(path) ? path : std::string();
}

std::string FreshTemporaryFolder()
{
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec)
        base = "/tmp";
    // mkdtemp overwrites the six X characters in place, so the string must be writable and
    // afterwards holds the real path.
    std::string pattern = (base / "Palisar10-XXXXXX").string();
    if (!mkdtemp(pattern.data())) // mkdtemp makes it 0700
        return {};
    return pattern;
}

// Empties the folder open at `fd` (the descriptor is consumed); with
// `removeSubfolders` the emptied sub-folders go too.
void EmptyOpenFolder(int fd, bool removeSubfolders)
{
    // On success the stream owns the descriptor and closedir closes it; only a failure leaves it
    // to be closed here.
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return;
    }
    // Names are gathered first so that the deletions do not disturb the directory reading.
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    const int at = dirfd(dir);
    for (const auto& name : names) {
        struct stat st {};
        if (fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            // A folder swapped for a link in the meantime does not open.
            int sub = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                EmptyOpenFolder(sub, removeSubfolders);
                if (removeSubfolders)
                    unlinkat(at, name.c_str(), AT_REMOVEDIR);
            }
        } else {
            // Files and links alike; a folder put in its place refuses this.
            unlinkat(at, name.c_str(), 0);
        }
    }
    closedir(dir);
}

} // namespace

std::string GetTempImageFolder()
{
    // Checked on each call, so a folder that was removed or opened to others during the run is
    // replaced.
    if (g_strFolder.empty() || !IsPrivateFolder(g_strFolder)) {
        g_strFolder = RuntimeFolder();
        g_bFresh = g_strFolder.empty();
        if (g_bFresh)
            g_strFolder = FreshTemporaryFolder();
    }
    return g_strFolder;
}

std::string FindTempImageFolder()
{
    if (!g_strFolder.empty() && IsPrivateFolder(g_strFolder))
        return g_strFolder;
    return RuntimeFolder(false);
}

std::string WriteTempImageFile(const std::string& name, const void* data, size_t size)
{
    // Only a plain file name passes, which keeps the file directly inside the folder.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return {};
    const std::string folder = GetTempImageFolder();
    if (folder.empty())
        return {};
    int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return {};
    // O_EXCL refuses an existing name, so an earlier file goes first and the new one always starts
    // empty with mode 0600.
    unlinkat(dirFd, name.c_str(), 0);
    const int fd = openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool written = fd >= 0;
    const auto* bytes = static_cast<const char*>(data);
    // write may take only part of the data: if 4096 of 10000 bytes went out, the next round starts
    // at 4096. An interrupted call is repeated; a size of 0 leaves an empty file and counts as
    // written.
    for (size_t done = 0; written && done < size;) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        if (written)
            done += static_cast<size_t>(n);
    }
    // close can report a late write error, so its failure counts too.
    if (fd >= 0 && close(fd) != 0)
        written = false;
    // Removes a partly written file, so no truncated image stays behind.
    if (fd >= 0 && !written)
        unlinkat(dirFd, name.c_str(), 0);
    close(dirFd);
    return written ? folder + "/" + name : std::string();
}

void ResetTempImageFolder()
{
    g_strFolder.clear();
    g_bFresh = false;
}

void RemoveFreshTempImageFolder()
{
    if (!g_bFresh || g_strFolder.empty() || !IsPrivateFolder(g_strFolder))
        return;
    int fd = open(g_strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        EmptyOpenFolder(fd, true);
        rmdir(g_strFolder.c_str());
    }
    // Forgets the path, so a later GetTempImageFolder chooses again.
    ResetTempImageFolder();
}

bool EmptyFolderKeepingSubfolders(const std::string& folder)
{
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Sub-folders are emptied as well but stay; entries that cannot be deleted do not change the
    // result.
    EmptyOpenFolder(fd, false);
    return true;
}

} // namespace ostrel::shell
