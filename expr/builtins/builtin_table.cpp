/*
 * Finds rows of the built-in function table by code or by name and builds the prototype text of a
 * function. The two name searches walk the edition's table up to its nullptr name and answer a
 * code, which builtinEntry turns into the row. formatPrototype reads an argument list through
 * argumentTypeName, whose texts come from the string table, and appendWithin cuts the result at
 * the limit.
 */
#include "expr/builtins/builtin_table.h"

#include "expr/expr_strings.h"
#include "platform/codepage/codepage.h"
#include "platform/strings/string_table.h"

namespace kz::expr {

namespace {

void appendWithin(std::string& out, std::string_view piece, std::size_t limit) {
    for (char c : piece) {
        if (out.size() >= limit) return;
        out.push_back(c);
    }
}

}  // namespace

const BuiltinFuncEntry* builtinEntry(int code, Edition edition) {
    // Index 138, the terminating row, is refused too, so a row handed out has a non-null name.
    if (code < 0 || code > kHighestBuiltinCode) return nullptr;
    return &builtinTable(edition)[code];
}

int findBuiltinExact(std::string_view name, Edition edition) {
    const BuiltinFuncEntry* t = builtinTable(edition);
    for (int code = 0; t[code].name; ++code)
        if (t[code].name[0] && codepage::equalNoCase(t[code].name, name)) return code;
    return -1;
}

int findBuiltinAbbreviation(std::string_view name, Edition edition) {
    if (name.size() < 4) return -1;
    const BuiltinFuncEntry* t = builtinTable(edition);
    for (int code = 0; t[code].name; ++code) {
        std::string_view row = t[code].name;
        // The size test comes first: SUBSTRX is longer than SUBSTR and must not match it.
        if (row.size() >= name.size() && codepage::equalNoCase(row.substr(0, name.size()), name)) return code;
    }
    return -1;
}

std::string argumentTypeName(std::uint8_t kind) {
    std::string type;
    std::uint8_t k = kind & kResultKindMask;
    if ((kind & kArgKindMask) == kArgNothing && !(kind & kResultLogicalBit)) {
        type.clear();
    } else if (kind & kResultLogicalBit) {
        type = stringTableString(kStrTypeLogical);
    } else {
        switch (k) {
        case 0x01: type = stringTableString(kStrTypeNumber); break;
        case 0x04: type = stringTableString(kStrTypeCharacter); break;
        case 0x05: type = stringTableString(kStrTypeField); break;
        case 0x07: type = stringTableString(kStrTypeDate); break;
        case 0x08: type = stringTableString(kStrTypeTable); break;
        case 0x16:
        case 0x17: type = stringTableString(kStrTypeDateTime); break;
        case 0x1A: type = stringTableString(kStrTypeInterval); break;
        default: type = stringTableString(kStrTypeValue); break;
        }
    }
    if (!(kind & kArgOptional)) return type;
    std::string marker = stringTableString(kStrOptionalMarker);
    return stringTableString(kStrOptionalFirst) == "1" ? marker + type : type + marker;
}

std::string formatPrototype(std::string_view name, const std::uint8_t* list) {
    // The closing bracket counts as well, so a text that has already reached 79 characters ends
    // without it.
    constexpr std::size_t kLimit = 79;
    std::string out;
    appendWithin(out, name, kLimit);
    appendWithin(out, "(", kLimit);
    if (list) {
        std::uint8_t count = list[0];
        if (count == 0) {
            appendWithin(out, stringTableString(kStrTypeValue), kLimit);
            appendWithin(out, "...", kLimit);
        } else if (count >= 0x80) {
            // A repeating group shows its first kind: the list 0xFF, 0x10 gives one type name and
            // three dots.
            appendWithin(out, argumentTypeName(list[1]), kLimit);
            appendWithin(out, "...", kLimit);
        } else {
            for (int i = 0; i < count; ++i) {
                if (i) appendWithin(out, ",", kLimit);
                appendWithin(out, argumentTypeName(list[1 + i]), kLimit);
            }
        }
    }
    appendWithin(out, ")", kLimit);
    return out;
}

}  // namespace kz::expr
