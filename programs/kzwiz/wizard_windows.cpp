/*
 * Runs the wizard's windows from loading to exit: it wires the step dialogs, moves between them,
 * turns mouse presses and releases into drags, and ends by writing a script or reporting an error.
 * The steps share state_, and show refreshes a step from it when goTo brings that step up. The
 * event filter records a drag in dragSource_ and dragIndex_ and hands the release to drop, which
 * picks the handler for the step. endWizard sets ended_, after which show and the dialogs' event
 * handling do nothing more.
 */
#include "programs/kzwiz/wizard_windows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/dialogs/message_look.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "programs/kzwiz/wizard_forms.h"
#include "wizard/designer_window.h"
#include "wizard/end_wizard.h"
#include "wizard/samples.h"
#include "wizard/script_writer.h"

namespace kz::kzwiz {

namespace {

// One step window and its title, which start puts together as the wizard's title, then middle,
// then step.
struct StepCaption {
    const char* form;
    const char* middle;
    const char* step;
};
// In the order the windows are loaded: a step that fills another one's
// controls comes after it.
constexpr StepCaption kSteps[] = {
    {"frmGCLayout", " - Grouped Columnar Step ", "4 of 4"},
    {"frmS2GC", " - Grouped Columnar Step ", "1 of 4"},
    {"frmGCTotals", " - Grouped Columnar Step ", "2 of 4"},
    {"frmGCSort", " - Grouped Columnar Step ", "3 of 4"},
    {"frmS4IR", " - Columnar Step ", "4 of 4"},
    {"frmS2IR", " - Columnar Step ", "1 of 4"},
    {"frmS3IR", " - Columnar Step ", "2 of 4"},
    {"frmBCSort", " - Columnar Step ", "3 of 4"},
    {"frmS4", " - Label Step ", "3 or 3"},
    {"frmS2", " - Label Step ", "1 of 3"},
    {"frmS3", " - Label Step ", "2 of 3"},
};

}  // namespace

WizardWindows::WizardWindows(std::vector<std::string> args, wiz::StartupEnvironment env)
    : args_(std::move(args)), env_(std::move(env)) {}

// The forms are destroyed as members, after this body has run, and a widget being destroyed can
// still send events. Taking the filter off first keeps those events from reaching an object that
// is itself half gone.
WizardWindows::~WizardWindows() {
    for (auto& [name, form] : forms_) {
        if (!form) continue;
        form->removeEventFilter(this);
        for (QWidget* c : form->findChildren<QWidget*>()) c->removeEventFilter(this);
    }
}

// The form stays owned by forms_. A name that was not loaded gives null, which child accepts, so
// lookups on a missing form simply find nothing.
QDialog* WizardWindows::form(const std::string& name) const {
    const auto it = forms_.find(name);
    return it == forms_.end() ? nullptr : it->second.get();
}

// Reads the input, loads and wires the windows, places them and shows the start page. False means
// the wizard cannot go on. The wait cursor set here has to be taken back on every way out, and
// before a message box opens, or the box would appear under an hourglass.
bool WizardWindows::start() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::string why;
    const wiz::InputError read = wiz::StartWizard(state_, args_, env_, &why);
    if (read != wiz::InputError::None) {
        QApplication::restoreOverrideCursor();
        switch (read) {
        case wiz::InputError::NoTableDef: fatalError("No TableDef Section"); break;
        case wiz::InputError::Unreadable: fatalError("The wizard's input file cannot be read: " + why); break;
        default: fatalError("A line break in the command line: the wizard cannot use it"); break;
        }
        return false;
    }
    loadStartPage();
    for (const StepCaption& s : kSteps) {
        const std::string name = s.form;
        if (!form(name)) {
            auto loaded = ui::loadDialogTemplate(name, nullptr);
            if (!loaded) {
                QApplication::restoreOverrideCursor();
                fatalError("The window " + name + " cannot be loaded");
                return false;
            }
            forms_[name] = std::move(loaded);
        }
        QDialog* f = form(name);
        f->setWindowTitle(qt(state_.wizardTitle + s.middle + s.step));
        // The steps have no close box of their own.
        f->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        // A filter sees the events of the object it is installed on and not those of its children.
        // It is therefore put on the dialog and on all widgets below it, list viewports included;
        // a widget added afterwards needs its own.
        f->installEventFilter(this);
        for (QWidget* c : f->findChildren<QWidget*>()) c->installEventFilter(this);
        for (const char* bin : {"Picture1", "Picture4"})
            if (auto* l = child<QLabel>(f, bin)) l->setPixmap(wasteBinPicture());
        connectButtons(name, helpTopic(name));
        if (name == "frmGCLayout" || name == "frmS4IR") loadLayoutStep(name, name == "frmGCLayout");
        if (name == "frmS2GC" || name == "frmS2IR") loadColumnStep(name, name == "frmS2GC");
        if (name == "frmGCTotals" || name == "frmS3IR") loadTotalsStep(name, name == "frmGCTotals");
        if (name == "frmBCSort") loadSortStep(name, 0);
        if (name == "frmGCSort") loadSortStep(name, 1);
        if (name == "frmS3") loadSortStep(name, 2);
        if (name == "frmS2") loadLabelStep();
        // Unlike the other loaders this one can fail, and a failure stops the start here.
        if (name == "frmS4" && !loadStockStep()) {
            QApplication::restoreOverrideCursor();
            return false;
        }
    }
    // Every window stands over the designer's centre, each step where the
    // one before it stood.
    for (auto& [name, f] : forms_) {
        fitCaption(f.get());
        centerOnDesigner(f.get());
    }
    QApplication::restoreOverrideCursor();
    // If a loader has already ended the wizard, show does nothing and the result is false.
    show("frmStart");
    return !ended_;
}

