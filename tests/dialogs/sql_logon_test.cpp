// The logon dialog over a PostgreSQL data source whose role logs on with a
// password: the connection the data source refuses asks for the logon with
// the server's message, a wrong password is refused by the server and asked
// again, Cancel connects nothing; the report made then runs and opens again
// without asking while the program runs; and no file written holds the
// password.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <filesystem>
#include <string>

#include "dialogs/sql/data_source_dialogs.h"
#include "dialogs/sql/logon_dialog.h"
#include "document/kz_doc.h"
#include "platform/ui/template_dialog.h"
#include "tests/dialogs/sql_document.h"
#include "tests/sql/sql_databases.h"
#include "tests/support/test_support.h"

namespace kz::sqldlg {
namespace {

using fields::test::click;
using fields::test::whenModal;
using test::kLogonDataSource;

std::string textOf(QDialog* d, int id) {
    if (auto* label = qobject_cast<QLabel*>(ui::dialogItem(d, id))) return label->text().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(ui::dialogItem(d, id))) return edit->text().toStdString();
    return {};
}

// Types the password into the dialog and presses Enter; what the dialog
// showed goes into seen.
void typePassword(QDialog* d, const std::string& password, std::vector<std::string>* seen) {
    if (seen) seen->push_back(textOf(d, 203));
    EXPECT_EQ(textOf(d, 202), kLogonDataSource);
    EXPECT_EQ(textOf(d, 200), "kzlogon");
    auto* edit = qobject_cast<QLineEdit*>(ui::dialogItem(d, 201));
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    // The user is known: the password has the focus.
    EXPECT_EQ(d->focusWidget(), edit);
    QTest::keyClicks(edit, QString::fromStdString(password));
    QTest::keyClick(edit, Qt::Key_Return);
}

struct SqlLogon : ::testing::Test, SqlDocument {
    test::TempDir dir;
    std::string password;
    void SetUp() override {
        if (const std::string absence = test::sqlServerAbsence(); !absence.empty()) {
            if (test::sqlServerRequired()) GTEST_FAIL() << absence;
            GTEST_SKIP() << absence;
        }
        fields::test::useSourceTemplates();
        doc.edition = Edition::Sql;
        password = test::sqlLogonPassword();
        ASSERT_FALSE(password.empty());
        tables.session().setLogonPrompt(logonDialogPrompt());
    }
    void TearDown() override { tables.session().DisconnectAll(); }
};

TEST_F(SqlLogon, TheDataSourceAsksForItsLogonAndTheReportRunsWithoutTheSecretInAnyFile) {
    sql::SqlSession& session = tables.session();
    // Without a prompt the server's refusal is the message.
    {
        sql::SqlSession plain(test::supportFilePath());
        EXPECT_EQ(plain.ConnectDataSource(kLogonDataSource, false), 0);
        EXPECT_NE(plain.lastError().find("password"), std::string::npos) << plain.lastError();
    }

    // DSlist connects the data source: the logon is asked, a wrong password
    // gives the server's word and a second chance, the right one connects.
    std::vector<std::string> seen;
    whenModal("DSlist", [&](QDialog* d) {
        auto* list = qobject_cast<QListWidget*>(ui::dialogItem(d, 200));
        const auto found = list->findItems(kLogonDataSource, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        list->setCurrentItem(found.front());
        whenModal("DLogon", [&](QDialog* first) {
            whenModal("DLogon", [&](QDialog* second) { typePassword(second, password, &seen); });
            typePassword(first, "not" + password, &seen);
        });
        click(d, 1);
    });
    std::string chosen;
    ASSERT_EQ(runDataSourceList(nullptr, session, true, &chosen), DataSourceListResult::Connected)
        << ::testing::PrintToString(shown);
    EXPECT_EQ(session.GetCurrentDataSource(), kLogonDataSource);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0].find("no password supplied"), std::string::npos) << seen[0];
    EXPECT_NE(seen[1].find("password authentication failed"), std::string::npos) << seen[1];
    EXPECT_TRUE(shown.empty()) << ::testing::PrintToString(shown);

    // A report on its orders runs.
    doc.NewEmptyReport();
    std::string path = "orders";
    int master = -1;
    ASSERT_EQ(model.source().openTable(path, master, true, nullptr), EngineError::Ok) << tables.lastError();
    ASSERT_EQ(doc.BuildInstantReport(), Outcome::Done);
    ASSERT_EQ(session.DBIexecSQL("select count(*) from orders"), 0) << session.lastError();
    EXPECT_EQ(session.DBIfetchNextRecord(), 0);
    const std::string file = (dir / "logon.kqd").string();
    ASSERT_EQ(doc.SaveReportFile(file), Outcome::Done) << ::testing::PrintToString(shown);

