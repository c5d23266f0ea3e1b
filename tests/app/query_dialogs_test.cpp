// The report's query through its dialogs, over a saved report of a table
// with a text, a number and a date field: the query list's lines and what
// OK stores, the editor's refusals with their messages, and the two worked
// with real keys and clicks - a query written line by line, read back into
// the editor, and Cancel leaving the report's bytes as they were.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "dialogs/data/query_editor.h"
#include "dialogs/data/query_list.h"
#include "dialogs/data/query_list_dialog.h"
#include "document/report_codec.h"
#include "expr/query/query_text.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/template_dialog.h"
#include "tests/app/dialog_driving.h"
#include "tests/app/saved_city_report.h"

namespace kz {
namespace {

using data::QueryEditCommand;
using expr::QueryLine;
using test::control;
using test::press;
using test::reportBytes;
using test::type;
using test::whenUp;

// Steps a closed list down by the arrow key until it shows the text.
void choose(QDialog* d, int id, const QString& text) {
    auto* box = control<QComboBox>(d, id);
    box->setFocus();
    for (int i = 0; i <= box->count() && !box->currentText().trimmed().endsWith(text); ++i)
        QTest::keyClick(box, box->currentIndex() < 0 ? Qt::Key_Home : Qt::Key_Down);
    ASSERT_TRUE(box->currentText().trimmed().endsWith(text)) << text.toStdString();
}
// A list item picked by typing its first characters (the date lists'
// blank item, met on the way by the arrow keys, would empty the row).
void typeAhead(QDialog* d, int id, const char* text) {
    auto* box = control<QComboBox>(d, id);
    box->setFocus();
    QTest::keyClicks(box, text);
    ASSERT_EQ(box->currentText().toStdString(), text);
}
// The year lists take typing.
void typeYear(QDialog* d, int id, const char* text) {
    QLineEdit* edit = control<QComboBox>(d, id)->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

QueryLine line(int field, int op, std::string text, std::uint8_t connective = 0) {
    QueryLine l;
    l.fieldId = field;
    l.op = static_cast<std::uint8_t>(op);
    l.valueText = std::move(text);
    l.connective = connective;
    return l;
}

class QueryDialogs : public ::testing::Test {
protected:
    test::TempDir dir;
    SavedCityReport report;
    std::vector<std::string> messages;
    MessageHandler old;
    int city = -1, amount = -1, due = -1;

    void SetUp() override {
        ui::addTemplateFolder((test::sourceFile("resources") / "ui").string());
        old = setMessageHandler([this](int, std::string_view t) {
            messages.emplace_back(t);
            return int(kIdOk);
        });
        report.open(dir.path(), doctest::dbfTable({{"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 9, 2}, {"DUE", 'D', 8, 0}}),
                    {"Oslo      1234.5020010115", "Rome       -98.2519991231", "Lima        10.0020010301"});
        ASSERT_FALSE(HasFatalFailure());
        report.doc.programIntl.shortDate = "MM/dd/yyyy";
        city = field("CITY");
        amount = field("AMOUNT");
        due = field("DUE");
        report.doc.modified = false;
    }
    void TearDown() override { setMessageHandler(old); }
    int field(const char* name) { return report.model.GetFieldIndex(report.model.FindFieldByName(name)); }
    expr::QueryEnvironment env() {
        expr::QueryEnvironment e;
        e.intl = report.doc.programIntl;
        return e;
    }
    std::vector<QueryLine> stored() {
        std::vector<QueryLine> lines;
        expr::DecodeQueryCondition(report.model, env(), lines);
        return lines;
    }
    bool runList() { return data::runQueryListDialog(nullptr, &report.doc, report.model, {}); }
};

TEST_F(QueryDialogs, TheListsLinesConnectivesAndWhatOkStores) {
    data::QueryListModel list(report.model, env());
    EXPECT_TRUE(list.lines().empty());
    list.finishEdit(QueryEditCommand::Insert, line(city, 1, "\"Oslo\""));
    // Inserting before the first line gives the old first line "and".
    list.setCurrent(0);
    list.finishEdit(QueryEditCommand::Insert, line(amount, 3, "100"));
    ASSERT_EQ(list.lines().size(), 2u);
    EXPECT_EQ(list.lines()[0].connective, 0);
    EXPECT_EQ(list.lines()[1].connective, 1);
    EXPECT_EQ(list.description(1), "and CITY is equal to \"Oslo\"");
    EXPECT_FALSE(list.connectiveAllowed(QueryEditCommand::Insert));
    EXPECT_TRUE(list.connectiveAllowed(QueryEditCommand::Append));
    EXPECT_EQ(list.workLine(QueryEditCommand::Append).op, 0);

    // Unbalanced brackets fail on line 1, whatever line holds them.
    QueryLine open = list.lines()[1];
    open.openBrackets = 1;
    list.setCurrent(1);
    list.finishEdit(QueryEditCommand::Edit, open);
    data::QueryCheck c = list.check();
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.message, 920u);
    EXPECT_EQ(c.line, 0);
    open.openBrackets = 0;
    list.setCurrent(1);
    list.finishEdit(QueryEditCommand::Edit, open);

    // Deleting the first line takes the connective off the new first one.
    list.setCurrent(0);
    list.removeCurrent();
    EXPECT_EQ(list.lines()[0].connective, 0);
    EXPECT_EQ(list.description(0), "CITY is equal to \"Oslo\"");
    EXPECT_TRUE(list.apply(&report.doc).ok);
    EXPECT_TRUE(report.doc.modified);
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0].valueText, "\"Oslo\"");

    // No lines remove the query; the report is marked only when there was one.
    report.doc.modified = false;
    data::QueryListModel again(report.model, env());
    again.removeCurrent();
    EXPECT_TRUE(again.apply(&report.doc).ok);
    EXPECT_TRUE(report.model.query.code.empty());
    EXPECT_TRUE(report.doc.modified);
    report.doc.modified = false;
    data::QueryListModel none(report.model, env());
    EXPECT_TRUE(none.apply(&report.doc).ok);
    EXPECT_FALSE(report.doc.modified);

    // A line whose field is gone reads "???" and fails with "Field is missing".
    data::QueryListModel gone(report.model, env());
    gone.finishEdit(QueryEditCommand::Insert, line(-1, 1, "1"));
    EXPECT_EQ(gone.description(0), "??? is equal to 1");
    EXPECT_EQ(gone.check().message, 900u);
}

TEST_F(QueryDialogs, EditorOkRefusalsAndTheLineItStores) {
    data::QueryEditorContext context;
    const expr::QueryEnvironment e = env();
    const auto ok = [&](data::QueryEditorInput in, QueryLine& l) {
        return data::storeQueryLine(report.model, e, context, in, l);
    };
    data::QueryEditorInput in;
    in.op = 1;
    QueryLine l;
    EXPECT_EQ(ok(in, l).message, 631u);  // no field
    EXPECT_EQ(ok(in, l).focus, data::QueryOkFocus::Subject);
    in.subjectField = amount;
    in.openBrackets = "((x";
    EXPECT_EQ(ok(in, l).message, 760u);
    in.openBrackets = "((";
    in.closeBrackets = ")(";
    EXPECT_EQ(ok(in, l).message, 761u);
    EXPECT_EQ(l.openBrackets, 2);
    in.closeBrackets = "";
    // The line check's statuses come with their text and the value's place.
    const struct Case {
        int field, op;
        const char* value;
        unsigned message;
        int position;
    } cases[] = {
        {amount, 1, "abc", 910, 0},   {amount, 7, "5,1", 918, -1},
        {city, 1, "\"Oslo", 901, -1}, {due, 3, "{13/45/2001}", 906, 0},
        {amount, 1, "1, 2", 914, -1}, {amount, 1, "", 0, -1},
        {city, 3, "\"M\"", 0, -1},    {due, 7, "{1/1/2000},{12/31/2001}", 0, -1},
    };
    for (const Case& c : cases) {
        in.subjectField = c.field;
        in.op = c.op;
        in.values = {};
        const data::QueryValueType t = data::queryValueTypeOf(report.model.GetFieldEntry(c.field)->fieldFlags);
        // The value box holds the text as typed: numbers as they are, the
        // rest through the same builder as OK, bypassed here by its text.
        QueryLine checked;
        checked.fieldId = c.field;
        checked.op = static_cast<std::uint8_t>(c.op);
        checked.valueText = c.value;
        expr::QueryStatus status;
        int position = -2;
        const bool valid = expr::ParseQueryCondition(report.model, e, checked, status, position);
        EXPECT_EQ(valid ? 0u : expr::queryStatusTextId(status), c.message) << c.value;
        if (!valid) {
            EXPECT_EQ(position, c.position) << c.value;
        }
        if (t == data::QueryValueType::Numeric && c.op < 7) {
            in.values.value = c.value;
            const data::QueryOkResult r = ok(in, l);
            EXPECT_EQ(r.accepted, c.message == 0) << c.value;
            EXPECT_EQ(r.message, c.message) << c.value;
            if (!r.accepted) {
                EXPECT_EQ(r.focus, data::QueryOkFocus::ValueBox);
                EXPECT_EQ(r.errorPosition, position);
            }
        }
    }
    // A compared-to field: its name, and its index once checked.
    in.subjectField = amount;
    in.op = 4;
    in.comparedField = city;
    in.connectiveAllowed = true;
    in.orChosen = true;
    const data::QueryOkResult r = ok(in, l);
    EXPECT_FALSE(r.accepted);
    EXPECT_EQ(r.message, 908u);  // "Field types do not match"
    EXPECT_EQ(l.valueText, "CITY");
    in.comparedField = -1;
    in.values.value = "7";
    EXPECT_TRUE(ok(in, l).accepted);
    EXPECT_EQ(l.connective, 2);
    EXPECT_EQ(l.valueText, "7");
}

TEST_F(QueryDialogs, OperatorsFieldsAndControlsByType) {
    using data::QueryValueType;
    EXPECT_EQ(data::queryOperatorsFor(QueryValueType::Logical, false), (std::vector<int>{1, 2}));
    EXPECT_EQ(data::queryOperatorsFor(QueryValueType::Memo, false), (std::vector<int>{1, 2, 9, 10}));
    EXPECT_EQ(data::queryOperatorsFor(QueryValueType::Date, false).size(), 10u);
    EXPECT_EQ(data::queryOperatorsFor(QueryValueType::Character, true).size(), 14u);
    EXPECT_EQ(data::queryOperatorsFor(QueryValueType::Numeric, true).back(), 14);

    const FieldEntry& dueEntry = *report.model.GetFieldEntry(due);
    data::QueryEditorContext context;
    EXPECT_TRUE(data::isQueryFieldCandidate(report.model, dueEntry, -1));
    EXPECT_FALSE(data::isComparedFieldCandidate(report.model, dueEntry, dueEntry, 1, context));
    EXPECT_FALSE(data::isComparedFieldCandidate(report.model, *report.model.GetFieldEntry(city), dueEntry, 1, context));
    FieldEntry duplicate;
    duplicate.name = "DUE";
    duplicate.fieldFlags = kFfDate | kFfDuplicate;
    EXPECT_FALSE(data::isQueryFieldCandidate(report.model, duplicate, -1));
    EXPECT_FALSE(data::isComparedFieldCandidate(report.model, duplicate, dueEntry, 1, context));
    // A memo subject takes text fields, and only for "equal to" and "not equal to".
    FieldEntry memo;
    memo.name = "NOTES";
    memo.fieldFlags = kFfMemo;
    EXPECT_TRUE(data::isComparedFieldCandidate(report.model, *report.model.GetFieldEntry(city), memo, 2, context));
    EXPECT_FALSE(data::isComparedFieldCandidate(report.model, *report.model.GetFieldEntry(city), memo, 9, context));

    const struct Case {
        QueryValueType type;
        int op;
        unsigned groups, prompt;
    } cases[] = {
        {QueryValueType::Logical, 1, data::kShowTrueFalse | data::kShowField, 2654},
        {QueryValueType::Date, 8, data::kShowFromTo | data::kShowFromToDates, 2655},
        {QueryValueType::DateTime, 9, data::kShowEntryDate | data::kShowEntryTime | data::kShowList, 2659},
        {QueryValueType::DateTime, 4, data::kShowValueDate | data::kShowValueTime | data::kShowField, 2660},
        {QueryValueType::Numeric, 3, data::kShowValueBox | data::kShowField, 2663},
        {QueryValueType::Time, 7, data::kShowFromToBoxes, 2664},
        {QueryValueType::Memo, 10, data::kShowEntryBox | data::kShowList, 2665},
    };
    for (const Case& c : cases) {
        const data::QueryValueLayout l = data::queryValueLayout(c.type, c.op, false);
        EXPECT_EQ(l.groups & c.groups, c.groups) << c.prompt;
        EXPECT_EQ(l.prompt, c.prompt);
    }
    EXPECT_EQ(data::queryValueLayout(QueryValueType::Numeric, 13, true).groups, 0u);
}

// An empty query opens the editor of its first line at once; cancelling it
// cancels the query, and the report's bytes stay as they were.
TEST_F(QueryDialogs, CancellingTheFirstLineOfAnEmptyQueryCancelsTheQuery) {
    const doc::Bytes before = reportBytes(report.doc);
    bool edited = false;
    whenUp("DQEdit", [&](QDialog* d) {
        edited = true;
        EXPECT_EQ(d->windowTitle(), "Insert Selection Rule");
        EXPECT_FALSE(control<QComboBox>(d, 201)->isEnabled());  // the first line takes no connective
        EXPECT_FALSE(control<QPushButton>(d, 1)->isEnabled());
        EXPECT_EQ(control<QLabel>(d, 200)->text(), "Select a comparison field");
        choose(d, 214, "CITY");
        type(d, 1079, "Oslo");
        press(d, 2);
    });
    EXPECT_FALSE(runList());
    EXPECT_TRUE(edited);
    EXPECT_EQ(reportBytes(report.doc), before);
    EXPECT_FALSE(report.doc.modified);
}

// The viewers ask for the query before a run starting from none: OK of
// the first line's editor without a field runs the report without a query;
// once a field is chosen, OK waits for an operator as in the designer.
TEST_F(QueryDialogs, AViewersEmptyQueryMayBeLeftWithoutALine) {
    report.doc.viewerMode = true;
    bool edited = false;
    whenUp("DQEdit", [&](QDialog* d) {
        edited = true;
        EXPECT_TRUE(control<QPushButton>(d, 1)->isEnabled());
        press(d, 1);
    });
    EXPECT_TRUE(runList());
    EXPECT_TRUE(edited);
    EXPECT_TRUE(stored().empty());

    whenUp("DQEdit", [&](QDialog* d) {
        choose(d, 214, "CITY");
        EXPECT_FALSE(control<QPushButton>(d, 1)->isEnabled());
        press(d, 2);
    });
    EXPECT_FALSE(runList());
}

// A field the report dictionary keeps out of the viewers' queries is
// offered by the designer's editor, not by a viewer's, neither as the
// subject nor as the field compared to.
TEST_F(QueryDialogs, TheViewersLeaveOutFieldsTheDictionaryKeepsFromTheirQueries) {
    report.model.GetFieldEntry(city)->optionFlags |= 0x2;
    for (const bool viewer : {false, true}) {
        report.doc.viewerMode = viewer;
        bool offered = !viewer;
        whenUp("DQEdit", [&](QDialog* d) {
            auto* subjects = control<QComboBox>(d, 214);
            offered = false;
            for (int i = 0; i < subjects->count(); ++i) offered = offered || subjects->itemText(i).endsWith("CITY");
            press(d, 2);
        });
        EXPECT_FALSE(runList());
        EXPECT_EQ(offered, !viewer) << viewer;

        FieldEntry town;
        town.name = "TOWN";
        town.optionFlags = 0x2;
        data::QueryEditorContext context;
        context.viewer = viewer;
        EXPECT_EQ(data::isComparedFieldCandidate(report.model, town, *report.model.GetFieldEntry(city), 1, context),
                  !viewer);
    }
}

// A two-line query written with keys and clicks: a text value, then "or" a
// date range chosen in the month, day and year lists; the list shows it in
// plain words, OK stores it, and the editor reads it back.
TEST_F(QueryDialogs, AQueryWrittenLineByLineIsStoredAndReadBack) {
    bool appended = false;
    whenUp("DQEdit", [&](QDialog* d) {
        choose(d, 214, "CITY");
        // Compact until an operator is chosen.
        EXPECT_FALSE(d->findChild<QWidget*>("valueArea")->isVisible());
        choose(d, 204, "equal to");
        EXPECT_TRUE(control<QLineEdit>(d, 1079)->isVisible());
        EXPECT_FALSE(control<QLineEdit>(d, 1016)->isVisible());
        EXPECT_EQ(control<QLabel>(d, 200)->text(), "Select a field or enter a string value without quotes");
        type(d, 1079, "Lima");
        whenUp("DQList", [&](QDialog* list) {
            EXPECT_EQ(control<QListWidget>(list, 200)->item(0)->text(), "CITY is equal to \"Lima\"");
            whenUp("DQEdit", [&](QDialog* e) {
                appended = true;
                EXPECT_EQ(e->windowTitle(), "Append Selection Rule");
                EXPECT_TRUE(control<QComboBox>(e, 201)->isEnabled());
                choose(e, 201, "or");
                choose(e, 214, "DUE");
                choose(e, 204, "in the range");
                EXPECT_EQ(control<QLabel>(e, 200)->text(), "Enter FROM and TO date values");
                // A blank day is refused with its message, and the editor stays.
                typeAhead(e, 1115, "12");
                typeYear(e, 1117, "1999");
                typeAhead(e, 1087, "03");
                typeAhead(e, 1088, "1");
                typeYear(e, 1106, "2001");
                press(e, 1);
                EXPECT_TRUE(e->isVisible());
                // The day typed with its leading zero finds "1".
                auto* day = control<QComboBox>(e, 1116);
                day->setFocus();
                QTest::keyClicks(day, "01");
                EXPECT_EQ(day->currentText(), "1");
                press(e, 1);
            });
            press(list, 202);
            EXPECT_EQ(control<QListWidget>(list, 200)->count(), 2);
            EXPECT_EQ(control<QListWidget>(list, 200)->item(1)->text().toStdString(),
                      "or DUE is in the range {12/1/1999},{3/1/2001}");
            press(list, 1);
        });
        press(d, 1);
    });
    EXPECT_TRUE(runList());
    EXPECT_TRUE(appended);
    EXPECT_EQ(messages, std::vector<std::string>{"Invalid date value"});
    EXPECT_TRUE(report.doc.modified);
    const std::vector<QueryLine> lines = stored();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].connective, 2);
    EXPECT_EQ(lines[1].op, 7);

    // Edit: the stored dates come back into their lists; Cancel keeps all.
    const doc::Bytes before = reportBytes(report.doc);
    bool read = false;
    whenUp("DQList", [&](QDialog* list) {
        control<QListWidget>(list, 200)->setCurrentRow(1);
        whenUp("DQEdit", [&](QDialog* e) {
            read = true;
            EXPECT_EQ(e->windowTitle(), "Edit Selection Rule");
            EXPECT_EQ(control<QComboBox>(e, 201)->currentText(), "or");
            EXPECT_EQ(control<QComboBox>(e, 1115)->currentText(), "12");
            EXPECT_EQ(control<QComboBox>(e, 1116)->currentText(), "1");
            EXPECT_EQ(control<QComboBox>(e, 1117)->currentText(), "1999");
            EXPECT_EQ(control<QComboBox>(e, 1106)->currentText(), "2001");
            press(e, 2);
        });
        press(list, 203);
        press(list, 2);
    });
    EXPECT_FALSE(runList());
    EXPECT_TRUE(read);
    EXPECT_EQ(reportBytes(report.doc), before);
}

}  // namespace
}  // namespace kz
