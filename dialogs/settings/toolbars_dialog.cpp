/*
 * Shows the two bars as a list with check marks, and the tool tips switch as a check box, and
 * returns the marks in a ToolbarChoice. A mark changes through flip, reached by a mouse click or
 * by the Space key, which ListKeys catches as an event filter on the list. After OK the marks are
 * read back by row number, so the order in which the rows are added must match the order in which
 * they are read.
 */
#include "dialogs/settings/toolbars_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <memory>

#include "dialogs/settings/settings_strings.h"
#include "platform/strings/string_table.h"
#include "platform/ui/color_list.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"

namespace kz::settings {

namespace {

constexpr int kIdList = 200;
constexpr int kIdTips = 201;
constexpr int kHelpContext = 1081;

// Accepts null, which currentItem() gives when no entry is current.
void flip(QListWidgetItem* item) {
    if (item) item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// Space flips the selected entry; a letter selects the entry that begins
// with it, each key on its own (the list would gather quick keys into one
// search).
class ListKeys : public QObject {
public:
    // The list is also the parent, so Qt deletes the filter together with it.
    explicit ListKeys(QListWidget* list) : QObject(list), list_(list) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space) {
            flip(list_->currentItem());
            // True ends the key here; the list does not get to act on it as well.
            return true;
        }
        const QString typed = key->text().toUpper();
        // Arrow keys and the like carry no letter, so they fall through to the list and still move
        // the selection.
        if (typed.size() == 1 && typed[0].isLetter()) {
            for (int row = 0; row < list_->count(); ++row)
                if (list_->item(row)->text().startsWith(typed[0], Qt::CaseInsensitive)) list_->setCurrentRow(row);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QListWidget* list_;
};

}  // namespace

bool runToolbarsDialog(QWidget* owner, ToolbarChoice& choice) {
    std::unique_ptr<QDialog> dialog = ui::loadDialogTemplate("DToolBar", owner);
    if (!dialog) return false;
    auto* list = qobject_cast<QListWidget*>(ui::dialogItem(dialog.get(), kIdList));
    auto* tips = qobject_cast<QCheckBox*>(ui::dialogItem(dialog.get(), kIdTips));
    if (!list || !tips) return false;
    // Row 0 is the standard bar and row 1 the format bar; the reading after OK depends on this.
    // The list owns the items.
    for (auto [text, on] : {std::pair{kStrStandardBar, choice.standard}, std::pair{kStrFormattingBar, choice.format}}) {
        auto* item = new QListWidgetItem(ui::toQt(stringTableString(text)), list);
        // The entry flips on a click anywhere on its row, not only on its box.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    // The items lack ItemIsUserCheckable, so Qt does not toggle the box by itself. If it did, a
    // click on the box would change the mark twice and leave it as it was.
    QObject::connect(list, &QListWidget::itemClicked, dialog.get(), [](QListWidgetItem* item) { flip(item); });
    list->installEventFilter(new ListKeys(list));
    // Gives Space an entry to flip from the start.
    list->setCurrentRow(0);
    list->setFocus();
    tips->setChecked(choice.tips);
    // A button that the template does not have is passed over, here and for the next two.
    if (auto* ok = qobject_cast<QPushButton*>(ui::dialogItem(dialog.get(), 1)))
        QObject::connect(ok, &QPushButton::clicked, dialog.get(), &QDialog::accept);
    if (auto* cancel = qobject_cast<QPushButton*>(ui::dialogItem(dialog.get(), 2)))
        QObject::connect(cancel, &QPushButton::clicked, dialog.get(), &QDialog::reject);
    if (auto* help = qobject_cast<QPushButton*>(ui::dialogItem(dialog.get(), 300)))
        QObject::connect(help, &QPushButton::clicked, dialog.get(),
                         [d = dialog.get()] { ui::showDialogHelp(d, kHelpContext); });
    if (dialog->exec() != QDialog::Accepted) return false;
    // The dialog object lives until this function returns, so its controls can still be read after
    // exec().
    choice.standard = list->item(0)->checkState() == Qt::Checked;
    choice.format = list->item(1)->checkState() == Qt::Checked;
    choice.tips = tips->isChecked();
    return true;
}

}  // namespace kz::settings
