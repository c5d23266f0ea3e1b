// Container mode over a real Visual FoxPro container: the master table
// chosen from it in Master Table (its Cancel putting the mode back), a
// related table chosen from it in the Relate dialog with its structural
// index, and a report read again taking both from the container, with the
// container's long field names.
#include "dialogs/data/container_mode.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>

#include "dialogs/data/master_table_dialog.h"
#include "dialogs/data/relations.h"
#include "dialogs/data/relations_dialog.h"
#include "dialogs/fields/calc_editor_dialog.h"
#include "dialogs_test_support.h"
#include "document/file_locator.h"
#include "document/kz_doc.h"
#include "document/model_load.h"
#include "document/report_codec.h"
#include "model/composite.h"
#include "model/table_slot.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_sink.h"
#include "platform/codepage/codepage.h"
#include "platform/ui/text.h"
#include "xbase/xbase_tables.h"
#include "tests/dialogs/fixture_report.h"
#include "tests/support/scripted_file_dialogs.h"

namespace kz::data::test {
namespace {

using fields::test::at;
using fields::test::click;
using fields::test::useSourceTemplates;
using fields::test::whenModal;

// Picks the line of a container's table list and OK.
void pickTable(QDialog* d, const char* name) {
    auto* list = at<QListWidget>(d, 200);
    const auto found = list->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name;
    list->setCurrentItem(found.front());
    click(d, 1);
}

struct ContainerMode : ::testing::Test {
    CKzDoc doc;
    CKzComposite model;
    std::filesystem::path folder, dbc;
    std::vector<std::string> messages;
    MessageHandler oldMessages;
    ScriptedFileDialogs files;
    FileDialogs* oldFiles = nullptr;

