#pragma once
// The run status dialog's window on Qt (template 10013): modeless, centred
// over its owner (or the screen), the focus on Cancel.
#include <QDialog>
#include <QPointer>

#include "viewer/run_status_dialog.h"

class QWidget;

namespace kz {

class QtRunStatusWindow : public viewer::RunStatusWindow {
public:
    explicit QtRunStatusWindow(QWidget* owner = nullptr) : owner_(owner) {}
    ~QtRunStatusWindow() override { close(); }

    bool open() override;
    void setCaption(const std::string& text) override;
    void setItem(int id, const std::string& text) override;
    bool cancelled() override;
    void close() override;

    // The dialog while it is open (for tests), else null.
    QDialog* dialog() const { return dialog_.data(); }

private:
    QWidget* owner_;
    QPointer<QDialog> dialog_;
    bool cancelled_ = false;
};

}  // namespace kz
