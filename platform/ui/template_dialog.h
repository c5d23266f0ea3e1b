#pragma once
// Dialogs run by template name: a template is a Qt Designer .ui file named
// after it (":/ui/<name>.ui" among the program's resources, or <name>.ui in
// a template folder), its controls named by their ids ("id1" OK, "id2"
// Cancel, "id300" Help, "id200" ...). The dialog procedure of the core
// (platform/dialogs/dialog_runner.h) works the controls through a DialogHost.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dialogs/dialog_runner.h"

namespace kz::ui {

// Folders searched after the compiled-in templates.
void addTemplateFolder(const std::string& folder);

// The dialog of the template, or null when there is none.
std::unique_ptr<QDialog> loadDialogTemplate(std::string_view name, QWidget* parent);

// Makes a template's dialog a page of a property sheet: a plain child
// widget whose Enter and Escape go on to the sheet (its default button,
// its Cancel), where a dialog of its own would take them and close only
// the page.
void makeSheetPage(QDialog* page);

// A control of a dialog by its id.
QWidget* dialogItem(QWidget* dialog, int id);

// The controls of a Qt dialog seen by id.
class QtDialogHost : public DialogHost {
public:
    explicit QtDialogHost(QDialog* dialog) : dialog_(dialog) {}
    bool hasItem(int id) const override;
    std::string itemText(int id) const override;
    void setItemText(int id, std::string_view text) override;
    bool isChecked(int id) const override;
    void setChecked(int id, bool checked) override;
    void enableItem(int id, bool enabled) override;
    void showItem(int id, bool shown) override;
    void setFocusItem(int id) override;
    void selectItemText(int id) override;
    void setCaption(std::string_view text) override;
    void setItemLimit(int id, int maxLength) override;
    void addListItem(int id, std::string_view text) override;
    int currentIndex(int id) const override;
    void setCurrentIndex(int id, int index) override;
    void clearList(int id) override;
    void setListItemColour(int id, int index, std::uint32_t colour) override;
    void endDialog(int result) override;
    QDialog* dialog() const { return dialog_; }

private:
    QDialog* dialog_;
};

// Runs the template's dialog modally over the owner: the procedure gets
// Init, then a Command for each button pressed (an unhandled OK or Cancel
// ends the dialog with its id; Escape counts as Cancel). -1 when the
// template does not exist.
int runTemplateDialog(QWidget* owner, std::string_view name, const DialogProc& proc, std::intptr_t initValue);

// Makes runTemplateDialog the core's dialog handler.
void installDialogHandler(std::function<QWidget*()> owner);

// Dialogs are centred on the screen (the viewers) instead of over their
// owner (the designers).
void setDialogsCentredOnScreen(bool onScreen);

}  // namespace kz::ui
