// The SQL designer's joins over the order-entry databases (SQLite, and
// PostgreSQL with its one owner): joins added, refused, changed and
// deleted on the record model (the other joins keeping their fields when a
// table's fields go); the join editor's rules on field types, pairs, match
// kinds and unmatched records; and the whole road with real clicks:
// two tables joined to the orders in the Joins dialogs, the report saved
// and run by kqdrun to CSV, its rows those of the database's own join.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "dialogs/sql/join_dialogs.h"
#include "dialogs/sql/join_editor.h"
#include "dialogs/sql/joins.h"
#include "dialogs/sql/sql_commands.h"
#include "dialogs/sql/sql_dialog_strings.h"
#include "document/kz_doc.h"
#include "document/report_codec.h"
#include "model/composite.h"
#include "model/table_slot.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/template_dialog.h"
#include "sql/sql_tables.h"
#include "tests/dialogs/dialogs_test_support.h"
#include "tests/dialogs/sql_document.h"
#include "tests/document/report_bytes.h"
#include "tests/sql/sql_databases.h"
#include "tests/support/csv_rows.h"
#include "tests/support/test_support.h"

namespace kz::sqldlg {
namespace {

using fields::test::click;
using fields::test::whenModal;
using test::reportBytes;
using test::SqlDatabase;

// The delete questions too answered as told and kept.
struct Answers : KeptAnswers<JoinPrompts> {
    bool confirmDelete(std::string_view caption, std::string_view question) override {
        shown.push_back(std::string(caption) + ": " + std::string(question));
        return yes;
    }
};

// A report of the orders table alone.
struct SqlJoins : SqlOrdersReport {
    int field(const std::string& name, int slot) const {
        for (std::size_t i = 0; i < model.fields.size(); ++i)
            if (model.fields[i]->name == name && model.fields[i]->tableSlot == slot && !model.fields[i]->isDuplicate())
                return static_cast<int>(i);
        return -1;
    }
    // The join of the orders' field to the table's field of the same name.
    JoinForm joinBy(const std::string& table, const std::string& name, int unmatched = kUnmatchedNone) const {
        JoinForm f;
        f.table = qualified(table);
        f.unmatched = unmatched;
        f.pairs.push_back({field(name, 0), name});
        return f;
    }
    std::string alias(int slot) const { return model.Slot(slot)->alias; }
};

TEST_P(SqlJoins, JoinsAreAddedRefusedAndDeletedKeepingTheOtherJoinsFields) {
    Answers a;
    JoinForm customers = joinBy("customers", "cust_id");
    ASSERT_TRUE(applyJoin(doc, model, tables, 0, customers, a).accepted) << ::testing::PrintToString(a.shown);
    EXPECT_FALSE(customers.alias.empty());  // the default alias
    JoinForm employees = joinBy("employees", "emp_id", kUnmatchedLeft);
    employees.alias = "EMP";
    ASSERT_TRUE(applyJoin(doc, model, tables, 0, employees, a).accepted) << ::testing::PrintToString(a.shown);
    EXPECT_TRUE(doc.modified);
    ASSERT_EQ(joinSlots(model).size(), 2u);
    const std::string o = alias(0), c = customers.alias;
    EXPECT_EQ(formatJoin(model, tables, 1), "join(" + o + ".cust_id, " + c + ".cust_id, skip)");
    EXPECT_EQ(formatJoin(model, tables, 2), "join(" + o + ".emp_id, EMP.emp_id, related-blank)");
    EXPECT_EQ(describeJoin(model, tables, 2).rfind("For each " + o + " record", 0), 0u);
    EXPECT_EQ(joinPositionOf(model, "emp"), 2);
    const std::string sent = tables.BuildSelectStatement(sql::BuildMode::Display).text;
    EXPECT_NE(sent.find("employees"), std::string::npos) << sent;

    // Refusals leave the report's bytes as they were: an alias in use, a
    // to-field the table lacks, a pair without from-field.
    const doc::Bytes before = reportBytes(doc);
    struct Refusal {
        JoinForm form;
        JoinFocus focus;
    };
    JoinForm taken = joinBy("products", "emp_id");
    taken.alias = "emp";
    taken.pairs = {{field("emp_id", 0), "prod_id"}};
    JoinForm lacking = joinBy("products", "cust_id");
    JoinForm fromless = joinBy("products", "prod_id");
    fromless.pairs = {{-1, "prod_id"}};
    for (Refusal r : {Refusal{taken, JoinFocus::Alias}, Refusal{lacking, JoinFocus::FromField},
                      Refusal{fromless, JoinFocus::FromField}}) {
        a.shown.clear();
        const JoinOkResult result = applyJoin(doc, model, tables, 0, r.form, a);
        EXPECT_FALSE(result.accepted);
        EXPECT_EQ(result.focus, r.focus) << ::testing::PrintToString(a.shown);
        EXPECT_EQ(a.shown.size(), 1u);
        EXPECT_EQ(joinSlots(model).size(), 2u);
        EXPECT_EQ(reportBytes(doc), before);
    }

    // Deleting the first join: declined, nothing changes; confirmed, the
    // customers' fields go and the employees' join keeps its own fields.
    a.yes = false;
    a.shown.clear();
    EXPECT_FALSE(deleteJoin(doc, model, tables, 1, a));
    ASSERT_EQ(a.shown.size(), 1u);  // the question, or the dependants when the table has a memo
    EXPECT_EQ(a.shown[0].rfind("Delete Join", 0), 0u) << a.shown[0];
    EXPECT_EQ(reportBytes(doc), before);
    a.yes = true;
    ASSERT_TRUE(deleteJoin(doc, model, tables, 1, a));
    ASSERT_EQ(joinSlots(model), std::vector<int>{2});
    const auto& pairs = tables.joinPairs(2);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, field("emp_id", 0));
    EXPECT_EQ(pairs[0].second, field("emp_id", 2));
    EXPECT_EQ(formatJoin(model, tables, 1), "join(" + o + ".emp_id, EMP.emp_id, related-blank)");
}

TEST_P(SqlJoins, AChangedJoinKeepsItsSlotAndATableChangeAsksForTheFieldsItLoses) {
    Answers a;
    JoinForm customers = joinBy("customers", "cust_id");
    customers.alias = "CUST";
    ASSERT_TRUE(applyJoin(doc, model, tables, 0, customers, a).accepted);
    // Two pairs and an outer join: the same table, nothing lost.
    JoinForm edited;
    ASSERT_TRUE(loadJoin(model, tables, 1, edited));
    EXPECT_EQ(edited.pairs, (std::vector<JoinPairForm>{{field("cust_id", 0), "cust_id", false}}));
    edited.pairs.push_back({field("memo", 0), "name"});
    edited.unmatched = kUnmatchedRight;
    ASSERT_TRUE(applyJoin(doc, model, tables, 1, edited, a).accepted) << ::testing::PrintToString(a.shown);
    EXPECT_EQ(tables.joinPairs(1).size(), 2u);
    EXPECT_EQ(tables.joinKind(1), sql::JoinKind::RightOuter);
    EXPECT_EQ(formatJoin(model, tables, 1), "join(" + alias(0) + ".cust_id..., CUST.cust_id..., initial-blank)");

    // Another table: the customers' fields on the layout would go. Declined,
    // the join stands as it was; accepted, the table is replaced.
    doc.fieldPlacements.push_back({field("city", 1)});
    const doc::Bytes before = reportBytes(doc);
    JoinForm employees = joinBy("employees", "emp_id");
    employees.alias = "CUST";
    a.yes = false;
    EXPECT_FALSE(applyJoin(doc, model, tables, 1, employees, a).accepted);
    EXPECT_EQ(a.shown.back(), "Edit Join");
    EXPECT_EQ(reportBytes(doc), before);
    EXPECT_EQ(model.Slot(1)->path, qualified("customers"));
    a.yes = true;
    ASSERT_TRUE(applyJoin(doc, model, tables, 1, employees, a).accepted) << ::testing::PrintToString(a.shown);
    EXPECT_EQ(model.Slot(1)->path, qualified("employees"));
    EXPECT_EQ(field("city", 1), -1);
    ASSERT_EQ(tables.joinPairs(1).size(), 1u);
    EXPECT_EQ(tables.joinPairs(1)[0].second, field("emp_id", 1));
}

// With TestJoin on, adding or deleting a join tries the report's statement
// once: a statement the data source refuses (a joined column gone from its
// table behind the report's back) shows the data source's message as a
// warning and the change stays. With it off nothing is tried.
TEST_P(SqlJoins, TestJoinTriesTheStatementAfterAJoinChangeAndKeepsTheChange) {
    Answers a;
    JoinForm customers = joinBy("customers", "cust_id");
    ASSERT_TRUE(applyJoin(doc, model, tables, 0, customers, a).accepted) << ::testing::PrintToString(a.shown);
    // The connection is read-only: the column goes from the report's side.
    model.GetFieldEntry(tables.joinPairs(1).front().second)->name = "gone_id";

    std::vector<std::pair<int, std::string>> messages;
    const MessageHandler kept = setMessageHandler([&messages](int type, std::string_view text) {
        messages.emplace_back(type, std::string(text));
        return kIdOk;
    });
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "TestJoin on" : "TestJoin off");
        session().settings.testJoin = on;
        messages.clear();
        JoinForm employees = joinBy("employees", "emp_id");
        ASSERT_TRUE(applyJoin(doc, model, tables, 0, employees, a).accepted) << ::testing::PrintToString(a.shown);
        EXPECT_EQ(joinSlots(model).size(), 2u);
        ASSERT_TRUE(deleteJoin(doc, model, tables, 2, a));
        EXPECT_EQ(joinSlots(model).size(), 1u);
        if (!on) {
            EXPECT_TRUE(messages.empty()) << ::testing::PrintToString(messages);
            continue;
        }
        ASSERT_EQ(messages.size(), 2u) << ::testing::PrintToString(messages);
        for (const auto& [type, text] : messages) {
            EXPECT_EQ(type, kMsgWarning);
            EXPECT_NE(text.find("gone_id"), std::string::npos) << text;
        }
    }
    setMessageHandler(kept);
}

