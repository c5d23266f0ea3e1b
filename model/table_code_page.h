#pragma once
// The code page of a table's texts. A table header may mark the page its
// writer used (the language-driver byte); such a mark is believed over the
// settings, since a Windows program's table holds Windows text whatever the
// sort-order file says of DOS tables. Without a mark the settings decide:
// ANSI text when DBCHARS=ANSI, else the OEM page of the settings.
#include <cstdint>

#include "model/model_state.h"

namespace kz {

struct TableSlot;

// The code page a language-driver byte names; 0 for no mark or one not known.
int codePageOfLanguageDriver(std::uint8_t mark);

// The conversion table from the table's texts to the system's ANSI page,
// or null when the texts are ANSI already. A slot may be null (the
// settings decide).
const unsigned char* tableToAnsiTable(const ComparisonRules& rules, const TableSlot* slot);
// The same for a table read outside the model's slots (a look-up table, the
// data dictionary) whose header marks markedCodePage (0: no mark, the
// settings decide).
const unsigned char* markedPageToAnsiTable(const ComparisonRules& rules, int markedCodePage);

}  // namespace kz
