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
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "design/hit_test.h"
#include "design/layout_keys.h"
#include "design/view/band_strip.h"
#include "design/view/layout_painter.h"
#include "design/view/layout_pictures.h"
#include "design/view/ruler_bar.h"
#include "design/view/text_typing.h"
#include "platform/gdi/embedded_item.h"
#include "platform/gdi/image_store.h"
#include "platform/gdi/qt_font_provider.h"
#include "platform/strings/message_text.h"

namespace kz::design {

namespace {

// The status prompt while objects are dragged.
constexpr unsigned kStrPositionFields = 103;
// The position pane: "Line", "Inch:" and "Cent:".
constexpr unsigned kStrLineWord = 46, kStrInchLabel = 51, kStrCentLabel = 156;

// Our objects on the system clipboard, beside their plain text, so that
// another running designer pastes them.
constexpr const char* kRecordsMime = "application/x-kzreport-objects";

class SystemClipboard : public DesignClipboard {
public:
    bool hasImage() const override {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data && data->hasImage();
    }
    bool saveImage(const std::string& path) override {
        return gdi::savePictureFile(QGuiApplication::clipboard()->image(), path);
    }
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

// The items of the report's embedded documents, by their storage: the
// storage's name goes with its address, so an item is never taken for
// another document's that came to lie where it was.
class ViewItems : public drivers::EmbeddedItems {
public:
    const KzEmbeddedItem* itemOf(const storage::Element& object) override {
        std::unique_ptr<KzEmbeddedItem>& item = items_[{&object, object.name}];
        if (!item) item = std::make_unique<KzEmbeddedItem>(gdi::embeddedItemOf(object));
        return item.get();
    }

private:
    std::map<std::pair<const storage::Element*, std::string>, std::unique_ptr<KzEmbeddedItem>> items_;
};

// An embedded document's presentation as the view draws it, at its frame's size.
class ViewObjectPictures : public ObjectPictures {
public:
    bool offers() const override { return true; }
    std::string nameOf(const DesignObject& o) const override { return o.run.item ? o.run.item->name : std::string(); }
    bool saveAsPicture(const DesignObject& o, const std::string& path) override {
        if (o.run.kind != run::ObjectKind::Embedded || !o.run.item) return false;
        KzEmbeddedRecord record{};
        record.item = o.run.item;
        record.width = o.rect.width(), record.height = o.rect.height();
        record.displayMode = o.run.displayMode;
        record.extentX = o.run.extentX, record.extentY = o.run.extentY;
        record.shownWidth = o.run.shownWidth, record.shownHeight = o.run.shownHeight;
        record.drawAspect = o.run.drawAspect;
        QImage image(o.rect.width(), o.rect.height(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.drawImage(QPoint(0, 0), gdi::embeddedFramePicture(record, image.size()));
        p.end();
        return gdi::savePictureFile(image, path);
    }
};

ViewObjectPictures& viewObjectPictures() {
    static ViewObjectPictures pictures;
    return pictures;
}

}  // namespace

void DesignView::Observer::layoutChanged() {
    view->placeRulers();
    // The scales follow the pitch and line spacing as well as the lines.
    if (view->horizontalRuler_) view->horizontalRuler_->update();
    if (view->verticalRuler_) view->verticalRuler_->update();
    view->updateScrollBars();
    view->viewport()->update();
    if (view->strip_) view->strip_->update();
    Q_EMIT view->layoutChanged();
}

void DesignView::Observer::selectionChanged() {
    view->viewport()->update();
    if (view->horizontalRuler_) view->horizontalRuler_->update();  // the edit cursor's mark
    if (view->strip_) view->strip_->update();
    Q_EMIT view->selectionChanged();
}

DesignView::DesignView(CKzDoc& doc, QWidget* parent, DesignDialogs& dialogs)
    : QAbstractScrollArea(parent),
      doc_(doc),
      session_(doc, observer_),
      clipboard_(std::make_unique<SystemClipboard>()),
      commands_(session_, *clipboard_, dialogs),
      tracker_(session_),
      format_(session_, fonts_),
      items_(std::make_unique<ViewItems>()) {
    observer_.view = this;
    session_.setEmbeddedItems(*items_);
    commands_.pictures = &layoutPictures();
    commands_.objectPictures = &viewObjectPictures();
    session_.setPictureLibrary(layoutPictures());
    // The layout is measured again at every edit.
    const fonts::FontProvider& provider = gdi::installedFontProvider();
    fonts_.LoadPrinterFonts(provider);
    session_.setFontProvider(provider);
    setObjectName("designView");
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    setViewportMargins(kStripWidth, 0, 0, 0);
    strip_ = new BandStrip(*this);
    typing_ = new TextTyping(*this);
    horizontalRuler_ = new RulerBar(*this, RulerBar::Kind::Horizontal);
    verticalRuler_ = new RulerBar(*this, RulerBar::Kind::Vertical);
    autoScroll_.setInterval(50);
    connect(&autoScroll_, &QTimer::timeout, this, &DesignView::autoScrollStep);
    // With only the first band line in use there is nothing a page up
    // could stop at: it goes straight to the top.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderPageStepSub && session_.isOpen() && session_.layout().lastLine() == 0)
            verticalScrollBar()->setSliderPosition(0);
    });
    openReport();
}

DesignView::~DesignView() { observer_.view = nullptr; }

bool DesignView::openReport() {
    // An editor left open belongs to the report shown before.
    typing_->cancel();
    const bool open = session_.open();
    // A report opens at its top-left corner, where its edit cursor starts;
    // the place the report before it was scrolled to means nothing here.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    return open;
}

void DesignView::setColouredBands(bool on) {
    commands_.options.colouredBands = on;
    if (strip_) strip_->update();
}

void DesignView::resizeEvent(QResizeEvent* event) {
    typing_->commit();
    QAbstractScrollArea::resizeEvent(event);
    placeRulers();
    updateScrollBars();
}

void DesignView::placeRulers() {
    if (!strip_ || !horizontalRuler_ || !verticalRuler_) return;
    // Without a report the band strip collapses and the rulers go.
    const bool open = session_.isOpen();
    const bool across = open && commands_.options.horizontalRuler, down = open && commands_.options.verticalRuler;
    const int left = (open ? kStripWidth : 0) + (down ? RulerBar::kWidth : 0), top = across ? RulerBar::kHeight : 0;
    if (viewportMargins() != QMargins(left, top, 0, 0)) setViewportMargins(left, top, 0, 0);
    const QRect r = viewport()->geometry();
    // The band strip at the far left, the line ruler beside the layout, the
    // column ruler over it.
    strip_->setGeometry(r.left() - left, r.top(), kStripWidth, r.height());
    strip_->setVisible(open);
    verticalRuler_->setGeometry(r.left() - RulerBar::kWidth, r.top(), RulerBar::kWidth, r.height());
    horizontalRuler_->setGeometry(r.left(), r.top() - RulerBar::kHeight, r.width(), RulerBar::kHeight);
    verticalRuler_->setVisible(down);
    horizontalRuler_->setVisible(across);
    verticalRuler_->update();
    horizontalRuler_->update();
}

void DesignView::scrollContentsBy(int, int) {
    typing_->commit();
    viewport()->update();
    strip_->update();
    horizontalRuler_->update();
    verticalRuler_->update();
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
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // The damaged rectangle in layout pixels, a pixel wider for the pen.
    const QRect clip = event->rect().translated(scroll).adjusted(-1, -1, 1, 1);
    p.translate(-scroll);
    paintLayout(p, clip);
}

void DesignView::paintLayout(QPainter& p, const QRect& clip) const {
    LayoutPainter painter(session_, doc_, commands_.options);
    painter.paint(p, clip);
    painter.paintCursor(p, hasFocus() || !isVisible());
    painter.paintOverlay(p, tracker_, strip_ ? strip_->dragLineY() : -1);
}

void DesignView::mousePressEvent(QMouseEvent* event) {
    commands_.endKeyboardMove();  // a click ends Move Fields before its own action
    commands_.endLineMarking();   // and the marking of band lines with the keys
    if (event->button() != Qt::LeftButton || !session_.isOpen() || !typing_->commit()) return;
    setFocus();
    const QPoint at = toLayout(event->position().toPoint());
    commands_.busy = true;
    tracker_.setAlt(event->modifiers() & Qt::AltModifier);
    tracker_.press(at.x(), at.y(), event->modifiers() & Qt::ShiftModifier, event->modifiers() & Qt::ControlModifier);
    if (tracker_.mode() == MouseTracker::Mode::Idle) commands_.busy = false;
    if (tracker_.mode() == MouseTracker::Mode::Moving) commands_.prompt->showPrompt(messageText(kStrPositionFields));
    viewport()->update();
}

void DesignView::mouseMoveEvent(QMouseEvent* event) {
    if (tracker_.mode() == MouseTracker::Mode::Idle) return;
    pointer_ = event->position().toPoint();
    const QPoint at = toLayout(pointer_);
    tracker_.setShift(event->modifiers() & Qt::ShiftModifier);
    tracker_.setAlt(event->modifiers() & Qt::AltModifier);
    tracker_.move(at.x(), at.y());
    viewport()->update();
    if (!viewport()->rect().contains(pointer_))
        autoScroll_.start();
    else
        autoScroll_.stop();
}

void DesignView::autoScrollStep() {
    if (tracker_.mode() == MouseTracker::Mode::Idle || viewport()->rect().contains(pointer_)) {
        autoScroll_.stop();
        return;
    }
    // Two columns across, two report lines down, as the view shows them.
    const int across = session_.layout().columnWidth() * 2;
    const int down = session_.layout().linePixels() * 2;
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    if (pointer_.x() < 0) h->setValue(h->value() - across);
    if (pointer_.x() >= viewport()->width() - 1) h->setValue(h->value() + across);
    if (pointer_.y() < 0) v->setValue(v->value() - down);
    if (pointer_.y() >= viewport()->height()) v->setValue(v->value() + down);
    // The gesture follows the pointer over the scrolled layout.
    const QPoint at = toLayout(pointer_);
    tracker_.move(at.x(), at.y());
    viewport()->update();
}

void DesignView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    autoScroll_.stop();
    const QPoint at = toLayout(event->position().toPoint());
    tracker_.setShift(event->modifiers() & Qt::ShiftModifier);
    tracker_.setAlt(event->modifiers() & Qt::AltModifier);
    const MouseTracker::Mode mode = tracker_.mode();
    tracker_.release(at.x(), at.y());
    // The prompt of a drag or a placing goes with it.
    if (mode == MouseTracker::Mode::Moving || mode == MouseTracker::Mode::Placing) commands_.prompt->showPrompt({});
    commands_.busy = false;
    commands_.placeOutlinedChart();
    commands_.placeOutlinedPicture();
    viewport()->update();
    Q_EMIT selectionChanged();
}

void DesignView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click selects only the object under it; with Shift or Ctrl
    // held it is a second click of its own.
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) return mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !session_.isOpen() || !typing_->commit()) return;
    const QPoint at = toLayout(event->position().toPoint());
    // On an empty place it opens the Insert Field palette at the edit cursor.
    if (objectAtPoint(session_.layout(), session_.current(), at.x(), at.y()) < 0 &&
        viewport()->rect().contains(event->position().toPoint())) {
        commands_.prompt->showPrompt("Inserts a field at the edit cursor");
        runCommand(kCmdInsertField);
        return;
    }
    session_.deselectAll();
    session_.toggleObjectAt(at.x(), at.y(), true);
    // A double click on a picture opens its properties.
    if (session_.selectedPicture() >= 0 && commands_.canAct(kCmdProperties)) runCommand(kCmdProperties);
}

