/*
 * Shows a report's pages while the run is still making them, and lets the user page, zoom, print
 * or stop. The run calls waitForPage after a page, which blocks in a local event loop until a
 * command resumes the run or ends the preview; exec waits in the same loop until the preview ends.
 * The window and its page view share one page context, holding the current page, the zoom level
 * and the page's place on screen. Commands change that state first, then refresh the view and the
 * enabled actions.
 */
#include "app/preview_window.h"

#include <QAction>
#include <algorithm>
#include <cctype>
#include <functional>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include "platform/gdi/paint_device.h"
#include "platform/strings/message_text.h"
#include "platform/ui/text.h"

namespace kz {

// The page itself: a grey field with the page drawn at the zoom's size.
class PreviewPageView : public QAbstractScrollArea {
public:
    // Both references are kept, so the output and the context must outlive the view. The zoom
    // starts at the level stored in the context, and a screen resolution of zero or less counts as
    // 96 dpi.
    PreviewPageView(run::PageOutput& out, KzPageContext& ctx) : out_(out), ctx_(ctx) {
        zoom_.setPage(ctx.physicalWidth, ctx.physicalHeight, ctx.deviceDpiX, ctx.deviceDpiY);
        zoom_.setScreen(ctx.screenDpiX > 0 ? ctx.screenDpiX : 96, ctx.screenDpiY > 0 ? ctx.screenDpiY : 96);
        zoom_.setLevel(ctx.zoomLevel);
        zoom_.resetOffsets();
        // Only movements of the bar itself arrive here; refresh blocks these signals while it sets
        // the bars from the zoom's state.
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
            zoom_.scroll(false, ScrollCode::Thumb, v);
            viewport()->update();
        });
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
            zoom_.scroll(true, ScrollCode::Thumb, v);
            viewport()->update();
        });
    }
    PreviewZoom& zoom() { return zoom_; }

    // Must follow each change of zoom level, offsets or viewport size: it recalculates the zoom,
    // stores the level in the context and brings the scroll bars into line.
    void refresh() {
        zoom_.recalc(viewport()->width(), viewport()->height());
        ctx_.zoomLevel = zoom_.level();
        const ScrollRange h = zoom_.horizontal(), v = zoom_.vertical();
        // Without the blockers, setRange and setValue could emit valueChanged and feed
        // half-updated positions back into zoom_.scroll.
        const QSignalBlocker bh(horizontalScrollBar()), bv(verticalScrollBar());
        horizontalScrollBar()->setRange(h.min, h.max);
        horizontalScrollBar()->setValue(h.pos);
        verticalScrollBar()->setRange(v.min, v.max);
        verticalScrollBar()->setValue(v.pos);
        horizontalScrollBar()->setPageStep(viewport()->width());
        verticalScrollBar()->setPageStep(viewport()->height());
        viewport()->update();
    }

protected:
    void resizeEvent(QResizeEvent*) override { refresh(); }
    // The page as drawn in the viewport.
    QRect pageRect() const {
        // At level 0 the page is centred across and starts at the top: 600 pixels wide in an 800
        // pixel viewport, its left edge is at 100. At the other levels the scroll offsets move it,
        // so a scrollX of 50 puts the left edge at -50.
        const ZoomRecord& z = zoom_.record(zoom_.level());
        QRect page(0, 0, z.width, z.height);
        if (zoom_.level() == 0)
            page.moveLeft((viewport()->width() - z.width) / 2);
        else
            page.translate(-z.scrollX, -z.scrollY);
        return page;
    }
    // A click on the page zooms in at the point, or back out to the whole
    // page from the closest level; a double click alike.
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(e);
        const QRect page = pageRect();
        const QPoint at = e->position().toPoint();
        // The rectangle must be the one paintEvent draws, so both take it from pageRect. When
        // clickAt returns false, nothing is redrawn.
        if (!zoom_.clickAt(at.x(), at.y(), page.left(), page.top(), page.right(), page.bottom())) return;
        refresh();
        // A click changes the level without passing through a toolbar action, so the window has to
        // be told separately.
        if (zoomed) zoomed();
    }
    // Qt delivers the second press of a double click as this event, so it is handled as one more
    // click.
    void mouseDoubleClickEvent(QMouseEvent* e) override { mousePressEvent(e); }

