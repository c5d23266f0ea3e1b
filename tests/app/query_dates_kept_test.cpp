// A report whose query keeps orders of dates from 1899 to 2095, shown by
// the regional picture with two-digit years: Database > Query (the SQL
// designer's Database > Filter), opened and left with OK, keeps the stored
// query byte for byte, and the saved report, opened again, prints with
// kzdrun over the dBASE table (kqdrun over its SQLite twin through
// unixODBC) what it printed before. A line edited in the editor changes
// that line alone.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/frame_commands.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "dialogs/data/data_commands.h"
#include "document/kz_doc.h"
#include "expr/query/query_lines.h"
#include "model/composite.h"
#include "model/query_code.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/template_dialog.h"
#include "services/calendar.h"
#include "tests/app/app_fixture.h"
#include "tests/app/dialog_driving.h"
#include "tests/document/report_bytes.h"

namespace kz {
namespace {

using test::control;
using test::press;
using test::whenUp;

// The orders' dates by customer: the six the query names and some on
// either side of them.
const std::map<std::string, std::string> kOrdered = {
    {"Greenfield Farms", "18991231"},  {"Lakeside Books", "18500303"},     {"Ashby Garden Centre", "19500615"},
    {"Northwind Tools", "19600505"},   {"Kettering Motors", "19950101"},   {"Riverside Print", "19950704"},
    {"Blue Ridge Bakery", "19991231"}, {"Copper Kettle Cafe", "20000101"}, {"Old Mill Crafts", "20491231"},
    {"Harbor Supply Co.", "20500101"}, {"Summit Outfitters", "20950101"},  {"Portside Marine", "20950102"},
};

// The samples' orders table with those dates.
std::string ordersTable() {
    std::string t = test::readFile(test::sourceDir() / "samples" / "orders.dbf");
    const auto u16 = [&](std::size_t at) {
        return std::size_t(std::uint8_t(t[at])) | std::size_t(std::uint8_t(t[at + 1])) << 8;
    };
    const std::size_t count = std::size_t(std::uint8_t(t[4])), header = u16(8), width = u16(10);
    for (std::size_t r = 0; r < count; ++r) {
        const std::size_t at = header + r * width;
        std::string customer = t.substr(at + 1, 20);
        customer.erase(customer.find_last_not_of(' ') + 1);
        t.replace(at + 1 + 20 + 14, 8, kOrdered.at(customer));  // CUSTOMER, CITY, then ORDERED
    }
    return t;
}

// The customers of a CSV export, sorted.
std::vector<std::string> customers(const std::string& csv) {
    std::vector<std::string> out;
    for (const auto& [name, date] : kOrdered)
        if (csv.find(name) != std::string::npos) out.push_back(name);
    return out;
}

// The value items of each condition of a stored query.
std::vector<std::vector<std::uint8_t>> conditions(std::span<const std::uint8_t> code, std::uint32_t fields) {
    std::vector<std::vector<std::uint8_t>> out;
    QueryCodeReader reader(code, fields);
    QueryCondition c;
    while (reader.next(c)) out.emplace_back(c.items.begin(), c.items.end());
    return out;
}

struct QueryDatesKept : ::testing::Test {
    test::ProgramFolder folder;
    std::string odbc;  // the environment naming the SQLite twin
    std::vector<std::string> messages;
    MessageHandler old;

