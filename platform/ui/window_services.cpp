/*
 * Places windows over a frame or on a screen, and connects the wait cursor and the F1 key to Qt.
 * The placing functions work with frame geometry, title bar and borders included, so a window's
 * size should be settled before they are called. The centring flag is only stored here; callers
 * read it and choose the placement themselves.
 */
#include "platform/ui/window_services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <algorithm>

#include "platform/dialogs/dialog_runner.h"
#include "platform/dialogs/wait_cursor.h"

namespace kz::ui {

// Half the difference in size is added to the frame's corner: a 300 wide window over an 800 wide
// frame at 100 lands at 350. A window larger than the frame sticks out on both sides.
void centerOnFrame(QWidget* window, QWidget* frame) {
    if (!window || !frame) return;
    const QRect f = frame->window()->frameGeometry();
    const QSize s = window->frameGeometry().size();
    window->move(f.left() + (f.width() - s.width()) / 2, f.top() + (f.height() - s.height()) / 2);
}

namespace {
bool g_centredOnScreen = false;
}  // namespace

void setCentredOnScreen(bool on) { g_centredOnScreen = on; }
bool dialogsCentredOnScreen() { return g_centredOnScreen; }

void placeCentredOnScreen(QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    const QSize size = window->frameGeometry().size();
    const kz::DialogPosition p = kz::screenCentredPosition(area.width(), area.height(), size.width(), size.height());
    window->move(area.left() + p.x, area.top() + p.y);
}

void keepOnScreen(QWidget* window) {
    if (!window) return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    // resize takes the size without the frame while the limits count it, so the border is taken
    // off again below.
    const QSize border = frame.size() - window->size();
    if (frame.width() > area.width() || frame.height() > area.height()) {
        window->resize(std::min(frame.width(), area.width()) - border.width(),
                       std::min(frame.height(), area.height()) - border.height());
        frame = window->frameGeometry();
    }
    // QRect's right() is left + width - 1, hence the + 1: in an area 0 to 1919 a 500 wide frame
    // may start at 1420 at most. The max keeps clamp's bounds in order when the frame is still too
    // wide, and then the left edge wins.
    const int x = std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
    const int y = std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
    if (x != frame.left() || y != frame.top()) window->move(x, y);
}

QSize workAreaSize() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize(1024, 768);
}

bool isAltKeyDown() { return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier; }

void installWaitCursor() {
    // Qt stacks override cursors, so each "on" needs its own "off"; an "off" with nothing stacked
    // is ignored.
    kz::setWaitCursorHandler([](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else if (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    });
}

namespace {
class HelpKeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+F1 is left to the focused control.
        if (key->key() != Qt::Key_F1 || (key->modifiers() & Qt::ControlModifier)) return false;
        auto* dialog = qobject_cast<QDialog*>(parent());
        if (!dialog) return false;
        if (auto* help = dialog->findChild<QAbstractButton*>("id300")) {
            help->click();
            return true;
        }
        return false;
    }
};
}  // namespace

void installHelpKey(QDialog* dialog) {
    if (!dialog) return;
    // The dialog is the filter's parent: eventFilter finds it through parent(), and the filter is
    // deleted with it. Children added after this call are not watched.
    auto* filter = new HelpKeyFilter(dialog);
    // Keys go to the focused control first: watch every child as well.
    dialog->installEventFilter(filter);
    for (QWidget* w : dialog->findChildren<QWidget*>()) w->installEventFilter(filter);
}

}  // namespace kz::ui
