// The SQL designer's table list and Master Table dialog over the order-entry
// databases (SQLite, and PostgreSQL with its one owner): the catalogue's
// tables listed and qualified by their owner, the table chosen with real
// clicks, a report made without a master table, the statement editor's
// refusal of an empty statement; the master table replaced at OK, and a
// refused alias or a Cancel leaving the report's bytes as they were; a
// table a report being read cannot open chosen again; the statement the
// report sends shown and copied.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "dialogs/sql/master_table_sql_dialog.h"
#include "dialogs/sql/reselect_table.h"
#include "dialogs/sql/sql_preference_dialogs.h"
#include "dialogs/sql/table_list.h"
#include "dialogs/sql/table_list_dialog.h"
#include "document/kz_doc.h"
#include "document/report_codec.h"
#include "document/sql_calculations.h"
#include "expr/compile/compile.h"
#include "expr/definitions/field_definition.h"
#include "model/composite.h"
#include "model/table_slot.h"
#include "platform/codepage/codepage.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "run/pass/report_read_fields.h"
#include "sql/sql_tables.h"
#include "tests/dialogs/dialogs_test_support.h"
#include "tests/dialogs/sql_document.h"
#include "tests/document/report_bytes.h"
#include "tests/sql/sql_databases.h"

namespace kz::sqldlg {
namespace {

using fields::test::click;
using fields::test::whenModal;
using test::reportBytes;
using test::SqlDatabase;

QListWidget* listOf(QDialog* d) { return qobject_cast<QListWidget*>(ui::dialogItem(d, 200)); }

void doubleClickEntry(QDialog* d, const std::string& text) {
    QListWidget* list = listOf(d);
    const auto found = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text;
    list->scrollToItem(found.front());
    const QPoint at = list->visualItemRect(found.front()).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// An instant report over the orders table of the data source.
struct SqlTableDialogs : SqlOrdersReport {};

TEST_P(SqlTableDialogs, TheCatalogueIsListedByOwnerAndTheChoiceQualified) {
    TableList list(session(), qualified("orders"));
    ASSERT_EQ(list.fill(), TableFill::Listed);
    // PostgreSQL's one owner is the filter: the tables by their bare names.
    EXPECT_EQ(list.fillOwners(), GetParam().postgres ? 1 : 0);
    const std::vector<std::string>& entries = list.entries();
    for (const char* t : {"customers", "employees", "order_lines", "orders", "products"})
        EXPECT_NE(std::find(entries.begin(), entries.end(), t), entries.end()) << t;
    EXPECT_FALSE(list.systemEntryFirst());
    ASSERT_GE(list.preselected(), 0);
    EXPECT_EQ(entries[static_cast<std::size_t>(list.preselected())], "orders");
    const int customers = static_cast<int>(std::find(entries.begin(), entries.end(), "customers") - entries.begin());
    std::string chosen;
    ASSERT_TRUE(list.choose(customers, chosen));
    EXPECT_EQ(chosen, qualified("customers"));
    // The qualified name opens.
    int slot = -1;
    EXPECT_EQ(model.source().openTable(chosen, slot, true, "C"), EngineError::Ok) << tables.lastError();
}

TEST_P(SqlTableDialogs, TheTableListChoosesCancelsAndMakesAReportWithoutMaster) {
    std::string name = qualified("orders");
    whenModal("ListTables", [](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Master  Table");
        EXPECT_EQ(listOf(d)->currentItem()->text(), "orders");
        EXPECT_FALSE(ui::dialogItem(d, 210)->isVisible());
        doubleClickEntry(d, "products");
    });
    EXPECT_EQ(runTableList(nullptr, session(), TableListMode::Master, name), kTableChosen);
    EXPECT_EQ(name, qualified("products"));

    whenModal("ListTables", [](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Related Table");
        click(d, 2);
    });
    EXPECT_EQ(runTableList(nullptr, session(), TableListMode::NewJoin, name), kTablesCancelled);
    EXPECT_EQ(name, qualified("products"));

    // A blank report may have no master table: OK with the box checked.
    std::string none;
    bool without = false;
    whenModal("ListTables", [](QDialog* d) {
        auto* box = qobject_cast<QCheckBox*>(ui::dialogItem(d, 210));
        ASSERT_TRUE(box->isVisible());
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        EXPECT_FALSE(listOf(d)->isEnabled());
        click(d, 1);
    });
    EXPECT_EQ(runTableList(nullptr, session(), TableListMode::NewReportMaster, none, true, &without), kTableChosen);
    EXPECT_TRUE(without);
    EXPECT_EQ(none, "");
    EXPECT_TRUE(shown.empty());
}

TEST_P(SqlTableDialogs, TheStatementEditorRefusesAnEmptyStatement) {
    std::string statement = "select * from orders";
    whenModal("ListTables", [this](QDialog* d) {
        auto* edit = qobject_cast<QPlainTextEdit*>(ui::dialogItem(d, 203));
        EXPECT_EQ(edit->toPlainText(), "select * from orders");
        EXPECT_FALSE(ui::dialogItem(d, 200)->isVisible());
        edit->selectAll();
        QTest::keyClicks(edit, " \t ");
        click(d, 1);
        EXPECT_EQ(shown, std::vector<std::string>{"Empty statement"});
        EXPECT_TRUE(d->isVisible());
        edit->selectAll();
        QTest::keyClicks(edit, "select name from customers");
        click(d, 1);
    });
    EXPECT_EQ(runStatementEditor(nullptr, statement), kTableChosen);
    EXPECT_EQ(statement, "select name from customers");
}

// A calculation over a master table's field depends on it: Clear is
// disabled, as it is for a join through one of its fields.
TEST_P(SqlTableDialogs, ClearIsDisabledWhileACalculationUsesTheMasterTable) {
    bool clearEnabled = true;
    whenModal("SqlDatabase", [&](QDialog* d) {
        clearEnabled = ui::dialogItem(d, 226)->isEnabled();
        click(d, 2);
    });
    EXPECT_FALSE(runSqlMasterTableDialog(nullptr, doc, model, session()));
    EXPECT_TRUE(clearEnabled);  // nothing depends on the master table yet
    expr::FieldDefinitionRequest req;
    req.name = "DOUBLED";
    req.expression = "TOTAL * 2";
    int affected = 0;
    ASSERT_EQ(expr::prepareFieldDefinition(model, req, affected), 0);
    expr::applyFieldDefinition(model, req);
    std::vector<std::uint32_t> flags;
    for (const auto& f : model.fields) flags.push_back(f->fieldFlags);
    whenModal("SqlDatabase", [&](QDialog* d) {
        clearEnabled = ui::dialogItem(d, 226)->isEnabled();
        click(d, 2);
    });
    EXPECT_FALSE(runSqlMasterTableDialog(nullptr, doc, model, session()));
    EXPECT_FALSE(clearEnabled);
    // The look leaves no mark behind.
    for (std::size_t i = 0; i < flags.size(); ++i) EXPECT_EQ(model.fields[i]->fieldFlags, flags[i]) << i;
}

TEST_P(SqlTableDialogs, MasterTableCancelKeepsTheBytesAndOkReplacesTheTable) {
    const doc::Bytes before = reportBytes(doc);
    // A refused alias keeps the dialog open on the alias; Cancel then
    // leaves the report as it was.
    whenModal("SqlDatabase", [this](QDialog* d) {
        EXPECT_EQ(qobject_cast<QLabel*>(ui::dialogItem(d, 200))->text().toStdString(), "orders");
        auto* alias = qobject_cast<QLineEdit*>(ui::dialogItem(d, 201));
        alias->selectAll();
        QTest::keyClicks(alias, "a+b");
        click(d, 1);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(shown.size(), 1u);
        EXPECT_EQ(d->focusWidget(), alias);
        click(d, 2);
    });
    EXPECT_FALSE(runSqlMasterTableDialog(nullptr, doc, model, session()));
    EXPECT_EQ(reportBytes(doc), before);
    EXPECT_FALSE(doc.modified);
    EXPECT_EQ(model.Slot(0)->path, "orders");

    // Table... lists the data source's tables; the choice gets its default
    // alias and OK makes it the master table.
    whenModal("SqlDatabase", [this](QDialog* d) {
        whenModal("ListTables", [](QDialog* inner) { doubleClickEntry(inner, "customers"); });
        click(d, 214);
        EXPECT_EQ(qobject_cast<QLabel*>(ui::dialogItem(d, 200))->text().toStdString(), qualified("customers"));
        EXPECT_FALSE(qobject_cast<QLineEdit*>(ui::dialogItem(d, 201))->text().isEmpty());
        // The order fields on the layout would be lost: asked first.
        whenModal("DDelCon", [](QDialog* ask) { click(ask, 1); });
        QTest::keyClick(d, Qt::Key_Return);
    });
    shown.clear();
    EXPECT_TRUE(runSqlMasterTableDialog(nullptr, doc, model, session()));
    EXPECT_EQ(model.Slot(0)->path, qualified("customers"));
    EXPECT_TRUE(doc.modified);
    EXPECT_NE(model.FindFieldByName("name"), nullptr);
}

// A new alias in the Master Table dialog: the calculations that name the
// master table by its old alias name it by the new one, and the saved
// report reopens under the new alias with its calculations compiled; the
// reopened dialog shows the alias, and its OK saves the same bytes.
TEST_P(SqlTableDialogs, ANewAliasRenamesTheCalculationsAndComesBackFromTheFile) {
    const struct {
        const char* name;
        const char* text;
        const char* renamed;
    } calcs[] = {
        {"MEMOCOPY", "orders.memo", "CUST.MEMO"},
        {"DOUBLED", "orders.total * 2 + total", "CUST.TOTAL * 2 + TOTAL"},
        {"BIGGEST", "iif(ORDERS.total > 100, orders.order_id, 0)", "IIF(CUST.TOTAL > 100, CUST.ORDER_ID, 0)"},
    };
    for (const auto& c : calcs) {
        expr::FieldDefinitionRequest req;
        req.name = c.name;
        req.expression = c.text;
        int affected = 0;
        ASSERT_EQ(expr::prepareFieldDefinition(model, req, affected), 0) << c.text;
        expr::applyFieldDefinition(model, req);
    }
    auto changeAlias = [](const char* from, const char* to) {
        whenModal("SqlDatabase", [from, to](QDialog* d) {
            auto* alias = qobject_cast<QLineEdit*>(ui::dialogItem(d, 201));
            EXPECT_EQ(alias->text().toStdString(), from);
            if (to) {
                alias->selectAll();
                QTest::keyClicks(alias, to);
            }
            QTest::keyClick(d, Qt::Key_Return);
        });
    };
    changeAlias("orders", "cust");
    ASSERT_TRUE(runSqlMasterTableDialog(nullptr, doc, model, session())) << ::testing::PrintToString(shown);
    EXPECT_EQ(model.Slot(0)->alias, "cust");
    // (the designer keeps the text in capitals outside its literals)
    auto trimmed = [](std::string t) {
        t.erase(t.find_last_not_of(' ') + 1);
        return codepage::upper(t);
    };
    for (const auto& c : calcs) {
        const FieldEntry* e = model.FindFieldByName(c.name);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(trimmed(e->exprText), c.renamed);
        EXPECT_FALSE(e->code.empty()) << c.name;
    }

    test::TempDir dir;
    const std::string file = (dir / "alias.kqd").string();
    ASSERT_EQ(doc.SaveReportFile(file), Outcome::Done) << ::testing::PrintToString(shown);
    const doc::Bytes saved = reportBytes(doc);
    doc.CloseReport(true);

    SqlDocument again;
    again.doc.edition = Edition::Sql;
    expr::setCompilerEdition(again.model, Edition::Sql);
    ASSERT_EQ(again.doc.OpenReportFile(file), Outcome::Done) << ::testing::PrintToString(again.shown);
    EXPECT_TRUE(again.shown.empty()) << ::testing::PrintToString(again.shown);
    ASSERT_NE(again.model.Slot(0), nullptr);
    EXPECT_EQ(again.model.Slot(0)->alias, "cust");
    for (const auto& c : calcs) {
        const FieldEntry* e = again.model.FindFieldByName(c.name);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(trimmed(e->exprText), c.renamed);
        EXPECT_FALSE(e->code.empty()) << c.name;
    }
    changeAlias("cust", nullptr);
    EXPECT_TRUE(runSqlMasterTableDialog(nullptr, again.doc, again.model, again.tables.session()));
    EXPECT_EQ(reportBytes(again.doc), saved);
}

// A table a report being read cannot open: the table list chooses
// another, in its join form for a related table and its master form for
// the master; the statement editor changes a report's statement; Cancel
// chooses nothing.
TEST_P(SqlTableDialogs, ATableThatCannotBeOpenedIsChosenAgainFromTheTableList) {
    whenModal("ListTables", [](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Related Table");
        doubleClickEntry(d, "customers");
    });
    EXPECT_EQ(reselectTable(nullptr, session(), "customers_gone", false, false), qualified("customers"));
    whenModal("ListTables", [](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Master  Table");
        click(d, 2);
    });
    EXPECT_EQ(reselectTable(nullptr, session(), "orders_gone", true, false), std::nullopt);
    whenModal("ListTables", [](QDialog* d) {
        auto* edit = qobject_cast<QPlainTextEdit*>(ui::dialogItem(d, 203));
        EXPECT_EQ(edit->toPlainText(), "select * from gone");
        edit->selectAll();
        QTest::keyClicks(edit, "select * from orders");
        click(d, 1);
    });
    EXPECT_EQ(reselectTable(nullptr, session(), "select * from gone", true, true), "select * from orders");
}

TEST_P(SqlTableDialogs, ShowSqlShowsAndCopiesTheStatementTheReportSends) {
    // Sorted by a calculation: only its translation, made as a run makes
    // it, lets the data source sort.
    expr::FieldDefinitionRequest req;
    req.name = "DOUBLED";
    req.expression = "TOTAL * 2";
    int affected = 0;
    ASSERT_EQ(expr::prepareFieldDefinition(model, req, affected), 0);
    expr::applyFieldDefinition(model, req);
    doc.sortFields[0] = model.GetFieldIndex(req.entry);
    doc.sortDirections[0] = 1;
    EXPECT_EQ(tables.BuildSelectStatement(sql::BuildMode::Display).text.find("order by"), std::string::npos);
    // The display form's line ends as the edit shows them.
    std::string sent = run::statementTheRunSends(doc, model, sql::BuildMode::Display);
    ASSERT_NE(sent.find("orders"), std::string::npos) << sent;
    // (by its place in the select list where ORDER BY takes no expression)
    EXPECT_NE(sent.find("(\"orders\".\"total\" * 2)"), std::string::npos) << sent;
    EXPECT_NE(sent.find("order by"), std::string::npos) << sent;
    sent.erase(std::remove(sent.begin(), sent.end(), '\r'), sent.end());
    whenModal("DShowSQL", [&](QDialog* d) {
        auto* edit = qobject_cast<QPlainTextEdit*>(ui::dialogItem(d, 201));
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_EQ(edit->toPlainText().toStdString(), sent);
        click(d, 200);
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), sent);
        EXPECT_TRUE(d->isVisible());
        click(d, 1);
    });
    EXPECT_TRUE(showSqlStatement(nullptr, doc, model));
}

TEST_P(SqlTableDialogs, ShowSqlSelectsOnlyTheColumnsTheReportReads) {
    // The instant report leaves the memo column off its page, and no sort,
    // group or query names it: the run leaves it on the server, and the
    // statement shown is the one sent.
    ASSERT_NE(model.FindFieldByName("memo"), nullptr);
    std::string shown;
    whenModal("DShowSQL", [&](QDialog* d) {
        shown = qobject_cast<QPlainTextEdit*>(ui::dialogItem(d, 201))->toPlainText().toStdString();
        click(d, 1);
    });
    EXPECT_TRUE(showSqlStatement(nullptr, doc, model));
    EXPECT_NE(shown.find("\"order_id\""), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\"memo\""), std::string::npos) << shown;
}

