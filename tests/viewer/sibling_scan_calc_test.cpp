// A calculation over two sibling scan branches (S1 with S3 under it, and
// S2 beside S1) is evaluated on every composite record kzdrun delivers,
// also on those that the second branch gives, not only where the walk
// ends in the first one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "expr/definitions/field_definition.h"
#include "model/table_slot.h"
#include "tests/document/doc_test_support.h"
#include "tests/document/saved_instant_report.h"
#include "tests/support/test_support.h"
#include "tests/xbase/ndx_builder.h"

namespace kz::test {
namespace {

namespace fs = std::filesystem;

using doctest::tableOf;

// Gives the first field of that name that is not marked as a duplicate, or -1. Several tables here
// have a K, so the order of model.fields decides which one is found.
int indexOf(const CKzComposite& model, const char* name) {
    for (std::size_t i = 0; i < model.fields.size(); ++i)
        if (model.fields[i]->name == name && !model.fields[i]->isDuplicate()) return static_cast<int>(i);
    return -1;
}

TEST(SiblingScanCalc, TheCalculationFollowsEveryBranchOfTheScan) {
    TempDir dir;
    // This becomes XDG_RUNTIME_DIR for kzdrun, which has to be a folder that its owner alone can
    // access, hence the mode 0700.
    fs::create_directories(dir / "run");
    ::chmod((dir / "run").c_str(), 0700);
    // One record per table, linked by value: P.K = P1 finds S1 and S2, and S1.A = a1 finds S3
    // through AK. The scan thus has two branches that both give a record for the same P.
    writeFile(dir / "P.DBF", tableOf({{"K", 'C', 2, 0}}, {"P1"}));
    writeFile(dir / "S1.DBF", tableOf({{"K", 'C', 2, 0}, {"A", 'C', 4, 0}}, {"P1a1  "}));
    writeFile(dir / "S1.NDX", buildNdx({{"P1", 0, 1}}, 2, false, "K"));
    writeFile(dir / "S3.DBF", tableOf({{"AK", 'C', 4, 0}, {"C", 'C', 4, 0}}, {"a1  c1  "}));
    // The key is filled with blanks to the 4 characters of AK, the key length given to the index,
    // so that it equals the value stored in S1.A.
    writeFile(dir / "S3.NDX", buildNdx({{"a1  ", 0, 1}}, 4, false, "AK"));
    writeFile(dir / "S2.DBF", tableOf({{"K", 'C', 2, 0}, {"B", 'C', 4, 0}}, {"P1b1  "}));
    writeFile(dir / "S2.NDX", buildNdx({{"P1", 0, 1}}, 2, false, "K"));
    const fs::path report = dir / "p.kzd";
    // An ASSERT inside the lambda returns from the lambda alone. The wrapper turns its fatal
    // failure into the end of the test, so kzdrun is not started on a report that was not
    // finished.
    ASSERT_NO_FATAL_FAILURE(doctest::saveInstantReport(dir / "P.DBF", report, [&](CKzDoc& d, CKzComposite& m) {
        XbaseTables& tables = *XbaseTables::of(m);
        // Scan P -> S1, S1 -> S3, then P -> S2 (after S1 in the scan group).
        auto scan = [&](int parent, const char* link, const char* name) {
            std::string path = (dir / (std::string(name) + ".DBF")).string();
            // Receives the number of the opened table, which the caller passes on as the parent of
            // the next link, as s1 is for S3.
            int slot = -1;
            // EXPECT and not ASSERT, since the lambda returns a slot and ASSERT needs a void
            // function. The HasFailure check after the three calls stops the setup instead.
            EXPECT_EQ(tables.mfopen(path, slot, true, name), EngineError::Ok);
            EXPECT_EQ(tables.SetTableIndex(parent, slot, indexOf(m, link),
                                           (dir / (std::string(name) + ".NDX")).string(), 2, kRelNoMatchBlank, ""),
                      EngineError::Ok);
            return slot;
        };
        const int s1 = scan(0, "K", "S1");
        scan(s1, "A", "S3");
        scan(0, "K", "S2");
        ASSERT_FALSE(::testing::Test::HasFailure());
        // Called after all three links are set and before the calculation, which names fields of
        // the linked tables S3 and S2.
        m.BuildRelationTree();

        expr::FieldDefinitionRequest calc;
        calc.name = "ALL";
        calc.expression = "S3->C+\"|\"+S2->B";
        int affected = 0;
        // The definition is prepared first and applied only if that gives 0; both calls take the
        // same request.
        ASSERT_EQ(expr::prepareFieldDefinition(m, calc, affected), 0);
        expr::applyFieldDefinition(m, calc);
        // The columns are 10, 22 and 34: with a width of 10, two columns stay free between
        // neighbours.
        int column = 10;
        for (const char* name : {"ALL", "C", "B"}) {
            doc::FieldPlacement p;
            p.field = indexOf(m, name);
            ASSERT_GE(p.field, 0) << name;
            p.line = 5;
            p.column = column;
            p.width = 10;
            d.fieldPlacements.push_back(p);
            column += 12;
        }
        ASSERT_EQ(m.BuildEvaluationOrder(), nullptr);
    }));

    writeFile(dir / "keys.txt", "RI_REPORT=" + report.string() +
                                    "\nRI_PRINTER=CSV\nRI_OUTFILE=" + (dir / "out.csv").string() + "\nRI_DISPERR=N\n");
    // The command changes into the test's folder first, so keys.txt and log.txt can be given as
    // relative names. If kzdrun hangs, timeout ends it after 60 seconds and exits with 124, which
    // fails the status check below.
    const int status =
        std::system(("cd '" + dir.path().string() + "' && QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" +
                     (dir / "config").string() + "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' timeout 60 " +
                     (buildFolder() / "bin" / "kzdrun").string() + " /Tkeys.txt > log.txt 2>&1 < /dev/null")
                        .c_str());
    // std::system returns a wait status, so the exit code may be taken from it only after
    // WIFEXITED holds.
    ASSERT_TRUE(WIFEXITED(status)) << readFile(dir / "log.txt");
    ASSERT_EQ(WEXITSTATUS(status), 0) << readFile(dir / "kzdrun.out");
    // The rows after the heading: S1's record with S3's, then S2's alone;
    // the calculation shows what the placed fields show on each.
    std::istringstream csv(readFile(dir / "out.csv"));
    std::vector<std::string> rows;
    for (std::string line; std::getline(csv, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        rows.push_back(line);
    }
    // Fatal, because rows[1] and rows[2] are indexed next.
    ASSERT_GE(rows.size(), 3u) << readFile(dir / "out.csv");
    // The calculation joins the fields at their full width of 4, so "c1" keeps two blanks and the
    // empty S2->B gives four. The placed fields come out without their trailing blanks.
    EXPECT_EQ(rows[1], "\"P1\",\"c1  |    \",\"c1\",\"\"");
    EXPECT_EQ(rows[2], "\"P1\",\"    |b1  \",\"\",\"b1\"");
}

}  // namespace
}  // namespace kz::test
