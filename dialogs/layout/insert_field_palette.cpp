/*
 * Keeps a modeless field list beside the layout and hands chosen fields to the FieldPlacer. The
 * window is built on the first show() and afterwards only hidden, so its arrangement and selection
 * survive closing. Button, activation and the event filter's special cases all go through
 * insertSelected(), while a dropped field is reported by the control's fieldPlaced signal.
 * lastField_ remembers the latest field across these paths, and refilling_ keeps programmatic
 * selection changes from replacing the layout's prompt.
 */
#include "dialogs/layout/insert_field_palette.h"

#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/fields/dialog_items.h"
#include "dialogs/fields/field_list_control.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/window_services.h"

namespace kz::layout {

namespace {

using fields::item;
using fields::onClick;

constexpr int kHelpPalette = 1019;
constexpr unsigned kStrSelectFieldName = 631;
constexpr int kIdList = 400, kIdCloseAfter = 201, kIdAtoZ = 1075, kIdByTable = 1076, kIdByType = 1074;

}  // namespace

InsertFieldPalette::InsertFieldPalette(QWidget* owner, CKzComposite& model, FieldPlacer& placer,
                                       fields::FieldListSettings settings)
    : owner_(owner), model_(model), placer_(placer), list_(model, settings) {
    list_.setArrangement(settings.startArrangement());
}

InsertFieldPalette::~InsertFieldPalette() {
    // The filter goes first: a window being destroyed is no dialog any more.
    if (dialog_) dialog_->removeEventFilter(this);
    // Deleting the dialog also deletes control_, its child. The guarded pointer is null if the
    // owner already destroyed the window, and deleting null does nothing.
    delete dialog_.data();
}

void InsertFieldPalette::setFieldViewer(DataDictionaryUpkeep* viewer) {
    // The viewer is stored even before the window exists; make() passes it to the control then.
    viewer_ = viewer;
    if (control_) control_->setFieldViewer(viewer);
}

bool InsertFieldPalette::isVisible() const { return dialog_ && dialog_->isVisible(); }

// Builds the window once. If the template cannot be loaded, dialog_ stays null and the next show()
// tries again.
void InsertFieldPalette::make() {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("10047", owner_);
    if (!d) return;
    dialog_ = d.release();
    dialog_->setModal(false);
    dialog_->installEventFilter(this);
    auto* widget = item<QListWidget>(dialog_, kIdList);
    control_ = new fields::FieldListControl(widget, list_);
    control_->setParent(dialog_);
    control_->setDropTarget(placer_);
    control_->setFieldViewer(viewer_);
    QObject::connect(control_, &fields::FieldListControl::selectionChanged, this,
                     [this] { followSelection(!refilling_); });
    QObject::connect(control_, &fields::FieldListControl::activated, this, [this] { insertSelected(); });
    // A double-click on a heading line inserts as well, which asks for a field.
    listViewport_ = widget->viewport();
    // Mouse events of a list widget arrive at its viewport, so the filter is needed there as well
    // as on the dialog.
    listViewport_->installEventFilter(this);
    QObject::connect(control_, &fields::FieldListControl::fieldPlaced, this, [this](int field) {
        lastField_ = field;
        if (closeAfterInsert) dialog_->hide();
    });
    struct Order {
        int id;
        fields::Arrangement arrangement;
    };
    for (const Order o : {Order{kIdAtoZ, fields::Arrangement::AtoZ}, Order{kIdByTable, fields::Arrangement::ByTable},
                          Order{kIdByType, fields::Arrangement::ByType}}) {
        auto* b = item<QRadioButton>(dialog_, o.id);
        b->setChecked(list_.arrangement() == o.arrangement);
        QObject::connect(b, &QRadioButton::clicked, this, [this, o] {
            control_->arrange(o.arrangement);
            followSelection(true);
        });
    }
    auto* closeAfter = item<QCheckBox>(dialog_, kIdCloseAfter);
    // Set before toggled is connected, so showing the stored state is not reported to the placer
    // as a new choice.
    closeAfter->setChecked(closeAfterInsert);
    QObject::connect(closeAfter, &QCheckBox::toggled, this, [this](bool on) {
        closeAfterInsert = on;
        placer_.closeAfterInsertChosen(on);
    });
    onClick(dialog_, 1, this, [this] { insertSelected(); });
    onClick(dialog_, 2, this, [this] { dialog_->hide(); });
    onClick(dialog_, 300, this, [this] { ui::showDialogHelp(dialog_, kHelpPalette); });
    // Enter presses Insert, the default button; Escape closes.
    // At the owner's lower right corner.
    dialog_->adjustSize();
    if (owner_) {
        const QRect o = owner_->frameGeometry();
        dialog_->move(o.right() - dialog_->width() - 24, o.bottom() - dialog_->height() - 40);
    }
    ui::keepOnScreen(dialog_);
}

// Brings the Insert button, lastField_ and, if asked, the prompt in line with the selection. A
// heading disables the button but leaves lastField_ alone, so the last real field can be selected
// again later.
void InsertFieldPalette::followSelection(bool describe) {
    if (!dialog_) return;
    if (auto* insert = item<QPushButton>(dialog_, 1)) insert->setEnabled(!list_.noFieldSelected());
    if (const int f = list_.selectedFieldIndex(); f >= 0) lastField_ = f;
    if (describe) placer_.showFieldPrompt(list_.selectedFieldIndex());
}

void InsertFieldPalette::refill(int field) {
    if (!dialog_) return;
    // The flag must enclose the control's refill, because selectionChanged can fire during it. The
    // button and lastField_ are then updated without a prompt.
    refilling_ = true;
    control_->refill(field);
    refilling_ = false;
    followSelection(false);
}

void InsertFieldPalette::show(int field) {
    if (!dialog_) make();
    if (!dialog_) return;
    // A negative field falls back to the last one: show(-1) after field 7 was used selects 7
    // again, and selects nothing if no field was used yet.
    refill(field >= 0 ? field : lastField_);
    // refill() leaves the prompt alone, so opening the palette has to describe the field itself.
    placer_.showFieldPrompt(list_.selectedFieldIndex());
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
    item<QListWidget>(dialog_, kIdList)->setFocus();
}

bool InsertFieldPalette::insertSelected() {
    if (!dialog_) return false;
    const int field = list_.selectedFieldIndex();
    if (field < 0) {
        showMessage(kMsgError, messageText(kStrSelectFieldName));
        item<QListWidget>(dialog_, kIdList)->setFocus();
        return false;
    }
    // Remembered before placing, so a field the layout refuses is still the one selected at the
    // next show(-1).
    lastField_ = field;
    if (!placer_.insertAtCursor(field)) return false;
    // The list is rebuilt with the same field selected, ready for another insertion if the palette
    // stays open.
    refill(field);
    if (closeAfterInsert) dialog_->hide();
    return true;
}

bool InsertFieldPalette::eventFilter(QObject* watched, QEvent* event) {
    // The type first: comparing with the guarded dialog casts to it, which
    // is wrong for the events a half-destroyed window still sends.
    // Activated, the palette ends what the layout was doing and describes
    // its field.
    if (event->type() == QEvent::WindowActivate && watched == dialog_) {
        // The layout finishes its pending action first, then the prompt is written. The event is
        // not consumed, so the dialog still handles its activation.
        placer_.paletteActivated();
        placer_.showFieldPrompt(list_.selectedFieldIndex());
    }
    // Only headings are taken here. A double-click on a field passes through to the control, whose
    // activated signal inserts it; handling it here too would insert twice.
    if (event->type() == QEvent::MouseButtonDblClick && watched == listViewport_ && list_.noFieldSelected()) {
        insertSelected();
        return true;
    }
    // Enter presses Insert even while it is greyed for a heading line: the
    // palette then asks for a field.
    if (event->type() == QEvent::KeyPress && watched == dialog_) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* insert = item<QPushButton>(dialog_, 1);
        // QDialog does not click a disabled default button on Enter, so that case is handled here
        // and consumed. With the button enabled, the key goes on to the dialog's normal handling.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && insert && !insert->isEnabled()) {
            insertSelected();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kz::layout
