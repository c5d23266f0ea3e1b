// What the item dialogs ask of an item's report, answered from the real
// report through the real run-time libraries: the report's fields and
// master index through the runner's access, and what each dialog opened
// from the launcher window shows of the report (its master table, index,
// scope, relations, joins, data source and fields); Cancel leaves the set
// as it was.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "batch/item_dialogs.h"
#include "batch/launcher_window.h"
#include "dialogs/launcher/runner_item_access.h"
#include "document/report_codec.h"
#include "launcher/launcher_session.h"
#include "platform/storage/compound_file.h"
#include "runapi/binding/runtime_library.h"
#include "tests/launcher_dialogs/launcher_dialog_support.h"
#include "tests/document/report_file.h"
#include "tests/support/test_support.h"

namespace kz::batchstart {
namespace {

using kz::test::writeReportFile;

using launcher::test::clickOn;
using launcher::test::find;
using launcher::test::whenModal;

// Only the name is set, as the field lists under test show nothing else of a field.
doc::DataFieldItem field(const char* name) {
    doc::DataFieldItem f;
    f.name = name;
    return f;
}

// An Xbase report over orders with a character index, a key scope and two
// related tables, one without an index.
doc::ReportContent xbaseReport() {
    doc::ReportContent c;
    c.masterPath = "/data/orders.dbf";
    c.index.path = "/data/city.ndx";
    c.index.keyType = 'C';
    c.index.keyLength = 21;
    c.index.tag = "CITY";
    // The scope keys are stored as single characters; the scope dialog is expected to show them
    // joined, as "As" and "Mar".
    c.scope.lowKey = {'A', 's'};
    c.scope.highKey = {'M', 'a', 'r'};
    // The order of the items matters: the field lists and the alias list are expected in the order
    // in which they are added here.
    c.items.push_back({field("CITY"), false});
    c.items.push_back({field("AMOUNT"), false});
    doc::RelatedTableItem cust;
    cust.path = "/data/cust.dbf";
    cust.indexPath = "/data/custid.ndx";
    cust.tag = "ID";
    cust.alias = "CUST";
    c.items.push_back({cust, false});
    doc::RelatedTableItem notes;
    notes.path = "/data/notes.dbf";
    // The one byte FF stands where a path would be and marks a table that has no index.
    notes.indexPath = "\xFF";
    notes.alias = "NOTES";
    c.items.push_back({notes, false});
    return c;
}

// An SQL report of a data source, joined to its customers.
doc::ReportContent sqlReport() {
    doc::ReportContent c;
    c.sqlEdition = true;
    doc::SqlTableSource source;
    source.dataSource = "orders-ds";
    // The master table and the joined table share this source, and its name is what the data
    // source dialog shows as saved.
    c.masterSource = source;
    c.masterPath = "orders";
    c.items.push_back({field("city"), false});
    c.items.push_back({field("amount"), false});
    doc::RelatedTableItem cust;
    cust.sqlSource = source;
    cust.path = "customers";
    cust.indexPath = "\xFF";
    cust.alias = "cust";
    c.items.push_back({cust, false});
    return c;
}

// The type is passed apart from the path, not worked out from the file's extension, so that a test
// can pair an Xbase report with the SQL type.
launcher::ReportItem itemOf(const std::filesystem::path& report, const char* type) {
    launcher::ReportItem it;
    it.ReportType = type;
    it.RI_REPORT = report.string();
    it.Description = report.filename().string();
    it.RI_PRINTER = 'P';
    it.RI_QUERY = 'S';
    it.RI_SCOPE = 'S';
    return it;
}

// The flag tells the two libraries apart, true for Xbase and false for SQL. The runner is built
// from both, so it has to be declared after them.
struct ItemAccess : ::testing::Test {
    kz::test::TempDir dir;
    runapi::RuntimeLibrary xbase{true}, sql{false};
    launcher::ItemRunner runner{xbase, sql};
    void SetUp() override {
        writeReportFile(dir / "orders.kzd", xbaseReport());
        writeReportFile(dir / "orders.kqd", sqlReport());
        // initRuntimeInstance gives 0 on failure, and error() then holds the reason. The reports
        // are written beforehand, so the tests find them on disk as soon as the libraries are up.
        ASSERT_NE(xbase.initRuntimeInstance(), 0) << xbase.error();
        ASSERT_NE(sql.initRuntimeInstance(), 0) << sql.error();
    }
    // gtest runs this even after a fatal failure in SetUp, so each library is ended whether or not
    // the test body ran.
    void TearDown() override {
        xbase.endRuntimeInstance();
        sql.endRuntimeInstance();
    }
};

TEST_F(ItemAccess, FieldsAndMasterIndexComeFromTheItemsReport) {
    struct Case {
        const char* report;
        const char* type;
        // An empty list also marks a case that must fail, and the loop then expects an error text
        // instead of none.
        std::vector<std::string> fields;
        std::string masterIndex;
    };
    const Case cases[] = {
        {"orders.kzd", launcher::kTypeXbase, {"CITY", "AMOUNT"}, "/data/city.ndx"},
        {"orders.kqd", launcher::kTypeSql, {"city", "amount"}, ""},
        // A report of the other edition, and one that is gone: no fields,
        // the library's reason.
        {"orders.kzd", launcher::kTypeSql, {}, ""},
        {"gone.kzd", launcher::kTypeXbase, {}, ""},
    };
    launcher::RunnerItemAccess access(runner);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.report) + " as " + c.type);
        launcher::ReportItem item = itemOf(dir / c.report, c.type);
        std::string error;
        EXPECT_EQ(access.fieldNames(item, &error), c.fields);
        // The reason has to name the call that failed, FillQueryFieldList; when fields did arrive,
        // the error must have stayed empty.
        if (c.fields.empty())
            EXPECT_NE(error.find("FillQueryFieldList"), std::string::npos) << error;
        else
            EXPECT_EQ(error, "");
        // An empty index has two causes here: the SQL report has none to give, and the last two
        // cases cannot be read as the type they claim.
        EXPECT_EQ(access.masterIndexOf(item), c.masterIndex);
        EXPECT_EQ(item.RI_REPORT, (dir / c.report).string()) << "the item keeps its report";
    }
}

