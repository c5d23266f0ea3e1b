// What a newcomer's first command builds: scripts/demo builds the product
// target, and that target holds every program the README lists and the
// driver module of every type the Export dialog offers.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include "export/export_types.h"
#include "tests/support/test_support.h"

namespace kz {
namespace {

// Returns the whole non-empty lines of the build folder's target list as a set, so order and
// repeats do not matter. Two of the tests look program, driver and library names up in it by exact
// match.
std::set<std::string> productTargets() {
    std::istringstream in(test::readFile(test::buildFolder() / "product-targets.txt"));
    std::set<std::string> names;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) names.insert(line);
    return names;
}

// The first column of the README's table of programs: "| `kzd` | ...".
std::set<std::string> readmePrograms() {
    std::istringstream in(test::readFile(test::sourceFile("README.md")));
    std::set<std::string> names;
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        // Each "## " heading sets the flag afresh, so the section ends at the next one. A "### "
        // heading does not match this prefix and leaves the flag as it was.
        if (line.rfind("## ", 0) == 0) inSection = line == "## The programs";
        if (!inSection || line.rfind("| `", 0) != 0) continue;
        // Offset 3 is just past the pipe, the space and the opening backquote. In "| `kzd` | ..."
        // the closing one is at 6, so substr(3, 3) gives "kzd".
        const std::size_t end = line.find('`', 3);
        if (end != std::string::npos) names.insert(line.substr(3, end - 3));
    }
    return names;
}

TEST(ProductBuild, DemoBuildsTheProductTarget) {
    const std::string demo = test::readFile(test::sourceFile("scripts/demo"));
    EXPECT_NE(demo.find("KZ_TARGETS=product scripts/build"), std::string::npos)
        << "scripts/demo no longer builds the product target";
}

TEST(ProductBuild, EveryProgramTheReadmeListsIsBuiltAndStartsFromBin) {
    const std::set<std::string> product = productTargets();
    const std::set<std::string> programs = readmePrograms();
    // Without this floor a renamed heading would give an empty set, and the loop below would pass
    // having checked nothing.
    ASSERT_GE(programs.size(), 9u) << "the README's table of programs was not found";
    for (const std::string& p : programs) {
        EXPECT_TRUE(product.count(p)) << p << " is listed in the README but not built by scripts/demo";
        EXPECT_TRUE(std::filesystem::exists(test::buildFolder() / "bin" / p)) << p << " is not in build/bin";
    }
}

TEST(ProductBuild, EveryExportTypesDriverAndTheExportLibraryAreBuilt) {
    const std::set<std::string> product = productTargets();
    for (int type = 0; type < kExportTypeCount; ++type) {
        const auto facts = exportTypeFacts(type);
        // Fatal, because the facts are dereferenced on the next line.
        ASSERT_TRUE(facts) << type;
        // One name serves twice: as the build target and, with ".so" added, as the module's file.
        const std::string driver(facts->driver);
        EXPECT_TRUE(product.count(driver))
            << "export type " << type << "'s driver " << driver << " is not built by scripts/demo";
        EXPECT_TRUE(std::filesystem::exists(test::moduleFolder() / (driver + ".so"))) << driver;
    }
    for (const std::string module : {"kzpd", "kzxtab"}) {
        EXPECT_TRUE(product.count(module)) << module;
        EXPECT_TRUE(std::filesystem::exists(test::moduleFolder() / (module + ".so"))) << module;
    }
    // These targets are named without the "lib" prefix that their files carry: kzrpt32 is built as
    // libkzrpt32.so.
    for (const std::string library : {"kzrpt32", "kqrpt32"}) {
        EXPECT_TRUE(product.count(library)) << library;
        EXPECT_TRUE(std::filesystem::exists(test::moduleFolder() / ("lib" + library + ".so"))) << library;
    }
}

}  // namespace
}  // namespace kz
