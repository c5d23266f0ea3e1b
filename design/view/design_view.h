#pragma once
// The design view: the report's layout drawn as it prints, with the band
// strip at its left. The widget keeps no editing logic: mouse and keys go
// to the session, its mouse tracker and its commands (design/), and it
// paints what they hold. Layout pixels are drawn at a logical 96 per inch;
// the device-pixel ratio and the scroll position are only the painter's
// transform, so a report saved from any screen is the same bytes.
#include <QAbstractScrollArea>
#include <QTimer>
#include <memory>
#include <vector>

#include "design/context_menus.h"
#include "design/design_commands.h"
#include "design/design_session.h"
#include "design/mouse_tracker.h"
#include "design/selection_format.h"
#include "platform/dialogs/status_prompt.h"
#include "platform/drivers/embedded_items.h"
#include "run/report_fonts.h"

namespace kz::design {

class BandStrip;
class RulerBar;
class TextTyping;

// The view is also what the status bar's prompt describes: its current
// object (else the first selected) and its selected band lines.
class DesignView : public QAbstractScrollArea, public PromptSource {
    Q_OBJECT
public:
    DesignView(CKzDoc& doc, QWidget* parent = nullptr, DesignDialogs& dialogs = noDesignDialogs());
    ~DesignView() override;

    // Shows the open report (again): false when none is open.
    bool openReport();
    DesignSession& session() { return session_; }
    DesignCommands& commands() { return commands_; }
    const MouseTracker& tracker() const { return tracker_; }
    // The in-place text editor of typed text.
    TextTyping& typing() { return *typing_; }
    // The selection as the frame's format bar and status panes see it.
    SelectionFormat& selectionFormat() { return format_; }
    // The report font table of the machine's fonts, as the run prints with.
    const run::ReportFonts& fonts() const { return fonts_; }

    PromptObject currentObject() const override;
    std::vector<int> selectedBandLines() const override;
    bool hasFocus() const override { return QWidget::hasFocus(); }
    bool holdsPrompt() const override { return commands_.markingLines() || session_.inKeyboardMove(); }

    // The status bar's position pane: the current object's left and top
    // (else the edit cursor's) in the report's measure.
    QString positionText() const;
    // Runs a command by menu id when it can act; false when it cannot.
    bool runCommand(int id);
    // The object menu and the band-line menu at a point of the screen:
    // each item enabled by the command it runs.
    void popupMenu(const QPoint& screenPoint, const std::vector<MenuItem>& items);
    void showBandLineMenu(const QPoint& screenPoint);

    // The band strip in its bands' colours, or light gray.
    void setColouredBands(bool on);

    // Draws the visible part of the layout (also for pictures and benchmarks).
    void paintLayout(QPainter& p, const QRect& clip) const;
    // A point of the viewport in layout pixels, and back.
    QPoint toLayout(const QPoint& viewportPoint) const;
    QPoint toViewport(int x, int y) const;

    // While a gesture runs with the pointer outside the view, a timer
    // scrolls toward it and the gesture follows: one step of it.
    void autoScrollStep();

    // The band strip's width in pixels.
    static constexpr int kStripWidth = 80;

Q_SIGNALS:
    // The selection, the edit cursor or the layout changed: the status and
    // format bars read the session again.
    void selectionChanged();
    void layoutChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // Tab steps through the layout's objects, not the window's controls.
    bool focusNextPrevChild(bool next) override;

private:
    // The session's changes become repaints and signals.
    struct Observer : SessionObserver {
        DesignView* view = nullptr;
        void layoutChanged() override;
        void selectionChanged() override;
    };
    void updateScrollBars();
    void drawObjects(QPainter& p, const QRect& clip, bool selectedPass) const;
    void drawMarks(QPainter& p) const;
    void drawOverlay(QPainter& p) const;
    void ensureCursorVisible();
    // Left, Ctrl+Left and Alt+Left off the keyboard move: at the left edge of
    // a scrolled view the view takes the step first.
    bool cursorLeftKey(int id);
    // The rulers shown as the view's options say, around the layout.
    void placeRulers();

    CKzDoc& doc_;
    Observer observer_;
    DesignSession session_;
    std::unique_ptr<DesignClipboard> clipboard_;
    DesignCommands commands_;
    MouseTracker tracker_;
    run::ReportFonts fonts_;
    DesignSelectionFormat format_;
    BandStrip* strip_ = nullptr;
    TextTyping* typing_ = nullptr;
    RulerBar* horizontalRuler_ = nullptr;
    RulerBar* verticalRuler_ = nullptr;
    QTimer autoScroll_;
    QPoint pointer_;  // the last pointer position of a gesture (viewport)
    // Embedded documents' items (their kind's name and cached picture),
    // each made at its first use.
    std::unique_ptr<drivers::EmbeddedItems> items_;
    friend class BandStrip;
};

}  // namespace kz::design
