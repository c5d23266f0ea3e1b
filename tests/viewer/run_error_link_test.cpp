// kzdrun tells a related table that has no record for its link in one
// line: the error, the linking field with its table and record number,
// and the related table it was looked up in.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/table_slot.h"
#include "tests/document/doc_test_support.h"
#include "tests/document/saved_instant_report.h"
#include "tests/support/test_support.h"
#include "tests/xbase/ndx_builder.h"

namespace kz::test {
namespace {

namespace fs = std::filesystem;

using doctest::tableOf;

// Gives the first entry of that name that is not a duplicate, or -1 when there is none.
int indexOf(const CKzComposite& model, const char* name) {
    for (std::size_t i = 0; i < model.fields.size(); ++i)
        if (model.fields[i]->name == name && !model.fields[i]->isDuplicate()) return static_cast<int>(i);
    return -1;
}

TEST(RunErrorLink, KzdrunNamesTheLinkInOneLine) {
    TempDir dir;
    fs::create_directories(dir / "run");
    ::chmod((dir / "run").c_str(), 0700);
    // The third order's customer C has no record; its relation ends the run.
    writeFile(dir / "ORDERS.DBF",
              tableOf({{"CUST", 'C', 2, 0}, {"AMOUNT", 'N', 8, 2}}, {"A    10.00", "B     5.50", "C     1.00"}));
    // The customers are stored out of key order: B is record 1 and A is record 2. The index below
    // lists them by key, each with its record number, so these two lines must change together.
    writeFile(dir / "CUSTS.DBF", tableOf({{"CODE", 'C', 2, 0}, {"NAME", 'C', 8, 0}}, {"B Betaname", "A Alphanam"}));
    writeFile(dir / "CUSTS.NDX", buildNdx({{"A", 0, 2}, {"B", 0, 1}}, 2, false, "CODE"));
    const fs::path report = dir / "orders.kzd";
    ASSERT_NO_FATAL_FAILURE(doctest::saveInstantReport(dir / "ORDERS.DBF", report, [&](CKzDoc& d, CKzComposite& m) {
        XbaseTables& tables = *XbaseTables::of(m);
        std::string custs = (dir / "CUSTS.DBF").string();
        int related = -1;
        ASSERT_EQ(tables.mfopen(custs, related, true, "CUSTS"), EngineError::Ok);
        // Links CUST of the master table, slot 0, to the related table through its index. The
        // no-match setting is what makes the missing customer C end the run.
        ASSERT_EQ(tables.SetTableIndex(0, related, indexOf(m, "CUST"), (dir / "CUSTS.NDX").string(), 0,
                                       kRelNoMatchTerminate, ""),
                  EngineError::Ok);
        m.BuildRelationTree();
        doc::FieldPlacement p;
        // NAME comes from the related table, so its index can be looked up only once that table is
        // open.
        p.field = indexOf(m, "NAME");
        ASSERT_GE(p.field, 0);
        p.line = 5;
        p.column = 30;
        p.width = 8;
        d.fieldPlacements.push_back(p);
        // Built last, after the relation and the placed field that depends on it are both in the
        // model.
        m.BuildEvaluationOrder();
    }));

    writeFile(dir / "keys.txt", "RI_REPORT=" + report.string() +
                                    "\nRI_PRINTER=CSV\nRI_OUTFILE=" + (dir / "out.csv").string() + "\nRI_DISPERR=N\n");
    const int status =
        std::system(("cd '" + dir.path().string() + "' && QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" +
                     (dir / "config").string() + "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' timeout 60 " +
                     (buildFolder() / "bin" / "kzdrun").string() + " /Tkeys.txt > log.txt 2>&1 < /dev/null")
                        .c_str());
    // Asks only that the program ended by itself. Its exit code is left unchecked because this run
    // is expected to stop on the failed link.
    ASSERT_TRUE(WIFEXITED(status)) << readFile(dir / "log.txt");
    const std::string out = readFile(dir / "kzdrun.out");
    // Record 3 is the order for customer C. Orders 1 and 2 find A and B.
    EXPECT_NE(out.find("RO_EMSG=Look-up failure from ORDERS->CUST record 3 into CUSTS\r\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace kz::test
