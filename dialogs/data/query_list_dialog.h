#pragma once
// Database > Query (template DQList): the report's query as a list of
// conditions in plain words, each edited in the query editor; OK encodes
// them back into the report, Cancel leaves it as it was.
#include <functional>
#include <string_view>

#include "dialogs/fields/field_list.h"

class QWidget;

namespace kz {
class CKzDoc;
class CKzComposite;
}  // namespace kz

namespace kz::data {

struct QueryListOptions {
    fields::FieldListSettings lists;
    bool sqlEdition = false;
    // The main window's status-bar prompt (cleared while the editor prompts).
    std::function<void(std::string_view)> status;
};

// Runs the list over the owner: true when it ended with OK (whether or not
// the query changed; the report is marked modified when it did), false
// after Cancel, after cancelling the first line of an empty query, or
// without template.
bool runQueryListDialog(QWidget* owner, CKzDoc* doc, CKzComposite& model, const QueryListOptions& options);

}  // namespace kz::data
