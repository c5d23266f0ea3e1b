// Insert > Text File over a saved report: Cancel and a missing file leave
// the report's bytes as they were; a name without extension is attached as
// a .TXT file under its default alias, its blocks become fields that a
// save and a reopen keep; Detach File asks about the calculation that
// reads a block and, declined, keeps everything.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/data/text_file.h"
#include "dialogs/data/text_file_dialog.h"
#include "document/report_codec.h"
#include "expr/definitions/field_definition.h"
#include "expr/definitions/field_dictionary.h"
#include "expr/definitions/text_file_reader.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/template_dialog.h"
#include "tests/app/dialog_driving.h"
#include "tests/app/saved_city_report.h"

namespace kz {
namespace {

using test::reportBytes;
using test::whenUp;

void type(QDialog* d, int id, const std::string& text) {
    auto* e = qobject_cast<QLineEdit*>(ui::dialogItem(d, id));
    ASSERT_NE(e, nullptr) << id;
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, QString::fromStdString(text));
}

bool hasField(const CKzComposite& model, const char* name) {
    for (const auto& f : model.fields)
        if (f->name == name && f->tableSlot == kClassTextFile) return true;
    return false;
}

// A saved one-table report whose messages are noted, not shown.
class TextFileDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ui::addTemplateFolder((test::sourceFile("resources") / "ui").string());
        previous = setMessageHandler([this](int, std::string_view text) {
            messages.emplace_back(text);
            return 1;
        });
        report.open(dir.path(), doctest::dbfTable({{"CITY", 'C', 8, 0}}), {"Oslo    "});
        if (HasFatalFailure()) return;
        expr::useModelTextFileReader(report.model);
    }
    void TearDown() override { setMessageHandler(previous); }

    test::TempDir dir;
    std::vector<std::string> messages;
    MessageHandler previous;
    SavedCityReport report;
};

TEST_F(TextFileDialog, AttachedKeptThroughASaveAndDetachAsksAboutItsUsers) {
    CKzDoc& doc = report.doc;
    test::writeFile(dir.path() / "LETTER.TXT", ".GREET\n{Dear}\n.CLOSE\n{Yours}\n");
    data::TextFileModel model(doc, report.model);
    doc.modified = false;
    const doc::Bytes before = reportBytes(doc);

    // Cancel, and OK on a file that is not there: nothing changes.
    whenUp("DTextFile", [&](QDialog* d) {
        type(d, 200, (dir.path() / "LETTER").string());
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_FALSE(data::runTextFileDialog(nullptr, model, doc));
    whenUp("DTextFile", [&](QDialog* d) {
        type(d, 200, (dir.path() / "NOPE").string());
        QTest::keyClick(d, Qt::Key_Return);
        EXPECT_TRUE(d->isVisible());
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_FALSE(data::runTextFileDialog(nullptr, model, doc));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Cannot open file: " + (dir.path() / "NOPE.TXT").string());
    EXPECT_FALSE(model.attached());
    EXPECT_FALSE(doc.modified);
    EXPECT_EQ(reportBytes(doc), before);

    // A bare name: the .TXT file under its default alias.
    whenUp("DTextFile", [&](QDialog* d) {
        type(d, 200, (dir.path() / "LETTER").string());
        QTest::keyClick(d, Qt::Key_Return);
    });
    ASSERT_TRUE(data::runTextFileDialog(nullptr, model, doc));
    EXPECT_EQ(expr::getTextFileInfo(report.model).path, (dir.path() / "LETTER.TXT").string());
    EXPECT_EQ(expr::getTextFileInfo(report.model).alias, "LETTER");
    EXPECT_TRUE(hasField(report.model, "GREET"));
    EXPECT_TRUE(doc.modified);
    const std::filesystem::path saved = dir.path() / "letter.kzd";
    ASSERT_EQ(doc.SaveReportFile(saved), Outcome::Done);
    {
        CKzComposite again;
        CKzDoc reopened;
        XbaseTables::attach(again);
        expr::useModelTextFileReader(again);
        reopened.SetRecordModel(&again, nullptr);
        ASSERT_EQ(reopened.OpenReportFile(saved), Outcome::Done);
        EXPECT_EQ(expr::getTextFileInfo(again).path, (dir.path() / "LETTER.TXT").string());
        EXPECT_TRUE(hasField(again, "CLOSE"));
    }

    // A calculation reads a block: Detach File names it; declined, the
    // dialog stays and the report keeps its text file.
    expr::FieldDefinitionRequest req;
    req.kind = expr::DefCalculation;
    req.name = "OPENING";
    req.expression = "LETTER->GREET";
    int affected = 0;
    ASSERT_EQ(expr::prepareFieldDefinition(report.model, req, affected), 0);
    expr::applyFieldDefinition(report.model, req);
    const doc::Bytes attached = reportBytes(doc);
    bool asked = false;
    whenUp("DTextFile", [&](QDialog* d) {
        whenUp("DDelCon", [&](QDialog* question) {
            asked = true;
            QTest::keyClick(question, Qt::Key_Escape);
        });
        QTest::mouseClick(qobject_cast<QWidget*>(ui::dialogItem(d, 203)), Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_FALSE(data::runTextFileDialog(nullptr, model, doc));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(model.attached());
    EXPECT_TRUE(hasField(report.model, "GREET"));
    EXPECT_EQ(reportBytes(doc), attached);
    doc.modified = false;
}

TEST_F(TextFileDialog, ABareNameFindsTheFileWithALowerCaseExtension) {
    test::writeFile(dir.path() / "notes.txt", ".GREET\n{Dear}\n");
    data::TextFileModel model(report.doc, report.model);
    whenUp("DTextFile", [&](QDialog* d) {
        type(d, 200, (dir.path() / "notes").string());
        QTest::keyClick(d, Qt::Key_Return);
    });
    ASSERT_TRUE(data::runTextFileDialog(nullptr, model, report.doc));
    EXPECT_EQ(expr::getTextFileInfo(report.model).path, (dir.path() / "notes.txt").string());
    EXPECT_TRUE(hasField(report.model, "GREET"));
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace kz