public:
    std::function<void()> zoomed;  // the window updates its zoom commands

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), QColor(128, 128, 128));
        const QRect page = pageRect();
        // Within the page only its frame when it is too small to read.
        p.fillRect(page, ctx_.hasPageBackground ? QColor(ctx_.pageBackground & 0xFF, (ctx_.pageBackground >> 8) & 0xFF,
                                                         (ctx_.pageBackground >> 16) & 0xFF)
                                                : QColor(Qt::white));
        p.setPen(Qt::black);
        p.drawRect(page.adjusted(0, 0, -1, -1));
        // The context gets the page's place in viewport pixels before the output paints. QRect's
        // right and bottom are inclusive: left 100 and width 600 give right 699.
        ctx_.pageLeft = page.left(), ctx_.pageTop = page.top();
        ctx_.pageRight = page.right(), ctx_.pageBottom = page.bottom();
        const double dpiX = ctx_.deviceDpiX > 0 ? ctx_.deviceDpiX : 1200;
        const int screenDpi = ctx_.screenDpiX > 0 ? ctx_.screenDpiX : 96;
        // Below one and a half inches of screen width the contents are left out: at 96 dpi, a page
        // narrower than 144 pixels. The width test also keeps the division below from meeting
        // zero.
        if (ctx_.physicalWidth <= 0 || page.width() < 3 * screenDpi / 2) return;
        p.save();
        p.setClipRect(page);
        p.translate(page.topLeft());
        // The output draws in units of 1200 to the inch, whatever the device's resolution. A page
        // 5100 dots wide at 600 dpi is 10200 units; shown 850 pixels wide, it gets a scale of
        // about 0.083. The horizontal scale serves both directions.
        const double scale = static_cast<double>(page.width()) / (ctx_.physicalWidth * 1200.0 / dpiX);
        p.scale(scale, scale);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        KzPaintDevice device{&p};
        // The device lives on this stack frame, so the context may point to it only during
        // paintPage and is cleared straight after.
        ctx_.paintDevice = &device;
        out_.paintPage(nullptr);
        ctx_.paintDevice = nullptr;
        p.restore();
    }
    void keyPressEvent(QKeyEvent* e) override {
        const bool ctrl = e->modifiers() & Qt::ControlModifier;
        switch (e->key()) {
        // Ctrl turns the sideways step into a whole page; the vertical arrows ignore it.
        case Qt::Key_Left: zoom_.scroll(false, ctrl ? ScrollCode::PageUp : ScrollCode::LineUp); break;
        case Qt::Key_Right: zoom_.scroll(false, ctrl ? ScrollCode::PageDown : ScrollCode::LineDown); break;
        case Qt::Key_Up: zoom_.scroll(true, ScrollCode::LineUp); break;
        case Qt::Key_Down: zoom_.scroll(true, ScrollCode::LineDown); break;
        case Qt::Key_PageUp: zoom_.scroll(true, ScrollCode::PageUp); break;
        case Qt::Key_PageDown: zoom_.scroll(true, ScrollCode::PageDown); break;
        case Qt::Key_Home: zoom_.scroll(true, ScrollCode::Top); break;
        case Qt::Key_End: zoom_.scroll(true, ScrollCode::Bottom); break;
        // Other keys go to the base class and return early, as no offset has changed.
        default: QAbstractScrollArea::keyPressEvent(e); return;
        }
        refresh();
    }

private:
    run::PageOutput& out_;
    KzPageContext& ctx_;
    PreviewZoom zoom_;
};

