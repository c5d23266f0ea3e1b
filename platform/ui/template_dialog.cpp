#include "platform/ui/template_dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QUiLoader>
#include <algorithm>
#include <map>
#include <vector>

#include "platform/dialogs/dialog_timers.h"
#include "platform/ui/color_list.h"
#include "platform/ui/coloured_line_delegate.h"
#include "platform/ui/template_sheet.h"
#include "platform/ui/test_hook.h"
#include "platform/ui/text.h"
#include "platform/ui/window_services.h"

namespace kz::ui {

namespace {
std::vector<QString>& folders() {
    static std::vector<QString> f;
    return f;
}

// The templates hold only the toolkit's own widgets. A loader made with the
// plugin folders loads every custom-widget plugin installed (one of them
// brings Qt Quick and QML, some 20 MB mapped) on the first dialog; it is
// made while the application's plugin folders are hidden from it.
std::unique_ptr<QUiLoader> templateLoader() {
    const QStringList kept = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({});
    auto loader = std::make_unique<QUiLoader>();
    QCoreApplication::setLibraryPaths(kept);
    return loader;
}
}  // namespace

void addTemplateFolder(const std::string& folder) { folders().push_back(QString::fromStdString(folder)); }

std::unique_ptr<QDialog> loadDialogTemplate(std::string_view name, QWidget* parent) {
    // Template names are plain names, never paths.
    for (char c : name)
        if (c == '/' || c == '\\' || c == '.') return nullptr;
    const QString file = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())) + ".ui";
    std::vector<QString> candidates{":/ui/" + file};
    for (const QString& f : folders()) candidates.push_back(f + "/" + file);
    for (const QString& path : candidates) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        QWidget* w = templateLoader()->load(&f, parent);
        if (!w) continue;
        // Labels show what the user typed (expressions, names, paths) as
        // it stands: a text that looks like markup is not taken for it.
        for (QLabel* l : w->findChildren<QLabel*>()) l->setTextFormat(Qt::PlainText);
        if (auto* d = qobject_cast<QDialog*>(w)) return std::unique_ptr<QDialog>(d);
        delete w;
    }
    return nullptr;
}

namespace {

// Hands the keys that end a dialog from a page to the sheet around it.
class SheetPageKeys : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        const bool ends = key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        auto* page = qobject_cast<QWidget*>(watched);
        QWidget* sheet = page ? page->window() : nullptr;
        if (!ends || !sheet || sheet == page) return QObject::eventFilter(watched, event);
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
        QCoreApplication::sendEvent(sheet, &copy);
        return true;
    }
};

}  // namespace

void makeSheetPage(QDialog* page) {
    page->setWindowFlags(Qt::Widget);
    page->installEventFilter(new SheetPageKeys(page));
}

QWidget* dialogItem(QWidget* dialog, int id) {
    return dialog ? dialog->findChild<QWidget*>(QStringLiteral("id%1").arg(id)) : nullptr;
}

bool QtDialogHost::hasItem(int id) const { return dialogItem(dialog_, id) != nullptr; }

std::string QtDialogHost::itemText(int id) const {
    QWidget* w = dialogItem(dialog_, id);
    if (auto* l = qobject_cast<QLabel*>(w)) return fromQt(l->text());
    if (auto* e = qobject_cast<QLineEdit*>(w)) return fromQt(e->text());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return fromQt(b->text());
    if (auto* c = qobject_cast<QComboBox*>(w)) return fromQt(c->currentText());
    if (auto* n = qobject_cast<QSpinBox*>(w)) return fromQt(n->text());
    if (auto* t = qobject_cast<QPlainTextEdit*>(w)) return fromQt(t->toPlainText());
    if (auto* t = qobject_cast<QTextEdit*>(w)) return fromQt(t->toPlainText());
    return {};
}

void QtDialogHost::setItemText(int id, std::string_view text) {
    QWidget* w = dialogItem(dialog_, id);
    const QString q = toQt(text);
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(q);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(q);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(q);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setEditText(q);
    else if (auto* n = qobject_cast<QSpinBox*>(w))
        n->setValue(q.toInt());
    else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
        t->setPlainText(q);
    else if (auto* t = qobject_cast<QTextEdit*>(w))
        t->setPlainText(q);
}

bool QtDialogHost::isChecked(int id) const {
    auto* b = qobject_cast<QAbstractButton*>(dialogItem(dialog_, id));
    return b && b->isChecked();
}

void QtDialogHost::setChecked(int id, bool checked) {
    if (auto* b = qobject_cast<QAbstractButton*>(dialogItem(dialog_, id))) b->setChecked(checked);
}

void QtDialogHost::enableItem(int id, bool enabled) {
    if (QWidget* w = dialogItem(dialog_, id)) w->setEnabled(enabled);
}

void QtDialogHost::showItem(int id, bool shown) {
    if (QWidget* w = dialogItem(dialog_, id)) w->setVisible(shown);
}

void QtDialogHost::setFocusItem(int id) {
    if (QWidget* w = dialogItem(dialog_, id)) w->setFocus();
}

