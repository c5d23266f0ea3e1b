#pragma once
// The main window's caption (UpdateTitle): the report's name before the
// program's title.
#include <string>
#include <string_view>

namespace kz {
class CKzDoc;
}

namespace kz::doc {

// With a report open its name (the report file's name, or the library
// entry's) or "Untitled", " - " and the program title; without one the
// program title alone.
std::string captionText(const CKzDoc& doc, std::string_view programTitle);

}  // namespace kz::doc
