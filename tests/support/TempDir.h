#pragma once

#include <filesystem>
#include <string>

namespace ostrel::test {

// A fresh folder under the system's temporary directory, removed with
// everything in it when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Points the store at a fresh temporary folder (OSTREL_STORE) for the life of
// the object and restores the previous value afterwards.
class ScopedStore {
public:
    ScopedStore();
    ~ScopedStore();
    ScopedStore(const ScopedStore&) = delete;
    ScopedStore& operator=(const ScopedStore&) = delete;

    const std::filesystem::path& Folder() const { return m_dir.Path(); }
    std::string DatabasePath() const;

private:
    TempDir m_dir;
    std::string m_previous;
    bool m_hadPrevious = false;
};

// Folder of the source tree and of the built binaries, as ctest passes them.
std::filesystem::path SourceDir();
std::filesystem::path BinDir();

} // namespace ostrel::test
