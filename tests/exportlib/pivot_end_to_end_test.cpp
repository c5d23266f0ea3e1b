// The sample report with a pivot of CITY by the month of ORDERED summing
// AMOUNT, laid out through the library's dialog logic, saved, and run
// unattended by kzdrun: the library has the viewer export the records and
// starts kzauto, whose workbook holds the pivot table. Its cells, read by
// openpyxl and by LibreOffice, equal a GROUP BY of sqlite3 over the same
// table.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "document/export_entries.h"
#include "document/kz_doc.h"
#include "exportlib/export_spec.h"
#include "exportlib/pivot_spec.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "tests/exportlib/pivot_spec_host.h"
#include "tests/export_consumers/outside_program.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace kz::xtab {
namespace {

int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string program(const char* name) { return (test::buildFolder() / "bin" / name).string(); }

std::string sortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) lines.push_back(l);
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

TEST(PivotEndToEnd, TheSamplePivotEqualsAGroupBy) {
    test::TempDir dir;
    std::filesystem::copy_file(test::sourceFile("samples/orders.dbf"), dir / "orders.dbf");
    std::string script = test::readFile(test::sourceFile("samples/orders.spt"));
    const std::size_t record = script.find("[Record]\n");
    ASSERT_NE(record, std::string::npos);
    script.insert(record + 9, "CalcNum=MONTHNO,F,6.5,0,,2,0,0,\"MONTH(ORDERED)\"\n");
    test::writeFile(dir / "orders.spt", script);
    const std::filesystem::path report = dir / "orders.kzd";
    ASSERT_EQ(run("'" + program("kzsample") + "' '" + (dir / "orders.spt").string() + "' '" + report.string() + "'"),
              0);

    // The export entry and its pivot, as the dialog makes them.
    {
        const MessageHandler previous = setMessageHandler([](int, std::string_view) { return kIdOk; });
        CKzComposite model;
        XbaseTables::attach(model);
        CKzDoc doc;
        model.host = &doc;
        doc.SetRecordModel(&model, nullptr);
        ASSERT_EQ(doc.OpenReportFile(report), Outcome::Done);
        doc::ExportEntries entries(model);
        const int index = entries.AddExportEntry("Pivot", "kzxtab.so");
        expr::setActiveExportHost(&entries);
        const SpecCall call{&expr::exportCallbackTable(), index};
        ExportSpec spec = LoadExportSpec(call, "Pivot");
        test::RecordedSpecMessages messages;
        PivotSpecModel m(spec, call, messages);
        m.init();
        auto add = [&](const char* name, int target) {
            m.fieldSelected(test::PivotSpecHost::rowOfField(m, name));
            m.AddSelectedField(target);
        };
        add("CITY", kIdRows);
        add("MONTHNO", kIdColumns);
        add("AMOUNT", kIdValues);
        m.valueTypeChosen(kValueSum);
        m.summary = false;
        m.command(kIdSummary);
        m.finish(false, {});
        StoreExportSpec(call, spec);
        expr::setActiveExportHost(nullptr);
        EXPECT_TRUE(messages.said.empty()) << messages.said[0];
        entries.store(doc.content.exportEntries);
        ASSERT_EQ(doc.SaveReportFile(report), Outcome::Done);
        doc.SetRecordModel(nullptr, nullptr);
        setMessageHandler(previous);
    }

    const std::filesystem::path pivot = dir / "pivot.xlsx";
    test::writeFile(dir / "keys.txt", "RI_REPORT=" + report.string() + "\nRI_PRINTER=Pivot\nRI_EXPDST=F\nRI_OUTFILE=" +
                                          pivot.string() + "\nRI_DISPERR=N\n");
    ASSERT_EQ(run("cd '" + dir.path().string() + "' && QT_QPA_PLATFORM=offscreen '" + program("kzdrun") +
                  "' keys.txt > log.txt 2>&1"),
              0)
        << test::readFile(dir / "log.txt");
    // kzauto runs on after the viewer has ended; its workbook appears whole.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(pivot) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(std::filesystem::exists(pivot)) << test::readFile(dir / "log.txt");

    const std::string cells = test::sourceFile("tests/exportlib/data/pivot_cells.py").string();
    const std::string read = test::commandOutput("/usr/bin/python3 '" + cells + "' '" + pivot.string() + "' 8");
    ASSERT_FALSE(read.empty());

    ASSERT_EQ(
        run("'" + test::sourceFile("scripts/sample-sql").string() + "' '" + (dir / "sql").string() + "' > /dev/null"),
        0);
    const std::string grouped =
        test::commandOutput("sqlite3 -separator '|' '" + (dir / "sql" / "orders.sqlite").string() +
                            "' \"SELECT CITY, CAST(strftime('%m', ORDERED) AS INTEGER), printf('%.2f', SUM(AMOUNT)) "
                            "FROM orders GROUP BY 1, 2\"");
    EXPECT_EQ(sortedLines(read), sortedLines(grouped));

    // LibreOffice reads the same cells (a profile of its own, so that tests
    // running side by side do not meet).
    KZ_REQUIRE_PROGRAM("soffice", "libreoffice-calc-nogui");
    const auto calc = test::runProgram("soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                                           " --headless --norestore --nolockcheck"
                                           " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76'"
                                           " --outdir '" +
                                           (dir / "calc").string() + "' '" + pivot.string() + "'",
                                       480);
    ASSERT_EQ(calc.status, 0) << calc.output;
    EXPECT_EQ(sortedLines(test::commandOutput("/usr/bin/python3 '" + cells + "' '" +
                                              (dir / "calc" / "pivot.csv").string() + "' 8")),
              sortedLines(read));
}

}  // namespace
}  // namespace kz::xtab
