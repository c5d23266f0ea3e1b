// Reports built on a user statement in the SQL designer (SQLite, and
// PostgreSQL): File > New User-SQL makes one; Database > S&QL select...
// rewrites its statement, its result described again into the master
// table's slot through the same road as a new master table: a statement
// refused, failing on the server or losing placed fields that the user
// keeps leaves the report's bytes and statement as they were. Sort Order
// is greyed on such a report.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPlainTextEdit>
#include <QTest>
#include <string>
#include <vector>

#include "dialogs/fields/calc_definition.h"
#include "dialogs/sql/master_table_sql.h"
#include "dialogs/sql/master_table_sql_dialog.h"
#include "dialogs/sql/sql_commands.h"
#include "document/kz_doc.h"
#include "document/report_codec.h"
#include "document/sql_calculations.h"
#include "model/composite.h"
#include "model/table_slot.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/template_dialog.h"
#include "sql/sql_tables.h"
#include "tests/dialogs/dialogs_test_support.h"
#include "tests/dialogs/sql_document.h"
#include "tests/document/report_bytes.h"
#include "tests/sql/sql_databases.h"
#include "tests/support/test_support.h"

namespace kz::sqldlg {
namespace {

using fields::test::click;
using fields::test::whenModal;
using test::reportBytes;

constexpr const char* kStatement = "select order_id, cust_id, total from orders";

using Answers = KeptAnswers<>;

struct SqlUserStatement : SqlConnected {
    void SetUp() override {
        SqlConnected::SetUp();
        if (notConnected()) return;
        ASSERT_EQ(makeNewSqlReport(doc, doc::NewReportMode::Instant, std::string(), kStatement), Outcome::Done)
            << ::testing::PrintToString(shown);
        doc.modified = false;
    }
    bool hasField(const std::string& name) const {
        const FieldEntry* f = model.FindFieldByName(name);
        return f && !f->isDuplicate() && f->tableSlot == 0;
    }
};

TEST_P(SqlUserStatement, ANewReportReadsTheStatementsResult) {
    EXPECT_TRUE(doc.reportOpen);
    EXPECT_EQ(tables.userStatement(), kStatement);
    ASSERT_NE(model.Slot(0), nullptr);
    EXPECT_EQ(model.Slot(0)->path, "RESULT");
    for (const char* name : {"order_id", "cust_id", "total"}) EXPECT_TRUE(hasField(name)) << name;
    EXPECT_FALSE(hasField("memo"));
    // A statement the server refuses makes no report and keeps none.
    shown.clear();
    EXPECT_EQ(makeNewSqlReport(doc, doc::NewReportMode::Instant, std::string(), "select nosuch from orders"),
              Outcome::Failed);
    EXPECT_FALSE(doc.reportOpen);
    EXPECT_TRUE(tables.userStatement().empty());
    ASSERT_FALSE(shown.empty());
}

TEST_P(SqlUserStatement, ARewrittenStatementIsDescribedAgainOrChangesNothing) {
    Answers a;
    const doc::Bytes before = reportBytes(doc);
    // Refused by the checks of a report's statement, by the server, and by
    // the user who keeps the placed field the new result lacks.
    struct Refusal {
        const char* statement;
        bool answer;
        const char* shownFirst;  // the start of the first thing shown
    };
    for (const Refusal& r :
         {Refusal{"delete from orders", true, ""}, Refusal{"select order_id, nosuch from orders", true, "Cannot open"},
          Refusal{"select order_id, total from orders", false, "Master Table"}}) {
        a.shown.clear();
        a.yes = r.answer;
        const data::MasterOkResult result = sqlStatementOk(doc, model, tables, r.statement, a);
        EXPECT_FALSE(result.accepted) << r.statement;
        ASSERT_FALSE(a.shown.empty()) << r.statement;
        EXPECT_EQ(a.shown.front().rfind(r.shownFirst, 0), 0u) << a.shown.front();
        EXPECT_EQ(tables.userStatement(), kStatement) << r.statement;
        EXPECT_TRUE(hasField("cust_id")) << r.statement;
        EXPECT_EQ(reportBytes(doc), before) << r.statement;
        EXPECT_FALSE(doc.modified) << r.statement;
    }
    // The same text changes nothing; the new one is taken when the user
    // lets the field go.
    a.shown.clear();
    EXPECT_TRUE(sqlStatementOk(doc, model, tables, kStatement, a).accepted);
    EXPECT_TRUE(a.shown.empty());
    EXPECT_EQ(reportBytes(doc), before);
    a.yes = true;
    ASSERT_TRUE(sqlStatementOk(doc, model, tables, "select order_id, total, memo from orders", a).accepted)
        << ::testing::PrintToString(a.shown);
    EXPECT_EQ(tables.userStatement(), "select order_id, total, memo from orders");
    EXPECT_FALSE(hasField("cust_id"));
    EXPECT_TRUE(hasField("memo"));
    EXPECT_TRUE(hasField("total"));
    EXPECT_TRUE(doc.modified);
    EXPECT_NE(reportBytes(doc), before);
}

// The menu: Master Table opens the statement editor; Cancel keeps the
// bytes, OK with a new statement applies it; Sort Order is greyed.
TEST_P(SqlUserStatement, TheMenusStatementEditorCancelsOrApplies) {
    SqlCommands commands([this] { return &doc; }, nullptr, std::string());
    EXPECT_TRUE(commands.handles(kCmdSortOrder));
    EXPECT_FALSE(commands.canAct(kCmdSortOrder));
    ASSERT_TRUE(commands.canAct(kCmdMasterTable));
    const doc::Bytes before = reportBytes(doc);
    whenModal("ListTables", [](QDialog* d) {
        auto* edit = qobject_cast<QPlainTextEdit*>(ui::dialogItem(d, 203));
        EXPECT_EQ(edit->toPlainText().toStdString(), kStatement);
        QTest::keyClicks(edit, " where total > 100");
        click(d, 2);
    });
    commands.act(kCmdMasterTable);
    EXPECT_EQ(reportBytes(doc), before);
    EXPECT_EQ(tables.userStatement(), kStatement);

    // A statement the server refuses brings the editor back with its text.
    int shownEditors = 0;
    std::function<void(QDialog*)> type = [&](QDialog* d) {
        ++shownEditors;
        auto* edit = qobject_cast<QPlainTextEdit*>(ui::dialogItem(d, 203));
        if (shownEditors == 1) {
            edit->selectAll();
            QTest::keyClicks(edit, "select order_id, cust_id, total from nosuch");
        } else {
            EXPECT_EQ(edit->toPlainText().toStdString(), "select order_id, cust_id, total from nosuch");
            edit->selectAll();
            QTest::keyClicks(edit, "select order_id, cust_id, total from orders where total > 100");
        }
        click(d, 1);
        if (shownEditors == 1) whenModal("ListTables", type);
    };
    whenModal("ListTables", type);
    commands.act(kCmdMasterTable);
    EXPECT_EQ(shownEditors, 2);
    EXPECT_EQ(tables.userStatement(), "select order_id, cust_id, total from orders where total > 100");
    EXPECT_TRUE(hasField("cust_id"));
    EXPECT_TRUE(doc.modified);
}

// A result-name list that cannot name the columns says so, once, whether
// the statement makes a new report or replaces a report's statement.
TEST_P(SqlUserStatement, AResultNameErrorIsTheOneMessage) {
    struct Case {
        const char* statement;
        const char* message;
    };
    for (const Case& c : {Case{"define reportview V (A, , B) as select order_id, cust_id, total from orders",
                               "Missing result table field name"},
                          Case{"define reportview V (A, a) as select order_id, cust_id from orders",
                               "Duplicate result table field name: 'A'"}}) {
        Answers a;
        EXPECT_FALSE(sqlStatementOk(doc, model, tables, c.statement, a).accepted);
        EXPECT_EQ(a.shown, std::vector<std::string>{c.message}) << c.statement;
        EXPECT_EQ(tables.userStatement(), kStatement);
    }
    for (const Case& c : {Case{"define reportview V (A, , B) as select order_id, cust_id, total from orders",
                               "Missing result table field name"}}) {
        shown.clear();
        EXPECT_EQ(makeNewSqlReport(doc, doc::NewReportMode::Instant, std::string(), c.statement), Outcome::Failed);
        EXPECT_EQ(shown, std::vector<std::string>{c.message}) << c.statement;
    }
}

// The statement is the user's: no column text of a calculation can go into
// it, so SQLEXP() is refused where it is written, and the calculation is
// not made.
TEST_P(SqlUserStatement, ACalculationWithSqlexpIsRefused) {
    doc::installSqlDefinitionChecks(model);
    Answers a;
    fields::CalcDefinition def(model, fields::EditorMode::Calculation, a);
    std::string text = "SQLEXP('order_id + 1')";
    EXPECT_FALSE(def.run(true, "PLUSONE", text));
    EXPECT_EQ(a.shown, std::vector<std::string>{"The SQLEXP() function is not supported in user-SQL reports."});
    EXPECT_EQ(model.FindFieldByName("PLUSONE"), nullptr);
    EXPECT_FALSE(doc.modified);
}

INSTANTIATE_TEST_SUITE_P(Databases, SqlUserStatement, ::testing::ValuesIn(test::sqlDatabases()),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
}  // namespace kz::sqldlg
