// The property sheet under the offscreen platform, worked with real mouse
// and key events: OK writes what the pages show, Cancel and Escape write
// nothing, a page with entries it cannot take stays on top.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <deque>

#include "dialogs/formats/param_picture_dialogs.h"
#include "dialogs/formats/property_sheet_dialog.h"
#include "dialogs/formats/property_sheet_model.h"
#include "model/field_entry.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "tests/dialogs/dialogs_test_support.h"

namespace kz::formats {
namespace {

using fields::test::useSourceTemplates;

// Acts on the modal window once it is up (the sheet or a dialog).
void whenUp(std::function<void(QDialog*)> act) {
    // A zero timer fires once the event loop runs, so whenUp must be called before the blocking
    // run of the dialog, whose own loop then delivers the act. If no modal dialog is active yet,
    // the act is moved into a new timer and tried again; the lambda is mutable for that move.
    QTimer::singleShot(0, [act = std::move(act)]() mutable {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d) return whenUp(std::move(act));
        act(d);
    });
}

// Reaches the sheet's own buttons, which lie in its button box and not on a page, so control() is
// not the way to them.
QPushButton* sheetButton(QDialog* d, QDialogButtonBox::StandardButton which) {
    return d->findChild<QDialogButtonBox*>()->button(which);
}

// The row is scrolled into view first, because the click goes to a position in the viewport and a
// row outside it would be missed. Item views take their mouse events on the viewport, not on the
// list widget itself.
void clickRow(QListWidget* list, int row) {
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// A click on a check box's indicator (its middle may lie past its text).
void tick(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

// Finds a control by its template id on the page now on top. The pages use the same ids for
// different controls: 201 is a line edit on the text page and a label on the date-time page. After
// a page change it must therefore be called again. A control of another type than T gives nullptr.
template <typename T>
T* control(QDialog* sheet, int id) {
    auto* tabs = sheet->findChild<QTabWidget*>();
    return qobject_cast<T*>(ui::dialogItem(tabs ? tabs->currentWidget() : sheet, id));
}

// Owns the fields and blocks that a selection points to, so it must outlive the model built from
// it. Both are deques because add() hands out references and selection() pointers, and appending
// to a deque leaves those valid where a vector could move its elements. Entry i of fields belongs
// with entry i of blocks.
struct Numbers {
    std::deque<FieldEntry> fields;
    std::deque<doc::LayoutBlock> blocks;
    PropertySelection selection() {
        PropertySelection s;
        for (std::size_t i = 0; i < fields.size(); ++i) s.objects.push_back({&fields[i], nullptr, &blocks[i], -1});
        return s;
    }
    // displayWidth counts integer digits and decimals together: width 8 with 2 decimals leaves 6
    // integer digits, shown as 999,999.99.
    FieldEntry& add(std::uint32_t picture, int width, int decimals) {
        FieldEntry& e = fields.emplace_back();
        e.name = "AMOUNT";
        e.fieldFlags = kFfNumeric;
        e.picture = picture;
        e.displayWidth = width;
        e.decimals = static_cast<std::uint8_t>(decimals);
        blocks.emplace_back().status = 0x02;
        return e;
    }
};

TEST(PropertySheet, OkWritesTheChosenStyleCancelNothing) {
    useSourceTemplates();
    Numbers n;
    FieldEntry& e = n.add(0x3005, 8, 2);
    int page = 0;
    {
        // The first model ends with its block, so the second run starts from the entry as stored
        // and not from the style clicked before Escape.
        PropertySheetModel m(n.selection());
        whenUp([](QDialog* d) {
            clickRow(control<QListWidget>(d, 207), 3);  // Comma
            EXPECT_EQ(control<QLabel>(d, 208)->text(), "(999,999.99)");
            // Escape where the user is, in the page's list: the sheet is
            // cancelled, not the page alone.
            QTest::keyClick(control<QListWidget>(d, 207), Qt::Key_Escape);
            // Without the reject a sheet that stayed open would keep runPropertySheet in its event
            // loop and hang the test instead of failing it.
            if (d->isVisible()) {
                ADD_FAILURE() << "Escape left the sheet open";
                d->reject();
            }
        });
        EXPECT_FALSE(runPropertySheet(nullptr, m, page));
        // The sample already showed the comma style, yet the entry still has its old picture: a
        // page's choices reach the field through OK alone.
        EXPECT_EQ(e.picture, 0x3005u);
    }
    PropertySheetModel m(n.selection());
    whenUp([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Properties");
        EXPECT_EQ(control<QLabel>(d, 310)->text(), "AMOUNT");
        clickRow(control<QListWidget>(d, 207), 3);
        auto* decimals = control<QLineEdit>(d, 202);
        decimals->selectAll();
        // The refused letter must also leave the selection alone, so that the 1 still replaces the
        // old 2.
        QTest::keyClicks(decimals, "x1");  // the letter goes nowhere
        EXPECT_EQ(decimals->text(), "1");
        QTest::keyClick(decimals, Qt::Key_Return);  // Enter in the page is the sheet's OK
        if (d->isVisible()) {
            ADD_FAILURE() << "Enter left the sheet open";
            d->reject();
        }
    });
    EXPECT_TRUE(runPropertySheet(nullptr, m, page));
    // The style changes the last digit from 5 to 7, and the 0x3000 part of the picture is kept.
    EXPECT_EQ(e.picture, 0x3007u);
    EXPECT_EQ(e.decimals, 1);
    // The 6 integer digits stay and the decimals drop from 2 to 1, so the width goes from 8 to 7.
    EXPECT_EQ(e.displayWidth, 7);
}

TEST(PropertySheet, TextPageOpensWithItsNewTextBoxTyping) {
    // Keys typed as the sheet comes up go to the end of the new text, on
    // the first page and again when the page is brought back on top.
    useSourceTemplates();
    doc::TextObject t;
    // The byte 0xb7 stands in the stored text where a space is typed: the " 2" entered below is
    // stored as that byte and a 2.
    t.text = "City\xb7total";
    t.layout.status = 0x02;
    PropertySelection s;
    s.objects.push_back({nullptr, &t, &t.layout, 0});
    int page = 0;
    PropertySheetModel m(s);
    whenUp([](QDialog* d) {
        auto* edit = control<QLineEdit>(d, 201);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(d->focusWidget(), edit);
        // The check above only records a failure, so the sheet is closed here; going on would type
        // into a box without the focus and leave the outcome to chance.
        if (d->focusWidget() != edit) return d->reject();
        QTest::keyClicks(edit, " 2");
        auto* tabs = d->findChild<QTabWidget*>();
        // Leaving the page and coming back shows it anew, which must give the focus to the text
        // box again and keep what was typed.
        tabs->setCurrentIndex(1);
        tabs->setCurrentIndex(0);
        EXPECT_EQ(d->focusWidget(), edit);
        QTest::keyClick(edit, Qt::Key_Return);
        if (d->isVisible()) d->reject();
    });
    EXPECT_TRUE(runPropertySheet(nullptr, m, page));
    // The literal is split in two because a hex escape takes in every hex digit that follows:
    // written together, the 2 would become part of the escape.
    EXPECT_EQ(t.text,
              "City\xb7total\xb7"
              "2");
}

TEST(PropertySheet, InvalidDigitsKeepThePageOnTop) {
    useSourceTemplates();
    // Messages go through the ui message handler here, with no parent window and the title T, so
    // that the hook can answer them and record their texts.
    ui::installMessageHandler([] { return nullptr; }, [] { return std::string("T"); });
    ui::TestHook hook;
    Numbers n;
    FieldEntry& e = n.add(0x0005, 8, 2);
    PropertySheetModel m(n.selection());
    int page = 0;
    whenUp([&hook](QDialog* d) {
        auto* decimals = control<QLineEdit>(d, 202);
        decimals->selectAll();
        QTest::keyClicks(decimals, "16");
        // The answer is set before the click because the refusal's message comes up while the
        // click is still being handled.
        hook.answerMessage(kz::kIdOk);
        QTest::mouseClick(sheetButton(d, QDialogButtonBox::Ok), Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());  // refused
        auto* tabs = d->findChild<QTabWidget*>();
        hook.answerMessage(kz::kIdOk);
        // Changing the page checks the entries as OK does: 16 decimals are over the limit of 15,
        // so the first page is put back on top and a second message is shown.
        tabs->setCurrentIndex(1);
        EXPECT_EQ(tabs->currentIndex(), 0);
        QTest::mouseClick(sheetButton(d, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    EXPECT_FALSE(runPropertySheet(nullptr, m, page));
    // Both refusals, by OK and by the page change, must have been told; the text is checked on the
    // first.
    ASSERT_GE(hook.shown().size(), 2u);
    EXPECT_EQ(hook.shown()[0].text, "Maximum decimal places is 15");
    EXPECT_EQ(e.decimals, 2);
}

// The tens digit of format2 tells what is shown: 0x30 date and time, 0x20 the time alone, 0x10 the
// date alone. The last digit is the time's format code. Here both boxes start ticked, and ticking
// each once switches both off.
TEST(PropertySheet, DateTimeShowingNothingCannotBeConfirmed) {
    useSourceTemplates();
    Numbers n;
    FieldEntry& e = n.add(0x0011, 0, 0);
    e.fieldFlags = kFfDateTime;
    e.format2 = 0x0035;
    PropertySheetModel m(n.selection());
    // The page number goes both ways: the sheet opens on the page given and, once confirmed, hands
    // back the one on top, here 0.
    int page = 2;  // the comment page was left last
    whenUp([](QDialog* d) {
        EXPECT_EQ(d->findChild<QTabWidget*>()->currentIndex(), 2);
        d->findChild<QTabWidget*>()->setCurrentIndex(0);
        // Lets the events of the page change be handled before the mouse clicks, which are aimed
        // by the size of the boxes.
        QApplication::processEvents();
        tick(control<QCheckBox>(d, 203));
        tick(control<QCheckBox>(d, 204));
        EXPECT_FALSE(sheetButton(d, QDialogButtonBox::Ok)->isEnabled());
        EXPECT_EQ(control<QLabel>(d, 201)->text(), "");
        // One part shown is enough: with the time back on, OK is enabled again and the sample
        // shows the time without a date.
        tick(control<QCheckBox>(d, 204));
        EXPECT_TRUE(sheetButton(d, QDialogButtonBox::Ok)->isEnabled());
        EXPECT_EQ(control<QLabel>(d, 201)->text(), "08:15:30 am");
        QTest::mouseClick(sheetButton(d, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_TRUE(runPropertySheet(nullptr, m, page));
    EXPECT_EQ(page, 0);
    EXPECT_EQ(e.format2, 0x0025u);  // time alone, its code kept
    EXPECT_EQ(e.picture, 0x0011u);
}

// The parameter's dialog allows 20 digits in all. A width of 21 with 1 decimal means 20 integer
// digits, which leave no room for the decimal, so it opens with 20 and 0. The choice of Scientific
// then brings the integers down to 1.
TEST(PropertySheet, ParameterNumericDialogClampsItsEntries) {
    useSourceTemplates();
    FieldEntry e;
    e.name = "LIMIT";
    e.fieldFlags = kFfNumeric;
    e.picture = 0x1005;
    e.displayWidth = 21;
    e.decimals = 1;
    FormatContext c;
    whenUp([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Format Numeric Parameter");
        // 20 integers and 1 decimal were too many: the decimals were cut.
        EXPECT_EQ(qobject_cast<QLineEdit*>(ui::dialogItem(d, 202))->text(), "0");
        clickRow(qobject_cast<QListWidget*>(ui::dialogItem(d, 207)), 1);  // Scientific: one integer digit
        EXPECT_EQ(qobject_cast<QLineEdit*>(ui::dialogItem(d, 200))->text(), "1");
        QTest::mouseClick(qobject_cast<QPushButton*>(ui::dialogItem(d, 1)), Qt::LeftButton);
    });
    EXPECT_TRUE(runParamNumericPicture(nullptr, e, c));
    // Only the style digit changes, from 5 to 1; the width is 1 integer digit plus 0 decimals.
    EXPECT_EQ(e.picture, 0x1001u);
    EXPECT_EQ(e.displayWidth, 1);
    EXPECT_EQ(e.decimals, 0);
}

// A spin step the numeric parameter's entries cannot take leaves both
// boxes as they are: 15 integers and 5 decimals take no more digits.
TEST(PropertySheet, ParameterNumericSpinStepsThatDoNotFitChangeNothing) {
    useSourceTemplates();
    FieldEntry e;
    e.name = "LIMIT";
    e.fieldFlags = kFfNumeric;
    e.picture = 0x2005;
    e.displayWidth = 20;
    e.decimals = 5;
    FormatContext c;
    whenUp([](QDialog* d) {
        auto* integers = qobject_cast<QLineEdit*>(ui::dialogItem(d, 200));
        auto* decimals = qobject_cast<QLineEdit*>(ui::dialogItem(d, 202));
        // Controls 201 and 203 are the arrows of the boxes 200 and 202. With 15 + 5 = 20 digits
        // the entries are full, so neither step up is taken.
        QTest::keyClick(ui::dialogItem(d, 201), Qt::Key_Up);
        QTest::keyClick(ui::dialogItem(d, 203), Qt::Key_Up);
        EXPECT_EQ(integers->text(), "15");
        EXPECT_EQ(decimals->text(), "5");
        // Taking one integer digit away first makes room for one more decimal: 14 + 6 = 20, so the
        // stored width stays 20 while the decimals become 6.
        QTest::keyClick(ui::dialogItem(d, 201), Qt::Key_Down);
        QTest::keyClick(ui::dialogItem(d, 203), Qt::Key_Up);
        EXPECT_EQ(integers->text(), "14");
        EXPECT_EQ(decimals->text(), "6");
        QTest::mouseClick(qobject_cast<QPushButton*>(ui::dialogItem(d, 1)), Qt::LeftButton);
    });
    EXPECT_TRUE(runParamNumericPicture(nullptr, e, c));
    EXPECT_EQ(e.displayWidth, 20);
    EXPECT_EQ(e.decimals, 6);
    EXPECT_EQ(e.picture, 0x2005u);
}

// The date, date-time, time and character parameter pictures worked with
// the mouse and keys: OK stores what the dialog shows (the alignment
// kept), Escape nothing.
TEST(PropertySheet, ParameterPictureDialogsStoreWhatTheyShow) {
    useSourceTemplates();
    FormatContext c;
    // A fixed day makes the date samples below the same whenever the test runs.
    c.today = dayFromYmd(2024, 3, 5);
    FieldEntry date;
    date.name = "SINCE";
    date.fieldFlags = kFfDate;
    date.picture = 0x0211;
    whenUp([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Format Date Parameter");
        EXPECT_EQ(qobject_cast<QLabel*>(ui::dialogItem(d, 310))->text(), "SINCE");
        clickRow(qobject_cast<QListWidget*>(ui::dialogItem(d, 200)), 15);
        EXPECT_EQ(qobject_cast<QLabel*>(ui::dialogItem(d, 201))->text(), "05.03.2024");
        // The row was chosen and shown in the sample, so the unchanged picture after Escape proves
        // that clicking a row stores nothing by itself.
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_FALSE(runParamDatePicture(nullptr, date, c));
    EXPECT_EQ(date.picture, 0x0211u);
    whenUp([](QDialog* d) {
        clickRow(qobject_cast<QListWidget*>(ui::dialogItem(d, 200)), 15);
        QTest::mouseClick(qobject_cast<QPushButton*>(ui::dialogItem(d, 1)), Qt::LeftButton);
    });
    EXPECT_TRUE(runParamDatePicture(nullptr, date, c));
    // Row 15 changes the first and last digits of the picture; the 0x0210 part, which carries the
    // alignment, stays.
    EXPECT_EQ(date.picture, 0x3210u);

    // Date-time: a box switched off holds the other one; both off cannot
    // be stored.
    FieldEntry stamp;
    stamp.name = "STAMP";
    stamp.fieldFlags = kFfDateTime;
    stamp.picture = 0x0311;
    stamp.format2 = 0x0015;  // the date alone, time code 5 kept
    whenUp([](QDialog* d) {
        auto* showDate = qobject_cast<QCheckBox*>(ui::dialogItem(d, 203));
        auto* showTime = qobject_cast<QCheckBox*>(ui::dialogItem(d, 204));
        auto* ok = qobject_cast<QPushButton*>(ui::dialogItem(d, 1));
        // With the date alone shown, the time's list cannot be used until its box is ticked.
        EXPECT_FALSE(qobject_cast<QListWidget*>(ui::dialogItem(d, 202))->isEnabled());
        // The time is off already, so switching the date off too leaves nothing to show: the
        // sample is empty and OK is disabled. The time's box is held until the date is back, so
        // the way out is the box just switched off. The property sheet's page differs, as either
        // of its boxes can be ticked again.
        tick(showDate);
        EXPECT_FALSE(showTime->isEnabled());
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_EQ(qobject_cast<QLabel*>(ui::dialogItem(d, 201))->text(), "");
        tick(showDate);
        EXPECT_TRUE(showTime->isEnabled());
        tick(showTime);
        EXPECT_TRUE(showDate->isEnabled());
        EXPECT_EQ(qobject_cast<QLabel*>(ui::dialogItem(d, 201))->text(), "05-Mar-2024 08:15:30 am");
        clickRow(qobject_cast<QListWidget*>(ui::dialogItem(d, 202)), 1);   // hh:mm
        clickRow(qobject_cast<QListWidget*>(ui::dialogItem(d, 200)), 17);  // yyyy-mm-dd
        EXPECT_EQ(qobject_cast<QLabel*>(ui::dialogItem(d, 201))->text(), "2024-03-05 08:15");
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_TRUE(runParamDateTimePicture(nullptr, stamp, c));
    EXPECT_EQ(stamp.picture, 0x4310u);
    // The 3 says that date and time are both shown, and the 6 is the code of hh:mm in place of the
    // kept 5.
    EXPECT_EQ(stamp.format2, 0x0036u);

    FieldEntry time;
    time.name = "AT";
    time.fieldFlags = kFfTime;
    time.picture = 0x0300;
    time.format2 = 0x8005;  // none of the first eight: the regional setting
    whenUp([](QDialog* d) {
        auto* list = qobject_cast<QListWidget*>(ui::dialogItem(d, 202));
        // The eight fixed formats are rows 0 to 7, and the regional setting follows them as row 8.
        EXPECT_EQ(list->currentRow(), 8);
        clickRow(list, 7);
        EXPECT_EQ(qobject_cast<QLabel*>(ui::dialogItem(d, 201))->text(), "08:15:30 am");
        QTest::keyClick(d, Qt::Key_Return);
    });
    EXPECT_TRUE(runParamTimePicture(nullptr, time, c));
    // A fixed format clears the 0x8000 part that had selected the regional setting; row 7 has the
    // code 5.
    EXPECT_EQ(time.format2, 0x0005u);
    EXPECT_EQ(time.picture, 0x0300u);

    // The character width stays within what its 8-bit value width holds.
    FieldEntry text;
    text.name = "TOWN";
    text.displayWidth = 10;
    text.width = 10;
    whenUp([](QDialog* d) {
        auto* width = qobject_cast<QSpinBox*>(ui::dialogItem(d, 1060));
        width->setFocus();
        width->selectAll();
        // 300 is more than 8 bits hold. What the box makes of the three keys is left open; the
        // checks below ask only that the result lies within 1 to 254 and that both widths agree.
        QTest::keyClicks(width, "300");
        QTest::keyClick(d, Qt::Key_Return);
    });
    EXPECT_TRUE(runParamCharacterPicture(nullptr, text));
    EXPECT_GE(text.displayWidth, 1);
    EXPECT_LE(text.displayWidth, 254);
    EXPECT_EQ(text.width, text.displayWidth);
}

}  // namespace
}  // namespace kz::formats
