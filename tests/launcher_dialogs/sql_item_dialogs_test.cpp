// The SQL items' dialogs against real databases (SQLite, and PostgreSQL
// when its server runs): the item's report opened by the run-time API's
// session, the data sources and tables it lists read through ODBC; only the
// user's pick from a list is scripted.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>

#include <algorithm>

#include "dialogs/launcher/data_source_dialog.h"
#include "dialogs/launcher/master_table_dialogs.h"
#include "dialogs/launcher/relations_dialogs.h"
#include "document/report_codec.h"
#include "platform/storage/compound_file.h"
#include "runapi/runtime_session.h"
#include "platform/ui/text.h"
#include "tests/document/report_file.h"
#include "tests/launcher_dialogs/launcher_dialog_support.h"
#include "tests/sql/sql_databases.h"

namespace kz::launcher {
namespace {

using test::clickOn;
using test::find;
using test::whenModal;

// The user picks, in turn, the first entry that ends with each wanted text.
struct PickingChooser : runapi::ReportChooser {
    // Used up from the front, one text for each list shown. Once it is empty, a list is answered
    // as cancelled.
    std::vector<std::string> wanted;
    // Holds each list shown, in order, including those answered as cancelled, so its size tells
    // how often the user was asked.
    std::vector<std::vector<std::string>> offered;
    runapi::ListChoice chooseItem(const std::string&, const std::string&,
                                  const std::vector<std::string>& items) override {
        offered.push_back(items);
        if (wanted.empty()) return {runapi::ReportChoice::Kind::Cancelled, {}};
        const std::string want = wanted.front();
        wanted.erase(wanted.begin());
        // A suffix match lets a plain table name find an entry with a qualifier in front:
        // "employees" matches "public.employees". The length test comes first because the unsigned
        // subtraction would wrap for an entry shorter than the wanted text.
        for (const std::string& item : items)
            if (item.size() >= want.size() && item.compare(item.size() - want.size(), want.size(), want) == 0)
                return {runapi::ReportChoice::Kind::Chosen, item};
        // The wanted text is already used up here, so the next list is matched against the one
        // after it.
        return {runapi::ReportChoice::Kind::Cancelled, {}};
    }
};

// The main window's access to an item's report, over the SQL edition's
// session.
struct SessionAccess : ItemReportAccess {
    runapi::RuntimeSession session{true, kz::test::buildFolder() / "bin"};
    PickingChooser chooser;
    SessionAccess() { session.setChooser(&chooser); }
    // Returns the session's handle for the report, where 0 means that it did not open. The caller
    // closes a handle other than 0.
    std::int32_t open(ReportItem& item) {
        return session.open("batchstart", item.RI_LIBRARY, item.RI_REPORT, item.UserName, item.Password);
    }
    ReportAnswer chooseDataSource(ReportItem& item) override {
        ReportAnswer answer;
        const std::int32_t h = open(item);
        // A failed open leaves no handle of its own to ask about, so the reason is read under
        // handle 0.
        if (h == 0) answer.error = session.errorOf(0).text;
        // The answer's text stays empty unless the call returns true, so a cancelled list yields
        // neither a text nor an error.
        std::string source;
        if (session.chooseDataSource(h, &source)) answer.text = source;
        if (h != 0) session.close(h);
        return answer;
    }
    std::string chooseTable(ReportItem& item, const std::string& dataSource, const std::string& database) override {
        const std::int32_t h = open(item);
        // The call's result is not looked at: the table starts empty and is returned empty unless
        // the session fills it in. Changes to the local source and database copies are dropped.
        std::string source = dataSource, table, db = database;
        session.chooseTable(h, source, &table, &db);
        if (h != 0) session.close(h);
        return table;
    }
};

// Each test runs once per database. The report on disk names its data source and master table,
// item 1 of the set points to that report, and the saved settings hold what the dialogs show
// before the user changes anything.
struct SqlItemDialogs : ::testing::TestWithParam<kz::test::SqlDatabase> {
    test::Messages messages;
    kz::test::TempDir dir;
    ReportSet set = test::sampleSet();
    SavedReportSettings saved;
    void SetUp() override {
        KZ_SKIP_WITHOUT_SQL_DATABASE(GetParam());
        doc::ReportContent c;
        c.sqlEdition = true;
        doc::SqlTableSource source;
        source.dataSource = GetParam().dsn;
        c.masterSource = source;
        c.masterPath = "orders";
        ASSERT_NO_FATAL_FAILURE(kz::test::writeReportFile(dir / "orders.kqd", c));
        // The current item and the item edited below must have the same index, since the dialogs
        // are given the whole set and the tests check item 1.
        set.CurrentItem = 1;
        set.Items[1].RI_REPORT = (dir / "orders.kqd").string();
        saved.MasterTable = "orders";
        saved.DataSource = GetParam().dsn;
        saved.Joins = {{"C", "customers"}, {"E", "employees"}};
    }
};

TEST_P(SqlItemDialogs, MasterTableFromTheReportsDataSource) {
    SessionAccess access;
    access.chooser.wanted = {"products"};
    // The script is registered before the dialog runs, because the run call below returns only
    // after the dialog has closed.
    whenModal("frmMasterInfoSQL", [](QDialog* d) {
        EXPECT_EQ(ui::fromQt(find<QLineEdit>(d, "txtSavedMasterInfo")->text()), "orders");
        clickOn(d, "cmdSelectMaster");
        clickOn(d, "cmdOK");
    });
    EXPECT_TRUE(runMasterInfoSqlDialog(nullptr, set, saved, access));
    // One list means that only tables were offered: the data source came from the report. This is
    // an ASSERT because the first list is indexed next.
    ASSERT_EQ(access.chooser.offered.size(), 1u);
    const auto& tables = access.chooser.offered[0];
    // A table that was not asked for shows that the list came from the database. It is searched
    // for as a part of the entry, as names may carry a qualifier.
    EXPECT_NE(std::find_if(tables.begin(), tables.end(),
                           [](const std::string& t) { return t.find("order_lines") != std::string::npos; }),
              tables.end());
    EXPECT_NE(set.Items[1].RI_MASTER.find("products"), std::string::npos);
    EXPECT_TRUE(set.Changed);
}

TEST_P(SqlItemDialogs, JoinTableChosenAfterTheDataSource) {
    SessionAccess access;
    // No data source of its own: the user picks one, then the table.
    access.chooser.wanted = {GetParam().dsn, "employees"};
    // The item's own entry for alias E takes the place of the saved one. The dialog thus lists C
    // from the saved joins in row 0 and E with "staff" in row 1.
    set.Items[1].Joins[0] = {"E", "staff"};
    whenModal("frmJoins", [](QDialog* d) {
        auto* aliases = find<QListWidget>(d, "lstJoinAliases");
        ASSERT_EQ(aliases->count(), 2);
        EXPECT_EQ(find<QListWidget>(d, "lstJoinFiles")->item(1)->text(), QStringLiteral("staff"));
        // Item views take mouse events on their viewport, and visualItemRect gives coordinates
        // within it. This selects row 0, alias C.
        QTest::mouseClick(aliases->viewport(), Qt::LeftButton, {}, aliases->visualItemRect(aliases->item(0)).center());
        // The inner script has to be in place before cmdEdit is clicked, since that click opens
        // the second modal dialog and comes back only when it is closed.
        whenModal("frmJoinEdit", [](QDialog* e) {
            clickOn(e, "cmdSelectJoinTable");
            clickOn(e, "cmdOK");
        });
        clickOn(d, "cmdEdit");
        clickOn(d, "cmdOK");
    });
    EXPECT_TRUE(runJoinsDialog(nullptr, set, saved, access));
    ASSERT_EQ(access.chooser.offered.size(), 2u);
    // E keeps the first place in the item's joins, and the edited C is added after it although it
    // is listed first.
    EXPECT_EQ(set.Items[1].Joins[0], (JoinEntry{"E", "staff"}));
    EXPECT_EQ(set.Items[1].Joins[1].Alias, "C");
    EXPECT_NE(set.Items[1].Joins[1].RelatedTable.find("employees"), std::string::npos);
    EXPECT_TRUE(set.Items[1].DataSource.empty());  // the data source chosen is not kept
}

TEST_P(SqlItemDialogs, DataSourceChosenAndTheLogonKeptAsTyped) {
    SessionAccess access;
    access.chooser.wanted = {GetParam().dsn};
    whenModal("frmDataSource", [](QDialog* d) {
        clickOn(d, "cmdDataSource");
        QTest::keyClicks(find<QLineEdit>(d, "txtUserName"), "clerk");
        // Blanks at the start, in the middle and at the end show that the password is not trimmed.
        QTest::keyClicks(find<QLineEdit>(d, "txtPassword"), " se cret ");
        clickOn(d, "cmdOK");
    });
    EXPECT_TRUE(runDataSourceDialog(nullptr, set, saved, access));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(set.Items[1].DataSource, GetParam().dsn);
    EXPECT_EQ(set.Items[1].UserName, "clerk");
    EXPECT_EQ(set.Items[1].Password, " se cret ");
}

TEST_P(SqlItemDialogs, AReportThatDoesNotOpenIsTold) {
    SessionAccess access;
    access.chooser.wanted = {};
    set.Items[1].RI_REPORT = (dir / "missing.kqd").string();
    whenModal("frmDataSource", [](QDialog* d) {
        clickOn(d, "cmdDataSource");
        clickOn(d, "cmdCancel");
    });
    EXPECT_FALSE(runDataSourceDialog(nullptr, set, saved, access));
    ASSERT_EQ(messages.shown.size(), 1u);
    // The message text carries a carriage return followed by the name of the button that was
    // clicked.
    EXPECT_NE(messages.shown[0].text.find("\rcmdDataSource"), std::string::npos);
    EXPECT_EQ(messages.shown[0].type, kMsgInformation | kMsgNoIcon);  // the library's words, no icon
    EXPECT_TRUE(set.Changed);                                         // "..." counts as a change even when cancelled
}

// The database's name becomes the end of the test's name, so it has to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Databases, SqlItemDialogs, ::testing::ValuesIn(kz::test::sqlDatabases()),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
}  // namespace kz::launcher
