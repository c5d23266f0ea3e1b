// The Database menu's dialogs over a saved report, with real clicks and
// keys. Group Order: a row naming no field refuses OK with its message and
// a Cancel after it leaves the report's bytes as they were; a field and an
// option chosen go into the saved bytes; OK without a change leaves the
// report unmodified. Master Table: a refused alias keeps the dialog open
// on it and Cancel changes nothing; a new alias is applied.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <functional>

#include "dialogs/data/group_order_dialog.h"
#include "dialogs/data/master_table_dialog.h"
#include "model/table_slot.h"
#include "document/report_codec.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/template_dialog.h"
#include "tests/app/dialog_driving.h"
#include "tests/app/city_report_test.h"

namespace kz {
namespace {

using test::press;
using test::reportBytes;
using test::whenUp;

void typeInRow(QDialog* d, int row, const char* text) {
    auto* box = qobject_cast<QComboBox*>(ui::dialogItem(d, 200 + row));
    QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), text);
}

// The city report with every message kept and answered with OK.
class KeptMessages : public test::CityReportTest {
protected:
    void SetUp() override {
        CityReportTest::SetUp();
        old = setMessageHandler([this](int, std::string_view t) {
            messages.emplace_back(t);
            return int(kIdOk);
        });
    }
    void TearDown() override { setMessageHandler(old); }

    std::vector<std::string> messages;
    MessageHandler old;
};

class GroupOrderDialog : public KeptMessages {};
class DatabaseMasterTable : public KeptMessages {};

TEST_F(GroupOrderDialog, RefusedOkThenCancelKeepsTheBytesAndOkWritesTheLevels) {
    CKzDoc& doc = report.doc;
    const int city = report.model.GetFieldIndex(report.model.FindFieldByName("CITY"));
    fields::EditorSettings settings;
    const doc::Bytes before = reportBytes(doc);

    whenUp("DGroup", [&](QDialog* d) {
        typeInRow(d, 0, "city");
        press(d, 229);  // Print Once of row 1
        typeInRow(d, 2, "NOSUCH");
        press(d, 1);
        // Refused: the dialog stays, the row that names no field has the focus.
        EXPECT_TRUE(d->isVisible());
        const QWidget* focus = d->focusWidget();
        EXPECT_TRUE(focus == ui::dialogItem(d, 202) ||
                    focus == qobject_cast<QComboBox*>(ui::dialogItem(d, 202))->lineEdit());
        press(d, 2);
    });
    EXPECT_FALSE(data::runGroupOrderDialog(nullptr, doc, report.model, settings));
    EXPECT_EQ(messages, std::vector<std::string>{"You must select a field name"});
    EXPECT_EQ(reportBytes(doc), before);
    EXPECT_FALSE(doc.modified);

    whenUp("DGroup", [&](QDialog* d) {
        typeInRow(d, 1, "city");  // row 2: the empty row 1 closes up
        press(d, 238);            // Reset Page of row 2
        QTest::keyClick(d, Qt::Key_Return);
    });
    EXPECT_TRUE(data::runGroupOrderDialog(nullptr, doc, report.model, settings));
    EXPECT_TRUE(doc.modified);
    const doc::Bytes after = reportBytes(doc);
    doc::MemoryRecordSource source(after.data(), after.size());
    doc::ReportContent read;
    ASSERT_EQ(doc::decodeReport(source, doc::Encoding::Storage, &read).status, doc::DecodeStatus::Ok);
    EXPECT_EQ(read.groups[0].field, city);
    EXPECT_EQ(read.groups[0].flags & 0x3E, 0x2);
    EXPECT_EQ(read.groups[1].field, -1);

    // The rows show what was written; OK without a change is no change.
    doc.modified = false;
    whenUp("DGroup", [&](QDialog* d) {
        EXPECT_EQ(qobject_cast<QComboBox*>(ui::dialogItem(d, 200))->currentText(), "CITY");
        EXPECT_TRUE(qobject_cast<QCheckBox*>(ui::dialogItem(d, 237))->isChecked());
        // Sort... opens the Sort Order dialog over this one; its Cancel comes back here.
        bool sorted = false;
        whenUp("DSort", [&](QDialog* sort) {
            sorted = true;
            QTest::keyClick(sort, Qt::Key_Escape);
        });
        press(d, 228);
        EXPECT_TRUE(sorted);
        EXPECT_TRUE(d->isVisible());
        press(d, 1);
    });
    EXPECT_TRUE(data::runGroupOrderDialog(nullptr, doc, report.model, settings));
    EXPECT_FALSE(doc.modified);
    EXPECT_EQ(reportBytes(doc), after);
}

