/*
 * Runs the small alignment dialog modally: the byte becomes a button number, clicks change only
 * that local number, and OK turns it back into the byte. Cancel or a template that does not load
 * returns false with the byte untouched.
 */
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/formats/format_strings.h"
#include "dialogs/formats/graphic_alignment.h"
#include "platform/strings/string_table.h"
#include "platform/ui/color_list.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"

namespace kz::formats {

bool runGraphicAlignment(QWidget* owner, std::uint8_t& alignByte) {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("DJLCR", owner);
    if (!d) return false;
    QDialog* raw = d.get();
    raw->setWindowTitle(ui::toQt(stringTableString(kStrAlignmentCaption)));
    int choice = justifyChoiceOf(alignByte);
    for (int i = 0; i < 3; ++i) {
        auto* b = qobject_cast<QRadioButton*>(ui::dialogItem(raw, 200 + i));
        if (!b) continue;
        b->setChecked(i == choice);
        // The captured reference to the local choice holds because exec below blocks inside this
        // function.
        QObject::connect(b, &QRadioButton::clicked, raw, [&choice, i] { choice = i; });
    }
    if (auto* b = qobject_cast<QPushButton*>(ui::dialogItem(raw, 1)))
        QObject::connect(b, &QPushButton::clicked, raw, &QDialog::accept);
    if (auto* b = qobject_cast<QPushButton*>(ui::dialogItem(raw, 2)))
        QObject::connect(b, &QPushButton::clicked, raw, &QDialog::reject);
    if (auto* b = qobject_cast<QPushButton*>(ui::dialogItem(raw, 300)))
        QObject::connect(b, &QPushButton::clicked, raw, [raw] { ui::showDialogHelp(raw, 1025); });
    if (d->exec() != QDialog::Accepted) return false;
    // With no button ever chosen, choice is still -1 and the byte comes back unchanged, yet the
    // answer is true.
    alignByte = alignByteOf(choice, alignByte);
    return true;
}

}  // namespace kz::formats
