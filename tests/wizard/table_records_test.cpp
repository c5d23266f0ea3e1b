// The master table's record count the designer writes into the input file:
// a whole number is the count; anything else (or no key, as for a data
// source) leaves it unknown.
#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "wizard/table_records.h"

namespace kz::wiz {
namespace {

TEST(WizardTableRecords, AWholeNumberIsTheCountAnythingElseUnknown) {
    struct Case {
        const char* system;
        std::optional<std::uint64_t> records;
    } const cases[] = {
        {"Records=1000", 1000},
        {"Records=0", 0},
        {"Records=4294967295", 4294967295u},
        {"Records= 12 ", 12},
        {"", std::nullopt},
        {"Records=", std::nullopt},
        {"Records=-3", std::nullopt},
        {"Records=12abc", std::nullopt},
        {"Records=1e9", std::nullopt},
        {"Records=99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        kz::test::TempDir dir;
        kz::test::writeFile(dir / "in.txt", std::string("[System]\r\nProduct=0\r\n") + c.system +
                                                "\r\n\r\n[TableDef]\r\nNAME=0,25\r\n");
        WizardState s;
        s.inputPath = (dir / "in.txt").string();
        s.tableRecords = 7;
        ReadTableRecords(s);
        EXPECT_EQ(s.tableRecords, c.records) << c.system;
    }
}

}  // namespace
}  // namespace kz::wiz
