/*
 * Checks three helpers that turn system text into version data: the kernel release string, the
 * os-release pretty name and the runtime version text. Each test runs a table of inputs through
 * one helper, and SCOPED_TRACE labels any failure with its input.
 */
#include "library/system_info.h"

#include <gtest/gtest.h>

namespace tavomi {
namespace {

TEST(SystemInfo, KernelReleaseGivesItsFirstThreeNumbers) {
    // Missing or non-numeric parts are expected to read as 0 and to end the parse, so "6.x.1"
    // gives 6.0.0. The build keeps only its low 16 bits, so 70000 gives 4464. An overlong major
    // stops at INT_MAX.
    struct Case {
        const char* release;
        int major, minor, build;
    } cases[] = {
        {"6.8.0-45-generic", 6, 8, 0},
        {"5.15.167.4-microsoft-standard-WSL2", 5, 15, 167},
        {"6.1", 6, 1, 0},
        {"4.19.123+", 4, 19, 123},
        {"6.1.70000", 6, 1, 70000 & 0xFFFF},
        {"99999999999999999999.2.3", 2147483647, 2, 3},
        {"", 0, 0, 0},
        {"linux", 0, 0, 0},
        {"6.x.1", 6, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        KernelVersion k = parseKernelRelease(c.release);
        EXPECT_EQ(k.major, c.major);
        EXPECT_EQ(k.minor, c.minor);
        EXPECT_EQ(k.build, c.build);
    }
}

// Only a line that starts exactly with PRETTY_NAME= counts, and the last such line wins. Single or
// double quotes are removed and backslash escapes undone, and the result is empty when no line
// matches.
TEST(SystemInfo, OsReleasePrettyNameUndoesQuotesAndEscapes) {
    struct Case {
        const char* contents;
        const char* name;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Alpine Linux v3.19'", "Alpine Linux v3.19"},
        {"PRETTY_NAME=Plain\r\n", "Plain"},
        {"PRETTY_NAME=\"say \\\"hi\\\" \\\\ ok\"", "say \"hi\" \\ ok"},
        {"PRETTY_NAME=\"unterminated", "unterminated"},
        {"#PRETTY_NAME=\"comment\"\nNAME=x", ""},
        {"XPRETTY_NAME=no\n", ""},
        {"PRETTY_NAME=first\nPRETTY_NAME=second\n", "second"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contents);
        EXPECT_EQ(osReleasePrettyName(c.contents), c.name);
    }
}

// The last field packs the three arguments as two-digit groups, a*10000 + b*100 + c: 1,2,3 gives
// 10203 and 0,1,0 gives 100.
TEST(SystemInfo, RuntimeVersionNumbersTheLanguageRevision) {
    EXPECT_EQ(runtimeVersionText(0, 1, 0), u"1.85.100");
    EXPECT_EQ(runtimeVersionText(1, 2, 3), u"1.85.10203");
    EXPECT_EQ(runtimeVersionText(0, 0, 0), u"1.85.0");
}

} // namespace
} // namespace tavomi