// Places a window over the designer. The position is worked out in twips, 1440 to the inch, and
// turned back into pixels for the move.
void WizardWindows::centerOnDesigner(QDialog* f) {
    if (!f) return;
    // The size the window takes when shown: its layout's minimum at least,
    // and at its width the height its wrapped instructions take there (the
    // minimum counts them at another width), so that no row is squeezed.
    if (QLayout* layout = f->layout()) {
        // Brings the layout up to date first, since the size hints read below would otherwise be
        // those of an earlier state.
        layout->activate();
        QSize size = f->size().expandedTo(f->minimumSizeHint());
        if (layout->hasHeightForWidth())
            size.setHeight(std::max(size.height(), layout->totalHeightForWidth(size.width())));
        f->resize(size);
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize area = screen ? screen->geometry().size() : QSize(1024, 768);
    // At 96 dots per inch a pixel is 15 twips, so a window 600 pixels wide counts as 9000, and a
    // place of 3000 twips becomes pixel 200. A resolution of zero or less is taken as 96, which
    // also avoids a division by zero.
    const double perPixel = 1440.0 / (state_.screenDpi > 0 ? state_.screenDpi : 96);  // twips
    auto twips = [perPixel](int pixels) { return static_cast<std::int32_t>(std::lround(pixels * perPixel)); };
    const QSize size = f->frameGeometry().size();
    const wiz::WindowPlace place = wiz::CenterOnDesigner(state_, twips(size.width()), twips(size.height()),
                                                         twips(area.width()), twips(area.height()));
    f->move(static_cast<int>(std::lround(place.left / perPixel)), static_cast<int>(std::lround(place.top / perPixel)));
}

// Moves a window that reaches past the screen back onto it, frame included. On a screen 768 pixels
// high, a frame 200 high at 700 goes to 568.
void WizardWindows::keepOnScreen(QDialog* f) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!f || !screen || !f->isVisible()) return;
    const QRect area = screen->geometry();
    const QRect frame = f->frameGeometry();
    QPoint to = frame.topLeft();
    if (to.y() + frame.height() > area.y() + area.height()) to.setY(area.y() + area.height() - frame.height());
    if (to.x() + frame.width() > area.x() + area.width()) to.setX(area.x() + area.width() - frame.width());
    // The left and top edges are settled last, so they win when the window is larger than the
    // screen: a frame 800 high on 768 would go to -32 and is put at 0, which keeps its title bar
    // in reach.
    to.setX(std::max(to.x(), area.x()));
    to.setY(std::max(to.y(), area.y()));
    if (to != frame.topLeft()) f->move(to);
}

