/*
 * Gathers a memo's text from the model in pieces, each read starting where the text so far ends.
 */
#include "export/model_memo_source.h"

#include "model/composite.h"
#include "model/field_entry.h"

namespace kz {

std::optional<std::string> ModelMemoTextSource::memoText(int field, std::size_t limit) {
    if (field < 0 || field >= static_cast<int>(model_.fields.size())) return std::nullopt;
    FieldEntry& entry = *model_.fields[static_cast<std::size_t>(field)];
    if (!entry.isMemo()) return std::nullopt;
    std::string text;
    char buffer[1024];
    // For a long memo and a limit of 2500, the reads ask for 1024, 1024 and 452 bytes.
    while (text.size() < limit) {
        const long n =
            model_.ReadMemoText(entry, false, text.size(), buffer, std::min(sizeof buffer, limit - text.size()));
        if (n < 0) return std::nullopt;
        // An empty memo ends here at once and gives an empty string, not nullopt.
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    // The value's window goes back to the memo's start, where the run
    // expects it.
    if (model_.ReadMemoText(entry, false, 0, buffer, 0) < 0) return std::nullopt;
    return text;
}

}  // namespace kz
