/*
 * Fills a combo box from the colour table and turns a chosen item number back into its colour
 * value. Both directions count the none entry as item 0, so a box must be filled and read with the
 * same withNone. The Help button's work is here too; it finds the dialog's buttons by object name
 * and does without those it lacks.
 */
#include "platform/ui/color_list.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>

#include "platform/dialogs/color_table.h"
#include "platform/strings/message_text.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/text.h"

namespace kz::ui {

namespace {
constexpr unsigned kTextNone = 48;

// A swatch of 20 x 12 pixels with a one-pixel outline in the text colour.
QIcon swatch(const QColor& fill) {
    QPixmap pixmap(20, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QApplication::palette().color(QPalette::WindowText));
    painter.setBrush(fill);
    // A one-pixel outline covers one pixel more than the size given, so 19 x 11 fills the 20 x 12
    // pixmap.
    painter.drawRect(0, 0, 19, 11);
    return QIcon(pixmap);
}
}  // namespace

QColor colorFromRgbValue(std::uint32_t value) {
    // Red is the low byte: 0x000000FF is pure red, 0x00FF0000 pure blue.
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

void fillColorList(QComboBox* box, bool withNone) {
    if (!box) return;
    box->clear();
    if (withNone) {
        // The none entry's text with its leading blanks skipped.
        std::string none = messageText(kTextNone);
        // A text of blanks alone has no first non-blank and is erased whole.
        none.erase(0, none.find_first_not_of(' ') == std::string::npos ? none.size() : none.find_first_not_of(' '));
        box->addItem(swatch(QApplication::palette().color(QPalette::Base)), toQt(none), QVariant(qlonglong{-1}));
    }
    for (const ColorEntry& c : kColorTable)
        box->addItem(swatch(colorFromRgbValue(c.rgb)), toQt(messageText(c.textId)), QVariant(qlonglong{c.rgb}));
}

std::int64_t colorOfItem(int item, bool withNone) {
    const int index = withNone ? item - 1 : item;
    // With the none entry, item 0 becomes index -1 and item 16 the last colour, index 15.
    if (index < 0 || index >= 16) return -1;
    return kColorTable[index].rgb;
}

void showDialogHelp(QDialog* dialog, int helpContext) {
    if (!dialog) return;
    auto* ok = dialog->findChild<QPushButton*>("id1");
    auto* help = dialog->findChild<QPushButton*>("id300");
    if (help) help->setDefault(false);
    if (ok) {
        ok->setDefault(true);
        ok->setFocus();
    }
    showHelp(helpContext);
}

}  // namespace kz::ui
