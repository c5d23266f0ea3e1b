// The SQL designer's Open dialog with its data-source box, over report
// files saved on the SQLite data source: the stored data source shown
// selected, one the machine lacks shown "  (Not available)" and never taken
// as an override, the box off for a file that is no report; and a report
// opened against PostgreSQL in place of its own SQLite through the real
// file dialog; no box where opened reports keep their own data source.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/sql/open_report.h"
#include "dialogs/sql/open_report_choice.h"
#include "dialogs/sql/report_data_source.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "model/table_slot.h"
#include "platform/dialogs/message_sink.h"
#include "platform/files/path_names.h"
#include "sql/sql_tables.h"
#include "tests/dialogs/dialogs_test_support.h"
#include "tests/sql/sql_databases.h"
#include "tests/support/test_support.h"

namespace kz::sqldlg {
namespace {

constexpr const char* kSqlite = "KzOrdersSqlite";
constexpr const char* kPg = "KzOrdersPg";

// Works the Open dialog once it is up (the call that shows it waits in
// the dialog's loop); *seen says it came.
void whenOpenDialogUp(bool* seen, const std::function<void(QFileDialog*)>& work) {
    QTimer::singleShot(0, [seen, work] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d) return whenOpenDialogUp(seen, work);
        *seen = true;
        work(d);
    });
}

// A document over a model whose tables come through the SQL layer.
struct Report {
    CKzComposite model;
    sql::SqlTables& tables = sql::SqlTables::attach(model);
    CKzDoc doc;
    Report() {
        doc.edition = Edition::Sql;
        doc.SetRecordModel(&model, nullptr);
        model.host = &doc;
    }
};

struct SqlOpenReport : ::testing::Test {
    test::TempDir dir;
    std::vector<std::string> shown;
    MessageHandler previous;
    std::string file;

    void SetUp() override {
        fields::test::useSourceTemplates();
        previous = setMessageHandler([this](int, std::string_view t) {
            shown.emplace_back(t);
            return kIdOk;
        });
        // The instant report of the orders table on SQLite, saved.
        Report r;
        sql::SqlSession& s = r.tables.session();
        ASSERT_EQ(s.ConnectDataSource(kSqlite, false), 1) << s.lastError();
        s.SetCurrentDataSource(kSqlite);
        r.doc.NewEmptyReport();
        std::string path = "orders";
        int master = -1;
        ASSERT_EQ(r.model.source().openTable(path, master, true, nullptr), EngineError::Ok);
        ASSERT_EQ(r.doc.BuildInstantReport(), Outcome::Done);
        file = (dir / "orders.kqd").string();
        ASSERT_EQ(r.doc.SaveReportFile(file), Outcome::Done);
    }
    void TearDown() override {
        if (previous) setMessageHandler(previous);
    }
};

TEST_F(SqlOpenReport, TheBoxShowsTheStoredDataSourceAndTakesOnlyAnotherChoice) {
    ReportDataSource stored;
    ASSERT_TRUE(readReportDataSource(file, stored));
    EXPECT_EQ(stored.name, kSqlite);
    EXPECT_FALSE(readReportDataSource(dir / "none.kqd", stored));

    OpenReportChoice choice({kPg, kSqlite, "Archive"});
    OpenReportChoice::State s = choice.fileChanged(file);
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.entries, (std::vector<std::string>{"Archive", kPg, kSqlite}));
    EXPECT_EQ(s.selected, 2);
    choice.accepted(kSqlite);
    EXPECT_EQ(choice.dataSourceOverride(), "");
    choice.accepted(kPg);
    EXPECT_EQ(choice.dataSourceOverride(), kPg);

    // A machine without the report's data source: shown as not available,
    // and keeping it is no override; the next file drops that entry.
    OpenReportChoice lacking({kPg, "Archive"});
    s = lacking.fileChanged(file);
    const std::string missing = std::string(kSqlite) + "  (Not available)";
    ASSERT_GE(s.selected, 0);
    EXPECT_EQ(s.entries[static_cast<std::size_t>(s.selected)], missing);
    lacking.accepted(missing);
    EXPECT_EQ(lacking.dataSourceOverride(), "");
    // A machine with only a longer name that begins with the report's:
    // still not available, so OK opens the report against its own source.
    OpenReportChoice longer({std::string(kSqlite) + "2", kPg});
    s = longer.fileChanged(file);
    ASSERT_GE(s.selected, 0);
    EXPECT_EQ(s.entries[static_cast<std::size_t>(s.selected)], missing);
    longer.accepted(s.entries[static_cast<std::size_t>(s.selected)]);
    EXPECT_EQ(longer.dataSourceOverride(), "");
    // The stored name in other letters' case is the same data source.
    OpenReportChoice otherCase({"kzorderssqlite"});
    s = otherCase.fileChanged(file);
    EXPECT_EQ(s.entries, (std::vector<std::string>{"kzorderssqlite"}));
    EXPECT_EQ(s.selected, 0);
    test::writeFile(dir / "plain.txt", "not a report");
    s = lacking.fileChanged((dir / "plain.txt").string());
    EXPECT_FALSE(s.enabled);
    EXPECT_EQ(s.entries, (std::vector<std::string>{"Archive", kPg}));
}

