#pragma once
// The property sheet's pages as widgets: each page is its template, its
// controls filled from the page's model and every user change handed to
// the model. The pages hold no decisions of their own.
#include <functional>
#include <memory>
#include <string>

#include "dialogs/formats/property_sheet_model.h"

class QDialog;
class QWidget;

namespace kz::formats {

// A page of the sheet: its widget and the check made when it is left (or
// the sheet confirmed on it); false keeps it on top.
struct FormatPage {
    std::unique_ptr<QDialog> widget;
    int helpContext = 0;
    // The control the page opens on: the sheet gives it the focus whenever
    // the page comes on top (none: the sheet's own choice).
    QWidget* focus = nullptr;
    std::function<bool()> leave = [] { return true; };
    // Told when the page's state allows the sheet to be confirmed or not.
    std::shared_ptr<std::function<void(bool)>> canConfirm = std::make_shared<std::function<void(bool)>>([](bool) {});
};

// Builds a page from its template for the sheet's model; a page whose
// template is missing has no widget.
FormatPage makeFormatPage(PageKind kind, PropertySheetModel& model);

// The two kinds of spin: a step source (position back to 0 after each
// step, the page applies it) on the controls of the template.
void connectStepSpin(QWidget* spin, std::function<void(int)> step);

// Lets only digits (and the decimal separator, when given) into an edit
// box; anything else typed beeps and goes nowhere.
void filterNumberEdit(QWidget* edit, char decimal = 0);

// The sample label of a page, filled by the page.
void setSampleText(QWidget* page, int id, const std::string& text);

// Fills a list with the date layouts, the time codes or the numeric styles.
void fillDateList(QWidget* list);
void fillTimeList(QWidget* list);
void fillStyleList(QWidget* list);

}  // namespace kz::formats
