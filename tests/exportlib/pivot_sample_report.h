#pragma once
// The sample report with a pivot of CITY by the month of ORDERED summing
// AMOUNT (detail), laid out through the library's dialog logic and saved:
// what the pivot tests run through kzdrun and kzauto.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "document/export_entries.h"
#include "document/kz_doc.h"
#include "exportlib/export_spec.h"
#include "exportlib/pivot_spec.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "tests/exportlib/pivot_spec_host.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace kz::test {

inline int runShell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string builtProgram(const char* name) { return (buildFolder() / "bin" / name).string(); }

// The pivot's value field and how it is totalled, and whether the export
// gives the summary or the detail.
struct PivotValueChoice {
    const char* field = "AMOUNT";
    int type = xtab::kValueSum;
    bool summary = false;
};

// Makes <folder>/orders.kzd over a copy of the sample table (orders.dbf
// beside it) with the export entry "Pivot": rows CITY, columns MONTHNO and
// the value chosen. The dialog's messages go to said when it is given;
// without it, none is expected.
inline void makePivotSampleReport(const std::filesystem::path& folder, const PivotValueChoice& value = {},
                                  std::vector<std::string>* said = nullptr) {
    std::filesystem::copy_file(sourceFile("samples/orders.dbf"), folder / "orders.dbf");
    std::string script = readFile(sourceFile("samples/orders.spt"));
    const std::size_t record = script.find("[Record]\n");
    ASSERT_NE(record, std::string::npos);
    script.insert(record + 9, "CalcNum=MONTHNO,F,6.5,0,,2,0,0,\"MONTH(ORDERED)\"\n");
    writeFile(folder / "orders.spt", script);
    const std::filesystem::path report = folder / "orders.kzd";
    ASSERT_EQ(runShell("'" + builtProgram("kzsample") + "' '" + (folder / "orders.spt").string() + "' '" +
                       report.string() + "'"),
              0);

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
    const xtab::SpecCall call{&expr::exportCallbackTable(), index};
    xtab::ExportSpec spec = xtab::LoadExportSpec(call, "Pivot");
    RecordedSpecMessages messages;
    xtab::PivotSpecModel m(spec, call, messages);
    m.init();
    auto add = [&](const char* name, int target) {
        m.fieldSelected(PivotSpecHost::rowOfField(m, name));
        m.AddSelectedField(target);
    };
    add("CITY", xtab::kIdRows);
    add("MONTHNO", xtab::kIdColumns);
    add(value.field, xtab::kIdValues);
    m.valueTypeChosen(value.type);
    m.summary = value.summary;
    m.command(xtab::kIdSummary);
    m.finish(false, {});
    xtab::StoreExportSpec(call, spec);
    expr::setActiveExportHost(nullptr);
    if (said)
        *said = messages.said;
    else
        EXPECT_TRUE(messages.said.empty()) << messages.said[0];
    entries.store(doc.content.exportEntries);
    ASSERT_EQ(doc.SaveReportFile(report), Outcome::Done);
    doc.SetRecordModel(nullptr, nullptr);
    setMessageHandler(previous);
}

// Runs the report's pivot unattended through kzdrun (a text control file,
// the status in status.out) to the destination: "F" the workbook named,
// "P" the printer. environment: assignments put before the program.
// kzdrun's exit status.
inline int runPivotThroughViewer(const std::filesystem::path& folder, const std::filesystem::path& workbook,
                                 const std::string& destination = "F", const std::string& environment = {}) {
    writeFile(folder / "keys.txt", "RI_REPORT=" + (folder / "orders.kzd").string() + "\nRI_PRINTER=Pivot\nRI_EXPDST=" +
                                       destination + "\nRI_OUTFILE=" + workbook.string() + "\nRI_DISPERR=N\n");
    return runShell("cd '" + folder.string() + "' && " + environment + " QT_QPA_PLATFORM=offscreen '" +
                    builtProgram("kzdrun") + "' '/O" + (folder / "status.out").string() + "' '/T" +
                    (folder / "keys.txt").string() + "' > log.txt 2>&1");
}

}  // namespace kz::test