// ISNULL() reads its field as much as any other use does: the column goes
// into the statement, and the master table cannot be cleared under it.
TEST_P(SqlTableDialogs, IsnullCountsAsAUseOfItsField) {
    expr::FieldDefinitionRequest req;
    req.name = "NOMEMO";
    // (KZ(): the engine computes it, the data source only delivers memo)
    req.expression = "KZ(IIF(ISNULL(MEMO), 1, 0))";
    int affected = 0;
    ASSERT_EQ(expr::prepareFieldDefinition(model, req, affected), 0);
    expr::applyFieldDefinition(model, req);
    doc.sortFields[0] = model.GetFieldIndex(req.entry);
    doc.sortDirections[0] = 1;
    std::string shown;
    whenModal("DShowSQL", [&](QDialog* d) {
        shown = qobject_cast<QPlainTextEdit*>(ui::dialogItem(d, 201))->toPlainText().toStdString();
        click(d, 1);
    });
    EXPECT_TRUE(showSqlStatement(nullptr, doc, model));
    EXPECT_NE(shown.find("\"memo\""), std::string::npos) << shown;
    bool clearEnabled = true;
    whenModal("SqlDatabase", [&](QDialog* d) {
        clearEnabled = ui::dialogItem(d, 226)->isEnabled();
        click(d, 2);
    });
    EXPECT_FALSE(runSqlMasterTableDialog(nullptr, doc, model, session()));
    EXPECT_FALSE(clearEnabled);
}

