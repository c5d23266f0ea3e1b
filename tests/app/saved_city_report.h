#pragma once
// A saved instant report over a table of the test's rows, opened again in a
// document ready to print through the page driver to the PDF printer.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/kz_doc.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "platform/drivers/driver_module.h"
#include "tests/document/doc_test_support.h"
#include "tests/document/saved_instant_report.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace kz {

inline drivers::DriverModule pageDriver() {
    const std::string path = std::string(kz::test::moduleFolder()) + "/kzpd.so";
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error(::dlerror());
    auto m = drivers::DriverModule::fromExport(reinterpret_cast<KzDriverTableFn>(::dlsym(handle, "kzDriverTable")),
                                               kKzPageDriver);
    if (!m) throw std::runtime_error("kzpd's table was refused");
    return *m;
}

// CITY.DBF holding the rows (each a record's bytes after its deletion
// mark), an instant report over it saved as city.kzd, and that report
// opened again, ready to print through the page driver to the PDF printer.
class SavedCityReport {
public:
    CKzComposite model;
    CKzDoc doc;

    // edit: changes the instant report before it is saved.
    void open(const std::filesystem::path& dir, std::string table, const std::vector<std::string>& rows,
              const doctest::ReportMaker& edit = {}) {
        table.pop_back();  // the end mark goes after the rows
        table[4] = static_cast<char>(rows.size() & 0xFF);
        table[5] = static_cast<char>((rows.size() >> 8) & 0xFF);
        for (const std::string& row : rows) table += " " + row;
        test::writeFile(dir / "CITY.DBF", table + "\x1A");
        ASSERT_NO_FATAL_FAILURE(openInstantReport(dir / "CITY.DBF", dir / "city.kzd", edit));
    }

    // The same over a copy of a table file (a shared fixture) in dir.
    void openCopyOf(const std::filesystem::path& dir, const std::filesystem::path& table) {
        const std::filesystem::path copy = dir / table.filename();
        std::filesystem::copy_file(table, copy, std::filesystem::copy_options::overwrite_existing);
        ASSERT_NO_FATAL_FAILURE(openInstantReport(copy, copy.parent_path() / (copy.stem().string() + ".kzd")));
    }

private:
    void openInstantReport(const std::filesystem::path& table, const std::filesystem::path& report,
                           const doctest::ReportMaker& edit = {}) {
        ASSERT_NO_FATAL_FAILURE(doctest::saveInstantReport(table, report, edit));
        XbaseTables::attach(model);
        doc.SetRecordModel(&model, nullptr);
        ASSERT_EQ(doc.OpenReportFile(report), Outcome::Done);
        expr::exprState(model);
        doc.reportOpen = true;
        doc.pageDriver = pageDriver();
        doc.content.printer = doc::Printer{"K&Z PDF Export", "", "FILE:"};
    }
};

}  // namespace kz
