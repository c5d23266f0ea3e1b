#include "design/view/design_view.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include "design/view/band_strip.h"
#include "design/view/layout_painter.h"

namespace kz::design {

namespace {

// Our objects on the system clipboard, beside their plain text, so that
// another running designer pastes them.
constexpr const char* kRecordsMime = "application/x-kzreport-objects";

class SystemClipboard : public DesignClipboard {
public:
    void put(const std::string& records, const std::string& text) override {
        auto* data = new QMimeData;
        data->setData(kRecordsMime, QByteArray(records.data(), static_cast<qsizetype>(records.size())));
        data->setText(QString::fromStdString(text));
        QGuiApplication::clipboard()->setMimeData(data);
    }
    std::string records() const override {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (!data || !data->hasFormat(kRecordsMime)) return {};
        const QByteArray bytes = data->data(kRecordsMime);
        return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
    }
};

}  // namespace

void DesignView::Observer::layoutChanged() {
    view->updateScrollBars();
    view->viewport()->update();
    if (view->strip_) view->strip_->update();
    Q_EMIT view->layoutChanged();
}

void DesignView::Observer::selectionChanged() {
    view->viewport()->update();
    if (view->strip_) view->strip_->update();
    Q_EMIT view->selectionChanged();
}

DesignView::DesignView(CKzDoc& doc, QWidget* parent, DesignDialogs& dialogs)
    : QAbstractScrollArea(parent),
      doc_(doc),
      session_(doc, observer_),
      clipboard_(std::make_unique<SystemClipboard>()),
      commands_(session_, *clipboard_, dialogs),
      tracker_(session_) {
    observer_.view = this;
    setObjectName("designView");
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    setViewportMargins(kStripWidth, 0, 0, 0);
    strip_ = new BandStrip(*this);
    openReport();
}

DesignView::~DesignView() { observer_.view = nullptr; }

bool DesignView::openReport() { return session_.open(); }

void DesignView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    const QRect r = viewport()->geometry();
    strip_->setGeometry(r.left() - kStripWidth, r.top(), kStripWidth, r.height());
    updateScrollBars();
}

void DesignView::scrollContentsBy(int, int) {
    viewport()->update();
    strip_->update();
}

void DesignView::updateScrollBars() {
    const int w = session_.isOpen() ? session_.layout().width() : 0;
    const int h = session_.isOpen() ? session_.layout().height() : 0;
    horizontalScrollBar()->setRange(0, std::max(0, w - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, h - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(16);
    horizontalScrollBar()->setSingleStep(10);
}

QPoint DesignView::toLayout(const QPoint& p) const {
    return p + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QPoint DesignView::toViewport(int x, int y) const {
    return QPoint(x, y) - QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void DesignView::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    const QRect clip = event->rect().translated(toLayout({0, 0}));
    p.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    paintLayout(p, clip);
}

void DesignView::paintLayout(QPainter& p, const QRect& clip) const {
    LayoutPainter painter(session_, doc_, commands_.options);
    painter.paint(p, clip);
    painter.paintCursor(p, hasFocus() || !isVisible());
    painter.paintOverlay(p, tracker_, strip_ ? strip_->dragLineY() : -1);
}

void DesignView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !session_.isOpen()) return;
    setFocus();
    const QPoint at = toLayout(event->position().toPoint());
    commands_.busy = true;
    tracker_.press(at.x(), at.y(), event->modifiers() & Qt::ShiftModifier, event->modifiers() & Qt::ControlModifier);
    if (tracker_.mode() == MouseTracker::Mode::Idle) commands_.busy = false;
    viewport()->update();
}

void DesignView::mouseMoveEvent(QMouseEvent* event) {
    if (tracker_.mode() == MouseTracker::Mode::Idle) return;
    const QPoint at = toLayout(event->position().toPoint());
    tracker_.move(at.x(), at.y());
    viewport()->update();
}

void DesignView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = toLayout(event->position().toPoint());
    tracker_.release(at.x(), at.y());
    commands_.busy = false;
    viewport()->update();
    Q_EMIT selectionChanged();
}

void DesignView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click selects only the object under it; with Shift or Ctrl
    // held it is a second click of its own.
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) return mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !session_.isOpen()) return;
    const QPoint at = toLayout(event->position().toPoint());
    session_.deselectAll();
    session_.toggleObjectAt(at.x(), at.y(), true);
}

