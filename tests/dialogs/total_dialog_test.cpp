#include "dialogs/fields/total_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QColor>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include "calc_fixture.h"
#include "dialogs/fields/total_definition.h"
#include "dialogs_test_support.h"
#include "document/kz_doc.h"
#include "platform/ui/text.h"
#include "platform/ui/window_services.h"

namespace kz::fields::test {
namespace {

template <class T>
T* item(QDialog* d, int id) {
    return qobject_cast<T*>(ui::dialogItem(d, id));
}

std::vector<std::string> rows(QListWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i) out.push_back(ui::fromQt(list->item(i)->text()));
    return out;
}

class TotalDialogTest : public ::testing::Test {
protected:
    void SetUp() override { useSourceTemplates(); }
    CalcModel m;
    CKzDoc doc;
    EditorSettings settings;
};

TEST_F(TotalDialogTest, ANewSumResetByGroupIsMadeFromTheControls) {
    doc.groups[0].field = m.name;
    whenModal("DFldTot", [&](QDialog* d) {
        EXPECT_EQ(ui::fromQt(d->windowTitle()), "New Total");
        QTest::keyClicks(item<QLineEdit>(d, 205), "SUMQ");
        auto* sum = item<QRadioButton>(d, 208);
        QTest::mouseClick(sum, Qt::LeftButton, {}, QPoint(6, sum->height() / 2));
        auto* fields = item<QListWidget>(d, 200);
        // Sum offers only numeric and logical fields.
        EXPECT_EQ(rows(fields), (std::vector<std::string>{"CUST...", "  AMOUNT", "ORD...", "  QTY"}));
        fields->setCurrentRow(3);
        auto* reset = item<QListWidget>(d, 201);
        EXPECT_EQ(rows(reset)[0], "Grand total");
        EXPECT_EQ(rows(reset)[1], "Page total");
        EXPECT_EQ(rows(reset)[2], "1) NAME");
        // Accumulation and processing are folded away until Options.
        auto* options = d->findChild<QWidget*>("optionsPanel");
        EXPECT_FALSE(options->isVisible());
        const int folded = d->sizeHint().width();
        EXPECT_FALSE(item<QWidget>(d, 202)->isEnabled());
        // Near the screen's right edge, the widened dialog moves left to stay on it.
        const int right = ui::workAreaSize().width();
        d->move(right - d->frameGeometry().width() - 2, d->y());
        click(d, 206);
        EXPECT_LT(d->frameGeometry().right(), right);
        EXPECT_TRUE(options->isVisible());
        EXPECT_GT(d->sizeHint().width(), folded);
        EXPECT_FALSE(item<QWidget>(d, 206)->isEnabled());
        EXPECT_TRUE(item<QWidget>(d, 202)->isEnabled());
        reset->setCurrentRow(1);
        EXPECT_FALSE(item<QWidget>(d, 204)->isEnabled());  // a page total always runs
        reset->setCurrentRow(2);
        EXPECT_TRUE(item<QWidget>(d, 204)->isEnabled());
        click(d, 1);
    });
    FieldEntry* made = nullptr;
    ASSERT_EQ(runTotalDialog(nullptr, doc, m.model, settings, nullptr, nullptr, &made), 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name, "SUMQ");
    EXPECT_EQ(made->totalKind, kSum);
    EXPECT_EQ(made->totalLevel, 0);
    EXPECT_EQ(made->sourceIndex, m.qty);
    EXPECT_EQ(made->evalLevel, kAccumulateAutomatic);
    EXPECT_TRUE(doc.modified);
}

TEST_F(TotalDialogTest, CancelAfterSwitchingToPreprocessedLeavesTheTotalRunning) {
    const int total = m.addTotal("SUMQ", m.qty);
    whenModal("DFldTot", [&](QDialog* d) {
        EXPECT_EQ(ui::fromQt(d->windowTitle()), "Edit Total");
        EXPECT_EQ(ui::fromQt(item<QLineEdit>(d, 205)->text()), "SUMQ");
        EXPECT_TRUE(item<QRadioButton>(d, 208)->isChecked());
        EXPECT_EQ(item<QListWidget>(d, 200)->currentItem()->text(), "  QTY");
        // The Reset list shows the levels in the colours of their
        // processing, which follow the buttons at once.
        auto* reset = item<QListWidget>(d, 201);
        EXPECT_EQ(reset->item(0)->background().color(), QColor(255, 208, 255));
        EXPECT_EQ(reset->item(2)->background().color(), QColor(128, 160, 128));
        click(d, 206);
        item<QRadioButton>(d, 204)->setChecked(true);
        EXPECT_EQ(reset->item(0)->background().color(), QColor(255, 176, 176));
        EXPECT_EQ(reset->item(2)->background().color(), QColor(255, 176, 128));
        click(d, 2);
    });
    EXPECT_EQ(runTotalDialog(nullptr, doc, m.model, settings, m.model.GetFieldEntry(total), nullptr), 0);
    EXPECT_EQ(m.model.GetFieldEntry(total)->kindFlags & kKfPreTotal, 0);
    EXPECT_FALSE(doc.modified);
}

// A new total starts on the field picked on the layout; a template's own
// source comes first, and a field no total may take selects nothing.
TEST_F(TotalDialogTest, ANewTotalStartsOnTheFieldPickedOnTheLayout) {
    const int notes = m.addField("NOTES", 0, kFfMemo, 10);
    const int total = m.addTotal("SUMA", m.amount);
    struct Case {
        const char* what;
        FieldEntry* edited;
        const FieldEntry* copied;
        int totalled;
        const char* shows;  // the selected line, empty for none
    };
    FieldEntry* t = m.model.GetFieldEntry(total);
    const Case cases[] = {
        {"new", nullptr, nullptr, m.qty, "  QTY"},
        {"new, nothing picked", nullptr, nullptr, -1, ""},
        {"new, a memo picked", nullptr, nullptr, notes, ""},
        {"copy", nullptr, t, m.qty, "  AMOUNT"},
        {"edit", t, nullptr, m.qty, "  AMOUNT"},
    };
    for (const Case& c : cases) {
        QString shown;
        bool ok = false;
        whenModal("DFldTot", [&](QDialog* d) {
            QListWidget* list = item<QListWidget>(d, 200);
            shown = list->currentItem() && list->currentItem()->isSelected() ? list->currentItem()->text() : QString();
            ok = item<QWidget>(d, 1)->isEnabled();
            click(d, 2);
        });
        EXPECT_EQ(runTotalDialog(nullptr, doc, m.model, settings, c.edited, c.copied, nullptr, c.totalled), 0)
            << c.what;
        EXPECT_EQ(ui::fromQt(shown), c.shows) << c.what;
        EXPECT_EQ(ok, *c.shows != 0) << c.what;
    }
    EXPECT_FALSE(doc.modified);
}

// A format the user set on a total survives a change of kind within the
// same family over the same source; crossing Count, or a kind whose value
// takes another type, starts from the source's format again.
TEST_F(TotalDialogTest, ChangingTheKindKeepsTheFormatUnlessTheValueChangesItsNature) {
    const int paid = m.addField("PAID", 0, kFfLogical, 1);
    struct Case {
        const char* what;
        int source, kindButton;
        int width, decimals;
        std::uint32_t type;
    } cases[] = {
        {"sum to average", m.amount, 209, 11, 0, kFfNumeric},
        {"sum to maximum", m.amount, 211, 11, 0, kFfNumeric},
        {"sum to count", m.amount, 207, 3, 0, kFfNumeric},
        {"sum of a logical to maximum", paid, 211, 1, 0, kFfLogical},
    };
    for (const Case& c : cases) {
        FieldEntry* t = m.model.GetFieldEntry(m.addTotal(c.what, c.source));
        t->name = "T" + std::to_string(m.model.fieldCount());
        t->displayWidth = 11;  // as the user set it on the layout
        t->decimals = 0;
        whenModal("DFldTot", [&](QDialog* d) {
            auto* kind = item<QRadioButton>(d, c.kindButton);
            QTest::mouseClick(kind, Qt::LeftButton, {}, QPoint(6, kind->height() / 2));
            click(d, 1);
        });
        ASSERT_EQ(runTotalDialog(nullptr, doc, m.model, settings, t, nullptr), 1) << c.what;
        EXPECT_EQ(t->displayWidth, c.width) << c.what;
        EXPECT_EQ(t->decimals, c.decimals) << c.what;
        EXPECT_EQ(t->valueType(), c.type) << c.what;
    }
}

// Without a field that can be summed only Count, Minimum and Maximum are
// offered; a total that decides whether a band line prints is offered no
// page reset, whichever processing the user picks.
TEST_F(TotalDialogTest, KindsFollowTheSourcesAndALineControllingTotalHasNoPageReset) {
    CalcModel plain;
    for (FieldEntry* f : {plain.model.GetFieldEntry(plain.amount), plain.model.GetFieldEntry(plain.qty)})
        f->fieldFlags = 0;  // character fields only
    std::vector<bool> enabled;
    whenModal("DFldTot", [&](QDialog* d) {
        for (int id = 207; id <= 213; ++id) enabled.push_back(item<QWidget>(d, id)->isEnabled());
        click(d, 2);
    });
    EXPECT_EQ(runTotalDialog(nullptr, doc, plain.model, settings, nullptr, nullptr), 0);
    EXPECT_EQ(enabled, (std::vector<bool>{true, false, false, true, true, false, false}));

    const int total = m.addTotal("SUMQ", m.qty);
    ASSERT_FALSE(doc.bandLines.empty());
    doc.bandLines[0].band = kz::doc::kBandRecord;
    doc.bandLines[0].conditionField = total;
    doc.lastBandLine = 0;
    std::vector<std::vector<std::string>> shown;
    whenModal("DFldTot", [&](QDialog* d) {
        auto* reset = item<QListWidget>(d, 201);
        shown.push_back(rows(reset));
        click(d, 206);
        item<QRadioButton>(d, 204)->setChecked(true);
        shown.push_back(rows(reset));
        item<QRadioButton>(d, 203)->setChecked(true);
        shown.push_back(rows(reset));
        click(d, 2);
    });
    EXPECT_EQ(runTotalDialog(nullptr, doc, m.model, settings, m.model.GetFieldEntry(total), nullptr), 0);
    ASSERT_EQ(shown.size(), 3u);
    for (const auto& lines : shown) {
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "Grand total");
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Page total"), 0);
        EXPECT_EQ(lines.size(), 9u);
    }
}

