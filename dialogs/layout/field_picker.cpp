/*
 * Lets the user choose one field from a filtered list in a modal window and returns its index. The
 * list model holds the arrangement and selection, the control shows it in the widget, and the
 * buttons act on both. OK follows the selection, and a choice is recorded only after it proves to
 * be a field.
 */
#include "dialogs/layout/field_picker.h"

#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

#include "dialogs/fields/dialog_items.h"
#include "dialogs/fields/field_list_control.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "platform/ui/template_dialog.h"

namespace kz::layout {

namespace {

using fields::item;

constexpr int kHelpPicker = 1050;
constexpr unsigned kStrSelectFieldName = 631;
constexpr int kIdList = 200, kIdAtoZ = 1075, kIdByTable = 1076, kIdByType = 1074;

}  // namespace

// A type of 0 passes by the equality test, since a mask test could not detect it; otherwise one of
// the memo or time bits is enough.
bool isPickableField(const FieldEntry& e) {
    const std::uint32_t type = e.valueType();
    return type == 0 || (type & (kFfMemo | kFfTime)) != 0;
}

std::optional<int> runFieldPicker(QWidget* owner, CKzComposite& model, fields::FieldListSettings settings) {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("DQSelFld", owner);
    if (!d) return std::nullopt;
    QDialog* raw = d.get();
    // Declaration order matters: locals are destroyed in reverse, so the control goes before the
    // list it works on, and both before the dialog that owns the widget.
    fields::FieldList list(model, settings, isPickableField);
    list.setArrangement(settings.startArrangement());
    fields::FieldListControl control(item<QListWidget>(raw, kIdList), list);
    control.refill(-1);
    auto* ok = item<QPushButton>(raw, fields::kIdOk);
    const auto follow = [&] { ok->setEnabled(!list.noFieldSelected()); };
    follow();
    QObject::connect(&control, &fields::FieldListControl::selectionChanged, raw, follow);
    std::optional<int> chosen;
    // Shared by OK and the list's activation. Activation does not depend on the OK button being
    // enabled, so the selection is checked again here.
    const auto accept = [&, raw] {
        const int field = list.selectedFieldIndex();
        if (field < 0) {
            showMessage(kMsgError, messageText(kStrSelectFieldName));
            item<QListWidget>(raw, kIdList)->setFocus();
            return;
        }
        chosen = field;
        raw->accept();
    };
    QObject::connect(&control, &fields::FieldListControl::activated, raw, accept);
    fields::onClick(raw, fields::kIdOk, raw, accept);
    struct Order {
        int id;
        fields::Arrangement arrangement;
    };
    for (const Order o : {Order{kIdAtoZ, fields::Arrangement::AtoZ}, Order{kIdByTable, fields::Arrangement::ByTable},
                          Order{kIdByType, fields::Arrangement::ByType}}) {
        auto* b = item<QRadioButton>(raw, o.id);
        b->setChecked(list.arrangement() == o.arrangement);
        QObject::connect(b, &QRadioButton::clicked, raw, [&, o] {
            // Rearranging can change which line is selected, so the OK button is brought up to
            // date afterwards.
            control.arrange(o.arrangement);
            follow();
        });
    }
    fields::connectCloseAndHelp(raw, kHelpPicker);
    // At the owner's lower right corner, as the Insert Field palette.
    raw->adjustSize();
    if (owner) {
        const QRect o = owner->window()->frameGeometry();
        // With o.right() at 1000 and a width of 300, the left edge lands at 1000 - 300 - 24 = 676.
        raw->move(o.right() - raw->width() - 24, o.bottom() - raw->height() - 40);
    }
    item<QListWidget>(raw, kIdList)->setFocus();
    if (d->exec() != QDialog::Accepted) return std::nullopt;
    return chosen;
}

}  // namespace kz::layout
