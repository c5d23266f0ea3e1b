#pragma once
// A user's report made the way the tests of the programs around the viewer
// need it: kzsample writes it from a sample script, and the settings and
// the viewer's conversation objects go to the test's own folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace kz::test {

// kzsample writes the report the script describes.
inline void makeSampleReport(const std::filesystem::path& script, const std::filesystem::path& report) {
    const std::filesystem::path kzsample = buildFolder() / "bin" / "kzsample";
    ASSERT_EQ(
        std::system(
            ("'" + kzsample.string() + "' '" + script.string() + "' '" + report.string() + "' > /dev/null").c_str()),
        0);
}

// The sample orders table and the sample report over it, in the folder.
inline void copySampleOrdersReport(const std::filesystem::path& dir) {
    const std::filesystem::path samples = sourceFolder() / "samples";
    std::filesystem::copy_file(samples / "orders.dbf", dir / "orders.dbf");
    makeSampleReport(samples / "orders.spt", dir / "orders.kzd");
}

// Settings under dir/config and the viewer's conversation objects under a
// private dir/run, so runs of tests at once do not meet.
inline void useOwnUserFolders(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir / "run");
    std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
}

}  // namespace kz::test
