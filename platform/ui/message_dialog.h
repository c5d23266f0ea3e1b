#pragma once
// The program's one message box: a modal dialog of type 0 to 8 with a
// standard icon (none when kMsgNoIcon is or'ed in), the text sized around
// it, and the type's buttons:
//   0 warning OK, Help          1 question Yes (default), No
//   2 question Yes, No (default) 3 question Yes (default), No, Cancel
//   4 information OK            5 error OK, Help
//   6 OK, Cancel (default)      7 error OK, Ignore, Help
//   8 question Yes (default), No, Help
// The result is the id of the button pressed: 1 OK, 2 Cancel or Ignore,
// 6 Yes, 7 No; 2 when the box cannot be shown or is closed otherwise. Help
// (300) keeps the box open. Controls are named by their ids ("id200" text,
// "id201" icon, "id1", "id6", ... buttons).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace kz::ui {

const char* messageTemplateName(int type);
// Button ids of a type in the order shown, and its default button.
std::vector<int> messageButtons(int type);
int messageDefaultButton(int type);

int messageDialog(QWidget* owner, int type, std::string_view text, std::string_view caption);

// Makes messageDialog the handler of the core's showMessage: owner() gives
// the main window (may be null), windowTitle() the caption.
void installMessageHandler(std::function<QWidget*()> owner, std::function<std::string()> windowTitle);
// The program's window title as installed above (the caption of notices
// that carry the program's name); empty before.
std::string programTitle();

// Called when Help is pressed in a box or dialog (the help system installs it).
void setHelpHandler(std::function<void(int helpContext)> handler);
void showHelp(int helpContext);

}  // namespace kz::ui