    void SetUp() override {
        ui::addTemplateFolder((test::sourceFile("resources") / "ui").string());
        old = keepMessages();
    }
    // Messages kept in messages and answered with OK; the designer puts
    // its own boxes in place at start-up, so each one started calls this.
    MessageHandler keepMessages() {
        return setMessageHandler([this](int, std::string_view t) {
            messages.emplace_back(t);
            return int(kIdOk);
        });
    }
    void TearDown() override {
        setMessageHandler(old);
        for (const auto& [name, value] : oldEnvironment) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    // An environment variable set for this process and the programs it
    // starts, as it was again after the test.
    std::map<std::string, std::optional<std::string>> oldEnvironment;
    void setEnvironment(const std::string& name, const std::string& value) {
        if (!oldEnvironment.count(name)) {
            const char* was = std::getenv(name.c_str());
            oldEnvironment[name] = was ? std::optional<std::string>(was) : std::nullopt;
        }
        setenv(name.c_str(), value.c_str(), 1);
    }

    // The viewer's CSV of the report: its customers.
    std::vector<std::string> printed(const char* viewer, const std::filesystem::path& report) {
        const auto csv = folder.root / "printed.csv";
        std::filesystem::remove(csv);
        test::writeFile(folder.root / "keys.txt", "RI_REPORT=" + report.string() + "\nRI_PRINTER=CSV\nRI_OUTFILE=" +
                                                      csv.string() + "\nRI_DISPERR=N\n");
        const std::string command = "cd '" + folder.root.path().string() + "' && " + odbc +
                                    "QT_QPA_PLATFORM=offscreen '" + (test::buildDir() / "bin" / viewer).string() +
                                    "' keys.txt > log.txt 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << test::readFile(folder.root / "log.txt");
        return customers(test::readFile(csv));
    }

    // The designer of the edition over the report: the query stored, saved,
    // then printed, opened again, Database > Query (or Filter) left with OK
    // and saved; reopened, it holds and prints the same; then one line
    // edited changes that line alone.
    void roundTrip(ProgramKind kind, const std::filesystem::path& report, const char* viewer) {
        doc::Bytes first;
        {
            CKzApp app(kind, folder.binFolder());
            ASSERT_TRUE(app.InitInstance({report.string()}));
            keepMessages();
            CKzDoc& doc = *app.document();
            CKzComposite& model = *doc.RecordModel();
            const auto field = [&](const char* name) { return model.GetFieldIndex(model.FindFieldByName(name)); };
            const int ordered = field("ORDERED"), qty = field("QTY");
            ASSERT_GE(ordered, 0);
            const auto line = [](int f, std::uint8_t op, const char* text, std::uint8_t connective) {
                expr::QueryLine l;
                l.fieldId = f;
                l.op = op;
                l.valueText = text;
                l.connective = connective;
                return l;
            };
            // Typed with four-digit years in an earlier session.
            const std::vector<expr::QueryLine> lines = {
                line(ordered, expr::kQueryInRange, "{12/31/1899},{6/15/1950}", 0),
                line(ordered, expr::kQueryEqual, "{1/1/1995}", 2),
                line(ordered, expr::kQueryInRange, "{12/31/1999},{12/31/2049}", 2),
                line(ordered, expr::kQueryEqual, "{1/1/2095}", 2),
                line(qty, expr::kQueryGreater, "35", 2),
            };
            expr::QueryEnvironment env;
            env.intl.shortDate = "M/d/yyyy";
            env.sqlEdition = kind.edition == Edition::Sql;
            expr::QueryEncodeError error;
            bool changed = false;
            ASSERT_TRUE(expr::EncodeQuery(model, env, lines, error, changed));
            ASSERT_EQ(doc.SaveReportFile(report), Outcome::Done);
            doc.modified = false;
            first = test::reportBytes(doc);
        }
        const std::vector<std::string> want = {"Ashby Garden Centre", "Blue Ridge Bakery", "Copper Kettle Cafe",
                                               "Greenfield Farms",    "Kettering Motors",  "Northwind Tools",
                                               "Old Mill Crafts",     "Summit Outfitters"};
        ASSERT_EQ(printed(viewer, report), want);

        {
            CKzApp app(kind, folder.binFolder());
            ASSERT_TRUE(app.InitInstance({report.string()}));
            keepMessages();
            CKzDoc& doc = *app.document();
            messages.clear();
            bool shown = false;
            whenUp("DQList", [&](QDialog* list) {
                shown = true;
                // The picture shows two digits: the list alone cannot tell 1899 from 2099.
                EXPECT_EQ(control<QListWidget>(list, 200)->item(0)->text().toStdString(),
                          "ORDERED is in the range {12/31/99},{6/15/50}");
                press(list, 1);
                if (list->isVisible()) press(list, 2);  // a refused OK: the test goes on to fail
            });
            app.mainFrame()->commandAction(data::kCmdQuery)->trigger();
            EXPECT_TRUE(shown);
            EXPECT_EQ(messages, std::vector<std::string>{});
            EXPECT_FALSE(doc.modified);
            EXPECT_EQ(test::reportBytes(doc), first);
            ASSERT_EQ(doc.SaveReportFile(report), Outcome::Done);
            doc.modified = false;
        }
        {
            CKzApp app(kind, folder.binFolder());
            ASSERT_TRUE(app.InitInstance({report.string()}));
            keepMessages();
            EXPECT_EQ(test::reportBytes(*app.document()), first);
            app.document()->modified = false;
        }
        EXPECT_EQ(printed(viewer, report), want);

        // The fourth line's day edited in the editor: only that line changes.
        CKzApp app(kind, folder.binFolder());
        ASSERT_TRUE(app.InitInstance({report.string()}));
        keepMessages();
        CKzDoc& doc = *app.document();
        CKzComposite& model = *doc.RecordModel();
        messages.clear();
        const auto before = conditions(model.query.code, model.fieldCount());
        whenUp("DQList", [&](QDialog* list) {
            control<QListWidget>(list, 200)->setCurrentRow(3);
            whenUp("DQEdit", [&](QDialog* e) {
                // The year list shows the stored year.
                EXPECT_EQ(control<QComboBox>(e, 1105)->currentText().toStdString(), "2095");
                auto* day = control<QComboBox>(e, 1085);
                day->setFocus();
                QTest::keyClicks(day, "2");
                EXPECT_EQ(day->currentText().toStdString(), "2");
                press(e, 1);
                if (e->isVisible()) press(e, 2);
            });
            press(list, 203);
            EXPECT_EQ(control<QListWidget>(list, 200)->item(3)->text().toStdString(),
                      "or ORDERED is equal to {1/2/2095}");
            press(list, 1);
            if (list->isVisible()) press(list, 2);
        });
        app.mainFrame()->commandAction(data::kCmdQuery)->trigger();
        EXPECT_EQ(messages, std::vector<std::string>{});
        EXPECT_TRUE(doc.modified);
        const auto after = conditions(model.query.code, model.fieldCount());
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (i != 3) {
                EXPECT_EQ(after[i], before[i]) << i;
            }
        }
        QueryItemReader items(after[3]);
        QueryItem item;
        ASSERT_TRUE(items.next(item));
        EXPECT_EQ(item.dateWord(), dayFromYmd(2095, 1, 2));
        ASSERT_EQ(doc.SaveReportFile(report), Outcome::Done);
        doc.modified = false;
        std::vector<std::string> edited = want;
        edited.erase(std::find(edited.begin(), edited.end(), "Summit Outfitters"));
        edited.push_back("Portside Marine");
        std::sort(edited.begin(), edited.end());
        EXPECT_EQ(printed(viewer, report), edited);
    }
};

TEST_F(QueryDatesKept, XbaseQueryOverTheTable) {
    test::writeFile(folder.root / "orders.dbf", ordersTable());
    std::filesystem::copy_file(test::sourceDir() / "samples" / "orders.spt", folder.root / "orders.spt");
    const std::filesystem::path report = folder.root / "orders.kzd";
    ASSERT_NO_FATAL_FAILURE(test::runKzsample(folder.root / "orders.spt", report));
    roundTrip(ProgramKind{}, report, "kzdrun");
}

// The same orders in SQLite, the data source named by an odbc.ini of the
// test's own: the designer in this process and kqdrun both read it.
TEST_F(QueryDatesKept, SqlFilterOverTheTable) {
    const std::filesystem::path sql = folder.root / "sample-sql";
    ASSERT_EQ(std::system(("'" + (test::sourceDir() / "scripts" / "sample-sql").string() + "' '" + sql.string() +
                           "' > /dev/null")
                              .c_str()),
              0);
    std::string dates;
    for (const auto& [customer, date] : kOrdered)
        dates += "UPDATE orders SET ORDERED = '" + date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6) +
                 "' WHERE CUSTOMER = '" + customer + "';\n";
    test::writeFile(folder.root / "dates.sql", dates);
    ASSERT_EQ(std::system(("sqlite3 '" + (sql / "orders.sqlite").string() + "' < '" +
                           (folder.root / "dates.sql").string() + "'")
                              .c_str()),
              0);
    setEnvironment("ODBCSYSINI", sql.string());
    setEnvironment("ODBCINI", (sql / "odbc.ini").string());
    // The SQL function-name file, in the program folder as installed and
    // named for the data layer (which looks beside the running program).
    const std::filesystem::path functions = test::sourceFile("resources/sql/kqdsql.ini");
    std::filesystem::copy_file(functions, folder.bin / "kqdsql.ini");
    setEnvironment("KZ_KQDSQL_INI", functions.string());
    odbc = "ODBCSYSINI='" + sql.string() + "' ODBCINI='" + (sql / "odbc.ini").string() + "' ";
    std::filesystem::copy_file(test::sourceDir() / "samples" / "orders-sql.spt", folder.root / "orders-sql.spt");
    const std::filesystem::path report = folder.root / "orders.kqd";
    ASSERT_NO_FATAL_FAILURE(test::runKzsample(folder.root / "orders-sql.spt", report));
    roundTrip(ProgramKind{Edition::Sql, Role::Designer}, report, "kqdrun");
}

}  // namespace
}  // namespace kz
