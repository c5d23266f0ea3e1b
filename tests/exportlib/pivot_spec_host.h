#pragma once
// The export-library tests' report: a saved instant report over a sales
// table (CITY, REGION, AMOUNT), an export entry "Pivot Table" naming the
// library, and the callback table working on the report's export entries,
// as while the host calls the library.
#include <string>
#include <vector>

#include "document/export_entries.h"
#include "expr/run/callbacks.h"
#include "exportlib/pivot_spec.h"
#include "tests/document/doc_test_support.h"
#include "tests/export/saved_table_report.h"

namespace kz::test {

// Messages said instead of shown.
struct RecordedSpecMessages : xtab::SpecMessages {
    std::vector<std::string> said;
    void information(const std::string& text, const std::string& caption) override {
        said.push_back(caption + ": " + text);
    }
    void plain(const std::string& text, const std::string& caption) override { said.push_back(caption + ": " + text); }
};

class PivotSpecHost : public SavedTableReport {
protected:
    PivotSpecHost() : SavedTableReport("SALES.DBF", "sales.kzd") {}
    void writeTable() override {
        std::string b = doctest::dbfTable({{"CITY", 'C', 8, 0}, {"REGION", 'C', 6, 0}, {"AMOUNT", 'N', 8, 2}});
        b.pop_back();
        b[4] = 3;
        b += " Oslo    North    12.50";
        b += " Rome    South     5.25";
        b += " Lima    South     7.00";
        writeFile(table, b + "\x1A");
    }
    void SetUp() override {
        SavedTableReport::SetUp();
        if (HasFatalFailure()) return;
        index = entries.AddExportEntry("Pivot Table", "kzxtab.so");
        ASSERT_GE(index, 0);
        expr::setActiveExportHost(&entries);
    }
    void TearDown() override {
        expr::setActiveExportHost(nullptr);
        SavedTableReport::TearDown();
    }
    xtab::SpecCall call() const { return {&expr::exportCallbackTable(), index}; }

public:
    // The Fields row of the field of that name (-1 none).
    static int rowOfField(const xtab::PivotSpecModel& m, const std::string& name) {
        for (int row = 0; row < static_cast<int>(m.fieldRows().size()); ++row)
            if (m.fields().GetListRowField(row).name == name) return row;
        return -1;
    }

protected:
    static int rowOf(const xtab::PivotSpecModel& m, const std::string& name) { return rowOfField(m, name); }
    static void add(xtab::PivotSpecModel& m, const std::string& name, int target) {
        m.fieldSelected(rowOf(m, name));
        m.AddSelectedField(target);
    }
    static std::vector<std::string> texts(const xtab::SpecList& l) {
        std::vector<std::string> out;
        for (const auto& e : l.entries) out.push_back(e.text());
        return out;
    }

    doc::ExportEntries entries{model};
    int index = -1;
    RecordedSpecMessages messages;
};

}  // namespace kz::test
