/*
 * Reads the tags of an index through the record model and lets the user pick a replacement.
 */
#include "dialogs/fields/tag_asking_locator.h"

#include <vector>

#include "dialogs/fields/calc_insert_dialog.h"
#include "dialogs/fields/key_expression.h"

namespace kz::fields {

std::optional<std::string> TagAskingFileLocator::chooseIndexTag(const std::string& indexPath,
                                                                const std::string& /*missingTag*/,
                                                                const std::string& status) {
    std::vector<std::string> tags;
    // A failed read does not end the question: the dialog still opens and is told through
    // readable.
    const bool readable = indexTagNames(model_, indexPath, tags);
    showStatus(status);
    auto chosen = runGetTagDialog(owner_, indexPath, tags, readable, TagDialogForm::FileOpen);
    showStatus({});
    return chosen;
}

}  // namespace kz::fields