TEST_F(TotalDialogTest, WithoutColouredTotalsTheResetListKeepsTheWindowColour) {
    settings.coloredTotals = false;
    whenModal("DFldTot", [&](QDialog* d) {
        EXPECT_EQ(item<QListWidget>(d, 201)->item(0)->background().style(), Qt::NoBrush);
        click(d, 2);
    });
    EXPECT_EQ(runTotalDialog(nullptr, doc, m.model, settings, nullptr, nullptr), 0);
}

// The selected line is not painted over with the highlight: it keeps its
// level's colour inside a black frame, and a line left loses the frame.
TEST(ResetLines, TheSelectedLineIsFramedInBlackAndKeepsItsColour) {
    QListWidget list;
    for (const char* line : {"Grand total", "Page total", "1) NAME", "2)", "3)"}) list.addItem(line);
    colourResetLines(&list, true, false);
    list.resize(200, 120);
    list.show();
    list.setCurrentRow(2);
    const auto pixel = [&](int row, bool border) {
        const QRect r = list.visualItemRect(list.item(row));
        const QPoint at = border ? QPoint(r.right() - 2, r.top()) : QPoint(r.right() - 4, r.center().y());
        return list.viewport()->grab().toImage().pixelColor(at);
    };
    EXPECT_EQ(pixel(2, true), QColor(Qt::black));
    EXPECT_EQ(pixel(2, false), QColor(128, 160, 128));
    EXPECT_EQ(pixel(0, true), QColor(255, 208, 255));
    list.setCurrentRow(3);
    EXPECT_EQ(pixel(2, true), QColor(128, 160, 128));
    EXPECT_EQ(pixel(3, true), QColor(Qt::black));
    EXPECT_EQ(pixel(3, false), QColor(128, 208, 128));
}

}  // namespace
}  // namespace kz::fields::test
