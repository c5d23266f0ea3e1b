#pragma once
// Small services many parts of the program call: the wait cursor, the
// 16-entry colour table of the design dialogs.
#include <cstdint>
#include <functional>
#include <string_view>

namespace kz {

// The wait cursor. The user interface installs the handler that shows it
// (true) or brings back the cursor from before (false).
void setWaitCursorHandler(std::function<void(bool on)> handler);
// Shows or ends the wait cursor; a second "on" keeps the cursor remembered
// by the first. Answers 1.
int setWaitCursor(bool on);
bool waitCursorOn();

// The colour table: string id of the colour's name and its value
// (0x00BBGGRR).
struct ColorEntry {
    std::uint16_t textId;
    std::uint32_t rgb;
};
extern const ColorEntry kColorTable[16];
// The index of a colour value in the table; 0 when absent.
int colorIndexOf(std::uint32_t rgb);

// The name check of a new or edited total field: 0 when valid, else the
// message id: 659 "Field name required", 655 "Not a valid report field
// name" (a letter first, then letters, digits and '_', and no reserved
// word), 656 "Field name already used" (another field of the report, any
// case). editedName is the name of the entry being edited (empty for a new
// one): keeping it is valid.
unsigned validateTotalName(std::string_view name, std::string_view editedName,
                           const std::function<bool(std::string_view)>& isReservedWord,
                           const std::function<bool(std::string_view)>& nameInUse);

}  // namespace kz
