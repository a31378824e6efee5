/*
 * Finds the program's folder and builds file paths in it; a folder that was set takes precedence
 * over the link, which is read again at each call.
 */
#include "app/core/Paths.h"

#include <filesystem>
#include <mutex>
#include <system_error>

namespace {
std::mutex g_lock;
std::string g_folder;
} // namespace

std::string GetExecutableFolder()
{
    {
        // The lock covers just the shared text and is released before the file system is read.
        std::lock_guard lock(g_lock);
        if (!g_folder.empty())
            return g_folder;
    }
    return ProgramFolderOf("/proc/self/exe");
}

std::string ProgramFolderOf(const std::string& link)
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink(link, ec);
    if (ec || !exe.is_absolute())
        return {};
    return exe.parent_path().string();
}

void SetExecutableFolder(const std::string& folder)
{
    std::lock_guard lock(g_lock);
    g_folder = folder;
}

std::string GetExeFolderPath(const std::string& fileName)
{
    const std::string folder = GetExecutableFolder();
    if (folder.empty())
        return {};
    return (std::filesystem::path(folder) / fileName).string();
}