// The window with every item dialog wired, over a set of the two reports.
struct ItemDialogs : ItemAccess {
    // These are built after the base's libraries and runner and destroyed before them, so the
    // session and the window never outlive the runner they use.
    launcher::LauncherSettings settings;
    launcher::LauncherSession session{runner, settings};
    batch::LauncherWindow window{session};
    std::unique_ptr<launcher::test::Messages> messages;
    void SetUp() override {
        // The base must go first: it writes the reports and starts the libraries that the dialogs
        // read them through.
        ItemAccess::SetUp();
        messages = std::make_unique<launcher::test::Messages>();
        batch::installItemDialogs(window, session);
        session.startLibraries(true, true);
        // The position in this list is the row number the cases below use: 0 is the Xbase report
        // and 1 the SQL one.
        session.set.Items = {itemOf(dir / "orders.kzd", launcher::kTypeXbase),
                             itemOf(dir / "orders.kqd", launcher::kTypeSql)};
        // A query row to load: its field box lists the report's fields.
        for (auto& [item, name] : {std::pair{&session.set.Items[0], "CITY"}, {&session.set.Items[1], "city"}}) {
            // 'O' goes with a filter of the item's own. The field name follows each report's
            // spelling, giving CITY = "Ashby" for the first item and city = "Ashby" for the
            // second.
            item->RI_QUERY = 'O';
            item->RI_FILTER = std::string(name) + " = \"Ashby\"";
        }
        window.fillReportList(session.set);
        window.show();
    }
};

