// The designers started where there is no display to show them on (none
// named, or one that cannot be reached): they say so in their own words
// and end with a status, not with the window system's message and an
// abort.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/test_support.h"

namespace kz::test {
namespace {

TEST(NoDisplay, TheDesignersSaySoAndEndWithAStatus) {
    TempDir dir;
    struct Case {
        const char* program;
        const char* display;  // nullptr: none named
        const char* said;
    };
    const Case cases[] = {
        {"kzd", nullptr, "kzd: no display to show its window on: DISPLAY is not set"},
        {"kqd", nullptr, "kqd: no display to show its window on: DISPLAY is not set"},
        {"kzd", ":4711", "kzd: the display \":4711\" cannot be reached"},
        {"kqd", ":4711", "kqd: the display \":4711\" cannot be reached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " with DISPLAY " + (c.display ? c.display : "unset"));
        const std::string bin = (buildFolder() / "bin" / c.program).string();
        const std::string display = c.display ? std::string("DISPLAY='") + c.display + "'" : "-u DISPLAY";
        const int status = std::system(
            ("cd '" + dir.path().string() + "' && env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY " + display + " HOME='" +
             dir.path().string() + "' timeout 60 '" + bin + "' > out.txt 2> err.txt < /dev/null")
                .c_str());
        const std::string err = readFile(dir / "err.txt");
        ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal\n" << err;
        EXPECT_EQ(WEXITSTATUS(status), 2) << err;
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        EXPECT_EQ(err.find("Qt platform plugin"), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace kz::test
