// The shipped shared objects look for the others in their own folder and
// nowhere else: no build folder, no current folder.

#include <elf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The RUNPATH and RPATH texts of a 64-bit ELF file, in their order.
std::vector<std::string> SearchPaths(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    std::vector<std::string> paths;
    Elf64_Ehdr header;
    // A marker text is returned instead of an empty list, so a file that cannot be parsed fails
    // the caller's comparison and does not pass as having no paths.
    if (bytes.size() < sizeof header)
        return {"<not an ELF file>"};
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return {"<not a 64-bit ELF file>"};
    // Copies a section header out of the bytes, which need not be aligned for the struct. A header
    // that would run past the end of the file comes back zeroed; its type is then SHT_NULL and the
    // loop below skips it.
    auto section = [&](size_t i) {
        Elf64_Shdr s{};
        const size_t at = header.e_shoff + i * header.e_shentsize;
        if (at + sizeof s <= bytes.size())
            std::memcpy(&s, bytes.data() + at, sizeof s);
        return s;
    };
    for (size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr dynamic = section(i);
        if (dynamic.sh_type != SHT_DYNAMIC)
            continue;
        // The sh_link of a dynamic section is the index of its string table. An entry's d_val is
        // an offset into that table, so with the table at 0x400 and d_val 0x15 the text starts at
        // 0x415 and runs to its zero byte.
        const Elf64_Shdr strings = section(dynamic.sh_link);
        for (size_t at = dynamic.sh_offset; at + sizeof(Elf64_Dyn) <= dynamic.sh_offset + dynamic.sh_size; at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            std::memcpy(&entry, bytes.data() + at, sizeof entry);
            if (entry.d_tag == DT_NULL)
                break;
            if (entry.d_tag == DT_RUNPATH || entry.d_tag == DT_RPATH)
                paths.emplace_back(bytes.c_str() + strings.sh_offset + entry.d_un.d_val);
        }
    }
    return paths;
}

TEST(LibraryPaths, EverySharedObjectLooksOnlyInItsOwnFolder)
{
    int libraries = 0;
    for (const auto& entry : fs::directory_iterator(ostrel::test::BinDir())) {
        // The name must end in ".so", so one with a version after it, such as "libx.so.1", is
        // passed over.
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("lib") || !name.ends_with(".so"))
            continue;
        ++libraries;
        for (const std::string& path : SearchPaths(entry.path()))
            EXPECT_EQ(path, "$ORIGIN") << name;
    }
    // A lower bound, so that an empty or wrong folder cannot pass by comparing nothing.
    EXPECT_GE(libraries, 11); // the nine manager libraries, the store and the simulated readers
    // Requires exactly one entry, which also shows that SearchPaths() does find paths: for an
    // empty result the loop above makes no comparison.
    EXPECT_EQ(SearchPaths(ostrel::test::BinDir() / "libFleet.so"), std::vector<std::string>{"$ORIGIN"});
}

} // namespace
