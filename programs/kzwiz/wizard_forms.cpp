/*
 * Supplies the wizard's steps with small services that hold no wizard state: readable captions,
 * the drawn bin, help topic numbers, and widths measured from fonts. The two measuring helpers
 * work in pixels of the current font, so their results hold for that font alone.
 */
#include "programs/kzwiz/wizard_forms.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>
#include <map>

#include "wizard/label_lines.h"

namespace kz::kzwiz {

QString shownCaption(const std::string& text) { return qt(wiz::UndoubleAmpersands(text)); }

QPixmap wasteBinPicture() {
    QPixmap p(32, 32);
    // A new pixmap's contents are undefined until filled; the transparent fill lets the window
    // show around the bin.
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::darkGray, 2));
    g.setBrush(QColor(200, 200, 200));
    g.drawRect(7, 9, 18, 20);  // the bin
    g.drawLine(4, 7, 28, 7);   // its lid
    g.drawLine(13, 4, 19, 4);
    for (int x : {12, 16, 20}) g.drawLine(x, 12, x, 26);
    return p;
}

int helpTopic(const std::string& formName) {
    static const std::map<std::string, int> kTopics = {
        {"frmStart", 1090}, {"frmS2", 1091},       {"frmS3", 1092},       {"frmS4", 1093},
        {"frmS2IR", 1094},  {"frmS3IR", 1095},     {"frmS4IR", 1096},     {"frmBCSort", 1097},
        {"frmS2GC", 1098},  {"frmGCTotals", 1099}, {"frmGCLayout", 1100}, {"frmGCSort", 1101}};
    // A form without an entry gets topic 0.
    const auto it = kTopics.find(formName);
    return it == kTopics.end() ? 0 : it->second;
}

void fitCaption(QDialog* form) {
    if (!form) return;
    // The title bar's font is the window manager's: the program's own, in
    // bold, stands for it; the bar's icon and buttons take the rest.
    QFont font = QApplication::font();
    font.setBold(true);
    constexpr int kTitleBarButtons = 120;
    const int needed = QFontMetrics(font).horizontalAdvance(form->windowTitle()) + kTitleBarButtons;
    // The window is widened and never narrowed, and a larger minimum width it already has is kept.
    if (form->width() < needed) form->resize(needed, form->height());
    form->setMinimumWidth(std::max(form->minimumWidth(), needed));
}

int nameBoxWidth(const QWidget* box, const std::vector<std::string>& names) {
    const QFontMetrics metrics(box->font());
    int widest = 0;
    // The cut to ten is made on the system's bytes, before the text is converted; a shorter name
    // is taken whole.
    for (const std::string& n : names) widest = std::max(widest, metrics.horizontalAdvance(qt(n.substr(0, 10))));
    // The box's frame and the margins inside it.
    int frame = 8;
    // A label reports its own frame: with a frame width of 1 and a margin of 2 this gives 2 + 4 +
    // 4 = 10 pixels instead of the fixed 8.
    if (const auto* label = qobject_cast<const QLabel*>(box)) frame = 2 * label->frameWidth() + 2 * label->margin() + 4;
    return widest + frame + metrics.averageCharWidth();
}

}  // namespace kz::kzwiz
