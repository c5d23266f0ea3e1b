// The pivot specification window.
#include "exportlib/pivot_spec_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include "exportlib/xtab_texts.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"

namespace kz::xtab {

namespace {

QString qs(const std::string& ansi) { return ui::toQt(ansi); }

// qobject_cast answers null for a control of another class as well as for a null one, so callers
// test the result before they use it.
template <typename T>
T* item(QDialog* d, int id) {
    return qobject_cast<T*>(ui::dialogItem(d, id));
}

constexpr int kLists[] = {kIdFields, kIdColumns, kIdRows, kIdValues, kIdValueType};
// Close, Cancel and Help are missing here because connectControls gives each of them a handler of
// its own.
constexpr int kButtons[] = {kIdAddRows,      kIdAddColumns, kIdAddValues, kIdRemoveRows, kIdRemoveColumns,
                            kIdRemoveValues, kIdExport,     kIdReset,     kIdRestore};

}  // namespace

// exec() holds the caller until the user answers. owner_ is a QPointer, so once the owner has been
// destroyed the box simply comes up without a parent.
void DialogSpecMessages::information(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::Information, qs(caption), qs(text), QMessageBox::Ok, owner_);
    box.setTextFormat(Qt::PlainText);  // field names as they are
    box.exec();
}

void DialogSpecMessages::plain(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::NoIcon, qs(caption), qs(text), QMessageBox::Ok, owner_);
    // Qt would otherwise detect the format itself and could render a text that contains tags as
    // rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// The value types are added before refresh(), which needs those rows to set the current one, and