void DesignView::popupMenu(const QPoint& screenPoint, const std::vector<MenuItem>& items) {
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
    commands_.endKeyboardMove();
    if (!session_.isOpen() || tracker_.mode() != MouseTracker::Mode::Idle || !typing_->commit()) return;
    // The object under the point becomes the only one selected; Shift+F10
    // (a keyboard menu) keeps the selection and opens at the selection.
    if (event->reason() == QContextMenuEvent::Mouse) {
        const QPoint at = toLayout(event->pos());
        session_.deselectAll();
        session_.deselectLines();
        session_.toggleObjectAt(at.x(), at.y(), false);
        const int clicked = session_.isSelected(session_.current()) ? session_.current() : -1;
        return popupMenu(event->globalPos(), objectMenuItems(session_, clicked));
    }
    if (const int line = firstSelectedLine(session_); line >= 0) {
        const int y = toViewport(0, session_.layout().lineBottom(line)).y();
        const QPoint strip = strip_->mapToGlobal(QPoint(kStripWidth - 12, 0));
        return showBandLineMenu(QPoint(strip.x(), viewport()->mapToGlobal(QPoint(0, y)).y()));
    }
    const int first = session_.firstSelected();
    if (first < 0) return;
    const LayoutPoint at = objectMenuPoint(session_, first);
    popupMenu(viewport()->mapToGlobal(toViewport(at.x, at.y)), objectMenuItems(session_, first));
}

