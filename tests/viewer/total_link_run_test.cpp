// A related table linked from a total (the grand total of V gives the
// record number of X's record), saved by the designer's writer, is read
// back by kzdrun with its relation whole, not as a relation to edit.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "document/report_script.h"
#include "model/relation_change.h"
#include "tests/document/doc_test_support.h"
#include "tests/document/saved_instant_report.h"
#include "tests/support/test_support.h"

namespace kz::test {
namespace {

namespace fs = std::filesystem;

std::string tableOf(std::initializer_list<doctest::Column> columns, const std::vector<std::string>& rows) {
    std::string b = doctest::dbfTable(columns);
    b.pop_back();
    b[4] = static_cast<char>(rows.size());
    for (const std::string& r : rows) b += " " + r;
    return b + "\x1A";
}

TEST(TotalLinkRun, ARelationFromATotalSurvivesSaveAndRun) {
    TempDir dir;
    fs::create_directories(dir / "run");
    ::chmod((dir / "run").c_str(), 0700);
    writeFile(dir / "Q.DBF", tableOf({{"V", 'N', 3, 0}}, {"  1", "  1"}));
    writeFile(dir / "X.DBF", tableOf({{"NA", 'N', 5, 0}, {"NAME", 'C', 8, 0}}, {"   10ten     ", "   20twenty  "}));
    writeFile(dir / "q.spt",
              "[Report]\nMasterTable=Q.DBF\n[Record]\nNumField=V,F,0,,,3,0,0\n"
              "[Summary]\nCalcNum=GrandV,F,1.0,0,,,,0,1,V,G,E,T\n");
    const fs::path report = dir / "q.kzd";
    ASSERT_NO_FATAL_FAILURE(doctest::saveNewReport(dir / "Q.DBF", report, [&](CKzDoc& d, CKzComposite& m) {
        d.paths.set(kPathMasterTable, (dir / "Q.DBF").string());
        doc::ModelScriptHost host(d, m);
        doc::ScriptResult result;
        ASSERT_EQ(doc::ReadReportScript(d, dir / "q.spt", host, &result), Outcome::Done);
        for (doc::FieldPlacement p : result.placements) {
            if (p.field < 0) continue;
            p.column = (p.left * d.CharsPerInch() + 5) / 10;
            d.fieldPlacements.push_back(p);
        }
        d.UpdateLastBandLine();
        d.reportOpen = true;
        FieldEntry* total = nullptr;
        for (auto& f : m.fields)
            if (f->name == "GrandV") total = f.get();
        ASSERT_NE(total, nullptr);
        RelationRequest r;
        r.linkField = total;
        r.tablePath = (dir / "X.DBF").string();
        r.alias = "X";
        ASSERT_EQ(m.AddRelation(r), EngineError::Ok);
        ASSERT_EQ(m.BuildEvaluationOrder(), nullptr);
    }));

    writeFile(dir / "keys.txt", "RI_REPORT=" + report.string() +
                                    "\nRI_PRINTER=CSV\nRI_OUTFILE=" + (dir / "out.csv").string() + "\nRI_DISPERR=N\n");
    const int status =
        std::system(("cd '" + dir.path().string() + "' && QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" +
                     (dir / "config").string() + "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' timeout 60 " +
                     (buildFolder() / "bin" / "kzdrun").string() + " /Tkeys.txt > log.txt 2>&1 < /dev/null")
                        .c_str());
    ASSERT_TRUE(WIFEXITED(status)) << readFile(dir / "log.txt");
    EXPECT_EQ(WEXITSTATUS(status), 0) << readFile(dir / "kzdrun.out");
    EXPECT_NE(readFile(dir / "kzdrun.out").find("RO_ECODE=N\r\n"), std::string::npos) << readFile(dir / "kzdrun.out");
}

}  // namespace
}  // namespace kz::test
