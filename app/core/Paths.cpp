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
        std::lock_guard lock(g_lock);
        if (!g_folder.empty())
            return g_folder;
    }
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path(ec).string();
    return exe.parent_path().string();
}

void SetExecutableFolder(const std::string& folder)
{
    std::lock_guard lock(g_lock);
    g_folder = folder;
}

std::string GetExeFolderPath(const std::string& fileName)
{
    return (std::filesystem::path(GetExecutableFolder()) / fileName).string();
}
