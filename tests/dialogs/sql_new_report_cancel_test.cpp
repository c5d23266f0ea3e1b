// A new report's data source becomes the report's only when the new report
// is made: with a report open on one data source, File > New choosing
// another in the connected data sources and then cancelling the table list
// (or the statement editor) leaves the open report reading its own, its
// bytes and the file it saves as they were.
#include <gtest/gtest.h>

#include <QDialog>
#include <QListWidget>
#include <string>

#include "dialogs/sql/report_data_source.h"
#include "dialogs/sql/sql_commands.h"
#include "document/kz_doc.h"
#include "platform/ui/template_dialog.h"
#include "tests/dialogs/sql_document.h"
#include "tests/document/report_bytes.h"
#include "tests/support/test_support.h"

namespace kz::sqldlg {
namespace {

using fields::test::click;
using fields::test::whenModal;

constexpr const char* kSqlite = "KzOrdersSqlite";
constexpr const char* kPg = "KzOrdersPg";

struct SqlNewReportCancel : SqlOrdersReport {
    test::TempDir dir;
    void chooseConnected(const char* name) {
        whenModal("CurConnect", [name](QDialog* d) {
            auto* list = qobject_cast<QListWidget*>(ui::dialogItem(d, 200));
            const auto found = list->findItems(name, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            list->setCurrentItem(found.front());
            click(d, 1);
        });
    }
};

TEST_P(SqlNewReportCancel, CancelAfterChoosingAnotherDataSourceLeavesTheReportReadingItsOwn) {
    if (notConnected()) return;
    if (const std::string absence = test::sqlServerAbsence(); !absence.empty()) {
        if (test::sqlServerRequired()) GTEST_FAIL() << absence;
        GTEST_SKIP() << absence;
    }
    const std::string own = GetParam().dsn;
    const char* other = GetParam().postgres ? kSqlite : kPg;
    ASSERT_EQ(session().ConnectDataSource(other, false), 1) << session().lastError();
    const std::string ini = (dir / "kqd.ini").string();
    const std::string before = (dir / "before.kqd").string();
    ASSERT_EQ(doc.SaveReportFile(before), Outcome::Done) << ::testing::PrintToString(shown);
    const doc::Bytes bytes = test::reportBytes(doc);
    SqlCommands commands([this] { return &doc; }, nullptr, ini);
    const std::string title = commands.windowTitle("K&Z SQL");

    // Instant report: the other data source selected, the table list cancelled.
    chooseConnected(other);
    whenModal("ListTables", [](QDialog* d) { click(d, 2); });
    EXPECT_EQ(newSqlTableReport(nullptr, doc, ini, doc::NewReportMode::Instant, false), Outcome::Declined);
    EXPECT_EQ(session().GetCurrentDataSource(), own);
    EXPECT_EQ(commands.windowTitle("K&Z SQL"), title);
    EXPECT_EQ(test::reportBytes(doc), bytes);

    // User SQL: the other data source selected, the statement editor cancelled.
    chooseConnected(other);
    whenModal("ListTables", [](QDialog* d) { click(d, 2); });
    EXPECT_EQ(newUserSqlReport(nullptr, doc, ini, doc::NewReportMode::Instant), Outcome::Declined);
    EXPECT_EQ(session().GetCurrentDataSource(), own);
    EXPECT_EQ(test::reportBytes(doc), bytes);

    // Saved, the report names its own data source and opens again on it.
    const std::string after = (dir / "after.kqd").string();
    ASSERT_EQ(doc.SaveReportFile(after), Outcome::Done) << ::testing::PrintToString(shown);
    ReportDataSource stored;
    ASSERT_TRUE(readReportDataSource(after, stored));
    EXPECT_EQ(stored.name, own);
    doc.CloseReport(true);
    ASSERT_EQ(doc.OpenReportFile(after), Outcome::Done) << ::testing::PrintToString(shown);
    EXPECT_EQ(session().GetCurrentDataSource(), own);
    ASSERT_NE(model.Slot(0), nullptr);
    EXPECT_EQ(model.Slot(0)->path, "orders");
}

// File > New asks about the changed report before its data source, its
// table or its statement, and only once.
TEST_P(SqlNewReportCancel, TheSaveQuestionComesFirst) {
    if (notConnected()) return;
    const std::string ini = (dir / "kqd.ini").string();
    std::vector<std::string> order;
    int answer = kIdCancel;
    const MessageHandler kept = setMessageHandler([&](int, std::string_view text) {
        order.emplace_back(text.substr(0, 12));
        return answer;
    });
    for (const bool userSql : {false, true}) {
        SCOPED_TRACE(userSql ? "user SQL" : "table");
        auto makeNew = [&] {
            return userSql ? newUserSqlReport(nullptr, doc, ini, doc::NewReportMode::Instant)
                           : newSqlTableReport(nullptr, doc, ini, doc::NewReportMode::Instant, false);
        };
        doc.modified = true;
        order.clear();
        answer = kIdCancel;
        EXPECT_EQ(makeNew(), Outcome::Declined);
        EXPECT_EQ(order, (std::vector<std::string>{"Save changes"}));
        order.clear();
        answer = kIdNo;
        whenModal("ListTables", [&](QDialog* d) {
            order.emplace_back("ListTables");
            click(d, 2);
        });
        EXPECT_EQ(makeNew(), Outcome::Declined);
        EXPECT_EQ(order, (std::vector<std::string>{"Save changes", "ListTables"}));
        EXPECT_TRUE(doc.reportOpen);
    }
    setMessageHandler(kept);
}

INSTANTIATE_TEST_SUITE_P(Databases, SqlNewReportCancel, ::testing::ValuesIn(test::sqlDatabases()),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
}  // namespace kz::sqldlg
