/*
 * Gives tests a folder of their own and points OSTREL_STORE at it, and finds the source and binary
 * folders. ScopedStore changes the environment of the whole process, so objects that overlap must
 * end in reverse order.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace ostrel::test {

TempDir::TempDir()
{
    // mkdtemp replaces the six X's in place, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // With an error code remove_all does not throw for a file it cannot remove, which would end
    // the program from a destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

ScopedStore::ScopedStore()
{
    if (const char* previous = std::getenv("OSTREL_STORE")) {
        m_previous = previous;
        m_hadPrevious = true;
    }
    setenv("OSTREL_STORE", DatabasePath().c_str(), 1);
}

ScopedStore::~ScopedStore()
{
    // An empty previous value is set again, not unset. The folder is removed after this body, when
    // m_dir goes.
    if (m_hadPrevious)
        setenv("OSTREL_STORE", m_previous.c_str(), 1);
    else
        unsetenv("OSTREL_STORE");
}

std::string ScopedStore::DatabasePath() const
{
    return (m_dir.Path() / "ostrel.db").string();
}

std::filesystem::path SourceDir()
{
    const char* dir = std::getenv("OSTREL_TEST_SOURCE_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::current_path();
}

std::filesystem::path BinDir()
{
    if (const char* dir = std::getenv("OSTREL_BIN_DIR"))
        return dir;
    // Test programs are built into the folder of the console and its libraries.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

} // namespace ostrel::test
