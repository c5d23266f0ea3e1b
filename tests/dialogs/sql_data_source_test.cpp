// The SQL designer's data-source dialogs over real data sources through
// unixODBC: DSlist connects the one chosen (or the only one offered, without
// showing itself), CurConnect selects, adds and disconnects, and a
// connection that fails shows the driver manager's message and connects
// nothing; a report being read chooses another data source through them;
// a new report takes the default data source or the one connected.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "dialogs/sql/data_source_choice.h"
#include "dialogs/sql/data_source_dialogs.h"
#include "dialogs/sql/reselect_table.h"
#include "dialogs/sql/sql_commands.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/template_dialog.h"
#include "sql/sql_session.h"
#include "tests/dialogs/dialogs_test_support.h"
#include "tests/dialogs/sql_document.h"
#include "tests/sql/sql_databases.h"
#include "tests/support/test_support.h"

namespace kz::sqldlg {
namespace {

using fields::test::click;
using fields::test::whenModal;

constexpr const char* kSqlite = "KzOrdersSqlite";
constexpr const char* kNoSuch = "KzNoSuchDataSource";

struct SqlDataSourceDialogs : ::testing::Test {
    std::vector<std::string> shown;
    MessageHandler previous;
    sql::SqlSession session{test::supportFilePath()};