TEST_F(GroupOrderDialog, TheCurrentRowsFieldIsOnTheStatusLine) {
    // As in Sort Order: the current row's field shows on the status line,
    // nothing for an empty row, and the line is cleared when the dialog ends.
    CKzDoc& doc = report.doc;
    std::vector<std::string> status;
    fields::EditorSettings settings;
    settings.status = [&status](std::string_view text) { status.emplace_back(text); };
    const auto shown = [&status] { return status.empty() ? std::string("(nothing shown)") : status.back(); };
    std::string chosen;
    std::vector<std::string> seen;
    whenUp("DGroup", [&](QDialog* d) {
        // Clicks move the focus only in the active window.
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        auto* row2 = qobject_cast<QComboBox*>(ui::dialogItem(d, 201));
        QTest::mouseClick(row2->lineEdit(), Qt::LeftButton);
        seen.push_back(shown());
        // The first item is the empty one: two steps down is the first field.
        QTest::keyClick(row2->lineEdit(), Qt::Key_Down);
        QTest::keyClick(row2->lineEdit(), Qt::Key_Down);
        const QVariant field = row2->itemData(row2->currentIndex());
        const FieldEntry* e = field.isValid() ? report.model.GetFieldEntry(field.toInt()) : nullptr;
        chosen = e ? e->name : "(no field)";
        seen.push_back(shown());
        QTest::mouseClick(qobject_cast<QComboBox*>(ui::dialogItem(d, 202))->lineEdit(), Qt::LeftButton);
        seen.push_back(shown());
        press(d, 2);
    });
    EXPECT_FALSE(data::runGroupOrderDialog(nullptr, doc, report.model, settings));
    EXPECT_EQ(seen, (std::vector<std::string>{"", chosen, ""}));
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back(), "");
}

TEST_F(DatabaseMasterTable, ARefusedAliasStaysOnItAndANewAliasIsApplied) {
    CKzDoc& doc = report.doc;
    fields::EditorSettings settings;
    const doc::Bytes before = reportBytes(doc);
    const auto typeAlias = [](QDialog* d, const char* alias) {
        auto* edit = qobject_cast<QLineEdit*>(ui::dialogItem(d, 201));
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClicks(edit, alias);
    };

    whenUp("Database", [&](QDialog* d) {
        EXPECT_EQ(qobject_cast<QLabel*>(ui::dialogItem(d, 200))->text(), "CITY.DBF");
        EXPECT_EQ(qobject_cast<QLabel*>(ui::dialogItem(d, 202))->text(), "Record number order");
        EXPECT_EQ(qobject_cast<QRadioButton*>(ui::dialogItem(d, 203))->text(), "&Beginning of Table");
        EXPECT_TRUE(qobject_cast<QRadioButton*>(ui::dialogItem(d, 208))->isChecked());
        // No parameter fits: the start side goes back to the table's beginning.
        press(d, 206);
        EXPECT_TRUE(qobject_cast<QRadioButton*>(ui::dialogItem(d, 203))->isChecked());
        typeAlias(d, "A-B");
        press(d, 1);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->focusWidget(), ui::dialogItem(d, 201));
        press(d, 2);
    });
    EXPECT_FALSE(data::runMasterTableDialog(nullptr, doc, report.model, settings));
    EXPECT_EQ(messages, (std::vector<std::string>{"No Parameter fields available", "Invalid alias"}));
    EXPECT_EQ(reportBytes(doc), before);
    EXPECT_FALSE(doc.modified);

    whenUp("Database", [&](QDialog* d) {
        typeAlias(d, "TOWN");
        QTest::keyClick(d, Qt::Key_Return);
    });
    EXPECT_TRUE(data::runMasterTableDialog(nullptr, doc, report.model, settings));
    EXPECT_EQ(report.model.Slot(0)->alias, "TOWN");
    EXPECT_TRUE(doc.modified);
    EXPECT_NE(reportBytes(doc), before);
}

}  // namespace
}  // namespace kz
