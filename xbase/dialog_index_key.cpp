#include "xbase/dialog_index_key.h"

#include <vector>

#include "platform/codepage/codepage.h"
#include "xbase/xbase_tables.h"

namespace kz {

namespace {

bool beginsWithNoCase(std::string_view name, std::string_view prefix) {
    return name.size() >= prefix.size() && codepage::equalNoCase(name.substr(0, prefix.size()), prefix);
}

}  // namespace

EngineError DialogKeyExpression(XbaseTables& tables, const std::string& indexPath, std::string_view tag,
                                KeyTextForm form, DialogIndexKey& out) {
    out = DialogIndexKey{};
    if (indexPath.empty()) return EngineError::Ok;
    // The tag list in the order the dialogs list it (the reverse of the
    // file's); a file that cannot be listed is read without a tag.
    std::vector<IndexTag> tags;
    if (!tables.indexEngine().ListIndexTags(indexPath, tags) && !tags.empty()) {
        const IndexTag* chosen = &tags.front();
        for (const IndexTag& t : tags) {
            if (beginsWithNoCase(t.name, tag)) {
                chosen = &t;
                break;
            }
        }
        out.tag = chosen->name;
    }
    std::string text;
    const EngineError rc = tables.GetIndexKeyExpression(text, indexPath, out.tag);
    if (rc != EngineError::Ok) {
        out = DialogIndexKey{};
        return rc;
    }
    if (text.size() > kDialogKeyLength) text.resize(kDialogKeyLength);
    out.expression = form == KeyTextForm::Lowered ? codepage::lower(text) : std::move(text);
    return EngineError::Ok;
}

}  // namespace kz