void QtDialogHost::selectItemText(int id) {
    QWidget* w = dialogItem(dialog_, id);
    if (auto* c = qobject_cast<QComboBox*>(w)) w = c->lineEdit();
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
}

void QtDialogHost::setCaption(std::string_view text) { dialog_->setWindowTitle(toQt(text)); }

void QtDialogHost::setItemLimit(int id, int maxLength) {
    QWidget* w = dialogItem(dialog_, id);
    if (auto* c = qobject_cast<QComboBox*>(w)) w = c->lineEdit();
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setMaxLength(maxLength);
}

void setDialogsCentredOnScreen(bool onScreen) { setCentredOnScreen(onScreen); }

void QtDialogHost::addListItem(int id, std::string_view text) {
    QWidget* w = dialogItem(dialog_, id);
    if (auto* c = qobject_cast<QComboBox*>(w))
        c->addItem(toQt(text));
    else if (auto* l = qobject_cast<QListWidget*>(w))
        l->addItem(toQt(text));
}

void QtDialogHost::clearList(int id) {
    QWidget* w = dialogItem(dialog_, id);
    if (auto* c = qobject_cast<QComboBox*>(w))
        c->clear();
    else if (auto* l = qobject_cast<QListWidget*>(w))
        l->clear();
}

void QtDialogHost::setListItemColour(int id, int index, std::uint32_t colour) {
    auto* l = qobject_cast<QListWidget*>(dialogItem(dialog_, id));
    if (!l || index < 0 || index >= l->count()) return;
    if (!dynamic_cast<ColouredLineDelegate*>(l->itemDelegate())) l->setItemDelegate(new ColouredLineDelegate(l));
    l->item(index)->setBackground(colorFromRgbValue(colour));
}

int QtDialogHost::currentIndex(int id) const {
    QWidget* w = dialogItem(dialog_, id);
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentIndex();
    if (auto* l = qobject_cast<QListWidget*>(w)) return l->currentRow();
    return -1;
}

void QtDialogHost::setCurrentIndex(int id, int index) {
    QWidget* w = dialogItem(dialog_, id);
    if (auto* c = qobject_cast<QComboBox*>(w))
        c->setCurrentIndex(index);
    else if (auto* l = qobject_cast<QListWidget*>(w))
        l->setCurrentRow(index);
}

void QtDialogHost::endDialog(int result) { dialog_->done(result); }

namespace {

// Tells the procedure that a control got the keyboard focus.
class FocusNotifier : public QObject {
public:
    FocusNotifier(QObject* parent, DialogHost& host, const DialogProc& proc, int id)
        : QObject(parent), host_(host), proc_(proc), id_(id) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) proc_(host_, DialogEvent::Focus, id_, 0);
        return QObject::eventFilter(watched, event);
    }

private:
    DialogHost& host_;
    const DialogProc& proc_;
    int id_;
};

// An edit whose proposed text is replaced by what is typed: the click that
// gives it the focus selects the whole text, as a Tab into it does.
class SelectOnFocus : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (edit && event->type() == QEvent::FocusIn)
            clicked_ = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
        // The press has placed the caret; the release selects.
        if (edit && event->type() == QEvent::MouseButtonRelease && clicked_) {
            clicked_ = false;
            edit->selectAll();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool clicked_ = false;
};

// The host of a template's dialog with the timers its procedure may start.
class TimedDialogHost : public QtDialogHost, public DialogTimers {
public:
    TimedDialogHost(QDialog* dialog, const DialogProc& proc) : QtDialogHost(dialog), proc_(proc) {}
    void setTimer(int timerId, int milliseconds) override {
        QTimer*& timer = timers_[timerId];
        if (!timer) {
            timer = new QTimer(dialog());
            QObject::connect(timer, &QTimer::timeout, dialog(),
                             [this, timerId] { proc_(*this, DialogEvent::Command, dialogTimerCommand(timerId), 0); });
        }
        timer->start(std::max(milliseconds, 0));
    }
    void killTimer(int timerId) override {
        if (QTimer* timer = timers_[timerId]) timer->stop();
    }

private:
    const DialogProc& proc_;
    std::map<int, QTimer*> timers_;  // owned by the dialog
};

}  // namespace

