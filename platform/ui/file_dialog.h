#pragma once
// The file-open and file-save dialogs of the programs, on Qt's own (not the
// desktop's) file dialog so that they look and behave the same everywhere
// and tests can answer them through the test hook.
#include <QStringList>
#include <functional>
#include <string_view>

#include "platform/dialogs/file_dialog.h"

class QWidget;

namespace kz::ui {

class QtFileDialogs : public FileDialogs {
public:
    // owner gives the window the dialogs are centred over (may answer null).
    explicit QtFileDialogs(std::function<QWidget*()> owner) : owner_(std::move(owner)) {}
    FileDialogAnswer ask(const FileDialogRequest& request) override;

private:
    std::function<QWidget*()> owner_;
};

// A filter of the "Label (*.X)|*.X|" form as Qt's name filters; every
// pattern matches in both letter cases ("Label (*.X *.x)").
QStringList qtNameFilters(std::string_view filter);

// FindFilterIndex: the 1-based entry of the filter whose patterns hold the
// extension (compared on its first three letters, in any case); 1 when
// none does.
int findFilterIndex(std::string_view filter, std::string_view extension);

}  // namespace kz::ui
