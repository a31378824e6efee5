/*
 * Checks that a program's folder comes from the target of its link, and that clearing the folder
 * override falls back to the running test binary's folder.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "app/core/Paths.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

TEST(ProgramFolder, IsTheFolderOfTheLinkedProgramAndNeverTheCurrentFolder)
{
    ostrel::test::TempDir folder;
    fs::create_symlink("/usr/bin/env", folder.Path() / "absolute");
    fs::create_symlink("bin/env", folder.Path() / "relative");
    EXPECT_EQ(ProgramFolderOf(folder.File("absolute")), "/usr/bin");
    // The target "bin/env" has the parent "bin", yet the answer is empty: a relative folder would
    // depend on the current one.
    EXPECT_EQ(ProgramFolderOf(folder.File("relative")), "");
    EXPECT_EQ(ProgramFolderOf(folder.File("missing")), "");
    EXPECT_EQ(ProgramFolderOf("/proc/self/exe"), fs::read_symlink("/proc/self/exe").parent_path().string());

    SetExecutableFolder("");
    EXPECT_EQ(GetExecutableFolder(), fs::read_symlink("/proc/self/exe").parent_path().string());
    EXPECT_EQ(GetExeFolderPath("VARNEK_vql.ini"), GetExecutableFolder() + "/VARNEK_vql.ini");
}

} // namespace