// Brings a window up and refreshes its step. The refresh has to happen on each showing, because
// the steps before it may have changed the shared state.
void WizardWindows::show(const std::string& name) {
    QDialog* f = form(name);
    if (!f || ended_) return;
    // framed_ holds the forms whose frame has been checked. Until a form is in it, its native
    // window is watched for the first exposure. The native window does not exist before winId asks
    // for it.
    if (!framed_.count(f)) {
        f->winId();  // its window, to be told when it is first on the screen
        if (QWindow* window = f->windowHandle()) window->installEventFilter(this);
    }
    f->show();
    f->raise();
    f->activateWindow();
    if (name == "frmS2IR" || name == "frmS2GC") activateColumnStep(name == "frmS2GC");
    if (name == "frmS3IR" || name == "frmGCTotals") activateTotalsStep(name == "frmGCTotals");
    if (name == "frmBCSort") activateSortStep(0);
    if (name == "frmGCSort") activateSortStep(1);
    if (name == "frmS3") activateSortStep(2);
    if (name == "frmS2") activateLabelStep();
    // The focus goes to Next, or to Finish on the last step of a kind.
    const bool last = name == "frmS4IR" || name == "frmGCLayout" || name == "frmS4";
    if (auto* b = child<QPushButton>(f, last ? "cmdFinish" : "cmdNext")) b->setFocus();
    // Ends a wait cursor that may have been set before the step was opened; with none set the call
    // has no effect.
    QApplication::restoreOverrideCursor();
}

void WizardWindows::hide(const std::string& name) {
    if (QDialog* f = form(name)) f->hide();
}

// The new step is shown before the old one is hidden, so the wizard does not vanish from the
// screen in between. Showing can itself end the wizard, and then the step is not activated again.
void WizardWindows::goTo(const std::string& from, const std::string& to) {
    show(to);
    hide(from);
    // The step shown takes the keyboard, also where hiding the step before
    // it left no window active.
    if (QDialog* f = form(to); f && !ended_) f->activateWindow();
}

void WizardWindows::connectButtons(const std::string& name, int topic) {
    QDialog* f = form(name);
    if (auto* b = child<QPushButton>(f, "cmdCancel"))
        connect(b, &QPushButton::clicked, this, [this] {
            if (confirmCancel()) endWizard();
        });
    if (auto* b = child<QPushButton>(f, "cmdHelp"))
        connect(b, &QPushButton::clicked, this, [topic] { ui::showHelp(topic); });
}

bool WizardWindows::confirmCancel() {
    return showMessageCaptioned(kMsgQuestionYes, "Cancel Wizards?", state_.wizardTitle) == kIdYes;
}

bool WizardWindows::confirmBack() {
    return showMessageCaptioned(kMsgQuestionYes, "You will lose your work.  Are you sure?", state_.wizardTitle) ==
           kIdYes;
}

void WizardWindows::information(const std::string& text) {
    showMessageCaptioned(kMsgInformation, text, state_.wizardTitle);
}

// Shows the message, ends the wizard as failed and then returns. A caller has to leave its own
// work at once, as the handlers that call it do.
void WizardWindows::fatalError(const std::string& text) {
    // The critical box of an ending wizard offers OK alone.
    showMessageCaptioned(kMsgError, text, state_.wizardTitle, MessageLook{false, -1});
    endWizard(true);
}

