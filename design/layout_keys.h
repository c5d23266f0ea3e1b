#pragma once
// Commands of the layout without a menu item of their own: Alt with an
// arrow key (a pixel in the keyboard move; the edit cursor a pixel with
// snap to grid on, a column with it off) and the in-place editing of the
// current text object, which the view's dialogs carry out.
#include "design/design_commands.h"

namespace kz::design {

inline constexpr Command kCmdEditText = static_cast<Command>(32771);
inline constexpr Command kKeyAltUp = static_cast<Command>(20104);
inline constexpr Command kKeyAltDown = static_cast<Command>(20108);
inline constexpr Command kKeyAltLeft = static_cast<Command>(20112);
inline constexpr Command kKeyAltRight = static_cast<Command>(20116);

}  // namespace kz::design
