#pragma once
// The "Printing current page..." dialog (template 10015) of the preview's
// Print Current Page: modeless over the preview while its page prints,
// captioned with the printer and its port, and a Cancel that aborts the
// one-page job.
#include <QDialog>
#include <QPointer>
#include <string>

class QWidget;

namespace kz {

class CurrentPageDialog {
public:
    CurrentPageDialog() = default;
    ~CurrentPageDialog() { close(); }
    CurrentPageDialog(const CurrentPageDialog&) = delete;
    CurrentPageDialog& operator=(const CurrentPageDialog&) = delete;

    // Shows the dialog over the preview (null: the screen). With a printer
    // the caption is "<printer> on <port>", else "Preview".
    bool open(QWidget* preview, const std::string& printer, const std::string& port);
    // Lets the dialog handle its events; true once Cancel was pressed.
    bool cancelled();
    void close();
    QDialog* dialog() const { return dialog_.data(); }

private:
    QPointer<QDialog> dialog_;
    bool cancelled_ = false;
};

}  // namespace kz