// Reads a control as text whatever its kind, by trying each type in turn, since findChild gives
// null for a name of another type. Combo boxes and lists give all their entries joined by bars,
// such as "CUST|NOTES". An unknown name fails the test but lets it go on with an empty text.
std::string shown(QWidget* d, const char* name) {
    if (auto* e = d->findChild<QLineEdit*>(QString::fromLatin1(name))) return e->text().toStdString();
    if (auto* p = d->findChild<QPlainTextEdit*>(QString::fromLatin1(name))) return p->toPlainText().toStdString();
    if (auto* c = d->findChild<QComboBox*>(QString::fromLatin1(name))) {
        std::string all;
        for (int i = 0; i < c->count(); ++i) all += (i ? "|" : "") + c->itemText(i).toStdString();
        return all;
    }
    if (auto* l = d->findChild<QListWidget*>(QString::fromLatin1(name))) {
        std::string all;
        for (int i = 0; i < l->count(); ++i) all += (i ? "|" : "") + l->item(i)->text().toStdString();
        return all;
    }
    ADD_FAILURE() << name;
    return {};
}

TEST_F(ItemDialogs, EachDialogShowsWhatTheReportHoldsAndCancelKeepsTheSet) {
    struct Case {
        int row;
        const char* box;
        const char* form;
        // Pairs a control's object name with the text that shown() must give for it.
        std::vector<std::pair<const char*, std::string>> shows;  // control, what it shows
    };
    const Case cases[] = {
        {0,
         "chkMasterInfo",
         "frmMasterInfo",
         {{"txtSavedMasterInfo", "Master Table = /data/orders.dbf\nIndex = /data/city.ndx\nTag = CITY"}}},
        {0, "chkScope", "frmScope", {{"txtReportLoScope", "As"}, {"txtReportHiScope", "Mar"}}},
        {0, "chkRelations", "frmRelations", {{"lstRelationAliases", "CUST|NOTES"}}},
        {0, "chkQueries", "frmQuery", {{"cboFieldList1", "CITY|AMOUNT"}}},
        {1, "chkMasterInfo", "frmMasterInfoSQL", {{"txtSavedMasterInfo", "orders"}}},
        {1, "chkRelations", "frmJoins", {{"lstJoinAliases", "cust"}}},
        {1, "chkQueries", "frmQuery", {{"cboFieldList1", "city|amount"}}},
        {1, "chkDataSource", "frmDataSource", {{"txtSavedDataSource", "orders-ds"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        session.selectItem(c.row);
        // A full copy, taken after the row is selected so that the selection itself does not count
        // as a difference after Cancel.
        const launcher::ReportSet before = session.set;
        bool seen = false;
        // This has to be set up before the click, because the click opens a modal dialog and does
        // not return until that dialog closes. Pressing Cancel in here is what lets it return.
        whenModal(c.form, [&](QDialog* d) {
            seen = true;
            for (const auto& [name, text] : c.shows) EXPECT_EQ(shown(d, name), text) << name;
            clickOn(d, "cmdCancel");
        });
        auto* box = window.findChild<QCheckBox*>(c.box);
        // A disabled box would swallow the click and no dialog would open, so this is checked
        // first, and fatally.
        ASSERT_TRUE(box->isEnabled());
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        // Without this check a dialog that never opened would pass, as none of the expectations
        // inside the handler would have run.
        EXPECT_TRUE(seen);
        EXPECT_TRUE(launcher::test::sameSet(before, session.set));
    }
    // Checked once after the loop, so a message box raised by any of the eight dialogs fails the
    // test.
    EXPECT_EQ(messages->texts(), std::vector<std::string>{});
}

TEST_F(ItemDialogs, ARelationShowsTheReportsOwnWhenPicked) {
    session.selectItem(0);
    whenModal("frmRelations", [](QDialog* d) {
        auto* aliases = find<QListWidget>(d, "lstRelationAliases");
        // Item 0 is CUST, the table with an index and a tag; picking it fills the relation text.
        QTest::mouseClick(aliases->viewport(), Qt::LeftButton, {}, aliases->visualItemRect(aliases->item(0)).center());
        // The text is the table's path, a slash and the index's path, so the doubled slash comes
        // from "/data/custid.ndx" beginning with one of its own.
        EXPECT_EQ(shown(d, "txtSelectedRelation"), "Saved relation: /data/cust.dbf//data/custid.ndx  Tag=ID");
        clickOn(d, "cmdCancel");
    });
    auto* box = window.findChild<QCheckBox*>("chkRelations");
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

}  // namespace
}  // namespace kz::batchstart
