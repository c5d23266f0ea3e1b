#pragma once
// Property sheets whose pages are templates: each page is a template's
// dialog shown in a tab, worked through its SheetPage; the sheet's buttons
// ask the pages to take their fields, apply or finish.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs/sheet_page.h"

class QDialog;
class QWidget;

namespace kz::ui {

// Sends the procedure a Command for each button pressed, combo or list
// selection changed and change of an edit marked "notifyChanges", as a
// template dialog's controls do (template_dialog.cpp). The host and the
// procedure must outlive the dialog.
void connectDialogItems(QDialog* dialog, DialogHost& host, const DialogProc& proc);

// The ids of the sheet's own buttons (objects "id1", "id2", "id12321",
// "id12325", "id9").
constexpr int kIdSheetApply = 12321;
constexpr int kIdSheetClose = 12325;
constexpr int kIdSheetHelp = 9;

struct SheetSetup {
    std::string objectName;  // the sheet's object name
    std::string caption;
    std::string okText = "OK";
    // An Apply button, enabled once a page's control was used.
    bool applyButton = false;
    // A Close button with this text (empty: none): the current page
    // finishes and the sheet ends with kIdSheetClose.
    std::string closeText;
    // OK applies every page that was shown (the page on top last); without
    // it OK takes only the fields of the page on top.
    bool okAppliesShownPages = false;
    // Called once a page is set up, with its widget (what only the screen
    // can do: swatches, samples painted).
    std::function<void(std::size_t page, QDialog* widget)> pageShown;
};

// Runs the sheet modally over the owner: kIdDlgOk, kIdSheetClose or
// kIdDlgCancel. A page is set up when it is first shown. -1 when a page's
// template is missing.
int runTemplateSheet(QWidget* owner, const SheetSetup& setup, const std::vector<SheetPage*>& pages);

}  // namespace kz::ui
