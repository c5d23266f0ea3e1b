#pragma once
// What the data dialogs show of an index and hand on with it: the tag they
// select in the index's tag list and the key expression of that tag, which
// the master-table dialog shows in lower case and the relation dialogs as
// stored, and which both pass to the data dictionary with the table.
#include <cstddef>
#include <string>
#include <string_view>

#include "model/engine_errors.h"

namespace kz {

class XbaseTables;

enum class KeyTextForm {
    Lowered,   // the master-table dialog
    AsStored,  // the relation dialogs
};

// The dialogs hold a key expression in 512 characters with its terminator.
constexpr std::size_t kDialogKeyLength = 511;

struct DialogIndexKey {
    std::string tag;         // the tag selected (empty for a file without tags)
    std::string expression;  // trailing blanks removed, cut to kDialogKeyLength
};

// The tag and key expression a data dialog shows for the index: a file with
// tags selects the first tag whose name begins with the given one (case
// ignored; an empty name selects the first), else its first tag; a file
// without tags reads its one key. An empty index path (record-number order,
// or the index cleared) gives nothing and Ok. An index that cannot be read
// gives its engine code for the dialog to show, and nothing.
EngineError DialogKeyExpression(XbaseTables& tables, const std::string& indexPath, std::string_view tag,
                                KeyTextForm form, DialogIndexKey& out);

}  // namespace kz