void connectDialogItems(QDialog* d, DialogHost& host, const DialogProc& proc) {
    // Buttons send their id; OK and Cancel end the dialog unless the
    // procedure handled them.
    for (QAbstractButton* b : d->findChildren<QAbstractButton*>()) {
        const QString n = b->objectName();
        if (!n.startsWith("id")) continue;
        bool ok = false;
        const int id = n.mid(2).toInt(&ok);
        if (!ok) continue;
        QObject::connect(b, &QAbstractButton::clicked, d, [&host, &proc, d, id] {
            bool handled = proc(host, DialogEvent::Command, id, 0);
            if (!handled && (id == kIdDlgOk || id == kIdDlgCancel)) d->done(id);
        });
    }
    for (QComboBox* c : d->findChildren<QComboBox*>()) {
        bool ok = false;
        const int id = c->objectName().mid(2).toInt(&ok);
        if (!ok || !c->objectName().startsWith("id")) continue;
        QObject::connect(c, &QComboBox::currentIndexChanged, d,
                         [&host, &proc, id](int index) { proc(host, DialogEvent::Command, id, index); });
        // A combo with an edit marked "notifyChanges" tells typing too.
        if (c->isEditable() && c->property("notifyChanges").toBool())
            QObject::connect(c, &QComboBox::editTextChanged, d,
                             [&host, &proc, id] { proc(host, DialogEvent::Command, id, -1); });
    }
    // List boxes tell a change of their selected entry and a double click.
    for (QListWidget* l : d->findChildren<QListWidget*>()) {
        bool ok = false;
        const int id = l->objectName().mid(2).toInt(&ok);
        if (!ok || !l->objectName().startsWith("id")) continue;
        QObject::connect(l, &QListWidget::currentRowChanged, d, [&host, &proc, id, l](int row) {
            proc(host, DialogEvent::Command, id, row);
            // A click tells the new row before it selects it: when the
            // procedure refused the row and put the current one back, the
            // rest of the click would still select the refused row. Select
            // the current one again once the click is done.
            if (l->currentRow() != row && l->selectionMode() == QAbstractItemView::SingleSelection)
                QTimer::singleShot(0, l, [l] {
                    if (l->currentRow() >= 0) l->setCurrentRow(l->currentRow());
                });
        });
        QObject::connect(l, &QListWidget::itemDoubleClicked, d,
                         [&host, &proc, id] { proc(host, DialogEvent::Command, id, kListDoubleClick); });
    }
    // Edits marked "notifyChanges" in their template tell each change of
    // their text, as the print dialog's range and copies do.
    for (QLineEdit* e : d->findChildren<QLineEdit*>()) {
        bool ok = false;
        const int id = e->objectName().mid(2).toInt(&ok);
        if (!ok || !e->objectName().startsWith("id") || !e->property("notifyChanges").toBool()) continue;
        QObject::connect(e, &QLineEdit::textChanged, d,
                         [&host, &proc, id] { proc(host, DialogEvent::Command, id, 0); });
    }
    // Edits marked "selectOnFocus" in their template select their text
    // when they get the focus.
    for (QLineEdit* e : d->findChildren<QLineEdit*>())
        if (e->property("selectOnFocus").toBool()) e->installEventFilter(new SelectOnFocus(e));
    // Controls marked "notifyFocus" tell when they get the focus.
    for (QWidget* w : d->findChildren<QWidget*>()) {
        bool ok = false;
        const int id = w->objectName().mid(2).toInt(&ok);
        if (!ok || !w->objectName().startsWith("id") || !w->property("notifyFocus").toBool()) continue;
        w->installEventFilter(new FocusNotifier(d, host, proc, id));
    }
}

int runTemplateDialog(QWidget* owner, std::string_view name, const DialogProc& proc, std::intptr_t initValue) {
    std::unique_ptr<QDialog> dlg = loadDialogTemplate(name, owner);
    if (!dlg) return -1;
    TimedDialogHost host(dlg.get(), proc);
    QDialog* d = dlg.get();
    connectDialogItems(d, host, proc);
    // A label marked "standardIcon" in its template shows that icon of the style.
    for (QLabel* l : d->findChildren<QLabel*>()) {
        const QString icon = l->property("standardIcon").toString();
        if (icon.isEmpty()) continue;
        const QStyle::StandardPixmap which = icon == QLatin1String("warning")       ? QStyle::SP_MessageBoxWarning
                                             : icon == QLatin1String("question")    ? QStyle::SP_MessageBoxQuestion
                                             : icon == QLatin1String("information") ? QStyle::SP_MessageBoxInformation
                                                                                    : QStyle::SP_MessageBoxCritical;
        l->setPixmap(d->style()->standardIcon(which, nullptr, d).pixmap(32, 32));
    }
    d->adjustSize();
    if (dialogsCentredOnScreen())
        placeCentredOnScreen(d);
    else
        centerOnFrame(d, owner);
    installHelpKey(d);
    proc(host, DialogEvent::Init, 0, initValue);

    TestHook* hook = TestHook::active();
    ShownWindow record;
    if (hook) {
        record.kind = ShownWindow::Dialog;
        record.name = std::string(name);
        record.caption = fromQt(d->windowTitle());
        auto answer = hook->next();
        QPointer<QDialog> guard(d);
        QTimer::singleShot(0, d, [guard, &host, answer = std::move(answer)] {
            if (!guard) return;
            int result = kIdDlgCancel;
            if (answer && answer->dialog)
                result = answer->dialog(host);
            else if (answer)
                result = answer->button;
            if (guard && guard->isVisible()) guard->done(result);
        });
    }
    int result = d->exec();
    if (result == QDialog::Rejected) result = kIdDlgCancel;  // Escape or the close box
    if (hook) {
        record.result = result;
        hook->record(std::move(record));
    }
    return result;
}

void installDialogHandler(std::function<QWidget*()> owner) {
    kz::setDialogHandler([owner = std::move(owner)](std::string_view name, const DialogProc& proc, std::intptr_t init) {
        return runTemplateDialog(owner ? owner() : nullptr, name, proc, init);
    });
}

}  // namespace kz::ui