// Ends the wizard once; a second call returns at the top, so finished is emitted a single time.
// ended_ is set first because hiding the windows sends events through the filter, which then
// leaves them alone. The files are dealt with before the signal, which carries their exit code.
void WizardWindows::endWizard(bool failed) {
    if (ended_) return;
    ended_ = true;
    exitCode_ = wiz::EndWizardFiles(state_, failed);
    for (auto& [name, f] : forms_)
        if (f) f->hide();
    Q_EMIT finished(exitCode_);
}

// The last act of a report: whether the file is written or not, the wizard has ended when this
// returns.
void WizardWindows::writeScript(const std::string& text) {
    std::string error;
    if (!wiz::WriteScriptFile(state_, text, &error)) {
        fatalError("Cannot write the script " + state_.scriptPath + ": " + error);
        return;
    }
    endWizard();
}

// The script is built from two sources, the shared state and the layout window's controls, so the
// latter must be filled in before this call.
void WizardWindows::finishColumnReport(bool grouped) { writeScript(wiz::ColumnScript(state_, columnChoices(grouped))); }

// Puts the list back to field names and selects the first. A caller that wants another row has to
// select it afterwards.
void WizardWindows::fillFieldNames(QDialog* f) {
    auto* list = child<QListWidget>(f, "lstFields");
    auto* frame = child<QGroupBox>(f, "fFList");
    if (!list) return;
    list->clear();
    showingFieldData_ = false;
    if (frame) frame->setTitle(qt("Field Names (" + state_.masterDisplayName + ")"));
    for (const std::string& n : wiz::FieldNames(state_)) list->addItem(qt(n));
    list->setCurrentRow(0);
}

// Switches the list between the fields' names and the values of the selected field.
// showingFieldData_ tells which of the two it holds, and with it whether a row number stands for a
// field.
void WizardWindows::toggleFieldData(QDialog* f) {
    auto* list = child<QListWidget>(f, "lstFields");
    auto* frame = child<QGroupBox>(f, "fFList");
    auto* button = child<QPushButton>(f, "cmdBrowse");
    if (!list) return;
    if (showingFieldData_) {
        if (button) button->setText(QStringLiteral("Field &Data"));
        fillFieldNames(f);
        // Must follow fillFieldNames, which selects row 0; the user gets back the field that was
        // selected before the values were shown.
        list->setCurrentRow(savedFieldIndex_);
        return;
    }
    // The row and the field's name are taken before the list is cleared, which deletes its items.
    // Without a selection the first field is used.
    const int field = list->currentRow() < 0 ? 0 : list->currentRow();
    savedFieldIndex_ = field;
    if (frame && list->currentItem())
        frame->setTitle(QStringLiteral("Field Data (%1)").arg(list->currentItem()->text()));
    list->clear();
    // The rows the list shows, counted in twips as the steps measure them.
    const double rows = wiz::ListVisibleRows(list->height() * 15);
    for (const std::string& v : wiz::FieldDataValues(state_, field, rows)) list->addItem(qt(v));
    showingFieldData_ = true;
    if (button) button->setText(QStringLiteral("Field N&ames"));
}

// Claims that values are being shown, so that toggleFieldData takes its way back to the names.
// That one path also resets the button's text and selects row 0.
void WizardWindows::resetFieldList(QDialog* f) {
    showingFieldData_ = true;
    savedFieldIndex_ = 0;
    toggleFieldData(f);
}

void WizardWindows::describeField(QDialog* f) {
    // The wizard has no field descriptions: the line stays empty.
    if (!showingFieldData_)
        if (auto* l = child<QLabel>(f, "lblDes")) l->clear();
}

// Notes what is being dragged; no system drag is started, and the release of the button completes
// it in eventFilter. The index is the row in the field list or the number of a slot or box. The
// group header passes -1 and the layout labels 0, having no number of their own.
void WizardWindows::startDrag(QWidget* source, int index) {
    dragSource_ = source;
    dragIndex_ = index;
}