PreviewWindow::PreviewWindow(run::PageOutput& out, KzPageContext& ctx, const QString& title, QWidget* parent)
    : QWidget(parent),
      out_(out),
      ctx_(ctx),
      view_(new PreviewPageView(out, ctx)),
      toolbar_(new QToolBar(this)),
      countsLabel_(new QLabel(this)),
      pageLabel_(new QLabel(this)) {
    setWindowTitle(title);
    setObjectName(QStringLiteral("Preview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    layout->addWidget(view_);
    // The status line: the run's counts at the left, the page shown at the
    // right.
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    countsLabel_->setObjectName(QStringLiteral("runCounts"));
    status->addWidget(countsLabel_, 1);
    pageLabel_->setObjectName(QStringLiteral("pageNumber"));
    status->addPermanentWidget(pageLabel_);
    layout->addWidget(status);
    view_->zoomed = [this] { updateActions(); };
    struct Command {
        int id;
        const char* text;
        QKeySequence key;
    };
    // An entry without text becomes a separator. updateActions looks its commands up by id and
    // uses them unchecked, so an id it names must stay in this table.
    const Command commands[] = {
        {kCmdPrintReport, "Print Report", QKeySequence(Qt::SHIFT | Qt::Key_F1)},
        {kCmdPrintCurrentPage, "Print Current Page", QKeySequence(Qt::SHIFT | Qt::Key_F2)},
        {kCmdRestartReport, "Restart Report", QKeySequence()},
        {0, nullptr, {}},
        {kCmdZoomIn, "Zoom In", QKeySequence(Qt::SHIFT | Qt::Key_F3)},
        {kCmdZoomOut, "Zoom Out", QKeySequence(Qt::SHIFT | Qt::Key_F4)},
        {0, nullptr, {}},
        {kCmdFirstPage, "First Page", QKeySequence(Qt::SHIFT | Qt::Key_F5)},
        {kCmdPreviousPage, "Previous Page", QKeySequence(Qt::SHIFT | Qt::Key_F6)},
        {kCmdNextPage, "Next Page", QKeySequence(Qt::SHIFT | Qt::Key_F7)},
        {kCmdLastPage, "Last Page", QKeySequence(Qt::SHIFT | Qt::Key_F8)},
        {0, nullptr, {}},
        {kCmdPause, "Pause", QKeySequence(Qt::SHIFT | Qt::Key_F9)},
        {0, nullptr, {}},
        {kCmdClosePreview, "Close Preview Window", QKeySequence(Qt::Key_Escape)},
    };
    for (const Command& c : commands) {
        if (!c.text) {
            toolbar_->addSeparator();
            continue;
        }
        QAction* a = toolbar_->addAction(QString::fromLatin1(c.text));
        a->setData(c.id);
        a->setShortcut(c.key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        // The id is captured by value because the table is gone once the constructor returns.
        connect(a, &QAction::triggered, this, [this, id = c.id] {
            switch (id) {
            case kCmdPrintReport: end(run::PreviewEnd::PrintRequested); break;
            case kCmdRestartReport: end(run::PreviewEnd::Restart); break;
            case kCmdPrintCurrentPage:
                if (pagePrinter_) {
                    // The window is disabled while the page prints, so its commands cannot be
                    // started a second time from within printPage.
                    setEnabled(false);
                    pagePrinter_->printPage(out_, ctx_);
                    setEnabled(true);
                }
                break;
            case kCmdClosePreview: end(run::PreviewEnd::Closed); break;
            case kCmdZoomIn: view_->zoom().zoomIn(); break;
            case kCmdZoomOut: view_->zoom().zoomOut(); break;
            case kCmdFirstPage: showPage(ctx_.firstHeldPage); break;
            case kCmdPreviousPage: showPage(currentPage() - 1); break;
            case kCmdNextPage:
                // Pages already held are shown first; only on the last one is the run asked for
                // another, and only while it is unfinished.
                if (currentPage() < pageCount() - 1)
                    showPage(currentPage() + 1);
                else if (!finished_)
                    resume();
                break;
            case kCmdLastPage:
                if (finished_) {
                    showPage(pageCount() - 1);
                } else {
                    // Set before resuming, so that the following waitForPage calls return without
                    // blocking until the run finishes or Pause clears the flag.
                    runToLast_ = true;
                    resume();
                }
                break;
            case kCmdPause: runToLast_ = false; break;
            default: break;
            }
            // The zoom commands above only change the level; this applies it. After resume the
            // event loop ends only once this handler has returned, so these two calls still run
            // first.
            view_->refresh();
            updateActions();
        });
    }
    resize(800, 900);
    ctx_.currentPage = 0;
    updateActions();
}

PreviewWindow::~PreviewWindow() = default;

// Null for an unknown id. Separators carry no data and read as 0, so 0 is no usable command id.
QAction* PreviewWindow::action(int id) const {
    for (QAction* a : toolbar_->actions())
        if (a->data().toInt() == id) return a;
    return nullptr;
}

int PreviewWindow::currentPage() const { return ctx_.currentPage; }
int PreviewWindow::pageCount() const { return ctx_.heldPages; }
const PreviewZoom& PreviewWindow::zoom() const { return view_->zoom(); }

void PreviewWindow::showPage(int index) {
    // Indexes count from 0, and one out of range is ignored. That covers Previous on the first
    // page and pageCount() - 1 when no page is held, both -1.
    if (index < 0 || index >= pageCount()) return;
    ctx_.currentPage = index;
    view_->zoom().resetOffsets();
    view_->refresh();
    updateActions();
}

void PreviewWindow::setCountsText(const QString& text) { countsLabel_->setText(text.left(100)); }

void PreviewWindow::setFirstPageNumber(int number) {
    // The number printed for index 0, at least 1: with 5 given, the third page, index 2, is
    // labelled 7.
    firstPageNumber_ = std::max(number, 1);
    updateActions();
}

void PreviewWindow::updateActions() {
    const int page = currentPage(), last = pageCount() - 1;
    pageLabel_->setText(ui::toQt(messageText(kStrPageLabel)) + QStringLiteral("  ") +
                        QString::number(std::max(page, 0) + firstPageNumber_));
    action(kCmdFirstPage)->setEnabled(page >= 1);
    action(kCmdPreviousPage)->setEnabled(page >= 1);
    // On the last held page Next stays enabled while the run is unfinished, because it then asks
    // for a new page.
    action(kCmdNextPage)->setEnabled(page < last || !finished_);
    action(kCmdLastPage)->setEnabled((page < last || !finished_) && !runToLast_);
    action(kCmdPause)->setEnabled(runToLast_);
    action(kCmdZoomIn)->setEnabled(zoom().level() < 2);
    action(kCmdZoomOut)->setEnabled(zoom().level() > 0);
    // With no page held, last is -1 and the command is off even though the current index is 0.
    action(kCmdPrintCurrentPage)->setEnabled(pagePrinter_ != nullptr && page >= 0 && page <= last);
}

void PreviewWindow::setCurrentPagePrinter(CurrentPagePrinter* printer) {
    pagePrinter_ = printer;
    updateActions();
}

bool currentPagePrintable(bool toFile, std::string_view port) {
    if (toFile) return false;
    // The comparison ignores case and looks at the first four characters only: "FILE:" gives
    // false, "LPT1:" true, and a shorter name cannot match and gives true.
    if (port.size() < 4) return true;
    for (std::size_t i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(port[i])) != "file"[i]) return true;
    return false;
}

void PreviewWindow::end(run::PreviewEnd how) {
    // The first reason wins: closing the window after Print Report still leaves PrintRequested as
    // the answer.
    if (ended_) return;
    ended_ = true;
    end_ = how;
    // Has no effect when no loop is running, which is why waitForPage and exec also test ended_.
    loop_.quit();
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
    end(run::PreviewEnd::Closed);
    event->accept();
}

void PreviewWindow::setRunGoingOn() {
    finished_ = false;
    updateActions();
}

void PreviewWindow::setRunFinished() {
    finished_ = true;
    if (runToLast_) {
        // Cleared before the last page is shown, so that Pause is disabled again along with the
        // rest.
        runToLast_ = false;
        showPage(pageCount() - 1);
    }
    updateActions();
}

void PreviewWindow::resume() {
    resume_ = true;
    // The flag alone is enough when no wait is going on; quitting then could end the loop exec
    // runs in.
    if (waiting_) loop_.quit();
}

// The preview of a run another program started (kzicon's test run, the
// launcher's) comes in front of that program's window: it is what the
// user asked to see.
void PreviewWindow::showInFront() {
    show();
    raise();
    activateWindow();
}

bool PreviewWindow::waitForPage() {
    // False tells the run to stop; end() has already recorded why.
    if (ended_) return false;
    const bool first = !isVisible();
    if (first) showInFront();
    // Each page is shown as it comes: the run makes one only when asked.
    showPage(pageCount() - 1);
    // Cleared only after the page is shown, so a resume request left from the page before cannot
    // release this one.
    resume_ = false;
    if (runToLast_) {
        // Running to the last page: each page shows as it goes by.
        QCoreApplication::processEvents();
        // A Pause taken in processEvents does not hold this page; the next call finds runToLast_
        // cleared and blocks.
        return !ended_;
    }
    updateActions();
    waiting_ = true;
    while (!ended_ && !resume_) loop_.exec();
    waiting_ = false;
    return !ended_;
}

run::PreviewEnd PreviewWindow::exec() {
    showInFront();
    view_->refresh();
    // If the preview was ended during the run, the loop is skipped, since no later quit would come
    // to end it, and the recorded reason is returned.
    if (!ended_) loop_.exec();
    hide();
    return end_;
}

}  // namespace kz
