#pragma once
// The "Printing" dialog on Qt (template 10016): modeless over the main
// window, or centred on the desktop for the viewers. Count updates reach it
// as queued calls and show when the run next lets events through
// (cancelled()). Without Cancel (the viewer's RI_NOESC) it has no Cancel
// button, no Close, and Escape does nothing.
#include <QPointer>
#include <memory>

#include "viewer/printing_progress.h"

class QDialog;
class QWidget;

namespace kz {

class PrintingDialog : public viewer::PrintingProgress {
public:
    // owner: the main window, or null; onDesktop: centred on the screen.
    explicit PrintingDialog(QWidget* owner = nullptr, bool onDesktop = true);
    ~PrintingDialog() override;

    bool open(const viewer::PrintingTexts& texts) override;
    void pageNumber(unsigned long page) override;
    void recordsProcessed(unsigned long records) override;
    void copyNumber(int copy) override;
    bool cancelled() override;
    void close() override;

    // The dialog while it is open (for tests), else null.
    QDialog* dialog() const { return dialog_.data(); }

private:
    void setItemLater(int id, const std::string& text);
    QWidget* owner_;
    bool onDesktop_;
    QPointer<QDialog> dialog_;
    std::unique_ptr<QObject> guard_;  // eats Escape and Close when there is no Cancel
    bool cancelled_ = false;
};

}  // namespace kz