bool WizardWindows::eventFilter(QObject* watched, QEvent* event) {
    // The window was placed before the window manager framed it: with its
    // title bar it may reach past the screen's edge. Once it is on the
    // screen its frame is known, and it is kept on the screen, once: a
    // window the user moves later stays where it was put.
    if (auto* window = qobject_cast<QWindow*>(watched)) {
        if (event->type() == QEvent::Expose && window->isExposed())
            for (auto& [name, form] : forms_)
                if (form->windowHandle() == window && framed_.insert(form.get()).second)
                    QMetaObject::invokeMethod(
                        this, [this, guard = QPointer<QDialog>(form.get())] { keepOnScreen(guard); },
                        Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }
    auto* w = qobject_cast<QWidget*>(watched);
    QDialog* f = w ? qobject_cast<QDialog*>(w->window()) : nullptr;
    if (!f || ended_) return QObject::eventFilter(watched, event);
    const std::string formName = ansi(f->objectName());
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // A key that a child does not use travels up to the dialog, so Escape is taken there.
        // Returning true keeps the dialog's own Escape handling from closing the window before the
        // user has answered the question about cancelling.
        if (key->key() == Qt::Key_Escape && w == f) {
            if (auto* cancel = child<QPushButton>(f, "cmdCancel")) cancel->click();
            return true;
        }
        // The steps have no default button: Return presses the button that
        // has the focus (Next when a step opens), as Space does.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (auto* button = qobject_cast<QPushButton*>(w); button && button->isEnabled()) {
                button->click();
                return true;
            }
        }
        break;
    }
    case QEvent::Close:
        if (w == f) {
            // The start page's close box ends the wizard; the steps have none.
            if (formName == "frmStart") endWizard();
            // For a step the ignored event stops here, so a close request from the window manager
            // leaves the step open.
            static_cast<QCloseEvent*>(event)->ignore();
            return formName != "frmStart";
        }
        break;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (formName == "frmStart" && mouse->button() == Qt::RightButton) {
            const std::string name = ansi(w->objectName());
            if (name == "cmdBasic") showSample("frmInstSam");
            if (name == "cmdGrouped") showSample("frmGrpSam");
            if (name == "cmdLabels") showSample("frmLabSam");
            return name == "cmdBasic" || name == "cmdGrouped" || name == "cmdLabels";
        }
        // A press a label ignores comes again to its parent: only a source
        // starts a drag, and the release ends it.
        if (mouse->button() != Qt::LeftButton) break;
        QWidget* source = w;
        // Presses in a list arrive at its viewport, so the list is found as the parent. A drag
        // starts on field names alone: while values are shown, a row number would not stand for a
        // field.
        if (auto* list = qobject_cast<QListWidget*>(w->parentWidget()); list && w == list->viewport()) {
            source = list;
            if (ansi(list->objectName()) == "lstFields" && !showingFieldData_) {
                const QListWidgetItem* item = list->itemAt(mouse->position().toPoint());
                if (item) startDrag(list, list->row(item));
            }
            break;
        }
        const std::string name = ansi(source->objectName());
        // Reads the number at the end of a control's name: \"lblF3\" gives 3 for the prefix
        // \"lblF\", while another name, or the prefix alone, gives -1. Other characters after the
        // prefix would read as 0, so numbered controls need digits there.
        auto indexOf = [&](const char* prefix) {
            const std::string p(prefix);
            return name.starts_with(p) && name.size() > p.size() ? std::atoi(name.c_str() + p.size()) : -1;
        };
        if (formName == "frmS2IR" || formName == "frmS2GC") {
            const bool grouped = formName == "frmS2GC";
            if (int i = indexOf("lblF"); i >= 0 && !slotsOf(grouped).field(i).empty()) startDrag(source, i);
            if (int i = indexOf("txtF"); i >= 0) {
                readHeadings(grouped);
                if (!slotsOf(grouped).heading(i).empty()) startDrag(source, i);
            }
            if (grouped && name == "lblGH" && groupFieldSet()) startDrag(source, -1);
        } else if (formName == "frmS4IR" || formName == "frmGCLayout") {
            // A click into the title box takes the placeholder away.
            if (auto* title = qobject_cast<QLineEdit*>(source);
                title && name == "txtTitle" && title->text() == QStringLiteral("Enter a Title Here"))
                title->clear();
            if ((name == "lblTable" || name == "lblDate") && !qobject_cast<QLabel*>(source)->text().isEmpty())
                startDrag(source, 0);
        } else if (formName == "frmS2") {
            if (int i = indexOf("txtF"); i >= 0 && !qobject_cast<QLineEdit*>(source)->text().isEmpty())
                startDrag(source, i);
        }
        // The press still goes on to the widget, so a text box that starts a drag also takes the
        // cursor as usual.
        break;
    }
    case QEvent::MouseMove: {
        // A field dragged out of the list leaves the list as it was: no
        // selection follows the pointer and nothing scrolls, so that the
        // next drag takes the field it is started on.
        auto* list = qobject_cast<QListWidget*>(dragSource_.data());
        if (list && w == list->viewport() && (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton))
            return true;
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (!dragSource_ || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
        // The release is delivered to the widget that was pressed, not to the one under the
        // pointer. The target is therefore looked up by position, from screen coordinates to those
        // of the form.
        QWidget* target = f->childAt(f->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()));
        QPointer<QWidget> source = dragSource_;
        if (target && target != source && source->window() == f) drop(f, target);
        // Cleared after drop, because the drop handlers read the source from it, and also when
        // nothing was hit, so that no old drag is left for the next release.
        dragSource_ = nullptr;
        break;
    }
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