TEST_P(SqlJoins, TheEditorOffersToFieldsOfTheFromFieldsTypeAndKeepsItsRules) {
    JoinEditor e(model, tables, 0);
    ASSERT_EQ(e.begin(), 0u);
    EXPECT_FALSE(e.okEnabled());
    EXPECT_EQ(e.relatedTableName(), " (None)");  // a new join has no related table yet
    EXPECT_FALSE(e.joinHelpReady());
    EXPECT_EQ(e.setTable(qualified("customers")), "");
    EXPECT_EQ(e.relatedTableName(), qualified("customers"));
    // The master table is the one from-table shown: Join Help has its two
    // tables before any from-field is chosen.
    EXPECT_TRUE(e.joinHelpReady());
    EXPECT_FALSE(e.form().alias.empty());
    // No pair yet: nothing to match approximately.
    EXPECT_FALSE(e.approximateEnabled());
    e.setMatch(kMatchHigh);
    EXPECT_EQ(e.form().match, kMatchExact);
    // A numeric from-field takes the to-field of its name; a date one
    // drops it and offers the dates only; a text one the texts.
    ASSERT_EQ(e.chooseFrom(field("cust_id", 0)), 0u);
    EXPECT_EQ(e.currentTo(), "cust_id");
    EXPECT_TRUE(e.okEnabled());
    EXPECT_TRUE(e.approximateEnabled());
    struct Case {
        const char* from;
        std::vector<std::string> offered, refused;
    };
    for (const Case& c :
         {Case{"order_date", {"since"}, {"cust_id", "name"}}, Case{"memo", {"name", "city"}, {"cust_id", "since"}},
          Case{"total", {"cust_id", "credit_limit"}, {"name", "since"}}}) {
        ASSERT_EQ(e.chooseFrom(field(c.from, 0)), 0u) << c.from;
        const std::vector<std::string> names = e.toChoices();
        for (const std::string& n : c.offered)
            EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << c.from << " " << n;
        for (const std::string& n : c.refused)
            EXPECT_EQ(std::find(names.begin(), names.end(), n), names.end()) << c.from << " " << n;
    }
    EXPECT_EQ(e.currentTo(), "");  // the date's to-field went with the type
    EXPECT_FALSE(e.okEnabled());
    ASSERT_EQ(e.chooseTo("credit_limit"), 0u);

    // Approximate: no unmatched records kept.
    e.setUnmatched(kUnmatchedLeft);
    e.setMatch(kMatchHigh);
    EXPECT_EQ(e.form().unmatched, kUnmatchedNone);
    EXPECT_FALSE(e.unmatchedEnabled());
    // Two pairs: exact only.
    e.expand();
    EXPECT_EQ(e.line(), 1);  // the new-pair line
    ASSERT_EQ(e.chooseFrom(field("cust_id", 0)), 0u);
    EXPECT_EQ(e.form().pairs.size(), 2u);
    EXPECT_EQ(e.form().match, kMatchExact);
    EXPECT_FALSE(e.approximateEnabled());
    e.setMatch(kMatchLow);
    EXPECT_EQ(e.form().match, kMatchExact);
    EXPECT_EQ(e.fromLines().back(), "");
    // Up to ten pairs.
    for (int i = 2; i < kMaxJoinPairs; ++i) {
        e.selectLine(i);
        ASSERT_EQ(e.chooseFrom(field("order_id", 0)), 0u);
    }
    e.selectLine(kMaxJoinPairs);
    EXPECT_EQ(e.chooseFrom(field("order_id", 0)), unsigned{kStrTooManyJoinPairs});
    EXPECT_EQ(e.form().pairs.size(), std::size_t{kMaxJoinPairs});
    e.selectLine(3);
    EXPECT_TRUE(e.deleteEnabled());
    e.deletePair();
    EXPECT_EQ(e.form().pairs.size(), std::size_t{kMaxJoinPairs - 1});
    EXPECT_EQ(e.line(), 2);
    // Another table drops every to-field and keeps the from-fields.
    ASSERT_EQ(e.setTable(qualified("employees")), "");
    EXPECT_EQ(e.form().pairs.size(), std::size_t{kMaxJoinPairs - 1});
    for (const JoinPairForm& p : e.form().pairs) EXPECT_EQ(p.to, "");
    EXPECT_EQ(e.fromTableAlias(), alias(0));
}

