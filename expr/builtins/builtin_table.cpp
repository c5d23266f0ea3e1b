#include "expr/builtins/builtin_table.h"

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
        type = stringTableString(1607);
    } else {
        switch (k) {
        case 0x01: type = stringTableString(1603); break;
        case 0x04: type = stringTableString(1602); break;
        case 0x05: type = stringTableString(1605); break;
        case 0x07: type = stringTableString(1604); break;
        case 0x08: type = stringTableString(1606); break;
        case 0x16:
        case 0x17: type = stringTableString(1612); break;
        case 0x1A: type = stringTableString(1611); break;
        default: type = stringTableString(1608); break;
        }
    }
    if (!(kind & kArgOptional)) return type;
    std::string marker = stringTableString(1601);
    return stringTableString(1600) == "1" ? marker + type : type + marker;
}

std::string formatPrototype(std::string_view name, const std::uint8_t* list) {
    constexpr std::size_t kLimit = 79;
    std::string out;
    appendWithin(out, name, kLimit);
    appendWithin(out, "(", kLimit);
    if (list) {
        std::uint8_t count = list[0];
        if (count == 0) {
            appendWithin(out, stringTableString(1608), kLimit);
            appendWithin(out, "...", kLimit);
        } else if (count >= 0x80) {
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