void DesignView::showBandLineMenu(const QPoint& screenPoint) { popupMenu(screenPoint, bandLineMenuItems()); }

bool DesignView::runCommand(int id) {
    if (!commands_.canAct(id)) return false;
    commands_.act(id);
    ensureCursorVisible();
    return true;
}

void DesignView::ensureCursorVisible() {
    if (!session_.isOpen()) return;
    const EditCursor& c = session_.cursor();
    const int top = session_.layout().lineTop(c.line);
    const int bottom = session_.layout().lineBottom(c.line);
    const int x = c.x;
    QScrollBar* v = verticalScrollBar();
    if (top < v->value()) v->setValue(top);
    if (bottom >= v->value() + viewport()->height()) v->setValue(bottom - viewport()->height() + 1);
    QScrollBar* h = horizontalScrollBar();
    if (x < h->value()) h->setValue(x);
    if (x >= h->value() + viewport()->width()) h->setValue(x - viewport()->width() + 20);
}

void DesignView::keyPressEvent(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool alt = event->modifiers() & Qt::AltModifier;
    int id = 0;
    switch (event->key()) {
    case Qt::Key_Up:
        if (shift) return verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        id = alt ? kKeyAltUp : kKeyUp;
        break;
    case Qt::Key_Down:
        if (shift) return verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        id = alt ? kKeyAltDown : kKeyDown;
        break;
    case Qt::Key_Left:
        if (shift)
            return horizontalScrollBar()->triggerAction(ctrl ? QAbstractSlider::SliderPageStepSub
                                                             : QAbstractSlider::SliderSingleStepSub);
        id = ctrl ? kKeyCtrlLeft : alt ? kKeyAltLeft : kKeyLeft;
        break;
    case Qt::Key_Right:
        if (shift)
            return horizontalScrollBar()->triggerAction(ctrl ? QAbstractSlider::SliderPageStepAdd
                                                             : QAbstractSlider::SliderSingleStepAdd);
        id = ctrl ? kKeyCtrlRight : alt ? kKeyAltRight : kKeyRight;
        break;
    case Qt::Key_PageUp:
        if (shift) return verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        id = kKeyPageUp;
        break;
    case Qt::Key_PageDown:
        if (shift) return verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        id = kKeyPageDown;
        break;
    case Qt::Key_F2:
        if (!ctrl && !shift && typing_->editAtCursor()) return;  // a text is edited in place
        id = kKeyEditObject;
        break;
    case Qt::Key_F7: id = ctrl ? kKeyCentre : 0; break;
    case Qt::Key_F3:
        // Shift+F3 types the clipboard's text as keys would.
        if (shift && !ctrl && !alt && !session_.inKeyboardMove() &&
            typing_->typeText(QGuiApplication::clipboard()->text()))
            return;
        break;
    case Qt::Key_Home: id = ctrl ? kKeyCtrlHome : kKeyHome; break;
    case Qt::Key_End: id = ctrl ? kKeyCtrlEnd : kKeyEnd; break;
    case Qt::Key_Tab: id = kKeyTab; break;
    case Qt::Key_Backtab: id = kKeyShiftTab; break;
    case Qt::Key_Space:
        // Space on no object types a blank, as the start of a new text.
        if (!shift && !ctrl && !alt && session_.objectAtCursor() < 0 && !session_.inKeyboardMove() &&
            typing_->typeKey(QStringLiteral(" ")))
            return;
        id = shift ? kKeyShiftSpace : ctrl ? kKeyCtrlSpace : kKeySpace;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter: id = session_.inKeyboardMove() || commands_.markingLines() ? kKeyEnter : 0; break;
    case Qt::Key_Escape: id = kKeyEscape; break;
    case Qt::Key_Delete: id = alt ? kKeyRemoveSpace : shift ? kCmdCut : kCmdClear; break;
    case Qt::Key_Insert:
        // Plain Insert opens the Insert Field palette, as F11 does.
        id = alt ? kKeyInsertSpace : ctrl ? kCmdCopy : shift ? kCmdPaste : kCmdInsertField;
        break;
    case Qt::Key_Z: id = ctrl ? kCmdUndo : 0; break;
    case Qt::Key_X: id = ctrl ? kCmdCut : 0; break;
    case Qt::Key_C: id = ctrl ? kCmdCopy : 0; break;
    case Qt::Key_V: id = ctrl ? kCmdPaste : 0; break;
    case Qt::Key_A: id = ctrl ? kCmdSelectAll : 0; break;
    case Qt::Key_F11: id = shift ? kCmdInsertBandLine : 0; break;
    case Qt::Key_F10:
        // Shift+F10: the context menu of the selection, as the menu key.
        if (shift && !ctrl && !alt) {
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QPoint(), event->modifiers());
            return contextMenuEvent(&menu);
        }
        break;
    default: break;
    }
    if (id == 0) {
        // A printable key types a new text at the edit cursor.
        if (!ctrl && !alt && typing_->typeKey(event->text())) return;
        return QAbstractScrollArea::keyPressEvent(event);
    }
    const bool leftKey = id == kKeyLeft || id == kKeyCtrlLeft || id == kKeyAltLeft;
    if (!(leftKey && !session_.inKeyboardMove() ? cursorLeftKey(id) : runCommand(id))) QApplication::beep();
}

