#pragma once
// The string-table text loader of the program's dialogs and messages: two
// static slots of 256 characters shared by the whole program, so that a
// format and its argument can be held at once (one slot each). A text stays
// valid until the next load into the same slot. Loading allocates nothing.
#include <cstdint>

namespace kz {

// Loads the text of the id into slot 0 or 1 (any other slot is taken as 0),
// cut to 255 characters; an id without a text gives an empty text.
const char* loadResText(unsigned id, int slot);

// A language library's text loader (the viewers): when installed and it
// answers true, its text is used in place of the program's own.
using ResTextOverride = bool (*)(unsigned id, char* buffer, int bufferSize);
void setResTextOverride(ResTextOverride hook);

}  // namespace kz
