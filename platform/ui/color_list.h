#pragma once
// The colour list shared by the line, box and default-setting dialogs: the
// 16 colours of the colour table, each shown as a swatch with its name, and
// with an optional "(None)" entry first in the window colour.
#include <QColor>
#include <cstdint>

class QComboBox;
class QDialog;

namespace kz::ui {

// The screen colour of a table value (0x00BBGGRR).
QColor colorFromRgbValue(std::uint32_t value);

// Fills the box: with withNone item 0 is the none entry and item k is
// colour k - 1; without it item k is colour k. Each item's data is its
// colour value, -1 for the none entry.
void fillColorList(QComboBox* box, bool withNone);

// The colour value of an item; -1 for the none entry or an item that is
// not in the list.
std::int64_t colorOfItem(int item, bool withNone);

// A dialog's Help button: OK takes the focus and becomes the default
// button, Help a plain one, and help opens at the context.
void showDialogHelp(QDialog* dialog, int helpContext);

}  // namespace kz::ui