void DesignView::popupMenu(const QPoint& screenPoint, std::initializer_list<MenuItem> items) {
    QMenu menu(this);
    menu.setObjectName("designMenu");
    for (const MenuItem& item : items) {
        if (item.id == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* a = menu.addAction(tr(item.text));
        a->setObjectName(QStringLiteral("cmd%1").arg(item.id));
        a->setEnabled(commands_.canAct(item.id));
        connect(a, &QAction::triggered, this, [this, id = item.id] { runCommand(id); });
    }
    menu.exec(screenPoint + QPoint(0, 2));
}

void DesignView::contextMenuEvent(QContextMenuEvent* event) {
    if (!session_.isOpen() || tracker_.mode() != MouseTracker::Mode::Idle) return;
    // The object under the point becomes the only one selected; Shift+F10
    // (a keyboard menu) keeps the selection.
    if (event->reason() == QContextMenuEvent::Mouse) {
        const QPoint at = toLayout(event->pos());
        session_.deselectAll();
        session_.deselectLines();
        session_.toggleObjectAt(at.x(), at.y(), false);
    } else if (session_.selectedLineCount() > 0) {
        return showBandLineMenu(strip_->mapToGlobal(QPoint(kStripWidth - 12, 0)));
    } else if (session_.selectedCount() == 0) {
        return;
    }
    popupMenu(event->globalPos(), {{kCmdCut, "Cut"},
                                   {kCmdCopy, "Copy"},
                                   {kCmdPaste, "Paste"},
                                   {kCmdClear, "Clear"},
                                   {0, ""},
                                   {kCmdFont, "Font..."},
                                   {kCmdExpression, "Expression..."},
                                   {kCmdTotal, "Total..."},
                                   {kCmdDictionary, "Dictionary"},
                                   {0, ""},
                                   {kCmdAlignment, "Alignment..."},
                                   {kCmdProperties, "Properties..."}});
}

void DesignView::showBandLineMenu(const QPoint& screenPoint) {
    popupMenu(screenPoint, {{kCmdCut, "Cut"},
                            {kCmdCopy, "Copy"},
                            {kCmdPaste, "Paste..."},
                            {kCmdClear, "Clear"},
                            {0, ""},
                            {kCmdInsertBandLine, "Insert"},
                            {kCmdCreateBandLine, "Create..."},
                            {kCmdJustifyLines, "Justify..."},
                            {0, ""},
                            {kCmdBandLineProperties, "Properties..."}});
}

bool DesignView::runCommand(int id) {
    if (!commands_.canAct(id)) return false;
    commands_.act(id);
    ensureCursorVisible();
    return true;
}

void DesignView::ensureCursorVisible() {
    if (!session_.isOpen()) return;
    const EditCursor& c = session_.cursor();
    const int top = session_.layout().lineTop(c.line), bottom = session_.layout().lineBottom(c.line);
    QScrollBar* v = verticalScrollBar();
    if (top < v->value()) v->setValue(top);
    if (bottom >= v->value() + viewport()->height()) v->setValue(bottom - viewport()->height() + 1);
    QScrollBar* h = horizontalScrollBar();
    if (c.x < h->value()) h->setValue(c.x);
    if (c.x >= h->value() + viewport()->width()) h->setValue(c.x - viewport()->width() + 20);
}

void DesignView::keyPressEvent(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    int id = 0;
    switch (event->key()) {
    case Qt::Key_Up:
        if (shift) return verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        id = kKeyUp;
        break;
    case Qt::Key_Down:
        if (shift) return verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        id = kKeyDown;
        break;
    case Qt::Key_Left:
        if (shift)
            return horizontalScrollBar()->triggerAction(ctrl ? QAbstractSlider::SliderPageStepSub
                                                             : QAbstractSlider::SliderSingleStepSub);
        id = ctrl ? kKeyCtrlLeft : kKeyLeft;
        break;
    case Qt::Key_Right:
        if (shift)
            return horizontalScrollBar()->triggerAction(ctrl ? QAbstractSlider::SliderPageStepAdd
                                                             : QAbstractSlider::SliderSingleStepAdd);
        id = ctrl ? kKeyCtrlRight : kKeyRight;
        break;
    case Qt::Key_Home: id = ctrl ? kKeyCtrlHome : kKeyHome; break;
    case Qt::Key_End: id = ctrl ? kKeyCtrlEnd : kKeyEnd; break;
    case Qt::Key_Tab: id = kKeyTab; break;
    case Qt::Key_Backtab: id = kKeyShiftTab; break;
    case Qt::Key_Space: id = shift ? kKeyShiftSpace : ctrl ? kKeyCtrlSpace : kKeySpace; break;
    case Qt::Key_Escape: id = kKeyEscape; break;
    case Qt::Key_Delete: id = shift ? kCmdCut : kCmdClear; break;
    case Qt::Key_Insert: id = ctrl ? kCmdCopy : shift ? kCmdPaste : 0; break;
    case Qt::Key_Z: id = ctrl ? kCmdUndo : 0; break;
    case Qt::Key_X: id = ctrl ? kCmdCut : 0; break;
    case Qt::Key_C: id = ctrl ? kCmdCopy : 0; break;
    case Qt::Key_V: id = ctrl ? kCmdPaste : 0; break;
    case Qt::Key_A: id = ctrl ? kCmdSelectAll : 0; break;
    case Qt::Key_F11: id = shift ? kCmdInsertBandLine : 0; break;
    default: break;
    }
    if (id == 0) return QAbstractScrollArea::keyPressEvent(event);
    if (!runCommand(id)) QApplication::beep();
}

bool DesignView::focusNextPrevChild(bool) { return false; }

QString DesignView::positionText() const {
    if (!session_.isOpen()) return {};
    DesignSession::ObjectFacts f;
    int x = session_.cursor().x, y = session_.cursor().y;
    if (session_.facts(f)) x = f.rect.left, y = f.rect.top;
    const UnitMetrics& m = session_.layout().metrics();
    const bool metric = doc_.measuringSystem != 1;
    auto show = [&](int pixels, int dpi) {
        const double inches = static_cast<double>(pixels) / (dpi > 0 ? dpi : 96);
        return QString::number(metric ? inches * 2.54 : inches, 'f', 2);
    };
    return QStringLiteral("%1, %2 %3")
        .arg(show(x, m.pixelsPerInchX), show(y, m.pixelsPerInchY),
             metric ? QStringLiteral("cm") : QStringLiteral("in"));
}

}  // namespace kz::design