    // Opened again while the program runs: the logon given is used, nobody asked.
    doc.CloseReport(true);
    session.DisconnectAll();
    // (A prompt that counts: a dialog handler that never fires would
    // linger into the next test.)
    struct CountingPrompt : sql::LogonPrompt {
        int asked = 0;
        bool askLogon(const std::string&, const std::string&, std::string&, sql::SecretText&) override {
            ++asked;
            return false;
        }
        bool asks() const override { return true; }
    } counting;
    session.setLogonPrompt(counting);
    ASSERT_EQ(doc.OpenReportFile(file), Outcome::Done) << ::testing::PrintToString(shown);
    session.setLogonPrompt(logonDialogPrompt());
    EXPECT_EQ(counting.asked, 0);
    EXPECT_EQ(session.GetCurrentDataSource(), kLogonDataSource);

    // Nothing written holds the password.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (!entry.is_regular_file()) continue;
        EXPECT_EQ(test::readFile(entry.path()).find(password), std::string::npos) << entry.path();
    }
}

TEST_F(SqlLogon, CancelConnectsNothingAndTheReportIsNotRead) {
    sql::SqlSession& session = tables.session();
    whenModal("DLogon", [](QDialog* d) { click(d, 2); });
    EXPECT_EQ(session.ConnectDataSource(kLogonDataSource, true), -1);
    EXPECT_FALSE(session.IsConnected(kLogonDataSource));
    EXPECT_NE(session.lastError().find("no password supplied"), std::string::npos) << session.lastError();
    // The refusal was in the dialog: no box besides.
    EXPECT_TRUE(shown.empty()) << ::testing::PrintToString(shown);
}

// A report whose data source this machine lacks: the data source is made
// from the report's own description, which holds no user, so the server
// wants one it knows. The logon dialog asks for it, as it does for a data
// source chosen with File > New; after Cancel the made data source goes
// whole (its section and its line in the list) and the report is not
// read; given the logon, it connects and stays.
TEST_F(SqlLogon, AMadeDataSourceAsksForAUserAndGoesWholeWhenGivenUp) {
    // The data source the report is made on, in the user's own odbc.ini,
    // with its user; the system's user is no role of the server's.
    const std::string ini = (dir / "odbc.ini").string();
    const std::string away = "KzLogonAway";
    test::writeFile(ini, "[" + away + "]\nDriver=PostgreSQL Unicode\nServername=" + test::sqlFixtureFolder() +
                             "/pg\nDatabase=orders\nUsername=kzlogon\n");
    const test::OdbcIniForTest privateIni(ini, "kznosuchrole");
    sql::SqlSession& session = tables.session();
    whenModal("DLogon", [&](QDialog* d) {
        QTest::keyClicks(qobject_cast<QLineEdit*>(ui::dialogItem(d, 201)), QString::fromStdString(password));
        click(d, 1);
    });
    ASSERT_EQ(session.ConnectDataSource(away, true), 1) << session.lastError();
    session.SetCurrentDataSource(away);
    doc.NewEmptyReport();
    std::string path = "orders";
    int master = -1;
    ASSERT_EQ(model.source().openTable(path, master, true, nullptr), EngineError::Ok) << tables.lastError();
    ASSERT_EQ(doc.BuildInstantReport(), Outcome::Done);
    const std::string file = (dir / "made.kqd").string();
    ASSERT_EQ(doc.SaveReportFile(file), Outcome::Done) << ::testing::PrintToString(shown);

    // Another run of the program, on a machine without the data source.
    test::writeFile(ini, "");
    SqlDocument other;
    other.doc.edition = Edition::Sql;
    sql::SqlSession& fresh = other.tables.session();
    fresh.setLogonPrompt(logonDialogPrompt());
    std::string said;
    whenModal("DLogon", [&](QDialog* d) {
        said = textOf(d, 203);
        EXPECT_EQ(textOf(d, 202), away);
        click(d, 2);
    });
    EXPECT_NE(other.doc.OpenReportFile(file), Outcome::Done);
    EXPECT_NE(said.find("does not exist"), std::string::npos) << said;
    ASSERT_FALSE(other.shown.empty());
    EXPECT_EQ(other.shown.front(), "Datasource '" + away + "' does not exist. Would you like to create it?");
    EXPECT_EQ(test::readFile(ini).find(away), std::string::npos) << test::readFile(ini);
    EXPECT_FALSE(fresh.IsConnected(away));

    // Given the user and the password, the made data source connects and
    // stays, listed.
    whenModal("DLogon", [&](QDialog* d) {
        auto* user = qobject_cast<QLineEdit*>(ui::dialogItem(d, 200));
        user->selectAll();
        QTest::keyClicks(user, "kzlogon");
        QTest::keyClicks(qobject_cast<QLineEdit*>(ui::dialogItem(d, 201)), QString::fromStdString(password));
        click(d, 1);
    });
    ASSERT_EQ(other.doc.OpenReportFile(file), Outcome::Done) << ::testing::PrintToString(other.shown);
    EXPECT_EQ(fresh.GetCurrentDataSource(), away);
    const std::string written = test::readFile(ini);
    EXPECT_NE(written.find("[" + away + "]"), std::string::npos) << written;
    EXPECT_NE(written.find(away + "="), std::string::npos) << written;
    EXPECT_EQ(written.find(password), std::string::npos);
    fresh.DisconnectAll();
}

}  // namespace
}  // namespace kz::sqldlg