TEST_P(SqlJoins, OuterJoinsFollowTheDataSourcesStyle) {
    Answers a;
    JoinForm customers = joinBy("customers", "cust_id", kUnmatchedLeft);
    ASSERT_TRUE(applyJoin(doc, model, tables, 0, customers, a).accepted);
    // Full outer-join styles allow every combination; none allows none.
    EXPECT_TRUE(outerJoinAllowed(model, tables, 1, 0, -1));
    EXPECT_FALSE(outerJoinAllowed(model, tables, 7, 0, -1));
    // A restricted style: a second outer join on the orders is refused, the
    // edited join itself is not counted, an outer-joined table takes none.
    EXPECT_FALSE(outerJoinAllowed(model, tables, 6, 0, -1));
    EXPECT_TRUE(outerJoinAllowed(model, tables, 6, 0, 1));
    EXPECT_FALSE(outerJoinAllowed(model, tables, 6, 1, -1));
}

// The caption and the Database menu follow the report: the data source in
// the caption; on a user statement Master Table reads as the statement's
// entry and Joins is off.
TEST_P(SqlJoins, TheCaptionNamesTheDataSourceAndTheMenuFollowsTheStatement) {
    SqlCommands commands([this] { return &doc; }, nullptr, std::string());
    doc.reportOpen = true;
    doc.titleName = "orders.kqd";
    EXPECT_EQ(commands.windowTitle("K&Z SQL"), GetParam().dsn + " - orders.kqd - K&Z SQL");
    EXPECT_EQ(commands.menuText(kCmdMasterTable), "&Master Table...");
    EXPECT_EQ(commands.menuText(kCmdShowSql), "");
    EXPECT_TRUE(commands.canAct(kCmdJoins));
    std::string error;
    ASSERT_TRUE(tables.SetUserStatement("select * from orders", false, &error)) << error;
    EXPECT_EQ(commands.menuText(kCmdMasterTable), "S&QL select...");
    EXPECT_FALSE(commands.canAct(kCmdJoins));
    tables.session().SetCurrentDataSource("");
    doc.reportOpen = false;
    EXPECT_EQ(commands.windowTitle("K&Z SQL"), "K&Z SQL");
}

