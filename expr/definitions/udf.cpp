/*
 * Keeps the list of user-defined functions and answers questions about their compiled code.
 * Entries are held through owning pointers, so a reference from add() or a lookup stays valid
 * while other entries come and go, until its own entry is removed. The call scans share one
 * bounds-checked walk over the instructions, and the search for PREVIOUS uses them to follow calls
 * from function to function.
 */
#include "expr/definitions/udf.h"

#include <algorithm>

#include "expr/builtins/builtin_table.h"
#include "expr/run/code_format.h"
#include "platform/codepage/codepage.h"

namespace kz::expr {

namespace {

// Calls f(opcode, function word) for each call instruction until the end
// opcode, the end of the code or an invalid instruction.
template <typename F>
bool anyCall(const std::uint8_t* code, std::size_t length, F f) {
    std::size_t pos = 0;
    while (code && pos < length) {
        std::uint8_t op = code[pos];
        if (op == OpEnd) return false;
        // A text instruction needs its opcode and four more bytes before its length is asked for,
        // so a cut-off one ends the walk here.
        if (op == OpPushText && pos + 5 > length) return false;
        std::size_t len = instructionLength(code + pos);
        if (len == 0 || pos + len > length) return false;
        // The function word is the four bytes after the opcode, read only once the whole
        // instruction is known to fit. The first call that f accepts ends the walk.
        if ((op == OpCallBuiltin || op == OpCallUdf) && f(op, readU32(code + pos + 1))) return true;
        pos += len;
    }
    return false;
}

}  // namespace

UdfEntry& UdfList::add() {
    std::int32_t id = 0;
    // Ids 3 and 7 in the list give 8; an empty list gives 1.
    for (const auto& e : entries_) id = std::max(id, e->id);
    auto entry = std::make_unique<UdfEntry>();
    entry->id = id + 1;
    entries_.push_back(std::move(entry));
    return *entries_.back();
}

void UdfList::remove(const UdfEntry* entry) {
    // Matches by address and destroys the entry, so the caller's pointer is dangling afterwards.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.get() == entry; }),
                   entries_.end());
}

const UdfEntry* UdfList::findById(std::int32_t id) const {
    for (const auto& e : entries_)
        if ((e->id & 0x7FFF) == (id & 0x7FFF)) return e.get();
    return nullptr;
}

UdfEntry* UdfList::findById(std::int32_t id) {
    return const_cast<UdfEntry*>(static_cast<const UdfList*>(this)->findById(id));
}

const UdfEntry* UdfList::findByName(std::string_view name) const {
    for (const auto& e : entries_)
        if (kz::codepage::equalNoCase(e->name, name)) return e.get();
    return nullptr;
}

const UdfEntry* UdfList::findByAbbreviation(std::string_view name) const {
    // Under four characters nothing counts as an abbreviation: REV finds nothing, while REVE can
    // find REVENUE.
    if (name.size() < 4) return nullptr;
    for (const auto& e : entries_)
        if (e->name.size() >= name.size() &&
            kz::codepage::equalNoCase(std::string_view(e->name).substr(0, name.size()), name))
            return e.get();
    return nullptr;
}

bool codeCallsBuiltin(const std::uint8_t* code, std::size_t length, int builtinCode) {
    return anyCall(code, length, [&](std::uint8_t op, std::uint32_t word) {
        return op == OpCallBuiltin && int(word & kFunctionCodeMask) == builtinCode;
    });
}

bool codeCallsUdf(const std::uint8_t* code, std::size_t length, std::int32_t udfId) {
    return anyCall(code, length, [&](std::uint8_t op, std::uint32_t word) {
        return op == OpCallUdf && std::int32_t(word & kFunctionCodeMask) == (udfId & 0x7FFF);
    });
}

bool usesPreviousFunction(const std::vector<const std::vector<std::uint8_t>*>& codes, const UdfList& udfs) {
    // The functions reached from the codes, directly or through others.
    std::vector<const UdfEntry*> reached;
    auto reach = [&](const std::vector<std::uint8_t>& code) {
        for (std::size_t i = 0; i < udfs.size(); ++i) {
            const UdfEntry& u = udfs.at(i);
            // Adding a function only once lets the search end even when functions call each other
            // in a circle.
            if (std::find(reached.begin(), reached.end(), &u) == reached.end() &&
                codeCallsUdf(code.data(), code.size(), u.id))
                reached.push_back(&u);
        }
    };
    for (const auto* code : codes) {
        if (!code) continue;
        if (codeCallsBuiltin(code->data(), code->size(), FnPrevious)) return true;
        reach(*code);
    }
    // The list grows while it is walked, so the loop uses an index and reads the size again on
    // each turn; iterators would break when the vector reallocates.
    for (std::size_t i = 0; i < reached.size(); ++i) {
        const UdfEntry* u = reached[i];
        if (codeCallsBuiltin(u->code.data(), u->code.size(), FnPrevious)) return true;
        reach(u->code);
    }
    return false;
}

}  // namespace kz::expr
