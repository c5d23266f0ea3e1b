// The record model's table slots and the names around them: making and
// freeing slots (the source lets go of the slot's files first), default
// aliases and the file-name helpers the dialogs use.
#include <cstring>
#include <new>

#include "model/composite.h"
#include "model/model_strings.h"
#include "model/tandem.h"
#include "platform/codepage/codepage.h"
#include "platform/strings/string_table.h"

namespace kz {

namespace {

// The drive colon counts as a separator too, so "C:ORDERS.DBF" splits after the colon; a bare file
// name gives npos.
std::size_t lastSeparator(const std::string& path) { return path.find_last_of("\\:/"); }

}  // namespace

// Takes the lowest free entry, so the index of a freed slot is handed out again. Answers -1 when
// all entries are taken or memory is short, and tableCount grows only on success.
int CKzComposite::AddTableSlot() {
    for (int i = 0; i < kMaxTables; ++i) {
        if (tables[i]) continue;
        tables[i].reset(new (std::nothrow) TableSlot());
        if (!tables[i]) return -1;
        ++tableCount;
        return i;
    }
    return -1;
}

void CKzComposite::FreeTableSlot(int slot) {
    TableSlot* t = Slot(slot);
    if (!t) return;
    // The source must let go of the slot's files while the slot still exists and before its index
    // file is deleted below.
    source_->closeTable(slot);
    // The viewer's own Tandem index goes with its slot, however the slot is
    // freed (a relation removed, the report closed or read again).
    DeleteViewerTandemIndex(*t);
    if (engine.errorTable == t) engine.errorTable = nullptr;
    // Slots point at each other with raw pointers, so each link to the dying slot is cleared
    // before the reset. Neighbours are not joined: freeing B in A-B-C leaves A without a next
    // sibling and C without a previous one.
    for (auto& other : tables) {
        if (!other || other.get() == t) continue;
        if (other->firstChild == t) other->firstChild = nullptr;
        if (other->parent == t) other->parent = nullptr;
        if (other->nextSibling == t) other->nextSibling = nullptr;
        if (other->previousSibling == t) other->previousSibling = nullptr;
    }
    tables[slot].reset();
    --tableCount;
}

int CKzComposite::SlotIndex(const TableSlot* slot) const {
    for (int i = 0; i < kMaxTables; ++i)
        if (tables[i].get() == slot) return i;
    return -1;
}

void CKzComposite::ReplaceFileExtension(std::string& path, std::string_view extension) {
    std::size_t dot = path.rfind('.');
    std::size_t sep = lastSeparator(path);
    // A dot before the last separator belongs to a folder: "C:\DATA.V1\ORDERS" keeps it and just
    // gets the extension appended. The extension must bring its own dot.
    if (dot != std::string::npos && (sep == std::string::npos || sep < dot)) path.erase(dot);
    path.append(extension);
}

// Drops everything before the first letter and turns other characters that are not alphanumeric
// into underscores: "12-AB C" becomes "AB_C". The length is left to the caller.
void CKzComposite::MakeAliasIdentifier(std::string& text) {
    std::size_t first = 0;
    while (first < text.size() && !codepage::isAlpha(static_cast<unsigned char>(text[first]))) ++first;
    if (first == text.size()) {
        auto t = stringTableText(kStrDefaultAlias);
        text = t ? std::string(*t) : std::string("KZFILE");
        return;
    }
    text.erase(0, first);
    for (char& c : text)
        if (!codepage::isAlnum(static_cast<unsigned char>(c))) c = '_';
}

void CKzComposite::MakeDefaultAlias(const std::string& path, std::string& alias) const {
    std::size_t sep = lastSeparator(path);
    std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    // An alias from the dictionary is taken as it stands, neither shortened nor cleaned.
    if (auto dict = dictionary->lookupTableAlias(name)) {
        alias = *dict;
        return;
    }
    // The cut to eight characters comes first, then the cut at the first dot: "ORDERS.DBF" becomes
    // "ORDERS.D", then "ORDERS".
    if (name.size() > 8) name.resize(8);
    if (auto dot = name.find('.'); dot != std::string::npos) name.resize(dot);
    MakeAliasIdentifier(name);
    alias = name;
}

std::string CKzComposite::GetBaseFileName(const std::string& path) {
    std::size_t sep = path.find_last_of(":\\/");
    std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    name = codepage::upper(name);
    static const char* const kExts[] = {".DBF", ".NDX", ".NTX", ".IDX", ".MDX", ".CDX"};
    for (const char* ext : kExts) {
        std::size_t n = std::strlen(ext);
        if (name.size() >= n && name.compare(name.size() - n, n, ext) == 0) {
            name.resize(name.size() - n);
            // One extension goes at most: "A.NDX.DBF" gives "A.NDX". An extension not listed stays
            // in the name.
            break;
        }
    }
    return name;
}

}  // namespace kz
