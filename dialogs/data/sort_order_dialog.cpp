/*
 * Moves eight sort slots between widgets and a SortRows value: show writes the rows into the lists
 * and boxes, read builds them back, and Insert, Delete and Reset each change such a value and show
 * it again. The rules on rows belong to SortOrderModel and the slot functions, while the widgets,
 * the focus and the current slot are handled here. The handlers share locals of runSortOrderDialog
 * by reference, so they work only while its exec call runs. OK closes the dialog only when the
 * model refuses nothing; any other way out runs the model's cancel.
 */
#include "dialogs/data/sort_order_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QPushButton>
#include <memory>
#include <utility>
#include <vector>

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

// Slot i has its list at 200 + i and its box at 208 + i, so slot 7 uses 207 and 215; the
// template's ids must stay consecutive.
constexpr int kIdFirstCombo = 200, kIdFirstBox = 208, kIdReset = 224, kIdInsert = 225, kIdDelete = 226;
constexpr int kIdGroup = 227;
constexpr int kHelpSortOrder = 1036;

// A slot's list or box taking the focus makes the slot current; the list
// describes its field on the status line while it holds the focus.
class SlotFocus : public QObject {
public:
    explicit SlotFocus(std::function<void(bool)> focused) : focused_(std::move(focused)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) focused_(true);
        // Its own drop-down list keeps the list where it was.
        if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            focused_(false);
        // The base answer is false, so the widget still handles the focus event itself.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(bool)> focused_;
};

}  // namespace

bool runSortOrderDialog(QWidget* owner, CKzDoc& doc, const fields::FieldListSettings& lists,
                        const FieldPromptSink& prompt, const SortDialogOptions& options) {
    CKzComposite* records = doc.RecordModel();
    if (!records) return false;
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("DSort", owner);
    if (!d) return false;
    QDialog* raw = d.get();
    // value_or looks at whether the option is set, not at its value: an explicit false stands even
    // when the first group record names a field.
    SortOrderModel model(doc, options.groupsPresent.value_or(SortOrderModel::hasGroups(doc)));
    // An empty sink is allowed, and calling an empty std::function would throw.
    const auto say = [&prompt](int field) {
        if (prompt) prompt(field);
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
        // The item data is the field index, or a negative number for a heading; read tells the two
        // apart by that sign.
        for (const fields::FieldListLine& line : list.lines())
            combos[static_cast<std::size_t>(i)]->addItem(ui::toQt(line.text), line.field);
    }
    const auto show = [&](const SortRows& rows) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // An empty slot must not go through findData, since looking for -1 could match a
            // heading. A field the list does not offer also gives -1, so its slot is shown empty
            // and reads back as empty.
            const int at = rows[i].field >= 0 ? combos[i]->findData(rows[i].field) : -1;
            combos[i]->setCurrentIndex(at);
            boxes[i]->setChecked(rows[i].ascending);
        }
    };
    // Three cases come out: nothing chosen gives field -1, a heading gives a negative field with
    // heading set, and a field gives its index.
    const auto read = [&] {
        SortRows rows;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int at = combos[i]->currentIndex();
            const int field = at >= 0 ? combos[i]->itemData(at).toInt() : -1;
            rows[i].heading = at >= 0 && field < 0;
            rows[i].field = field;
            // With nothing chosen the slot reads as ascending whatever its box shows, which
            // matches a default SortSlot.
            rows[i].ascending = boxes[i]->isChecked() || at < 0;
        }
        return rows;
    };
    // Sets current itself because setFocus on a list that already has the focus sends no FocusIn
    // to the filter.
    const auto focusSlot = [&](int slot) {
        current = slot;
        combos[static_cast<std::size_t>(slot)]->setFocus();
    };
    const auto fieldOf = [&](int slot) {
        const QComboBox* combo = combos[static_cast<std::size_t>(slot)];
        return combo->currentIndex() >= 0 ? combo->currentData().toInt() : -1;
    };
    // Filled before any handler is connected, so the opening values send no prompts.
    show(model.start());
    // Gone before the dialog and the locals they call: a focus change while
    // the dialog closes reaches none of them.
    std::vector<std::unique_ptr<SlotFocus>> filters;
    for (int i = 0; i < kSortSlots; ++i) {
        QComboBox* combo = combos[static_cast<std::size_t>(i)];
        // i is copied because each loop turn ends its own; the rest are references to locals that
        // outlive the filters.
        filters.push_back(std::make_unique<SlotFocus>([&, i](bool in) {
            if (in) current = i;
            say(in ? fieldOf(i) : -1);
        }));
        combo->installEventFilter(filters.back().get());
        filters.push_back(std::make_unique<SlotFocus>([&current, i](bool in) {
            if (in) current = i;
        }));
        boxes[static_cast<std::size_t>(i)]->installEventFilter(filters.back().get());
        // A box clicked: its slot is current, with its list focused.
        QObject::connect(boxes[static_cast<std::size_t>(i)], &QCheckBox::clicked, raw, [&, i] { focusSlot(i); });
        // The field chosen in the current slot's list is the one described.
        QObject::connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), raw, [&, i] {
            // show can change several lists in one go; this test keeps the others from replacing
            // the prompt of the focused one.
            if (i == current && combos[static_cast<std::size_t>(i)]->hasFocus()) say(fieldOf(i));
        });
    }

    onClick(raw, kIdInsert, raw, [&] {
        SortRows rows = read();
        // With slot 2 current, slots 2 to 6 go to 3 to 7 and slot 2 is left empty for the list
        // opened below.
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
        // The slot number stays the same, so pressing Delete again removes the row that has just
        // moved up.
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
        // Rows not yet confirmed go into the group records here. Cancel puts the records back,
        // unless Group Order ended with OK and groupsChosen was called.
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
        // Message 0 means the box passed to apply has already shown the reason, so only the focus
        // is left to set.
        if (refused->message != 0) showMessage(kMsgError, messageText(refused->message));
        focusSlot(refused->slot);
    });
    fields::connectCloseAndHelp(raw, kHelpSortOrder);
    focusSlot(0);
    const bool ok = d->exec() == QDialog::Accepted;
    filters.clear();
    if (!ok) model.cancel();
    // With the filters gone, no focus change clears the status line any more, so it is done here.
    say(-1);
    // An OK that left the report as it was also answers false.
    return ok && model.changed();
}

}  // namespace kz::data