    void SetUp() override {
        fields::test::useSourceTemplates();
        previous = setMessageHandler([this](int, std::string_view t) {
            shown.emplace_back(t);
            return kIdOk;
        });
    }
    void TearDown() override {
        session.DisconnectAll();
        setMessageHandler(previous);
    }
    // The machine's data sources (the fixture's odbc.ini).
    std::vector<std::string> machineNames() const { return session.dataSourceNames(); }
    static QListWidget* list(QDialog* d) { return qobject_cast<QListWidget*>(ui::dialogItem(d, 200)); }
    static void chooseRow(QDialog* d, const std::string& name) {
        const auto found = list(d)->findItems(QString::fromStdString(name), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name;
        list(d)->setCurrentItem(found.front());
    }
};

TEST_F(SqlDataSourceDialogs, TheListOffersOnlyUnconnectedDataSourcesAndConnectsTheChosenOne) {
    std::vector<std::string> offered;
    std::string chosen;
    whenModal("DSlist", [&](QDialog* d) {
        for (int i = 0; i < list(d)->count(); ++i) offered.push_back(list(d)->item(i)->text().toStdString());
        // Configure... acts only where the administrator program is.
        EXPECT_EQ(ui::dialogItem(d, 201)->isEnabled(), !odbcAdministratorProgram().empty());
        chooseRow(d, kSqlite);
        click(d, 1);
    });
    int count = 0;
    // From the File menu the dialog shows and the connection does not become current.
    EXPECT_EQ(runDataSourceList(nullptr, session, false, &chosen, &count), DataSourceListResult::Connected);
    EXPECT_EQ(chosen, kSqlite);
    EXPECT_EQ(count, static_cast<int>(machineNames().size()));
    EXPECT_EQ(offered, machineNames());
    EXPECT_TRUE(session.IsConnected(kSqlite));
    EXPECT_EQ(session.GetCurrentDataSource(), "");
    EXPECT_TRUE(shown.empty());

    // A connected data source is offered no more.
    offered.clear();
    whenModal("DSlist", [&](QDialog* d) {
        for (int i = 0; i < list(d)->count(); ++i) offered.push_back(list(d)->item(i)->text().toStdString());
        click(d, 2);
    });
    EXPECT_EQ(runDataSourceList(nullptr, session, false, &chosen), DataSourceListResult::Cancelled);
    EXPECT_EQ(chosen, "");
    EXPECT_EQ(std::count(offered.begin(), offered.end(), kSqlite), 0);
    EXPECT_EQ(offered.size(), machineNames().size() - 1);
}

TEST_F(SqlDataSourceDialogs, AFailedConnectionShowsTheDriverManagersMessageAndConnectsNothing) {
    EXPECT_EQ(connectChosenDataSource(session, kNoSuch, true), DataSourceListResult::Failed);
    EXPECT_EQ(session.GetConnectionCount(), 0);
    EXPECT_EQ(session.GetCurrentDataSource(), "");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("DB access: ", 0), 0u) << shown[0];
    EXPECT_GT(shown[0].size(), std::string("DB access: ").size());
}

TEST_F(SqlDataSourceDialogs, TheOnlyDataSourceOfferedIsConnectedWithoutAsking) {
    // Every data source but SQLite's connected: the one left is offered
    // (the one that wants a password given it).
    session.SetLogonPassword(test::sqlLogonPassword());
    for (const std::string& n : machineNames()) {
        if (n != kSqlite) {
            ASSERT_EQ(session.ConnectDataSource(n, false), 1) << n;
        }
    }
    ASSERT_EQ(dataSourceListEntries(session), std::vector<std::string>{kSqlite});

    bool dialogShown = false;
    whenModal("DSlist", [&](QDialog* d) {
        dialogShown = true;
        click(d, 2);
    });
    std::string chosen;
    EXPECT_EQ(runDataSourceList(nullptr, session, true, &chosen), DataSourceListResult::Connected);
    EXPECT_EQ(chosen, kSqlite);
    EXPECT_EQ(session.GetCurrentDataSource(), kSqlite);
    EXPECT_FALSE(dialogShown);
    // Without connecting on the choice (the File menu) it is always shown.
    session.DisconnectDataSource(kSqlite);
    EXPECT_EQ(runDataSourceList(nullptr, session, false, &chosen), DataSourceListResult::Cancelled);
    EXPECT_TRUE(dialogShown);
    EXPECT_FALSE(session.IsConnected(kSqlite));
}

TEST_F(SqlDataSourceDialogs, ConnectedListKeepsTheCurrentAndTheUsedDataSources) {
    ASSERT_EQ(session.ConnectDataSource(kSqlite, false), 1);
    session.SetCurrentDataSource(kSqlite);
    const int available = static_cast<int>(machineNames().size());

    // Without the select flag: Close, Add... the default while another
    // data source is left, the current one selected and not to be
    // disconnected.
    ConnectedList closing(session, false, available, {});
    EXPECT_EQ(closing.state().addIsDefault, available > 1);
    EXPECT_EQ(closing.state().addEnabled, available > 1);
    EXPECT_EQ(closing.state().names[static_cast<std::size_t>(closing.state().selected)], kSqlite);
    EXPECT_FALSE(closing.state().disconnectEnabled);
    EXPECT_FALSE(closing.disconnectSelected());
    closing.accept();
    EXPECT_EQ(session.GetCurrentDataSource(), kSqlite);

    // With every data source connected Add... is off.
    ConnectedList all(session, true, 1, {});
    EXPECT_FALSE(all.state().addEnabled);
    EXPECT_FALSE(all.state().addIsDefault);

    if (!test::sqlServerAbsence().empty()) return;
    ASSERT_EQ(session.ConnectDataSource("KzOrdersPg", false), 1);
    // A data source a table reads stays; another may go.
    ConnectedList used(session, true, available, {"KzOrdersPg"});
    used.select(1);
    EXPECT_FALSE(used.state().disconnectEnabled);
    ConnectedList free(session, true, available, {});
    free.select(1);
    EXPECT_TRUE(free.state().disconnectEnabled);
    EXPECT_TRUE(free.disconnectSelected());
    EXPECT_FALSE(session.IsConnected("KzOrdersPg"));
    EXPECT_EQ(free.state().names, std::vector<std::string>{kSqlite});
    EXPECT_EQ(session.GetCurrentDataSource(), kSqlite);
}

TEST_F(SqlDataSourceDialogs, ConnectedDialogSelectsAddsAndCancels) {
    ASSERT_EQ(session.ConnectDataSource(kSqlite, false), 1);
    session.SetCurrentDataSource(kSqlite);
    // Cancel changes nothing.
    whenModal("CurConnect", [&](QDialog* d) {
        EXPECT_EQ(qobject_cast<QPushButton*>(ui::dialogItem(d, 1))->text(), "&Select");
        EXPECT_FALSE(ui::dialogItem(d, 202)->isEnabled());
        click(d, 2);
    });
    EXPECT_FALSE(runConnectedDataSources(nullptr, session, true, {}));
    EXPECT_EQ(session.GetCurrentDataSource(), kSqlite);
    EXPECT_EQ(session.GetConnectionCount(), 1);

    if (std::find(machineNames().begin(), machineNames().end(), "KzOrdersPg") == machineNames().end() ||
        !test::sqlServerAbsence().empty())
        return;
    // Add... connects another through DSlist; Select makes it current.
    whenModal("CurConnect", [&](QDialog* d) {
        whenModal("DSlist", [](QDialog* inner) {
            chooseRow(inner, "KzOrdersPg");
            click(inner, 1);
        });
        click(d, 201);
        EXPECT_EQ(list(d)->currentItem()->text(), "KzOrdersPg");
        EXPECT_TRUE(ui::dialogItem(d, 202)->isEnabled());
        click(d, 1);
    });
    EXPECT_TRUE(runConnectedDataSources(nullptr, session, true, {}));
    EXPECT_EQ(session.GetCurrentDataSource(), "KzOrdersPg");
    EXPECT_EQ(session.GetConnectionCount(), 2);
}

// While a report is read: with nothing connected the machine's list
// connects one and makes it current; then the connected ones, where Select
// chooses (current) and Cancel chooses nothing.
TEST_F(SqlDataSourceDialogs, AReportBeingReadChoosesAnotherDataSource) {
    ASSERT_GT(machineNames().size(), 1u);
    whenModal("DSlist", [](QDialog* d) {
        chooseRow(d, kSqlite);
        click(d, 1);
    });
    EXPECT_EQ(chooseReadDataSource(nullptr, session), sql::DataSourceChoice::Chosen);
    EXPECT_EQ(session.GetCurrentDataSource(), kSqlite);
    whenModal("CurConnect", [](QDialog* d) { click(d, 2); });
    EXPECT_EQ(chooseReadDataSource(nullptr, session), sql::DataSourceChoice::Cancelled);
    whenModal("CurConnect", [](QDialog* d) {
        chooseRow(d, kSqlite);
        click(d, 1);
    });
    EXPECT_EQ(chooseReadDataSource(nullptr, session), sql::DataSourceChoice::Chosen);
    EXPECT_EQ(session.GetCurrentDataSource(), kSqlite);
    EXPECT_TRUE(shown.empty()) << ::testing::PrintToString(shown);
}

// A new report's data source: where new reports always use the default
// one, it is connected and made current without asking (a setting that
// names none says so and makes nothing); else the one connected data
// source is taken as it stands.
TEST(SqlNewReportDataSource, TheDefaultWithoutAskingOrTheOnlyConnectedOne) {
    test::TempDir dir;
    const auto ini = dir / "kqd.ini";
    SqlDocument d;
    sql::SqlSession& session = d.tables.session();
    test::writeFile(ini, std::string("[Defaults]\nNewReportAlwaysUseSameDS=1\nDefaultDataSource=") + kSqlite + "\n");
    EXPECT_TRUE(chooseNewReportDataSource(nullptr, d.doc, ini.string()));
    EXPECT_EQ(session.GetCurrentDataSource(), kSqlite);
    EXPECT_TRUE(d.shown.empty()) << ::testing::PrintToString(d.shown);

    session.SetCurrentDataSource({});
    test::writeFile(ini, "[Defaults]\nNewReportAlwaysUseSameDS=1\nDefaultDataSource=\n");
    EXPECT_FALSE(chooseNewReportDataSource(nullptr, d.doc, ini.string()));
    EXPECT_EQ(d.shown, std::vector<std::string>{"No default Data Source specified"});
    EXPECT_EQ(session.GetCurrentDataSource(), "");

    d.shown.clear();
    test::writeFile(ini, "[Defaults]\nNewReportAlwaysUseSameDS=0\n");
    EXPECT_TRUE(chooseNewReportDataSource(nullptr, d.doc, ini.string()));
    EXPECT_EQ(session.GetCurrentDataSource(), kSqlite);
    EXPECT_TRUE(d.shown.empty()) << ::testing::PrintToString(d.shown);
    session.DisconnectAll();
}

}  // namespace
}  // namespace kz::sqldlg