    void SetUp() override {
        KZ_SKIP_WITHOUT_SHARED_FIXTURES();
        useSourceTemplates();
        oldMessages = setMessageHandler([this](int, std::string_view m) {
            messages.emplace_back(m);
            return int(kIdOk);
        });
        oldFiles = setFileDialogs(&files);
        folder = kz::test::sharedFixture("xbase/infused-dbf/foxprodb");
        dbc = folder / "FOXPRO-DB-TEST.DBC";
        newReportOver(doc, model, folder / "setup.dbf");
        ASSERT_NO_FATAL_FAILURE(loadReport(doc, model));
    }
    void TearDown() override {
        if (oldFiles) setFileDialogs(oldFiles);
        if (oldMessages) setMessageHandler(oldMessages);
        ContainerModeSession(model).end();
    }
    // Master Table: the container chosen, its "contacts" table and the
    // structural index; then OK or Cancel.
    bool chooseContactsFromTheContainer(int button) {
        files.answers = {dbc.string()};
        whenModal("Database", [button](QDialog* d) {
            whenModal("DBCTABLE", [](QDialog* list) { pickTable(list, "contacts"); });
            click(d, 214);
            EXPECT_EQ(ui::fromQt(at<QLabel>(d, 200)->text()), "contacts");
            EXPECT_FALSE(at<QWidget>(d, 215)->isEnabled());
            auto* use = at<QCheckBox>(d, 234);
            EXPECT_TRUE(use->isEnabled());
            QTest::mouseClick(use, Qt::LeftButton, {}, QPoint(6, use->height() / 2));
            EXPECT_GT(at<QComboBox>(d, 213)->count(), 1);
            EXPECT_EQ(ui::fromQt(at<QLabel>(d, 202)->text()), "contacts");
            // The fields of the table left behind go, after the question.
            if (button == 1) whenModal("DDelCon", [](QDialog* lost) { click(lost, 1); });
            click(d, button);
            if (d->isVisible()) {
                ADD_FAILURE() << "OK refused";
                click(d, 2);
            }
        });
        return runMasterTableDialog(nullptr, doc, model, {});
    }
};

TEST_F(ContainerMode, TheMasterTableComesFromTheContainerAndCancelPutsTheModeBack) {
    EXPECT_FALSE(chooseContactsFromTheContainer(2));
    EXPECT_FALSE(inContainerMode(model));
    EXPECT_FALSE(doc.content.containerPath.has_value());
    EXPECT_EQ(model.FindFieldByName("KEY_NAME"), model.GetFieldEntry(0));

    ASSERT_TRUE(chooseContactsFromTheContainer(1)) << ::testing::PrintToString(messages);
    EXPECT_TRUE(inContainerMode(model));
    EXPECT_EQ(doc.content.containerPath, dbc.string());
    EXPECT_EQ(doc.content.containerMasterName, "contacts");
    EXPECT_EQ(model.Slot(0)->containerName, "contacts");
    // The container's long names, where the table file cuts them at ten.
    EXPECT_NE(model.FindFieldByName("company_name"), nullptr);
    EXPECT_EQ(model.FindFieldByName("COMPANY_NA"), nullptr);
    EXPECT_EQ(messages, std::vector<std::string>{});
}

// A container's table refused at the list of fields it would lose, then
// Cancel: the old table is open again with its own names, and the report
// saves as it did before.
TEST_F(ContainerMode, AContainerTableRefusedAtTheLostFieldsThenCancelLeavesTheReportAsItWas) {
    const auto bytes = [this] {
        doc::storeModelIntoContent(doc, model);
        doc.StoreTablesToContent();
        doc::ReportContent c = doc.content;
        c.header = {};
        return doc::encodeReport(c, doc::Encoding::Storage, nullptr);
    };
    const doc::Bytes before = bytes();
    std::vector<std::string> names;
    for (const auto& f : model.fields) names.push_back(f->name);
    files.answers = {dbc.string()};
    whenModal("Database", [](QDialog* d) {
        whenModal("DBCTABLE", [](QDialog* list) { pickTable(list, "contacts"); });
        click(d, 214);
        whenModal("DDelCon", [](QDialog* lost) { click(lost, 2); });
        click(d, 1);
        EXPECT_TRUE(d->isVisible());
        click(d, 2);
    });
    EXPECT_FALSE(runMasterTableDialog(nullptr, doc, model, {}));
    EXPECT_FALSE(inContainerMode(model));
    std::vector<std::string> after;
    for (const auto& f : model.fields) after.push_back(f->name);
    EXPECT_EQ(after, names);
    EXPECT_EQ(bytes(), before);
    EXPECT_FALSE(doc.modified);
    EXPECT_EQ(messages, std::vector<std::string>{});
}

TEST_F(ContainerMode, ARelatedTableComesFromTheContainerAndTheReportReadsThemAgain) {
    ASSERT_TRUE(chooseContactsFromTheContainer(1)) << ::testing::PrintToString(messages);
    fields::EditorSettings settings;
    whenModal("DRelate", [this](QDialog* d) {
        EXPECT_FALSE(at<QWidget>(d, kIdRelIndex)->isEnabled());
        auto* link = at<QComboBox>(d, kIdRelLinkField);
        link->setCurrentIndex(link->findData(model.GetFieldIndex(model.FindFieldByName("contact_id"))));
        Q_EMIT link->activated(link->currentIndex());
        whenModal("DBCRELTABLE", [](QDialog* list) { pickTable(list, "calls"); });
        click(d, kIdRelTable);
        EXPECT_EQ(ui::fromQt(at<QLabel>(d, kIdRelTableName)->text()), "calls");
        EXPECT_EQ(ui::fromQt(at<QLabel>(d, kIdRelIndexName)->text()), "calls");
        auto* tag = at<QComboBox>(d, kIdRelTag);
        tag->setCurrentIndex(tag->findText("CONTACT_ID", Qt::MatchFixedString));
        Q_EMIT tag->activated(tag->currentIndex());
        QTest::mouseClick(at<QRadioButton>(d, kIdRelScan), Qt::LeftButton, {}, QPoint(6, 6));
        whenModal("DRel", [](QDialog* rel) { click(rel, 2); });
        click(d, 1);
        if (d->isVisible()) {
            ADD_FAILURE() << "OK refused";
            click(d, 2);
        }
    });
    EXPECT_TRUE(runRelationsDialog(nullptr, doc, model, settings)) << ::testing::PrintToString(messages);
    const TableSlot* calls = model.Slot(1);
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(calls->containerName, "calls");
    EXPECT_TRUE(codepage::equalNoCase(std::filesystem::path(calls->indexPath).filename().string(), "calls.cdx"));
    EXPECT_NE(model.FindFieldByName("call_date"), nullptr);

    // Read again into another model: the container first, then both tables
    // by it, with its names.
    doc::storeModelIntoContent(doc, model);
    ContainerModeSession(model).end();
    CKzComposite again;
    XbaseTables::attach(again);
    ASSERT_EQ(doc::loadContentIntoModel(doc, again).outcome, Outcome::Done) << ::testing::PrintToString(messages);
    EXPECT_TRUE(inContainerMode(again));
    ASSERT_NE(again.Slot(1), nullptr);
    EXPECT_EQ(again.Slot(0)->containerName, "contacts");
    EXPECT_EQ(again.Slot(1)->containerName, "calls");
    EXPECT_NE(again.FindFieldByName("company_name"), nullptr);
    EXPECT_EQ(messages, std::vector<std::string>{});
    ContainerModeSession(again).end();
}

// A container moved with its tables after the report was saved: read
// again, the report finds it under its file name in the report's folder,
// or, when it is not there either, after saying so, where the user points;
// its tables then open by their names where the container now says, and
// the report names the container's new place.
TEST_F(ContainerMode, AMovedContainerIsFoundAndItsTablesByName) {
    kz::test::TempDir work;
    std::filesystem::create_directories(work / "old");
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const auto to = work / "old" / e.path().filename().string();
        std::filesystem::copy_file(e.path(), to);
        std::filesystem::permissions(to, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    }
    dbc = work / "old" / dbc.filename().string();
    ASSERT_TRUE(chooseContactsFromTheContainer(1)) << ::testing::PrintToString(messages);
    doc::storeModelIntoContent(doc, model);
    ContainerModeSession(model).end();
    const doc::ReportContent saved = doc.content;
    std::filesystem::rename(work / "old", work / "new");
    std::filesystem::create_directories(work / "reports");
    const std::string movedDbc = (work / "new" / dbc.filename().string()).string();
    doc::DialogFileLocator locator;
    doc.fileLocator = &locator;

    struct Case {
        const char* reportFolder;
        std::vector<std::string> userChoice;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"new", {}, {}},  // beside the report
        {"reports", {movedDbc}, {"Cannot open file: " + dbc.filename().string()}},
    };
    for (const Case& c : cases) {
        messages.clear();
        doc.content = saved;
        doc.modified = false;
        doc.paths.set(kPathReportFile, (work / c.reportFolder / "moved.kzd").string());
        files.answers.assign(c.userChoice.begin(), c.userChoice.end());
        CKzComposite again;
        XbaseTables::attach(again);
        ASSERT_EQ(doc::loadContentIntoModel(doc, again).outcome, Outcome::Done)
            << c.reportFolder << ::testing::PrintToString(messages);
        EXPECT_EQ(messages, c.said) << c.reportFolder;
        EXPECT_TRUE(files.answers.empty()) << c.reportFolder;
        EXPECT_TRUE(inContainerMode(again)) << c.reportFolder;
        EXPECT_EQ(doc.content.containerPath, movedDbc) << c.reportFolder;
        EXPECT_TRUE(doc.modified) << c.reportFolder;
        ASSERT_NE(again.Slot(0), nullptr);
        EXPECT_EQ(std::filesystem::path(again.Slot(0)->path).parent_path(), work / "new") << c.reportFolder;
        EXPECT_EQ(again.Slot(0)->containerName, "contacts") << c.reportFolder;
        EXPECT_NE(again.FindFieldByName("company_name"), nullptr) << c.reportFolder;
        ContainerModeSession(again).end();
    }
    doc.fileLocator = &doc::noFileLocator();
}

}  // namespace
}  // namespace kz::data::test
