/*
 * Shows the pen and fill settings of a line or a box in a modal dialog and hands the user's values
 * back after OK. The work is done on a local copy of the choice: each list's signal writes the new
 * position into that copy and then redraws the width, style and pattern icons from it, so a colour
 * picked in one list shows up in the others. The lists are filled before their positions are set,
 * and the signals are connected after that, so the setup itself runs no handler. The border check
 * boxes are read once, after OK.
 */
#include "dialogs/layout/line_box_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPainter>
#include <QPixmap>
#include <functional>

#include "dialogs/fields/dialog_items.h"
#include "platform/dialogs/color_table.h"
#include "platform/ui/color_list.h"
#include "platform/ui/template_dialog.h"

namespace kz::layout {

namespace {

using fields::item;
using fields::onClick;

constexpr int kHelpLine = 1063, kHelpBox = 1064;
constexpr int kItemWidth = 60, kItemHeight = 14;

// The screen colour of a colour index; none (255) is the window's colour.
QColor screenColour(int index) {
    if (index < 0 || index > 15) return QApplication::palette().color(QPalette::Base);
    return ui::colorFromRgbValue(kColorTable[index].rgb);
}

QPixmap blankItem() {
    QPixmap p(kItemWidth, kItemHeight);
    // A new QPixmap holds undefined pixels, so the fill has to come before any painting.
    p.fill(QApplication::palette().color(QPalette::Base));
    return p;
}

// A width item: a bar as thick as the pen across the item.
QIcon widthIcon(int width, const QColor& colour) {
    QPixmap p = blankItem();
    QPainter painter(&p);
    // Centred vertically: a width of 6 gives a top of (14 - 6) / 2 = 4 and covers rows 4 to 9.
    // Across, the bar runs from x 4 to 55, with four pixels free on each side.
    painter.fillRect(4, (kItemHeight - width) / 2, kItemWidth - 8, width, colour);
    return QIcon(p);
}

// A style item: the pen's width of lines in that style.
QIcon styleIcon(int style, int width, const QColor& colour) {
    // The position in this table is the pen style's value, so the style passed in must be 0 to 4.
    static constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                               Qt::DashDotDotLine};
    QPixmap p = blankItem();
    QPainter painter(&p);
    // The pen stays one pixel wide and the thickness comes from stacked lines, because Qt
    // stretches the dashes of a wider pen along with its width.
    QPen pen(colour, 1, kStyles[style]);
    painter.setPen(pen);
    const int top = (kItemHeight - width) / 2;
    for (int i = 0; i < width; ++i) painter.drawLine(4, top + i, kItemWidth - 5, top + i);
    return QIcon(p);
}

// A pattern item: a rectangle outlined in the pen's colour, filled with the
// pattern in the foreground colour on the background.
QIcon patternIcon(std::uint8_t pattern, const QColor& pen, const QColor& fill, const QColor& back) {
    QPixmap p = blankItem();
    QPainter painter(&p);
    // With a one-pixel pen drawRect() covers one column and one row more than the rectangle, so 47
    // by 11 here becomes an outline of 48 by 12 that still fits the item.
    const QRect r(6, 1, kItemWidth - 13, kItemHeight - 3);
    painter.fillRect(r, back);
    Qt::BrushStyle style = Qt::NoBrush;
    switch (pattern) {
    case 0: style = Qt::HorPattern; break;
    case 1: style = Qt::VerPattern; break;
    case 2: style = Qt::FDiagPattern; break;
    case 3: style = Qt::BDiagPattern; break;
    case 4: style = Qt::CrossPattern; break;
    case 5: style = Qt::DiagCrossPattern; break;
    default:
        // Codes 100 to 105 walk down Qt's consecutive dense styles: 100 gives Dense6Pattern and
        // 105 gives Dense1Pattern, the densest. A code outside both groups, such as 255, keeps
        // NoBrush and shows the background alone.
        if (pattern >= 100 && pattern <= 105) style = static_cast<Qt::BrushStyle>(Qt::Dense6Pattern - (pattern - 100));
        break;
    }
    if (style != Qt::NoBrush) painter.fillRect(r, QBrush(fill, style));
    painter.setPen(pen);
    painter.drawRect(r);
    return QIcon(p);
}

// The first call adds the items; later calls with the same count only exchange the icons. That
// keeps the selection and sends no currentIndexChanged, so a handler may redraw its own list
// without setting itself off again.
void fillIcons(QComboBox* box, int count, const std::function<QIcon(int)>& icon) {
    const int current = box->currentIndex();
    if (box->count() != count) {
        box->clear();
        for (int i = 0; i < count; ++i) box->addItem(icon(i), QString());
        box->setIconSize(QSize(kItemWidth, kItemHeight));
    } else {
        for (int i = 0; i < count; ++i) box->setItemIcon(i, icon(i));
    }
    if (current >= 0) box->setCurrentIndex(current);
}

}  // namespace