bool DesignView::cursorLeftKey(int id) {
    const int before = session_.cursor().x;
    if (!commands_.canAct(id)) return false;
    commands_.act(id);
    // A step that would take the cursor out of the left of a scrolled view
    // scrolls the view by it instead, as far as it can: the cursor keeps
    // its column, and the next Left moves it. (A cursor already out of
    // sight is brought into it.)
    QScrollBar* h = horizontalScrollBar();
    const EditCursor c = session_.cursor();
    if (before >= h->value() && c.x < h->value()) {
        const int scrolled = std::min(before - c.x, h->value());
        h->setValue(h->value() - scrolled);
        session_.setCursor(c.line, c.x + scrolled, c.y);
    }
    ensureCursorVisible();
    return true;
}

bool DesignView::focusNextPrevChild(bool) { return false; }

QString DesignView::positionText() const {
    if (!session_.isOpen()) return {};
    // The edit cursor's band line and column (on an object the cursor
    // stands at its anchor).
    const int line = session_.cursor().line;
    const int x = session_.cursor().x;
    const UnitMetrics& m = session_.layout().metrics();
    const bool metric = doc_.measuringSystem != 1;
    const double inches = static_cast<double>(x) / (m.pixelsPerInchX > 0 ? m.pixelsPerInchX : 96);
    char value[32];
    std::snprintf(value, sizeof value, "%.2f", metric ? inches * 2.54 : inches);
    // The report's own decimal character, as its printed numbers have it.
    if (char* point = std::strchr(value, '.'); point && doc_.Content().formats.decimal)
        *point = static_cast<char>(doc_.Content().formats.decimal);
    char text[96];
    std::snprintf(text, sizeof text, "%s: %3d   %s %s", messageText(kStrLineWord).c_str(), line + 1,
                  messageText(metric ? kStrCentLabel : kStrInchLabel).c_str(), value);
    return QString::fromLatin1(text);
}

