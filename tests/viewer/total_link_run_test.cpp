// A related table linked from a total (the grand total of V gives the
// record number of X's record), saved by the designer's writer, is read
// back by kzdrun with its relation whole, not as a relation to edit, and
// runs with the summary's look-up brought up to the report's end.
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
#include "tests/support/pdf_text_lines.h"
#include "tests/support/test_support.h"

namespace kz::test {
namespace {

namespace fs = std::filesystem;

using doctest::tableOf;

// Q's two records total 2; X is linked from that grand total by record
// number. X's fields may be placed in the record line and the summary.
// Saved as q.kzd.
void saveTotalLinkedReport(const fs::path& dir, bool placeName) {
    writeFile(dir / "Q.DBF", tableOf({{"V", 'N', 3, 0}}, {"  1", "  1"}));
    writeFile(dir / "X.DBF", tableOf({{"NA", 'N', 5, 0}, {"NAME", 'C', 8, 0}}, {"   10ten     ", "   20twenty  "}));
    writeFile(dir / "q.spt",
              "[Report]\nMasterTable=Q.DBF\n[Record]\nNumField=V,F,0,,,3,0,0\n"
              "[Summary]\nCalcNum=GrandV,F,1.0,0,,,,0,1,V,G,E,T\n");
    ASSERT_NO_FATAL_FAILURE(doctest::saveNewReport(dir / "Q.DBF", dir / "q.kzd", [&](CKzDoc& d, CKzComposite& m) {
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
        if (!placeName) return;
        // X's NA beside each V, its NAME beside the total: two inches to
        // the right of V (past the total).
        const std::vector<doc::FieldPlacement> placed = d.fieldPlacements;  // V's and the total's
        for (const char* shown : {"NA", "NAME"}) {
            doc::FieldPlacement p;
            for (std::size_t i = 0; i < m.fields.size(); ++i)
                if (m.fields[i]->name == shown) p.field = static_cast<int>(i);
            ASSERT_GE(p.field, 0) << shown;
            p.line = (shown[2] ? placed.back() : placed.front()).line;
            p.left = placed.front().left + 20;
            p.column = (p.left * d.CharsPerInch() + 5) / 10;
            p.width = 8;
            d.fieldPlacements.push_back(p);
        }
    }));
}

// Runs kzdrun in dir on the given keys after RI_REPORT; the exit status.
int runKzdrun(const fs::path& dir, const std::string& keys) {
    fs::create_directories(dir / "run");
    ::chmod((dir / "run").c_str(), 0700);
    writeFile(dir / "keys.txt", "RI_REPORT=" + (dir / "q.kzd").string() + "\n" + keys + "RI_DISPERR=N\n");
    const int status =
        std::system(("cd '" + dir.string() + "' && QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" +
                     (dir / "config").string() + "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' timeout 60 " +
                     (buildFolder() / "bin" / "kzdrun").string() + " /Tkeys.txt > log.txt 2>&1 < /dev/null")
                        .c_str());
    EXPECT_TRUE(WIFEXITED(status)) << readFile(dir / "log.txt");
    return WEXITSTATUS(status);
}

TEST(TotalLinkRun, ARelationFromATotalSurvivesSaveAndRun) {
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(saveTotalLinkedReport(dir.path(), false));
    const int status = runKzdrun(dir.path(), "RI_PRINTER=CSV\nRI_OUTFILE=" + (dir / "out.csv").string() + "\n");
    EXPECT_EQ(status, 0) << readFile(dir / "kzdrun.out");
    EXPECT_NE(readFile(dir / "kzdrun.out").find("RO_ECODE=N\r\n"), std::string::npos) << readFile(dir / "kzdrun.out");
}

// The table linked from the running grand total is sought once each record
// has counted: the first record shows X's record 1, the second and the
// summary X's record 2, not the record the total before pointed at (the
// first record then showed none).
TEST(TotalLinkRun, TheLinkedRecordFollowsTheTotalItIsSoughtBy) {
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(saveTotalLinkedReport(dir.path(), true));
    const int status =
        runKzdrun(dir.path(), "RI_PRINTER=0\nRI_WPTR=K&Z PDF Export\nRI_OUTFILE=" + (dir / "q.pdf").string() + "\n");
    ASSERT_EQ(status, 0) << readFile(dir / "kzdrun.out");
    const std::vector<std::string> lines = pdfTextLines((dir / "q.pdf").string());
    ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "1                             10");
    EXPECT_EQ(lines[1], "1                             20");
    EXPECT_EQ(lines[2], "            2          twenty");
}

}  // namespace
}  // namespace kz::test