bool runLineBoxDialog(QWidget* owner, bool line, LineBoxChoice& choice) {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate(line ? "DLine" : "DBox", owner);
    if (!d) return false;
    QDialog* raw = d.get();
    // Cancel must leave the caller's values alone, so everything below edits this copy and it is
    // written back only after OK.
    LineBoxChoice c = choice;
    auto* widths = item<QComboBox>(raw, 200);
    auto* styles = item<QComboBox>(raw, 209);
    auto* colours = item<QComboBox>(raw, 201);
    auto* patterns = item<QComboBox>(raw, 206);
    auto* fills = item<QComboBox>(raw, 207);
    auto* backs = item<QComboBox>(raw, 208);

    // Each list is drawn in the colours chosen in the others.
    const auto redraw = [&] {
        const QColor pen = screenColour(c.colour);
        fillIcons(widths, static_cast<int>(kPenWidths.size()),
                  [&](int i) { return widthIcon(kPenWidths[static_cast<std::size_t>(i)], pen); });
        fillIcons(styles, kPenStyles,
                  [&](int i) { return styleIcon(i, kPenWidths[static_cast<std::size_t>(c.width)], pen); });
        if (patterns)
            fillIcons(patterns, static_cast<int>(kFillPatterns.size()), [&](int i) {
                return patternIcon(kFillPatterns[static_cast<std::size_t>(i)], pen, screenColour(c.fill),
                                   screenColour(c.background));
            });
    };
    ui::fillColorList(colours, false);
    colours->setCurrentIndex(c.colour);
    if (fills) {
        ui::fillColorList(fills, false);
        fills->setCurrentIndex(c.fill);
    }
    if (backs) {
        ui::fillColorList(backs, true);
        // Item 0 stands for no background, so the colours sit one place further down: index 3 is
        // shown as item 4, and follow() takes the 1 off again.
        backs->setCurrentIndex(c.background == kNoColour ? 0 : c.background + 1);
    }
    // This first call puts the items into the width, style and pattern lists; a position set on an
    // empty list would be lost.
    redraw();
    widths->setCurrentIndex(c.width);
    styles->setCurrentIndex(c.style);
    if (patterns) patterns->setCurrentIndex(c.pattern);
    for (int i = 0; i < 4; ++i)
        if (auto* b = item<QCheckBox>(raw, 202 + i)) b->setChecked((c.borders & (1 << i)) != 0);

    // A list's choice into its value (the background's item 0 is none).
    const auto follow = [&](QComboBox* box, int& value, int offset) {
        if (!box) return;
        int* target = &value;
        QObject::connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), raw,
                         [&redraw, target, offset](int i) {
                             // Qt reports -1 when a list has no current item. It must not reach
                             // the values, which redraw() uses as array positions.
                             if (i < 0) return;
                             *target = offset && i == 0 ? kNoColour : i - offset;
                             redraw();
                         });
    };
    follow(widths, c.width, 0);
    follow(styles, c.style, 0);
    follow(colours, c.colour, 0);
    follow(patterns, c.pattern, 0);
    follow(fills, c.fill, 0);
    follow(backs, c.background, 1);

    onClick(raw, 1, raw, [raw] { raw->accept(); });
    fields::connectCloseAndHelp(raw, line ? kHelpLine : kHelpBox);
    raw->findChild<QWidget*>("id1")->setFocus();
    if (d->exec() != QDialog::Accepted) return false;
    // The borders are rebuilt from zero, one bit for each checked box from 202 to 205: the first
    // and third checked give 1 | 4 = 5.
    c.borders = 0;
    for (int i = 0; i < 4; ++i)
        if (auto* b = item<QCheckBox>(raw, 202 + i); b && b->isChecked())
            c.borders |= static_cast<std::uint8_t>(1 << i);
    // For a line the bits just collected are dropped, and the borders it came with go back
    // unchanged.
    if (line) c.borders = choice.borders;
    choice = c;
    return true;
}

}  // namespace kz::layout