// before connectControls(), so that filling the list calls no handler. When the template is
// missing, dialog_ stays null: refresh() and listOf() then do nothing, exec() answers -1 and
// exportNow() goes straight to the model.
PivotSpecDialog::PivotSpecDialog(PivotSpecModel& model, QWidget* owner)
    : model_(model), dialog_(ui::loadDialogTemplate("kzxtab101", owner)) {
    if (!dialog_) return;
    dialog_->setWindowTitle(qs(model_.caption()));
    if (auto* types = listOf(kIdValueType)) {
        for (int t = 0; t < kValueTypeCount; ++t)
            types->addItem(qs(xtabText(kXtabFirstValueType + static_cast<unsigned>(t))));
        // Every value type in view and whole: no scrolling for seven rows.
        const int frame = 2 * types->frameWidth();
        // With a row height of 16, a frame width of 1 and seven types this gives 16 * 7 + 2 = 114
        // pixels. The height relies on the rows being equally high, as row 0 stands for the
        // others.
        types->setMinimumHeight(types->sizeHintForRow(0) * kValueTypeCount + frame);
        types->setMinimumWidth(types->sizeHintForColumn(0) + frame + types->fontMetrics().averageCharWidth() * 2);
        types->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        types->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    connectControls();
    refresh();
    // Centred over its owner, its size kept.
    dialog_->adjustSize();
    if (owner) {
        const QRect o = owner->frameGeometry();
        dialog_->move(o.left() + (o.width() - dialog_->width()) / 2, o.top() + (o.height() - dialog_->height()) / 2);
    }
}

PivotSpecDialog::~PivotSpecDialog() {
    // The lists send events while the window is taken apart.
    for (int id : kLists)
        if (QListWidget* l = listOf(id)) {
            // dialog_ is destroyed after this body has run. A focus event sent by a dying list
            // would still reach eventFilter, which calls the model and refreshes the controls.
            l->removeEventFilter(this);
            l->viewport()->removeEventFilter(this);
        }
}

QListWidget* PivotSpecDialog::listOf(int id) const { return dialog_ ? item<QListWidget>(dialog_.get(), id) : nullptr; }

// Answers the control id for a list or for its viewport, because Qt delivers mouse events to the
// viewport and key and focus events to the list itself. 0 means neither, which no list id equals.
int PivotSpecDialog::idOf(const QObject* o) const {
    for (int id : kLists) {
        QListWidget* l = listOf(id);
        if (l && (o == l || o == l->viewport())) return id;
    }
    return 0;
}

void PivotSpecDialog::connectControls() {
    QDialog* d = dialog_.get();
    for (int id : kButtons)
        if (auto* b = item<QPushButton>(d, id))
            QObject::connect(b, &QPushButton::clicked, this, [this, id] {
                // Export ends the dialog, so it leaves before the command and the refresh that the
                // other buttons need.
                if (id == kIdExport) return finish(true);
                model_.command(id);
                // A removal hands the focus to the Fields list: the arrow
                // just pressed is disabled, and the focus must not fall to
                // another list, which would disable the add buttons again.
                if (id == kIdRemoveRows || id == kIdRemoveColumns || id == kIdRemoveValues)
                    if (QListWidget* f = listOf(kIdFields)) f->setFocus();
                refresh();
            });
    if (auto* b = item<QPushButton>(d, kIdClose))
        QObject::connect(b, &QPushButton::clicked, this, [this] { finish(false); });
    if (auto* b = item<QPushButton>(d, kIdCancel))
        QObject::connect(b, &QPushButton::clicked, this, [this] {
            model_.cancel();
            // Result 1 is QDialog::Accepted, so done(1) does not emit rejected and the handler
            // below does not cancel a second time. That handler serves Escape and the window's
            // close box.
            dialog_->done(1);
        });
    QObject::connect(d, &QDialog::rejected, this, [this] { model_.cancel(); });
    if (auto* b = item<QPushButton>(d, kIdHelp))
        QObject::connect(b, &QPushButton::clicked, this, [] { ui::showHelp(1088); });
    if (auto* c = item<QCheckBox>(d, kIdSummary))
        QObject::connect(c, &QCheckBox::toggled, this, [this](bool on) {
            // refresh() sets this box from the model, which emits toggled. The guard keeps that
            // from coming back as a user's act.
            if (syncing_) return;
            model_.summary = on;
            model_.command(kIdSummary);
        });
    for (int id : kLists) {
        QListWidget* l = listOf(id);
        if (!l) continue;
        l->installEventFilter(this);
        l->viewport()->installEventFilter(this);
        if (id == kIdFields) {
            QObject::connect(l, &QListWidget::currentRowChanged, this, [this](int row) {
                // Clearing and refilling the list in refresh() also moves the current row, and
                // those changes must not reach the model.
                if (syncing_) return;
                model_.fieldSelected(row);
                refresh();
            });
        } else if (id == kIdValueType) {
            QObject::connect(l, &QListWidget::currentRowChanged, this, [this](int row) {
                // Row -1 arrives when the current row is taken away, which is not a choice of a
                // type.
                if (syncing_ || row < 0) return;
                model_.valueTypeChosen(row);
                refresh();
            });
        } else {
            QObject::connect(l, &QListWidget::itemSelectionChanged, this, [this, id, l] {
                if (syncing_) return;
                SpecList& s = model_.list(id);
                // The selection is rebuilt from the control as row numbers: with rows 0 and 2
                // marked the set becomes {0, 2}. The caret is stored next to it because the
                // current row need not be a selected one.
                s.selected.clear();
                for (int i = 0; i < l->count(); ++i)
                    if (l->item(i)->isSelected()) s.selected.insert(i);
                s.caret = l->currentRow();
                if (id == kIdValues) model_.valueCaret(l->currentRow());
                refresh();
            });
        }
    }
}

// Copies the model into the controls, never the other way. The handlers call it after they have
// changed the model, and syncing_ mutes the signals that the copying itself causes.
void PivotSpecDialog::refresh() {
    if (!dialog_) return;
    syncing_ = true;
    QDialog* d = dialog_.get();
    if (QListWidget* f = listOf(kIdFields)) {
        const std::vector<std::string> rows = model_.fieldRows();
        // The rows are rebuilt only when a text or the count differs. An unchanged list keeps its
        // items, and with them its scroll position, while the user works in it.
        bool same = f->count() == static_cast<int>(rows.size());
        for (int i = 0; same && i < f->count(); ++i) same = f->item(i)->text() == qs(rows[static_cast<std::size_t>(i)]);
        if (!same) {
            f->clear();
            for (const auto& r : rows) f->addItem(qs(r));
        }
        if (f->currentRow() != model_.fieldSelection) f->setCurrentRow(model_.fieldSelection);
        if (model_.fieldSelection < 0) f->clearSelection();
    }
    for (int id : {kIdColumns, kIdRows, kIdValues}) {
        QListWidget* l = listOf(id);
        if (!l) continue;
        const SpecList& s = model_.list(id);
        bool same = l->count() == static_cast<int>(s.entries.size());
        for (int i = 0; same && i < l->count(); ++i)
            same = l->item(i)->text() == qs(s.entries[static_cast<std::size_t>(i)].text());
        if (!same) {
            l->clear();
            for (const auto& e : s.entries) l->addItem(qs(e.text()));
        }
        // NoUpdate moves the caret without touching the selection, which the loop below then sets
        // row by row from the model.
        if (s.caret >= 0 && s.caret < l->count()) l->setCurrentRow(s.caret, QItemSelectionModel::NoUpdate);
        for (int i = 0; i < l->count(); ++i) l->item(i)->setSelected(s.selected.count(i) != 0);
    }
    if (QListWidget* t = listOf(kIdValueType)) {
        t->setEnabled(model_.enabled(kIdValueType));
        t->setCurrentRow(model_.valueTypeSelection);
        if (model_.valueTypeSelection < 0) t->clearSelection();
    }
    for (int id :
         {kIdAddRows, kIdAddColumns, kIdAddValues, kIdRemoveRows, kIdRemoveColumns, kIdRemoveValues, kIdExport})
        if (QWidget* w = ui::dialogItem(d, id)) w->setEnabled(model_.enabled(id));
    if (auto* info = item<QLabel>(d, kIdFieldInfo)) info->setText(qs(model_.fieldInfo));
    if (auto* c = item<QCheckBox>(d, kIdSummary)) c->setChecked(model_.summary);
    syncing_ = false;
}

void PivotSpecDialog::finish(bool exportToo) {
    const QRect g = dialog_->frameGeometry();
    // QRect::right() and bottom() name the last pixel inside, so 1 is added to pass the edges just
    // outside: left 100 and width 400 give right() 499 and an edge of 500.
    model_.finish(exportToo, {g.left(), g.top(), g.right() + 1, g.bottom() + 1});
    dialog_->done(1);
}

int PivotSpecDialog::exec() {
    if (!dialog_) return -1;
    return dialog_->exec();
}

void PivotSpecDialog::exportNow() {
    if (dialog_) {
        finish(true);
    } else {
        // Without a window there is no position to report, so the four edges stay 0.
        model_.finish(true, {});
    }
}

// Answers true when the key was used for type-ahead, which keeps it from the list; false leaves it
// to the list's own handling.
bool PivotSpecDialog::fieldsKey(QKeyEvent* key) {
    // Space is printable and would otherwise be swallowed by the type-ahead below. Here it reports
    // the current row again and still reaches the list.
    if (key->key() == Qt::Key_Space) {
        model_.fieldSelected(listOf(kIdFields)->currentRow());
        refresh();
        return false;
    }
    const QString typed = key->text();
    // Arrow and function keys carry no text and fall out here, as do Ctrl and Alt combinations.
    // Shift is let through, so capitals work.
    if (typed.size() != 1 || !typed[0].isPrint() || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    model_.typeAhead(typed[0].toLatin1());
    refresh();
    return true;
}

// Tracks one left-button drag through press, move and release. Qt keeps sending the moves and the
// release to the viewport that was pressed, so the list under the pointer has to be looked up by
// its screen position.
bool PivotSpecDialog::fieldsMouse(QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        if (!dragging_) {
            dragging_ = true;
            moved_ = false;
        }
        return false;  // the list selects the row under the pointer
    }
    if (event->type() == QEvent::MouseMove && dragging_) {
        moved_ = true;
        QWidget* under = QApplication::widgetAt(mouse->globalPosition().toPoint());
        const int id = under ? idOf(under) : 0;
        // Fields counts as allowed too, since a release there is handled as a click on a row or
        // heading.
        const bool target = id == kIdColumns || id == kIdRows || id == kIdValues || id == kIdFields;
        if (under) QApplication::changeOverrideCursor(QCursor(target ? Qt::DragCopyCursor : Qt::ForbiddenCursor));
        // changeOverrideCursor does nothing while no override is set, so the first move of a drag
        // installs one here and later moves exchange it.
        if (!QApplication::overrideCursor())
            QApplication::setOverrideCursor(QCursor(target ? Qt::DragCopyCursor : Qt::ForbiddenCursor));
        // Consuming the move keeps the list from changing its selection while the field is dragged
        // across it.
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && dragging_ && mouse->button() == Qt::LeftButton) {
        dragging_ = false;
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        QWidget* under = QApplication::widgetAt(mouse->globalPosition().toPoint());
        const int id = under ? idOf(under) : 0;
        if (id == kIdColumns || id == kIdRows || id == kIdValues) {
            model_.AddSelectedField(id);
            refresh();
            if (QListWidget* l = listOf(id)) l->setFocus();
        } else if (id != 0 && model_.toggleGroup(listOf(kIdFields)->currentRow())) {
            refresh();
        }
        return false;
    }
    return false;
}

bool PivotSpecDialog::eventFilter(QObject* watched, QEvent* event) {
    const int id = idOf(watched);
    if (!id) return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        // Value Type is left out, so choosing a type does not tell the model that the focus moved
        // to another list. Focus events of a viewport are ignored as well.
        if (id != kIdValueType && watched == listOf(id)) {
            model_.focus(id);
            refresh();
        }
        return false;
    case QEvent::KeyPress: return id == kIdFields && fieldsKey(static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        // A press on the list's frame comes from the list and not from its viewport, and starts no
        // drag.
        return id == kIdFields && watched == listOf(kIdFields)->viewport() && fieldsMouse(event);
    default: return false;
    }
}

}  // namespace kz::xtab