INSTANTIATE_TEST_SUITE_P(Databases, SqlJoins, ::testing::ValuesIn(test::sqlDatabases()),
                         [](const auto& info) { return info.param.name(); });

// ---- the dialogs, end to end

// Picks the entry of a closed list that holds the text by the arrow keys.
void choose(QDialog* d, int id, const std::string& text) {
    auto* box = qobject_cast<QComboBox*>(ui::dialogItem(d, id));
    box->setFocus();
    for (int i = 0; i <= box->count() && !box->currentText().startsWith(QString::fromStdString(text + " ")); ++i)
        QTest::keyClick(box, box->currentIndex() < 0 ? Qt::Key_Home : Qt::Key_Down);
    ASSERT_TRUE(box->currentText().startsWith(QString::fromStdString(text + " "))) << text;
}

void chooseTable(QDialog* d, const std::string& table) {
    whenModal("ListTables", [table](QDialog* list) {
        auto* l = qobject_cast<QListWidget*>(ui::dialogItem(list, 200));
        const auto found = l->findItems(QString::fromStdString(table), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << table;
        const QPoint at = l->visualItemRect(found.front()).center();
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, at);
    });
    click(d, 203);
}

// The data rows of a CSV text (see csvRows): its first line names the
// columns.
std::vector<std::string> dataRows(const std::string& text) {
    std::vector<std::string> rows = test::csvRows(text);
    if (!rows.empty()) rows.erase(rows.begin());
    return rows;
}

