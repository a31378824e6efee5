/*
 * Checks how ScanIniText marks lines to be left out and how IniSectionPath normalises section
 * names. The scan gives one ignored flag per line, and a problem only for the line that causes it.
 * Two headers are the same section when their paths agree, so the second test covers the rule the
 * first relies on.
 */
#include <gtest/gtest.h>

#include "app/core/IniText.h"

namespace {

TEST(IniText, RepeatedSectionsWithTheirKeysAndNamelessKeysAreLeftOut)
{
    struct Case {
        const char* text;
        std::vector<bool> ignored;
        // Counted from 1, while ignored is indexed from 0.
        std::vector<size_t> problemLines;
    };
    const Case cases[] = {
        {"[A]\nx=1\n[B]\n=5\n", {false, false, false, true}, {4}},
        {"[A]\nx=1\n[a]\ny=2\n;c\n[B]\nz=3", {false, false, true, true, true, false, false}, {3}},
        {"[A/]\n[../a]\n[./A//]\n", {false, true, true}, {2, 3}},
        {"[A\\]]\n[a\\]]\n[A]\n", {false, true, false}, {2}},
        {"[A]\n[A\nx=1\n[A]\ny=1\n", {false, false, false, true, true}, {4}}, // "[A" is no header
        {"[]\n[]\n[/]\n", {false, false, false}, {}},                         // the root is no section
        {" \t=5\nk = v\n\n", {true, false, false}, {1}},
        {"[A]\r\nx=1\r\n[A]\r\n", {false, false, true}, {3}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        const IniTextScan scan = ScanIniText(c.text);
        EXPECT_EQ(scan.ignored, c.ignored) << c.text;
        std::vector<size_t> lines;
        for (const auto& problem : scan.problems)
            lines.push_back(problem.line);
        EXPECT_EQ(lines, c.problemLines) << c.text;
    }
    const IniTextScan scan = ScanIniText("[A]\r\n[A] ; again\r\n");
    EXPECT_EQ(scan.lines, (std::vector<std::string>{"[A]", "[A] ; again"}));
    ASSERT_EQ(scan.problems.size(), 1u);
    EXPECT_EQ(scan.problems[0].what, "section [A] appears again; it is left out with its keys");
}

TEST(IniText, SectionPathsCompareAsTheParserKeepsThem)
{
    // Letter case and doubled slashes do not count, and ".." at the root stays there.
    const std::pair<const char*, const char*> cases[] = {
        {"A", "/a"}, {"A/B", "/a/b"}, {"/A//B/", "/a/b"}, {"../A", "/a"}, {"A/../B", "/b"}, {"./A", "/a"},
        {"", ""},    {"/", ""},       {"A\\]", "/a]"},    {"A\\/B", "/a/b"},
    };
    for (const auto& [inner, path] : cases)
        EXPECT_EQ(IniSectionPath(inner), path) << inner;
}

} // namespace