// A data source without tables: the notice names it and its database under
// the program's window title, and its Cancel ends the table list.
TEST(SqlNoTables, TheNoticeNamesTheDataSourceUnderTheProgramsTitle) {
    fields::test::useSourceTemplates();
    test::TempDir dir;
    const std::string database = (dir / "empty.sqlite").string();
    test::writeFile(dir / "odbc.ini", "[KzNoTables]\nDriver=SQLite3\nDatabase=" + database + "\n");
    const test::OdbcIniForTest privateIni((dir / "odbc.ini").string());
    SqlDocument d;
    d.doc.edition = Edition::Sql;
    // The designer's message handler, which also says the program's title.
    ui::installMessageHandler([] { return static_cast<QWidget*>(nullptr); }, [] { return std::string("K&Z SQL"); });
    setMessageHandler([&d](int, std::string_view t) {
        d.shown.emplace_back(t);
        return kIdOk;
    });
    sql::SqlSession& s = d.tables.session();
    ASSERT_EQ(s.ConnectDataSource("KzNoTables", false), 1) << s.lastError();
    s.SetCurrentDataSource("KzNoTables");
    bool seen = false;
    whenModal("NoTables", [&](QDialog* n) {
        seen = true;
        EXPECT_EQ(n->windowTitle(), "K&Z SQL");
        EXPECT_EQ(qobject_cast<QLabel*>(ui::dialogItem(n, 202))->text(), "KzNoTables");
        EXPECT_EQ(qobject_cast<QLabel*>(ui::dialogItem(n, 203))->text().toStdString(), database);
        click(n, 2);
    });
    std::string name;
    bool without = false;
    EXPECT_EQ(runTableList(nullptr, s, TableListMode::NewReportMaster, name, true, &without), kNoTablesCancel);
    EXPECT_TRUE(seen);
    EXPECT_EQ(name, "");
    EXPECT_TRUE(d.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Databases, SqlTableDialogs, ::testing::ValuesIn(test::sqlDatabases()),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
}  // namespace kz::sqldlg