// New Join grows when its options are shown: opened over a frame that
// fills the screen, it stays within the screen's work area, the options
// whole on it.
TEST_P(SqlJoins, NewJoinWithItsOptionsStaysOnTheScreen) {
    QWidget frame;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    frame.setGeometry(area);
    frame.show();
    QRect closed, opened;
    whenModal("SqlDRelate", [&](QDialog* d) {
        closed = d->frameGeometry();
        click(d, 214);
        EXPECT_TRUE(ui::dialogItem(d, 215)->isVisible());
        opened = d->frameGeometry();
        for (const int id : {215, 216, 206, 210}) {
            QWidget* w = ui::dialogItem(d, id);
            const QRect shown(w->mapToGlobal(QPoint(0, 0)), w->size());
            EXPECT_TRUE(area.contains(shown)) << id;
        }
        click(d, 2);
    });
    EXPECT_FALSE(runJoinEditor(&frame, doc, model, tables, 0));
    EXPECT_GT(opened.height(), closed.height());
    EXPECT_TRUE(area.contains(opened)) << opened.top() << "+" << opened.height() << " in " << area.height();
}

// A second pair makes the join exact: Approximate disabled, and High and
// Low Match cleared as well as disabled, so the editor shows no match
// kind that the join does not have.
TEST_P(SqlJoins, ASecondPairClearsTheApproximateMatchButtons) {
    whenModal("SqlDRelate", [](QDialog* d) {
        choose(d, 201, "cust_id");
        chooseTable(d, "customers");
        click(d, 214);
        auto* approximate = qobject_cast<QRadioButton*>(ui::dialogItem(d, 207));
        auto* high = qobject_cast<QRadioButton*>(ui::dialogItem(d, 208));
        auto* low = qobject_cast<QRadioButton*>(ui::dialogItem(d, 209));
        approximate->click();
        EXPECT_TRUE(high->isChecked());
        choose(d, 201, "order_id");
        EXPECT_FALSE(approximate->isEnabled());
        EXPECT_FALSE(approximate->isChecked());
        EXPECT_FALSE(high->isEnabled());
        EXPECT_FALSE(high->isChecked());
        EXPECT_FALSE(low->isChecked());
        click(d, 2);
    });
    EXPECT_FALSE(runJoinEditor(nullptr, doc, model, tables, 0));
}