PromptObject DesignView::currentObject() const {
    PromptObject p;
    if (!session_.isOpen()) return p;
    // The cursor's own object only: a key that moves the cursor off it
    // leaves the selection alone, and the prompt then has no object.
    const int index = session_.current();
    if (index < 0) return p;
    const DesignObject& o = session_.layout().object(index);
    switch (o.run.kind) {
    case run::ObjectKind::Field: p.kind = PromptObject::Kind::Field; break;
    case run::ObjectKind::Text: p.kind = PromptObject::Kind::Text; break;
    case run::ObjectKind::Line: p.kind = PromptObject::Kind::Line; break;
    case run::ObjectKind::Box: p.kind = PromptObject::Kind::Box; break;
    case run::ObjectKind::Picture: p.kind = PromptObject::Kind::Picture; break;
    case run::ObjectKind::Chart: p.kind = PromptObject::Kind::Chart; break;
    case run::ObjectKind::Embedded: p.kind = PromptObject::Kind::Embedded; break;
    }
    p.index = o.ref.index;
    p.bandLine = o.run.line;
    p.widthPixels = o.rect.width();
    p.heightPixels = o.rect.height();
    const UnitMetrics& m = session_.layout().metrics();
    p.pixelsPerInchX = m.pixelsPerInchX;
    p.pixelsPerInchY = m.pixelsPerInchY;
    if (o.run.kind == run::ObjectKind::Embedded && o.run.item) p.typeName = o.run.item->name;
    return p;
}

std::vector<int> DesignView::selectedBandLines() const {
    std::vector<int> lines;
    if (!session_.isOpen()) return lines;
    for (int i = 0; i <= session_.layout().lastLine(); ++i)
        if (session_.isLineSelected(i)) lines.push_back(i);
    return lines;
}

}  // namespace kz::design
