// The SQL designer's small dialogs: the row limit as typed (blanks around
// it, letters and ten digits refused), Limit Result keeping its dialog open
// on a refusal and leaving the limit after Cancel, and the Data Source
// preferences written at OK (an empty default with Allow Choice) and not at
// Cancel.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <string>
#include <vector>

#include "dialogs/sql/sql_preference_dialogs.h"
#include "dialogs/sql/sql_preferences.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/template_dialog.h"
#include "services/settings_file.h"
#include "sql/sql_tables.h"
#include "tests/dialogs/dialogs_test_support.h"
#include "tests/dialogs/sql_document.h"
#include "tests/sql/sql_databases.h"

namespace kz::sqldlg {
namespace {

using fields::test::click;
using fields::test::whenModal;

// A radio button clicked beside its circle.
void choose(QDialog* d, int id) {
    QWidget* b = ui::dialogItem(d, id);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

TEST(SqlRowLimit, TypedLimitsAreReadOrRefused) {
    const struct {
        const char* text;
        RowLimitText answer;
        std::uint64_t rows;
    } cases[] = {
        {"", RowLimitText::Valid, 0},
        {"   ", RowLimitText::Valid, 0},
        {" 25", RowLimitText::Valid, 25},
        {"25  ", RowLimitText::Valid, 25},
        {"25a", RowLimitText::NotNumeric, 0},
        {"-5", RowLimitText::NotNumeric, 0},
        {"2 5", RowLimitText::NotNumeric, 0},
        {"999999999", RowLimitText::Valid, 999999999},
        {"1234567890", RowLimitText::OutOfRange, 0},
    };
    for (const auto& c : cases) {
        std::uint64_t rows = 77;
        EXPECT_EQ(parseRowLimit(c.text, rows), c.answer) << '"' << c.text << '"';
        if (c.answer == RowLimitText::Valid) {
            EXPECT_EQ(rows, c.rows) << c.text;
        }
    }
}

struct SqlSmallDialogs : ::testing::Test, SqlDocument {
    void SetUp() override { fields::test::useSourceTemplates(); }
    static QLineEdit* edit(QDialog* d) { return qobject_cast<QLineEdit*>(ui::dialogItem(d, 201)); }
};

TEST_F(SqlSmallDialogs, LimitResultRefusesBadTextAndCancelKeepsTheLimit) {
    tables.SetMaxRows(40);
    whenModal("DLimitResult", [](QDialog* d) {
        EXPECT_TRUE(qobject_cast<QRadioButton*>(ui::dialogItem(d, 202))->isChecked());
        EXPECT_EQ(edit(d)->text(), "40");
        edit(d)->selectAll();
        QTest::keyClicks(edit(d), "25x");
        click(d, 1);
        EXPECT_TRUE(d->isVisible());
        edit(d)->selectAll();
        QTest::keyClicks(edit(d), "1234567890");
        click(d, 1);
        EXPECT_TRUE(d->isVisible());
        click(d, 2);
    });
    model.engine.preTotalsChanged = 0;
    EXPECT_FALSE(runLimitResult(nullptr, tables, &doc));
    EXPECT_EQ(model.engine.preTotalsChanged, 0);
    EXPECT_EQ(shown,
              (std::vector<std::string>{"Numeric value required", "Invalid numeric value or value out of range"}));
    EXPECT_EQ(tables.GetMaxRows(), 40u);

    whenModal("DLimitResult", [](QDialog* d) {
        edit(d)->selectAll();
        QTest::keyClicks(edit(d), " 25");
        click(d, 1);
    });
    EXPECT_TRUE(runLimitResult(nullptr, tables, &doc));
    EXPECT_EQ(tables.GetMaxRows(), 25u);
    // Another limit: the result changed, what was worked out on it goes.
    EXPECT_EQ(model.engine.preTotalsChanged, 1);
    model.engine.preTotalsChanged = 0;
    whenModal("DLimitResult", [](QDialog* d) { click(d, 1); });
    EXPECT_TRUE(runLimitResult(nullptr, tables, &doc));
    EXPECT_EQ(model.engine.preTotalsChanged, 0);

    // Entire Result Set empties the edit: no limit.
    whenModal("DLimitResult", [](QDialog* d) {
        choose(d, 200);
        EXPECT_FALSE(edit(d)->isEnabled());
        click(d, 1);
    });
    EXPECT_TRUE(runLimitResult(nullptr, tables));
    EXPECT_EQ(tables.GetMaxRows(), 0u);
}

TEST_F(SqlSmallDialogs, DataSourcePreferencesAreWrittenAtOkOnly) {
    test::TempDir temp;
    const SettingsFile ini((temp / "kqd.ini").string());
    const std::vector<std::string> names = tables.session().dataSourceNames();
    ASSERT_FALSE(names.empty());

    // Cancel writes nothing.
    whenModal("DLogPrefs", [](QDialog* d) {
        EXPECT_TRUE(qobject_cast<QRadioButton*>(ui::dialogItem(d, 200))->isChecked());
        EXPECT_FALSE(ui::dialogItem(d, 202)->isEnabled());
        click(d, 2);
    });
    EXPECT_FALSE(runDataSourcePrefs(nullptr, tables.session(), ini));
    EXPECT_FALSE(ini.find("Defaults", "DefaultDataSource"));

    // Always Use a data source, and the report's own when opening.
    whenModal("DLogPrefs", [&](QDialog* d) {
        choose(d, 201);
        auto* box = qobject_cast<QComboBox*>(ui::dialogItem(d, 202));
        EXPECT_TRUE(box->isEnabled());
        box->setCurrentIndex(box->findText(QString::fromStdString(names.front())));
        choose(d, 204);
        click(d, 1);
    });
    EXPECT_TRUE(runDataSourcePrefs(nullptr, tables.session(), ini));
    DataSourcePrefs p = readDataSourcePrefs(ini);
    EXPECT_TRUE(p.newReportAlwaysUseSameDs);
    EXPECT_TRUE(p.readReportAlwaysUseSameDs);
    EXPECT_EQ(p.defaultDataSource, names.front());

    // Allow Choice again: the default is written empty.
    whenModal("DLogPrefs", [](QDialog* d) {
        EXPECT_TRUE(qobject_cast<QRadioButton*>(ui::dialogItem(d, 201))->isChecked());
        choose(d, 200);
        click(d, 1);
    });
    EXPECT_TRUE(runDataSourcePrefs(nullptr, tables.session(), ini));
    p = readDataSourcePrefs(ini);
    EXPECT_FALSE(p.newReportAlwaysUseSameDs);
    EXPECT_EQ(ini.find("Defaults", "DefaultDataSource").value_or("absent"), "");
}

}  // namespace
}  // namespace kz::sqldlg