// A join whose to-field went from its table (the column renamed in the
// database) comes back with a placeholder: Edit Join shows it chosen,
// says "To-field is no longer in table" when it is chosen again and
// stores the join only once another to-field is chosen.
TEST_P(SqlJoins, ALostToFieldIsOfferedAndRefusedUntilAnotherIsChosen) {
    Answers a;
    JoinForm customers = joinBy("customers", "cust_id");
    customers.alias = "CUST";
    ASSERT_TRUE(applyJoin(doc, model, tables, 0, customers, a).accepted) << ::testing::PrintToString(a.shown);
    model.GetFieldEntry(field("cust_id", joinSlotAt(model, 1)))->name = "gone_id";
    test::TempDir dir;
    const std::string file = (dir / "lost.kqd").string();
    ASSERT_EQ(doc.SaveReportFile(file), Outcome::Done) << ::testing::PrintToString(shown);

    SqlDocument r;
    r.doc.edition = Edition::Sql;
    expr::setCompilerEdition(r.model, Edition::Sql);
    ASSERT_EQ(r.tables.session().ConnectDataSource(GetParam().dsn, false), 1);
    r.tables.session().SetCurrentDataSource(GetParam().dsn);
    ASSERT_EQ(r.doc.OpenReportFile(file), Outcome::Done) << ::testing::PrintToString(r.shown);
    const int slot = joinSlotAt(r.model, 1);
    ASSERT_GT(slot, 0);
    // Picks the to-field of the text by the arrow keys, as a user does:
    // from another entry, so that reaching it chooses it.
    const auto chooseTo = [](QDialog* d, const QString& text) {
        auto* box = qobject_cast<QComboBox*>(ui::dialogItem(d, 205));
        const int wanted = box->findText(text);
        ASSERT_GE(wanted, 0) << text.toStdString();
        box->setFocus();
        if (box->currentIndex() == wanted) QTest::keyClick(box, wanted > 0 ? Qt::Key_Up : Qt::Key_Down);
        for (int i = 0; i < box->count() && box->currentIndex() != wanted; ++i)
            QTest::keyClick(box, box->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(box->currentText(), text);
    };
    whenModal("SqlDRelate", [&](QDialog* d) {
        auto* to = qobject_cast<QComboBox*>(ui::dialogItem(d, 205));
        EXPECT_EQ(to->currentText(), "?_gone_id");
        EXPECT_FALSE(ui::dialogItem(d, 1)->isEnabled());
        r.shown.clear();
        chooseTo(d, "?_gone_id");
        EXPECT_NE(std::find(r.shown.begin(), r.shown.end(), "To-field is no longer in table"), r.shown.end())
            << ::testing::PrintToString(r.shown);
        EXPECT_FALSE(ui::dialogItem(d, 1)->isEnabled());
        chooseTo(d, "cust_id");
        EXPECT_TRUE(ui::dialogItem(d, 1)->isEnabled());
        click(d, 1);
    });
    ASSERT_TRUE(runJoinEditor(nullptr, r.doc, r.model, r.tables, 1));
    const auto& pairs = r.tables.joinPairs(slot);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(r.model.GetFieldEntry(pairs[0].second)->name, "cust_id");
    EXPECT_FALSE(isMissingField(*r.model.GetFieldEntry(pairs[0].second)));
}

TEST_P(SqlJoins, TablesJoinedInTheDialogsRunAsTheDatabasesOwnJoin) {
    // Joins: customers by the orders' customer, then employees by the
    // orders' employee; the editor offers the to-field of the same name.
    whenModal("SqlDRelate", [this](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "New Join");
        EXPECT_FALSE(ui::dialogItem(d, 1)->isEnabled());
        EXPECT_FALSE(ui::dialogItem(d, 215)->isVisible());
        choose(d, 201, "cust_id");
        chooseTable(d, "customers");
        EXPECT_EQ(qobject_cast<QComboBox*>(ui::dialogItem(d, 205))->currentText(), "cust_id");
        auto* aliasEdit = qobject_cast<QLineEdit*>(ui::dialogItem(d, 204));
        aliasEdit->selectAll();
        QTest::keyClicks(aliasEdit, "CUST");
        whenModal("SqlDRel", [this](QDialog* rel) {
            auto* joins = qobject_cast<QListWidget*>(ui::dialogItem(rel, 200));
            ASSERT_EQ(joins->count(), 1);
            EXPECT_EQ(joins->item(0)->text().toStdString(), "join(" + alias(0) + ".cust_id, CUST.cust_id, skip)");
            whenModal("SqlDRelate", [](QDialog* d2) {
                choose(d2, 201, "emp_id");
                chooseTable(d2, "employees");
                QTest::keyClick(d2, Qt::Key_Return);
            });
            click(rel, 202);
            EXPECT_EQ(joins->count(), 2);
            // Cancel in the editor changes nothing.
            whenModal("SqlDRelate", [](QDialog* d3) {
                EXPECT_EQ(d3->windowTitle(), "Edit Join");
                click(d3, 2);
            });
            const QPoint second = joins->visualItemRect(joins->item(1)).center();
            QTest::mouseClick(joins->viewport(), Qt::LeftButton, {}, second);
            QTest::mouseDClick(joins->viewport(), Qt::LeftButton, {}, second);
            click(rel, 2);
        });
        click(d, 1);
    });
    ASSERT_TRUE(runJoinsDialog(nullptr, doc, model, tables));
    EXPECT_TRUE(shown.empty()) << shown.front();
    ASSERT_EQ(joinSlots(model).size(), 2u);

    // A report of three columns, one of each table, sorted by the order.
    const int order = field("order_id", 0), name = field("name", 1);
    const int last = field("last_name", joinSlotAt(model, 2));
    ASSERT_GE(name, 0);
    ASSERT_GE(last, 0);
    doc.fieldPlacements.clear();
    int column = 0;
    for (const int f : {order, name, last}) {
        doc::FieldPlacement p;
        p.field = f;
        p.line = 5;  // the record line of the instant report
        p.left = column;
        p.column = column;
        doc.fieldPlacements.push_back(p);
        column += 45;
    }
    doc.sortFields.fill(-1);
    doc.sortFields[0] = order;
    test::TempDir dir;
    const std::string file = (dir / "joined.kqd").string();
    ASSERT_EQ(doc.SaveReportFile(file), Outcome::Done) << ::testing::PrintToString(shown);

    // kqdrun runs the saved report to CSV.
    const std::string csv = (dir / "joined.csv").string();
    test::writeFile(dir / "keys.txt", "RI_REPORT=" + file + "\nRI_PRINTER=CSV\nRI_OUTFILE=" + csv + "\nRI_DISPERR=N\n");
    const char* build = std::getenv("KZ_BUILD_DIR");
    const std::string kqdrun = std::string(build ? build : ".") + "/bin/kqdrun";
    const std::string env = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (dir / "config").string() + "' ";
    ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && " + env + "timeout 120 '" + kqdrun + "' keys.txt > '" +
                           (dir / "log.txt").string() + "' 2>&1")
                              .c_str()),
              0)
        << test::readFile(dir / "log.txt") << test::readFile(dir / "kqdrun.out");
    const std::vector<std::string> got = dataRows(test::readFile(csv));
    const std::string reference = test::referenceCsv(
        GetParam(),
        "select o.order_id, c.name, e.last_name from orders o join customers c on c.cust_id = o.cust_id "
        "join employees e on e.emp_id = o.emp_id order by o.order_id;");
    // psql names the columns on a first line; sqlite3 does not.
    const std::vector<std::string> want = dataRows(GetParam().postgres ? reference : "names\n" + reference);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.size(), 2000u);
    EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace kz::sqldlg
