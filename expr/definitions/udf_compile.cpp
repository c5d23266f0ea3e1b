/*
 * Turns a declaration and a body into a callable user-defined function. The declaration is parsed
 * into a name and typed arguments, which become temporary fields that replace the report's own
 * while the expression compiler runs on the body. Field references in the resulting code then
 * become argument references, and the entry receives its code, texts and type bits. The order
 * matters: the model's fields are swapped back before the compiler's result is looked at, and the
 * entry's old name and arguments return if compilation failed.
 */
#include "expr/definitions/udf_compile.h"

#include <cctype>
#include <memory>
#include <utility>

#include "expr/builtins/builtin_table.h"
#include "expr/run/code_format.h"
#include "expr/compile/compile.h"
#include "expr/definitions/definition_errors.h"
#include "expr/run/interpreter_model.h"
#include "expr/definitions/udf.h"
#include "model/composite.h"
#include "platform/codepage/codepage.h"

namespace kz::expr {

namespace {

// Dependency bits a function's body passes on to its callers: previous
// values, totals, the composite record number and page numbers.
constexpr std::uint32_t kUdfDependencyMask = 0x01 | 0x40 | 0x400 | 0x800;

// Letters of the program's character set, whatever the process locale.
bool isLetter(char c) { return codepage::isAlpha(static_cast<unsigned char>(c)); }
// Widening through unsigned char hands characters above 0x7F to the character set test as 128 to
// 255 rather than as negative numbers.
bool isNameChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return c == '_' || codepage::isAlpha(u) || (u >= '0' && u <= '9');
}
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A name taken by a built-in or another function, exactly or (four or more
// characters) as the beginning of one.
bool takenExactly(std::string_view name, const UdfList& udfs, const UdfEntry* self) {
    if (findBuiltinExact(name) >= 0) return true;
    const UdfEntry* u = udfs.findByName(name);
    // A function being compiled again may keep its own name, so a match with itself is no clash.
    return u && u != self;
}

bool takenByPrefix(std::string_view prefix, const UdfList& udfs, const UdfEntry* self) {
    if (takenExactly(prefix, udfs, self)) return true;
    if (prefix.size() < 4) return false;
    if (findBuiltinAbbreviation(prefix) >= 0) return true;
    // The list is walked here instead of calling findByAbbreviation, which gives just the first
    // match: that could be self and hide a second function with the same beginning.
    for (std::size_t i = 0; i < udfs.size(); ++i) {
        const UdfEntry& u = udfs.at(i);
        if (&u != self && u.name.size() >= prefix.size() &&
            codepage::equalNoCase(std::string_view(u.name).substr(0, prefix.size()), prefix))
            return true;
    }
    return false;
}

// Ties the letter before an argument's underscore to the field type bits used while compiling and
// to the type code stored in the function's argument list. Character has no type bit of its own,
// hence 0.
struct TypePrefix {
    char letter;
    std::uint32_t fieldType;
    std::uint8_t code;
};
constexpr TypePrefix kPrefixes[] = {
    {'A', kFieldDateTime, 0x16},
    {'D', kFieldDate, 0x07},
    {'L', kFieldLogical, 0x41},
    {'M', kFieldMemo, 0x09},
    {'N', kFieldNumeric, 0x01},
    {'T', kFieldTime, 0x17},
    {'C', 0, 0x04},
};

}  // namespace

// Maps parser codes to the codes shown to the user; a code without a case becomes a syntax error.
int udfDeclarationToDefinitionError(int code) {
    switch (code) {
    case UdfDeclOk: return kDefOk;
    case UdfDeclNameInUse: return kErrNameInUse;
    case UdfDeclNoOpenParen: return kErrNoOpenParen;
    case UdfDeclInvalidArgument: return kErrInvalidArgName;
    case UdfDeclNoCloseParen: return kErrNoCloseParen;
    case UdfDeclInvalidName: return kErrInvalidFunctionName;
    case UdfDeclArgumentInUse: return kErrArgNameInUse;
    case UdfDeclNoMemory: return kErrNoMemory;
    case UdfDeclMissingArgument: return kErrMissingArgument;
    case UdfDeclNameNotUnique: return kErrNameNotUnique;
    default: return kErrSyntax;
    }
}

int parseUdfDeclaration(std::string_view text, const UdfList& udfs, const UdfEntry* self, UdfDeclaration& out,
                        int& position) {
    out = UdfDeclaration{};
    position = 0;
    std::size_t open = text.find('(');
    if (open == std::string_view::npos) {
        position = int(text.size());
        return UdfDeclNoOpenParen;
    }
    std::size_t s = 0, e = open;
    while (s < e && isBlank(text[s])) ++s;
    while (e > s && isBlank(text[e - 1])) --e;
    if (s == e) return UdfDeclInvalidName;
    // The whole name is checked before it is cut to 20 characters, so a bad character further on
    // is still refused, as is a blank inside the name.
    for (std::size_t k = s; k < e; ++k)
        if (!isNameChar(text[k])) {
            position = int(k);
            return UdfDeclInvalidName;
        }
    std::string name = codepage::upper(text.substr(s, std::min<std::size_t>(e - s, 20)));
    // Without self the declaration is only parsed, and clashes with other names go unreported.
    if (self) {
        if (takenExactly(name, udfs, self)) {
            position = int(s);
            return UdfDeclNameInUse;
        }
        // Four characters are enough to abbreviate a function, so REVENUE is refused when REVERSE
        // exists: REVE would fit both.
        if (takenByPrefix(std::string_view(name).substr(0, std::min<std::size_t>(4, name.size())), udfs, self)) {
            position = int(s);
            return UdfDeclNameNotUnique;
        }
    }
    out.name = name;

    // The parameter list, upper-cased and without trailing blanks.
    std::string params = codepage::upper(text.substr(open + 1));
    while (!params.empty() && isBlank(params.back())) params.pop_back();
    // The closing parenthesis must be the last character apart from blanks; text after it gives
    // this error too.
    if (params.empty() || params.back() != ')') {
        position = int(text.size());
        return UdfDeclNoCloseParen;
    }
    params.pop_back();
    std::size_t base = open + 1;
    std::string_view rest = params;
    // A blank list means no arguments. Once something is there, each comma needs an argument on
    // both sides, so F(N_A,) ends in the missing argument error.
    bool any = rest.find_first_not_of(" \t") != std::string_view::npos;
    std::size_t at = 0;
    while (any) {
        std::size_t comma = rest.find(',', at);
        std::size_t stop = comma == std::string_view::npos ? rest.size() : comma;
        std::size_t ps = at, pe = stop;
        while (ps < pe && isBlank(rest[ps])) ++ps;
        while (pe > ps && isBlank(rest[pe - 1])) --pe;
        // Offsets in the list are turned back into offsets in the declaration. In ADD(N_X, C_Y)
        // base is 4 and the second argument starts at 5 in the list, so position is 9.
        position = int(base + ps);
        if (ps == pe) return UdfDeclMissingArgument;
        // Eleven characters are the two of the type prefix and nine of the name; the rest is
        // dropped unchecked. Arguments that differ only after the ninth character therefore
        // collide below.
        std::string_view p = rest.substr(ps, std::min<std::size_t>(pe - ps, 11));
        const TypePrefix* type = nullptr;
        for (const auto& t : kPrefixes)
            if (p[0] == t.letter) type = &t;
        bool ok = type && p.size() >= 3 && p[1] == '_' && isLetter(p[2]);
        for (std::size_t k = 3; ok && k < p.size(); ++k) ok = isNameChar(p[k]);
        if (!ok) return UdfDeclInvalidArgument;
        std::string argName(p.substr(2));
        // Names are compared without their prefix, so N_X and C_X cannot stand together.
        for (const auto& n : out.argumentNames)
            if (n == argName) return UdfDeclArgumentInUse;
        out.argumentNames.push_back(argName);
        out.argumentFieldTypes.push_back(type->fieldType);
        out.argumentTypes.push_back(type->code);
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    position = 0;
    // Without arguments the list still holds one code, the one for nothing. Otherwise the count
    // goes in front: N_X, C_Y gives {2, 1, 4}.
    if (out.argumentNames.empty()) {
        out.argumentTypes = {1, kArgNothing};
    } else {
        out.argumentTypes.insert(out.argumentTypes.begin(), std::uint8_t(out.argumentNames.size()));
    }
    return UdfDeclOk;
}

void markUdfArguments(std::vector<std::uint8_t>& code, std::vector<std::uint8_t>& argumentTypes) {
    std::size_t pos = 0;
    while (pos < code.size()) {
        std::uint8_t op = code[pos];
        if (op == OpEnd) return;
        if (op == OpPushText && pos + 5 > code.size()) return;
        std::size_t len = instructionLength(code.data() + pos);
        if (len == 0 || pos + len > code.size()) return;
        // Only the opcode byte changes. The operand can stay because the body was compiled over
        // the arguments alone, so a field's number is also its argument's number.
        if (op == OpPushField) {
            code[pos] = OpPushParameter;
        } else if (op == OpPushPreviousField) {
            code[pos] = OpPushPreviousParameter;
            std::uint32_t n = readU32(code.data() + pos + 1);
            // The count byte shifts the codes by one: a previous-value reference to argument 0
            // turns {2, 1, 4} into {2, 0x21, 4}.
            if (1 + n < argumentTypes.size()) argumentTypes[1 + n] |= kArgKeepsPrevious;
        }
        pos += len;
    }
}

int compileUdf(CKzComposite& model, UdfEntry& udf, std::string_view declaration, std::string_view body, int& position) {
    UdfList& udfs = modelUdfs(model);
    UdfDeclaration decl;
    int rc = parseUdfDeclaration(declaration, udfs, &udf, decl, position);
    if (rc) return udfDeclarationToDefinitionError(rc);

    // The body sees only the arguments: the report's field list is set
    // aside for the compilation.
    std::vector<std::unique_ptr<FieldEntry>> arguments;
    // The fields are created in declaration order, which is what lets their numbers serve as
    // argument numbers later.
    for (std::size_t k = 0; k < decl.argumentNames.size(); ++k) {
        auto e = std::make_unique<FieldEntry>();
        e->name = decl.argumentNames[k];
        e->tableSlot = 0;
        e->fieldFlags = kFfUserDefined | decl.argumentFieldTypes[k];
        e->displayWidth = (decl.argumentFieldTypes[k] & (kFfNumeric | kFfLogical)) ? 10 : 254;
        arguments.push_back(std::move(e));
    }
    // From here until the second swap the report's fields live in the local vector, so a return in
    // between would destroy them. The index flag goes with the list and is lowered and put back
    // alongside it.
    std::swap(model.fields, arguments);
    bool indexBuilt = model.fieldIndexArrayBuilt;
    model.fieldIndexArrayBuilt = false;

    // The compiler reads the candidate's argument list from the function,
    // and finds it under its new name, so that the body may call it.
    auto savedTypes = udf.argumentTypes;
    auto savedCount = udf.argumentCount;
    std::string savedName = udf.name;
    udf.argumentTypes = decl.argumentTypes;
    udf.argumentCount = std::int32_t(decl.argumentNames.size());
    udf.name = decl.name;
    CompileOutput out;
    rc = compileExpression(model, body, out, nullptr, udf.id);
    std::vector<std::uint8_t> code;
    // The compiled bytes lie in the model's code area, so the function takes its own copy.
    if (rc == 0) code.assign(codeArea(model), codeArea(model) + out.codeLength);

    std::swap(model.fields, arguments);
    model.fieldIndexArrayBuilt = indexBuilt;
    // Nothing else in the entry has been touched yet, so these three members are all that must be
    // put back. The old code, body and type word remain in force.
    if (rc) {
        udf.argumentTypes = savedTypes;
        udf.argumentCount = savedCount;
        udf.name = std::move(savedName);
        position = out.position;
        return rc;
    }
    // Runs after the new argument list is in the entry, since it may add the previous-value mark
    // to its codes.
    markUdfArguments(code, udf.argumentTypes);
    udf.code = std::move(code);
    udf.declaration = std::string(declaration.substr(0, 256));
    udf.body = std::string(body);
    // The type word carries the result type, the dependency bits of the
    // body (previous values, totals, record and page numbers), which every
    // caller inherits, and the look-up attribute the analysis found.
    std::uint32_t type = out.typeFlags & kUdfTypeMask;
    const std::uint32_t kept = kUdfTypeMask | kUdfDependencyMask | kUdfAttribute;
    // Bits outside the mask, such as the used bit and the work marks, survive. The attribute is
    // taken from the compile state only if that state belongs to this function.
    udf.typeWord = (udf.typeWord & ~kept) | (out.typeFlags & (kUdfTypeMask | kUdfDependencyMask)) |
                   (compileState(model).udfId == udf.id ? compileState(model).udfFlags & kUdfAttribute : 0u);
    // The first matching bit decides, and a result with no type bit is character.
    udf.resultType = (type & kFieldNumeric)    ? 0x01
                     : (type & kFieldLogical)  ? 0x41
                     : (type & kFieldDate)     ? 0x07
                     : (type & kFieldDateTime) ? 0x16
                     : (type & kFieldTime)     ? 0x17
                     : (type & kFieldMemo)     ? 0x09
                                               : 0x04;
    position = 0;
    return 0;
}

}  // namespace kz::expr
