#include "document/master_scope_store.h"

#include <charconv>
#include <cstring>
#include <filesystem>

#include "model/composite.h"
#include "model/table_slot.h"
#include "platform/files/path_names.h"

namespace kz::doc {

namespace {

std::string textOf(const std::vector<std::uint8_t>& bound) {
    const char* p = reinterpret_cast<const char*>(bound.data());
    return std::string(p, strnlen(p, bound.size()));
}

// A numeric bound as the file keeps it: the key's text for text keys (the
// reader copies it back as it stands), else the double's shortest text;
// empty for an open side.
std::string numericBoundText(const kz::CKzComposite& model, bool high) {
    const std::vector<std::uint8_t>& bound = high ? model.scope.highKey : model.scope.lowKey;
    if (bound.empty()) return {};
    if (model.ScopeHasTextKeys()) return bound[0] == 0xFF ? std::string() : textOf(bound);
    if (bound.size() < 8) return {};
    double v = 0;
    std::memcpy(&v, bound.data(), 8);
    if (high ? kz::CKzComposite::IsScopeHighDefault(v) : kz::CKzComposite::IsScopeLowDefault(v)) return {};
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, v);
    return std::string(text, r.ptr);
}

// The index file's path: its bare name when it lies beside the master
// table (the reader looks there first), else the whole path (a name
// relative to the folder the program was started in means nothing to a
// program started elsewhere).
std::string storedIndexPath(const std::string& indexPath, const std::string& masterPath) {
    const std::string whole = files::fullPath(indexPath);
    const std::filesystem::path index(whole);
    if (index.parent_path() == std::filesystem::path(files::fullPath(masterPath)).parent_path())
        return index.filename().string();
    return whole;
}

}  // namespace

void storeMasterIndexAndScope(ReportContent& c, const kz::CKzComposite& model) {
    const kz::TableSlot* master = model.Slot(0);
    if (!master) return;
    const kz::ScopeState& s = model.scope;
    // An index path of byte 0xFF names no index (a related table's form).
    const bool indexed = !master->indexPath.empty() && static_cast<unsigned char>(master->indexPath[0]) != 0xFF;
    c.index = MasterIndex{};
    c.scope = Scope{};
    if (indexed) {
        c.index.path = storedIndexPath(master->indexPath, master->path);
        if (!master->tagName.empty()) c.index.tag = master->tagName;
        c.index.keyType = static_cast<std::uint8_t>(s.type);
        // Text keys' buffers hold one byte more than the key, for its end.
        const bool textBound = s.type == 'C' || model.ScopeHasTextKeys();
        c.index.keyLength = static_cast<std::uint16_t>(std::max(master->keyLength - (textBound ? 1 : 0), 0));
    }
    switch (indexed ? s.type : 0) {
    case 0:
        c.scope.lowRecord = static_cast<std::uint32_t>(std::max(s.lowRecord, 1));
        c.scope.highRecord = static_cast<std::uint32_t>(std::max(s.highRecord, 0));
        break;
    case 'N':
        c.scope.lowText = numericBoundText(model, false);
        c.scope.highText = numericBoundText(model, true);
        break;
    default:
        c.scope.lowKey.assign(s.lowKey.begin(), s.lowKey.end());
        c.scope.highKey.assign(s.highKey.begin(), s.highKey.end());
        break;
    }
    if (model.scopeLowField >= 0) c.scope.low32 = model.scopeLowField;
    if (model.scopeHighField >= 0) c.scope.high32 = model.scopeHighField;
}

}  // namespace kz::doc