TEST_F(SqlOpenReport, AReportOpensAgainstTheDataSourceChosenInPlaceOfItsOwn) {
    if (const std::string absence = test::sqlServerAbsence(); !absence.empty()) {
        if (test::sqlServerRequired()) GTEST_FAIL() << absence;
        GTEST_SKIP() << absence;
    }
    Report r;
    bool seen = false;
    whenOpenDialogUp(&seen, [&](QFileDialog* d) {
        d->selectFile(QString::fromStdString(file));
        auto* box = d->findChild<QComboBox*>("id206");
        ASSERT_NE(box, nullptr);
        // The file under the cursor names SQLite's data source.
        Q_EMIT d->currentChanged(QString::fromStdString(file));
        EXPECT_TRUE(box->isEnabled());
        EXPECT_EQ(box->currentText().toStdString(), kSqlite);
        box->setCurrentIndex(box->findText(kPg));
        static_cast<QDialog*>(d)->accept();
    });
    const Outcome opened = openSqlReport(nullptr, r.doc, (dir / "kqd.ini").string());
    ASSERT_TRUE(seen);
    ASSERT_EQ(opened, Outcome::Done) << ::testing::PrintToString(shown);
    EXPECT_EQ(r.tables.session().GetCurrentDataSource(), kPg);
    EXPECT_FALSE(r.tables.session().IsConnected(kSqlite));
    ASSERT_NE(r.model.Slot(0), nullptr);
    EXPECT_EQ(r.model.Slot(0)->path, "orders");
    EXPECT_TRUE(r.doc.reportOpen);
}

// A report in a folder and under a name with accents, picked in the real
// dialog: the box reads its data source, and it opens under its ANSI name.
TEST_F(SqlOpenReport, AReportUnderAccentedNamesOpensThroughTheDialog) {
    const auto folder = dir / "Zürich";
    std::filesystem::create_directories(folder);
    const auto report = folder / "Ünïcödé.kqd";
    std::filesystem::copy_file(file, report);
    Report r;
    bool seen = false;
    whenOpenDialogUp(&seen, [&](QFileDialog* d) {
        const QString picked = QString::fromStdString(report.string());
        d->selectFile(picked);
        Q_EMIT d->currentChanged(picked);
        auto* box = d->findChild<QComboBox*>("id206");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isEnabled());
        EXPECT_EQ(box->currentText().toStdString(), kSqlite);
        static_cast<QDialog*>(d)->accept();
    });
    const Outcome opened = openSqlReport(nullptr, r.doc, (dir / "kqd.ini").string());
    ASSERT_TRUE(seen);
    ASSERT_EQ(opened, Outcome::Done) << ::testing::PrintToString(shown);
    EXPECT_TRUE(shown.empty()) << ::testing::PrintToString(shown);
    EXPECT_EQ(r.doc.titleName, "\334n\357c\366d\351.kqd");  // "Ünïcödé.kqd" in Windows-1252
    EXPECT_EQ(r.doc.paths.get(kPathReportFile), files::fromNativePath(report));
}

// Once a report is open the next Open starts in its folder, not in the
// folder the program was started from.
TEST_F(SqlOpenReport, TheNextOpenStartsInTheOpenReportsFolder) {
    const auto folder = dir / "reports";
    std::filesystem::create_directories(folder);
    const auto report = folder / "orders.kqd";
    std::filesystem::copy_file(file, report);
    Report r;
    r.doc.libraryDirectory.clear();
    // Opened as the command line opens it, without a dialog.
    r.doc.paths.set(kPathReportFile, files::fromNativePath(report));
    ASSERT_EQ(r.doc.OpenReportFile(report), Outcome::Done) << ::testing::PrintToString(shown);
    ASSERT_NE(std::filesystem::current_path(), folder);

    bool seen = false;
    std::string startedIn;
    whenOpenDialogUp(&seen, [&](QFileDialog* d) {
        startedIn = d->directory().absolutePath().toStdString();
        d->reject();
    });
    EXPECT_EQ(openSqlReport(nullptr, r.doc, (dir / "kqd.ini").string()), Outcome::Declined);
    ASSERT_TRUE(seen);
    EXPECT_EQ(std::filesystem::path(startedIn), folder);
}

// Opened reports always use their own data source: the Open dialog has no
// data-source box, and the report reads the data source it names.
TEST_F(SqlOpenReport, WhereReportsKeepTheirOwnDataSourceTheDialogOffersNone) {
    const auto ini = dir / "kqd.ini";
    test::writeFile(ini, "[Defaults]\nReadReportAlwaysUseSameDS=1\n");
    Report r;
    bool seen = false;
    whenOpenDialogUp(&seen, [&](QFileDialog* d) {
        EXPECT_EQ(d->findChild<QComboBox*>("id206"), nullptr);
        d->selectFile(QString::fromStdString(file));
        static_cast<QDialog*>(d)->accept();
    });
    const Outcome opened = openSqlReport(nullptr, r.doc, ini.string());
    ASSERT_TRUE(seen);
    ASSERT_EQ(opened, Outcome::Done) << ::testing::PrintToString(shown);
    EXPECT_EQ(r.tables.session().GetCurrentDataSource(), kSqlite);
    EXPECT_TRUE(r.doc.reportOpen);
}

}  // namespace
}  // namespace kz::sqldlg
