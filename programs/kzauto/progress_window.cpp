/*
 * Shows the running step of a program that works straight through without an event loop. The
 * constructor sizes the window, centreOn then places it from that size, and each step pushes its
 * text to the screen itself.
 */
#include "progress_window.h"

#include <QApplication>
#include <QFrame>
#include <QScreen>
#include <QVBoxLayout>

namespace kz::pivot {

ProgressWindow::ProgressWindow() {
    setWindowTitle("Report Export PivotTable OLE Automation Driver");
    auto* panel = new QFrame(this);
    panel->setObjectName("Panel3D1");
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    message_ = new QLabel(panel);
    message_->setObjectName("MessageText");
    message_->setTextFormat(Qt::PlainText);  // file and field names as they are
    message_->setAlignment(Qt::AlignCenter);
    message_->setMinimumWidth(360);
    auto* inner = new QVBoxLayout(panel);
    inner->addWidget(message_);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(panel);
    step("Loading PivotTable OLE Automation Driver");
    // Gives the window its laid-out size now, since centreOn reads width() and height() before the
    // window is first shown.
    adjustSize();
}

void ProgressWindow::step(const char* text) {
    message_->setText(QString::fromUtf8(text));
    message_->repaint();
    // Lets waiting show and paint events through; the caller's work would otherwise hold them
    // back.
    QApplication::processEvents();
}

void ProgressWindow::centreOn(const DialogRect& rect) {
    QPoint centre;
    if (rect.left < 1 || rect.right < 1) {
        if (QScreen* screen = QApplication::primaryScreen()) centre = screen->availableGeometry().center();
    } else {
        centre = QPoint(rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2);
    }
    // A rectangle from 100 to 500 has its centre at 300, so a window 380 wide starts at 110.
    move(centre.x() - width() / 2, centre.y() - height() / 2);
}

}  // namespace kz::pivot
