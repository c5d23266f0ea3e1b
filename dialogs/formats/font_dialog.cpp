#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QPushButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <algorithm>
#include <cmath>

#include "dialogs/formats/selection_fonts.h"
#include "platform/fonts/face_family.h"
#include "platform/gdi/qt_font_provider.h"
#include "platform/ui/color_list.h"
#include "platform/ui/text.h"

namespace kz::formats {

namespace {

constexpr int kFontHelpContext = 1037;

// The colour box goes under the effects (strike-out and underline), where
// a user looks for it; on a dialog laid out otherwise, at its foot.
QComboBox* addColourBox(QFontDialog& dialog) {
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QObject::tr("Colo&r:"));
    auto* box = new QComboBox;
    box->setObjectName("id1139");
    ui::fillColorList(box, false);
    label->setBuddy(box);
    row->addWidget(label);
    row->addWidget(box, 1);
    QCheckBox* lastEffect = nullptr;
    for (QCheckBox* check : dialog.findChildren<QCheckBox*>())
        if (check->parentWidget() && check->parentWidget() != &dialog) lastEffect = check;
    if (auto* column = lastEffect ? qobject_cast<QBoxLayout*>(lastEffect->parentWidget()->layout()) : nullptr) {
        column->addLayout(row);
        // Tab goes from the last effect to the colours.
        QWidget::setTabOrder(lastEffect, box);
    } else if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        grid->addLayout(row, grid->rowCount(), 0, 1, grid->columnCount());
    } else if (dialog.layout()) {
        dialog.layout()->addItem(row);
    }
    return box;
}

// The dialog's Help button opens its topic.
void addHelpButton(QFontDialog& dialog) {
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    if (!buttons) return;
    QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
    help->setObjectName("id1038");
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, &dialog,
                     [&dialog] { ui::showDialogHelp(&dialog, kFontHelpContext); });
}

}  // namespace

bool chooseFont(QWidget* owner, FontChoice& choice) {
    // The dialog lists the installed families: it opens on the one that
    // draws the object's face, and a face kept means the face named so.
    const QString drawn = QString::fromStdString(fonts::faceFamily(gdi::installedFamilies(), choice.face).drawFamily);
    QFont initial;
    initial.setFamily(drawn);
    initial.setPointSizeF(choice.size / 10.0);
    initial.setBold((choice.style & 1u) != 0);
    initial.setItalic((choice.style & 2u) != 0);
    initial.setUnderline((choice.style & 4u) != 0);
    initial.setStrikeOut((choice.style & 8u) != 0);
    QFontDialog dialog(initial, owner);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    QComboBox* colours = addColourBox(dialog);
    addHelpButton(dialog);
    colours->setCurrentIndex(std::clamp(choice.colour, 0, colours->count() - 1));
    if (dialog.exec() != QDialog::Accepted) return false;
    const QFont chosen = dialog.selectedFont();
    if (chosen.family().compare(drawn, Qt::CaseInsensitive) != 0) choice.face = ui::fromQt(chosen.family());
    choice.size = std::clamp(static_cast<int>(std::lround(chosen.pointSizeF() * 10.0)), kMinFontSize, kMaxFontSize);
    choice.style = (chosen.bold() ? 1u : 0u) | (chosen.italic() ? 2u : 0u) | (chosen.underline() ? 4u : 0u) |
                   (chosen.strikeOut() ? 8u : 0u);
    choice.colour = std::max(colours->currentIndex(), 0);
    return true;
}

}  // namespace kz::formats