// Passes a finished drag to the handler for the step and the control it was dropped on. A control
// not named here lets the drag lapse without effect.
void WizardWindows::drop(QDialog* f, QWidget* target) {
    // The named control under the pointer (a list's viewport belongs to its list).
    while (target && target != f && target->objectName().isEmpty()) target = target->parentWidget();
    // Qt gives a list's viewport a name of its own, so the loop above stops at it; this step goes
    // on to the list, whose name the branches below compare.
    if (auto* list = target ? qobject_cast<QListWidget*>(target->parentWidget()) : nullptr) target = list;
    if (!target || target == f) return;
    const std::string formName = ansi(f->objectName());
    const std::string name = ansi(target->objectName());
    auto indexOf = [&](const char* prefix) {
        const std::string p(prefix);
        return name.starts_with(p) && name.size() > p.size() ? std::atoi(name.c_str() + p.size()) : -1;
    };
    if (formName == "frmS2IR" || formName == "frmS2GC") {
        const bool grouped = formName == "frmS2GC";
        // The heading box and the field label of a column take a drop alike: \"txtF2\" and
        // \"lblF2\" both mean slot 2.
        int slot = indexOf("txtF");
        if (slot < 0) slot = indexOf("lblF");
        if (slot >= 0) dropOnSlot(grouped, slot);
        if (name == "Picture1") dropOnColumnBin(grouped);
        if (grouped && name == "lblGH") dropOnGroupHeader();
    } else if (formName == "frmBCSort" || formName == "frmGCSort" || formName == "frmS3") {
        // The same numbers under which start loads the sort steps: 0 plain, 1 grouped, 2 labels.
        if (name == "lstSort") dropOnSort(formName == "frmBCSort" ? 0 : formName == "frmGCSort" ? 1 : 2);
    } else if (formName == "frmS4IR" || formName == "frmGCLayout") {
        if (name == "Picture4") dropOnLayoutBin(formName == "frmGCLayout");
    } else if (formName == "frmS2") {
        if (int box = indexOf("txtF"); box >= 0) dropOnLabelBox(box);
        if (name == "Picture1") dropOnLabelBin();
    }
}

}  // namespace kz::kzwiz
