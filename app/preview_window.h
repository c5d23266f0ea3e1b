#pragma once
// The preview window: the report's held pages painted by the page driver
// (its paint call on the current page), at three zoom levels, with the
// preview's commands - Print Report, Restart Report, Zoom In and Out,
// First, Previous, Next and Last Page, Close Preview Window - and its
// scroll keys. exec() keeps the events running until the user ends it.
#include <QAbstractScrollArea>
#include <QEventLoop>
#include <QToolBar>
#include <QWidget>
#include <string_view>

#include "app/preview_zoom.h"
#include "run/job/page_job.h"

class QAction;
class QLabel;

namespace kz {

class PreviewPageView;

// Prints the page the preview shows (Print Current Page) on the report's
// printer; false when it could not (the printer said why).
class CurrentPagePrinter {
public:
    virtual ~CurrentPagePrinter() = default;
    virtual bool printPage(run::PageOutput& /*out*/, KzPageContext& /*ctx*/) { return false; }
};

// Whether Print Current Page is offered: never when the report prints to a
// file or to a port whose name begins with "file" (any case).
bool currentPagePrintable(bool toFile, std::string_view port);

class PreviewWindow : public QWidget {
public:
    // out and ctx: the preview job's output and context, its pages held.
    PreviewWindow(run::PageOutput& out, KzPageContext& ctx, const QString& title, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    // Shows the window and waits until it is closed; how it ended.
    run::PreviewEnd exec();
    void end(run::PreviewEnd how);
    run::PreviewEnd how() const { return end_; }

    // Paging while the run goes on: more pages may come. waitForPage, at
    // each page the run holds, shows the window and waits until the user
    // asks for a page not made yet (true) or ends the preview (false).
    // Next at the last held page asks for one more page; Last Page lets the
    // run go on without waiting until Pause; once the run has finished
    // (setRunFinished) both stop at the last held page.
    void setRunGoingOn();
    bool waitForPage();
    void setRunFinished();
    bool runningToLastPage() const { return runToLast_; }

    // The number the first held page prints as (the first page to output
    // of a report; 1 for a test pattern or a listing): the status line
    // shows "Page:" and the shown page's number.
    void setFirstPageNumber(int number);
    // The run's counts line at the left of the status line (at most 100
    // characters).
    void setCountsText(const QString& text);
    int currentPage() const;
    int pageCount() const;
    void showPage(int index);
    const PreviewZoom& zoom() const;
    // The commands, for the tests.
    QAction* action(int id) const;
    // Offers Print Current Page through the printer (none: not offered).
    void setCurrentPagePrinter(CurrentPagePrinter* printer);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void updateActions();
    void showInFront();
    void resume();
    run::PageOutput& out_;
    KzPageContext& ctx_;
    CurrentPagePrinter* pagePrinter_ = nullptr;
    PreviewPageView* view_;
    QToolBar* toolbar_;
    QLabel* countsLabel_;
    QLabel* pageLabel_;
    int firstPageNumber_ = 1;
    QEventLoop loop_;
    run::PreviewEnd end_ = run::PreviewEnd::Closed;
    bool ended_ = false;
    bool finished_ = true;  // no more pages come
    bool waiting_ = false;  // waitForPage's loop runs
    bool resume_ = false;   // the user asked for a page not made yet
    bool runToLast_ = false;
};

// "Page:", the status line's label of the shown page.
inline constexpr unsigned kStrPageLabel = 50;

// Command ids of the preview.
inline constexpr int kCmdFirstPage = 30041;
inline constexpr int kCmdPreviousPage = 30042;
inline constexpr int kCmdClosePreview = 30043;
inline constexpr int kCmdNextPage = 30044;
inline constexpr int kCmdLastPage = 30045;
inline constexpr int kCmdZoomIn = 30046;
inline constexpr int kCmdZoomOut = 30047;
inline constexpr int kCmdPrintReport = 30048;
inline constexpr int kCmdPause = 30049;
inline constexpr int kCmdPrintCurrentPage = 30050;
inline constexpr int kCmdRestartReport = 30052;

}  // namespace kz
