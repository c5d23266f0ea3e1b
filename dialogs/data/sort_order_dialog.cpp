#include "dialogs/data/sort_order_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QPushButton>
#include <memory>

#include "dialogs/data/group_order_dialog.h"
#include "dialogs/data/sort_order.h"
#include "dialogs/fields/dialog_items.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"
#include "platform/ui/window_services.h"

namespace kz::data {

namespace {

using fields::item;
using fields::onClick;

constexpr int kIdFirstCombo = 200, kIdFirstBox = 208, kIdReset = 224, kIdInsert = 225, kIdDelete = 226;
constexpr int kIdGroup = 227;
constexpr int kHelpSortOrder = 1036;

// The slot whose combo or box gets the focus becomes the current one.
class SlotFocus : public QObject {
public:
    SlotFocus(QObject* parent, int slot, int& current) : QObject(parent), slot_(slot), current_(current) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) current_ = slot_;
        return QObject::eventFilter(watched, event);
    }

private:
    int slot_;
    int& current_;
};

}  // namespace

bool runSortOrderDialog(QWidget* owner, CKzDoc& doc, const fields::FieldListSettings& lists,
                        const std::function<void(std::string_view)>& status, const SortDialogOptions& options) {
    CKzComposite* records = doc.RecordModel();
    if (!records) return false;
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("DSort", owner);
    if (!d) return false;
    QDialog* raw = d.get();
    SortOrderModel model(doc, options.groupsPresent.value_or(SortOrderModel::hasGroups(doc)));
    const auto say = [&status](std::string_view text) {
        if (status) status(text);
    };

    // Every combo offers the fields a sort may use, headings included.
    fields::FieldList list(*records, lists, [records](const FieldEntry& e) {
        return doc::isSortFieldAllowed(*records, records->GetFieldIndex(&e));
    });
    list.setArrangement(fields::Arrangement::ByTable);
    list.fill(-1);
    std::array<QComboBox*, kSortSlots> combos{};
    std::array<QCheckBox*, kSortSlots> boxes{};
    int current = 0;
    for (int i = 0; i < kSortSlots; ++i) {
        combos[static_cast<std::size_t>(i)] = item<QComboBox>(raw, kIdFirstCombo + i);
        boxes[static_cast<std::size_t>(i)] = item<QCheckBox>(raw, kIdFirstBox + i);
        if (!combos[static_cast<std::size_t>(i)] || !boxes[static_cast<std::size_t>(i)]) return false;
        for (const fields::FieldListLine& line : list.lines())
            combos[static_cast<std::size_t>(i)]->addItem(ui::toQt(line.text), line.field);
        auto* focus = new SlotFocus(raw, i, current);
        combos[static_cast<std::size_t>(i)]->installEventFilter(focus);
        boxes[static_cast<std::size_t>(i)]->installEventFilter(focus);
    }
    const auto show = [&](const SortRows& rows) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int at = rows[i].field >= 0 ? combos[i]->findData(rows[i].field) : -1;
            combos[i]->setCurrentIndex(at);
            boxes[i]->setChecked(rows[i].ascending);
        }
    };
    const auto read = [&] {
        SortRows rows;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int at = combos[i]->currentIndex();
            const int field = at >= 0 ? combos[i]->itemData(at).toInt() : -1;
            rows[i].heading = at >= 0 && field < 0;
            rows[i].field = field;
            rows[i].ascending = boxes[i]->isChecked() || at < 0;
        }
        return rows;
    };
    const auto focusSlot = [&](int slot) {
        current = slot;
        combos[static_cast<std::size_t>(slot)]->setFocus();
    };
    show(model.start());
    // The current slot's field on the status line.
    for (int i = 0; i < kSortSlots; ++i)
        QObject::connect(combos[static_cast<std::size_t>(i)], QOverload<int>::of(&QComboBox::currentIndexChanged), raw,
                         [&, i](int at) {
                             const FieldEntry* e = records->GetFieldEntry(
                                 at >= 0 ? combos[static_cast<std::size_t>(i)]->itemData(at).toInt() : -1);
                             say(e ? std::string_view(e->name) : std::string_view());
                         });

    onClick(raw, kIdInsert, raw, [&] {
        SortRows rows = read();
        if (!insertSortSlot(rows, current)) {
            QApplication::beep();
            return;
        }
        show(rows);
        focusSlot(current);
        combos[static_cast<std::size_t>(current)]->showPopup();
    });
    onClick(raw, kIdDelete, raw, [&] {
        SortRows rows = read();
        deleteSortSlot(rows, current);
        show(rows);
        focusSlot(current);
    });
    onClick(raw, kIdReset, raw, [&] {
        SortRows rows;
        resetSortSlots(rows);
        show(rows);
        focusSlot(0);
    });
    // Group...: Group Order over this dialog, moved to the screen's top left
    // corner meanwhile; starting from the sort when the report has no groups.
    if (auto* group = item<QPushButton>(raw, kIdGroup)) group->setEnabled(!options.fromGroupOrder);
    onClick(raw, kIdGroup, raw, [&, raw] {
        if (options.fromGroupOrder) return;
        model.groupsFromSlots(read());
        fields::EditorSettings settings;
        settings.lists = lists;
        settings.coloredTotals = options.coloredGroups;
        raw->move(0, 0);
        if (runGroupOrderDialog(raw, doc, *records, settings, true)) model.groupsChosen();
        if (owner) ui::centerOnFrame(raw, owner);
        focusSlot(current);
    });
    onClick(raw, fields::kIdOk, raw, [&, raw] {
        const std::optional<SortRefusal> refused = model.apply(read(), [](std::string_view text) {
            showMessage(kMsgError, std::string(text));
            return 1;
        });
        if (!refused) {
            raw->accept();
            return;
        }
        if (refused->message != 0) showMessage(kMsgError, messageText(refused->message));
        focusSlot(refused->slot);
    });
    fields::connectCloseAndHelp(raw, kHelpSortOrder);
    focusSlot(0);
    const bool ok = d->exec() == QDialog::Accepted;
    if (!ok) model.cancel();
    say({});
    return ok && model.changed();
}

}  // namespace kz::data
