// The worksheet and delimited exports of a report over a table, read back
// by gnumeric's ssconvert, LibreOffice Calc and Python's csv module: every
// cell holds the table's value, dates and date-times included, and a blank
// value is an empty cell.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "document/kz_doc.h"
#include "export/export_run.h"
#include "export/kz_export.h"
#include "export/library_export_host.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "services/calendar.h"
#include "services/date_format.h"
#include "tests/document/saved_instant_report.h"
#include "tests/drivers/consumer.h"
#include "tests/export/recording_export_host.h"
#include "tests/export/saved_table_report.h"
#include "tests/export_consumers/outside_program.h"
#include "tests/support/test_support.h"
#include "tests/xbase/dbf_builder.h"
#include "xbase/xbase_tables.h"

namespace kz {
namespace {

std::string le32(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// A Visual FoxPro date-time: the julian day and the milliseconds of the day.
std::string stamp(int year, int month, int day, int hour, int minute, int second) {
    return le32(static_cast<std::uint32_t>(julianFromDay(dayFromYmd(year, month, day)))) +
           le32(static_cast<std::uint32_t>(((hour * 60 + minute) * 60 + second) * 1000));
}

// CITY C12, AMOUNT N9.2, WHEN D, PAID L, STAMP T: two records of values and
// one of blanks. Texts in the DOS code page, as the engine reads tables by
// default.
std::string salesTable() {
    test::DbfBuilder b;
    b.version = 0x30;
    b.fields = {{"CITY", 'C', 12}, {"AMOUNT", 'N', 9, 2}, {"WHEN", 'D', 8}, {"PAID", 'L', 1}, {"STAMP", 'T', 8}};
    b.records = {
        b.record({"Caf\x82 \"Roma\"", "  1234.50", "20240229", "T", stamp(2024, 2, 29, 13, 45, 30)}),
        b.record({"Oslo, <N>", "    -3.25", "19991231", "F", stamp(1999, 12, 31, 0, 0, 0)}),
        b.record({"Lima", "", "", "F", std::string(8, '\0')}),
    };
    return b.bytes();
}

using Host = test::RecordingExportHost;

// An instant report over the table, saved and opened again as a user's
// report is; its record band exported through the driver modules.
class TableExport : public test::SavedTableReport {
protected:
    TableExport() : SavedTableReport("SALES.DBF", "sales.kzd") {}
    void writeTable() override { test::writeFile(table, salesTable()); }

    std::string exportAs(int type, const std::string& name, DelimitedValueSettings delimited = {}) {
        const char* modules = std::getenv("KZ_MODULE_DIR");
        const CExplicitLibraryManager libraries({}, test::sourceFile("").string() + "/", {},
                                                std::string(modules ? modules : "") + "/");
        Host host(doc, libraries, false);
        host.delimited = delimited;
        const std::string target = (dir / name).string();
        x.exportType = static_cast<std::uint8_t>(type);
        x.SetOutputFileName(target);
        EXPECT_EQ(DoExport(x, host, 0, 1), 1) << name << " " << testing::PrintToString(host.messages);
        return target;
    }

    FieldEntry& field(const std::string& name) {
        for (auto& f : model.fields)
            if (f->name == name) return *f;
        throw std::runtime_error("no field " + name);
    }
};

// Rows of a comma-separated file as Python's csv module reads them.
std::string csvRows(const std::string& path, const char* encoding) {
    return test::runConsumer("read_csv.py", "'" + path + "' , " + encoding);
}

// The table's rows as a worksheet shows them: dates in the columns'
// month/day/year format, the date-time with its time, logical values as
// TRUE and FALSE, blanks (and the unknown logical value) empty.
const char* const kSheetRows =
    "['CITY', 'AMOUNT', 'WHEN', 'PAID', 'STAMP']\n"
    "['Café \"Roma\"', '1234.50', '02/29/2024', 'TRUE', '02/29/2024 13:45:30']\n"
    "['Oslo, <N>', '-3.25', '12/31/1999', 'FALSE', '12/31/1999 00:00:00']\n"
    "['Lima', '', '', 'FALSE', '']\n";

TEST_F(TableExport, SsconvertReadsBothWorkbookForms) {
    KZ_REQUIRE_PROGRAM("ssconvert", "gnumeric");
    for (const char* name : {"sales.xlsx", "sales.xls"}) {
        const std::string book = exportAs(2, name);
        const std::string csv = book + ".csv";
        const auto run =
            test::runProgram("ssconvert --export-type=Gnumeric_stf:stf_assistant -O 'separator=, format=preserve' '" +
                                 book + "' '" + csv + "'",
                             300);
        ASSERT_EQ(run.status, 0) << name << "\n" << run.output;
        // Gnumeric shows a negative number with the minus sign U+2212.
        std::string rows = csvRows(csv, "utf-8");
        for (std::size_t at; (at = rows.find("\xE2\x88\x92")) != std::string::npos;) rows.replace(at, 3, "-");
        EXPECT_EQ(rows, kSheetRows) << name;
    }
}

TEST_F(TableExport, LibreOfficeCalcReadsTheXlsxWorkbook) {
    KZ_REQUIRE_PROGRAM("soffice", "libreoffice-calc-nogui");
    const std::string book = exportAs(2, "sales.xlsx");
    // A profile of its own, so that tests running side by side do not meet.
    const auto run = test::runProgram("soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                                          " --headless --norestore --nolockcheck"
                                          " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76'"
                                          " --outdir '" +
                                          (dir / "calc").string() + "' '" + book + "'",
                                      480);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(csvRows((dir / "calc" / "sales.csv").string(), "utf-8"), kSheetRows) << run.output;
}

// The comma-separated file writes dates and date-times in the regional
// short date and time unless the fields' own pictures are kept.
TEST_F(TableExport, CommaSeparatedDatesByTheKeepDateSetting) {
    field("WHEN").picture = 0x4000 | 0x10;                          // year-month-day
    field("STAMP").format2 = kShowDatePart | kShowTimePart | 0x07;  // 24-hour clock, seconds, leading zero
    struct Case {
        int keep;
        const char* rows;
    } cases[] = {
        {0,
         "['CITY', 'AMOUNT', 'WHEN', 'PAID', 'STAMP']\n"
         "['Café \"Roma\"', '1234.50', '2/29/24', 'T', '2/29/24 01:45:30 pm']\n"
         "['Oslo, <N>', '-3.25', '12/31/99', 'F', '12/31/99 12:00:00 am']\n"
         "['Lima', '', '', 'F', '']\n"},
        {1,
         "['CITY', 'AMOUNT', 'WHEN', 'PAID', 'STAMP']\n"
         "['Café \"Roma\"', '1234.50', '2024-02-29', 'T', '2/29/24 13:45:30']\n"
         "['Oslo, <N>', '-3.25', '1999-12-31', 'F', '12/31/99 00:00:00']\n"
         "['Lima', '', '', 'F', '']\n"},
    };
    for (const Case& c : cases) {
        DelimitedValueSettings d;
        d.keepDateFormats = c.keep;
        const std::string file = exportAs(6, "sales" + std::to_string(c.keep) + ".csv", d);
        EXPECT_EQ(csvRows(file, "cp1252"), c.rows) << "keep " << c.keep;
    }
}

}  // namespace
}  // namespace kz
