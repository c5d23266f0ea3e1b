// The container's table lists over a real Visual FoxPro container: the
// tables in container order, the first selected; OK, a double click,
// Cancel and "DBFs..." each give what the caller goes on with.
#include "dialogs/data/container_tables.h"

#include <gtest/gtest.h>

#include <QListWidget>

#include "dialogs_test_support.h"
#include "model/containers.h"
#include "platform/codepage/codepage.h"
#include "platform/ui/text.h"

namespace kz::data::test {
namespace {

using fields::test::click;
using fields::test::useSourceTemplates;
using fields::test::whenModal;

// Reads the container afresh for each test and insists on more than one table, because the tests
// pick index 1 as well as index 0. The assertions here are fatal, so a container that fails to
// read stops the test before its body runs.
struct ContainerTableLists : ::testing::Test {
    DatabaseContainer container;
    void SetUp() override {
        KZ_SKIP_WITHOUT_SHARED_FIXTURES();
        useSourceTemplates();
        const auto dbc = kz::test::sharedFixture("xbase/infused-dbf/foxprodb/FOXPRO-DB-TEST.DBC");
        ASSERT_EQ(container.read(dbc.string()).status, ContainerStatus::Ok);
        ASSERT_GT(container.tables().size(), 1u);
    }
    // Both dialogs keep their table list under control 200. The result is null if that control is
    // not a list widget.
    static QListWidget* list(QDialog* d) { return qobject_cast<QListWidget*>(ui::dialogItem(d, 200)); }
};

TEST_F(ContainerTableLists, TheMasterTableIsChosenByOkOrDoubleClick) {
    // The handler is set up before the call because the dialog is modal: the call returns only
    // once something inside the handler has closed it.
    whenModal("DBCTABLE", [this](QDialog* d) {
        EXPECT_EQ(ui::fromQt(d->windowTitle()), "DBC Table List");
        ASSERT_EQ(list(d)->count(), int(container.tables().size()));
        for (int i = 0; i < list(d)->count(); ++i)
            EXPECT_EQ(ui::fromQt(list(d)->item(i)->text()), container.tables()[std::size_t(i)].name);
        EXPECT_EQ(list(d)->currentRow(), 0);
        click(d, 1);
    });
    // The list shows table names, but the caller gets the path of the selected row.
    EXPECT_EQ(runContainerTableList(nullptr, container), container.tables()[0].path);

    // Row 1 is used so that the result differs from the row selected at the start; a double click
    // that merely accepted the first row would fail.
    whenModal("DBCTABLE", [](QDialog* d) {
        QListWidget* l = list(d);
        const QPoint at = l->visualItemRect(l->item(1)).center();
        // A double click: its first press and release, then the second.
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, at);
    });
    EXPECT_EQ(runContainerTableList(nullptr, container), container.tables()[1].path);

    // Cancel is reported as an empty path, with no separate status.
    whenModal("DBCTABLE", [](QDialog* d) { click(d, 2); });
    EXPECT_EQ(runContainerTableList(nullptr, container), "");
}

TEST_F(ContainerTableLists, ARelatedTableComesWithItsStructuralIndex) {
    whenModal("DBCRELTABLE", [](QDialog* d) {
        EXPECT_EQ(ui::fromQt(d->windowTitle()), "Related Table");
        list(d)->setCurrentRow(1);
        click(d, 1);
    });
    // One call returns both paths: the table from the selected row, and an index that must exist
    // and share the table's stem.
    RelatedContainerChoice c = runRelatedContainerTableList(nullptr, container);
    EXPECT_EQ(c.kind, RelatedContainerChoice::Kind::Table);
    EXPECT_EQ(c.tablePath, container.tables()[1].path);
    // The structural index as it is named on the disk (here "CDX").
    EXPECT_TRUE(codepage::equalNoCase(std::filesystem::path(c.indexPath).extension().string(), ".cdx"));
    EXPECT_TRUE(std::filesystem::is_regular_file(c.indexPath)) << c.indexPath;
    EXPECT_EQ(std::filesystem::path(c.indexPath).stem(), std::filesystem::path(c.tablePath).stem());

    // Button 1025 closes the dialog with OtherFile and no table path, so callers must test the
    // kind before using the path.
    whenModal("DBCRELTABLE", [](QDialog* d) { click(d, 1025); });
    c = runRelatedContainerTableList(nullptr, container);
    EXPECT_EQ(c.kind, RelatedContainerChoice::Kind::OtherFile);
    EXPECT_TRUE(c.tablePath.empty());

    // Escape has its own kind, which keeps it distinct from OtherFile.
    whenModal("DBCRELTABLE", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    EXPECT_EQ(runRelatedContainerTableList(nullptr, container).kind, RelatedContainerChoice::Kind::Cancelled);
}

}  // namespace
}  // namespace kz::data::test
