/*
 * Shows the progress of a print run in a modeless dialog and tells the run whether the user
 * cancelled. open() builds the dialog from its template and wires either the Cancel paths or a
 * filter that blocks them. The count setters post label changes to the event queue, and
 * cancelled() processes that queue, which both paints the counts and lets a click on Cancel
 * arrive, so a run should call it regularly. close() destroys the dialog and may be called
 * repeatedly.
 */
#include "app/printing_dialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QScreen>

#include "platform/dialogs/dialog_runner.h"
#include "platform/strings/message_text.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"

namespace kz {
namespace {

constexpr int kIdReport = 200, kIdDestination = 201, kIdRecords = 202, kIdPage = 203, kIdRecordsLabel = 204,
              kIdPageLabel = 205, kIdHeading = 206;

// Without a Cancel the user cannot end the dialog: Escape and Close are
// swallowed.
class NoEscape : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            // A close event starts out accepted, so it must be ignored explicitly as well as kept
            // from the dialog; otherwise the window would still be closed.
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) return true;
        return QObject::eventFilter(watched, event);
    }
};

void setLabel(QDialog* d, int id, const std::string& text) {
    if (auto* l = qobject_cast<QLabel*>(ui::dialogItem(d, id))) l->setText(ui::toQt(text));
}

}  // namespace

PrintingDialog::PrintingDialog(QWidget* owner, bool onDesktop) : owner_(owner), onDesktop_(onDesktop) {}

PrintingDialog::~PrintingDialog() { close(); }

bool PrintingDialog::open(const viewer::PrintingTexts& texts) {
    // A dialog left from an earlier run goes first. The cancel flag is cleared here and not in
    // close(), so the answer can still be read after closing.
    close();
    cancelled_ = false;
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("10016", owner_);
    if (!d) return false;
    // From here close() deletes the dialog. The QPointer turns null if something else, such as a
    // parent widget, destroys it earlier.
    dialog_ = d.release();
    dialog_->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog_->setWindowTitle(ui::toQt(texts.caption));
    setLabel(dialog_, kIdHeading, texts.heading);
    setLabel(dialog_, kIdReport, texts.report);
    setLabel(dialog_, kIdRecordsLabel, texts.recordsLabel);
    setLabel(dialog_, kIdPageLabel, texts.pageLabel);
    // A destination wider than its line shows its file name only.
    if (auto* l = qobject_cast<QLabel*>(ui::dialogItem(dialog_, kIdDestination))) {
        const QString whole = ui::toQt(texts.destination);
        // A label without a maximum width reports QWIDGETSIZE_MAX, which is no real limit, so its
        // present width is used. The text must be narrower than the room: 200 pixels in a room of
        // 200 already takes the short name.
        const int room = l->maximumWidth() < QWIDGETSIZE_MAX ? l->maximumWidth() : l->width();
        l->setText(QFontMetrics(l->font()).horizontalAdvance(whole) < room ? whole : ui::toQt(texts.destinationShort));
    }
    auto* cancel = qobject_cast<QPushButton*>(ui::dialogItem(dialog_, kIdDlgCancel));
    if (texts.canCancel) {
        if (cancel) QObject::connect(cancel, &QPushButton::clicked, dialog_, [this] { cancelled_ = true; });
        // Escape and the window's close box reject the dialog without a click on the button, so
        // this signal is needed too.
        QObject::connect(dialog_, &QDialog::rejected, dialog_, [this] { cancelled_ = true; });
    } else {
        if (cancel) cancel->hide();
        // The window system keeps its own close box unless the flags are
        // customised: title only, no system menu and no close box.
        dialog_->setWindowFlags(
            (dialog_->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) &
            ~(Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowContextHelpButtonHint));
        // The filter covers the ways of closing that the window flags do not, such as the Escape
        // key.
        guard_ = std::make_unique<NoEscape>();
        dialog_->installEventFilter(guard_.get());
    }
    dialog_->setModal(false);
    dialog_->adjustSize();
    if (onDesktop_ || !owner_) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            const DialogPosition p =
                screenCentredPosition(area.width(), area.height(), dialog_->width(), dialog_->height());
            // The position is computed from sizes alone, so the origin of the available area is
            // added; adjustSize() has to come before it for the final size.
            dialog_->move(area.left() + p.x, area.top() + p.y);
        }
    }
    dialog_->show();
    if (cancel && texts.canCancel) cancel->setFocus();
    return true;
}

void PrintingDialog::setItemLater(int id, const std::string& text) {
    if (!dialog_) return;
    // The call runs after this method has returned, so it holds its own copy of the text and a
    // guarded pointer to the dialog.
    QPointer<QDialog> d = dialog_;
    QMetaObject::invokeMethod(
        dialog_,
        [d, id, text] {
            if (d) setLabel(d, id, text);
        },
        Qt::QueuedConnection);
}

void PrintingDialog::pageNumber(unsigned long page) { setItemLater(kIdPage, std::to_string(page)); }

void PrintingDialog::recordsProcessed(unsigned long records) { setItemLater(kIdRecords, std::to_string(records)); }

void PrintingDialog::copyNumber(int copy) {
    setItemLater(kIdHeading, messageText(viewer::kStrNowPrintingCopy, {std::int64_t{copy}}));
}

bool PrintingDialog::cancelled() {
    // Handlers run inside this call, so the flag is read only afterwards. Once the dialog is gone,
    // the last answer is returned without processing events.
    if (dialog_) QCoreApplication::processEvents();
    return cancelled_;
}

void PrintingDialog::close() {
    if (dialog_) {
        // The filter is detached and freed only around the dialog's deletion, which also nulls
        // dialog_, so a second close() finds nothing to delete.
        if (guard_) dialog_->removeEventFilter(guard_.get());
        delete dialog_.data();
    }
    guard_.reset();
}

}  // namespace kz
