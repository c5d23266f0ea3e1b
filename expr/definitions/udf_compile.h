#pragma once
// Declaring and compiling a user-defined function: the declaration
// "NAME(N_AMOUNT, C_TEXT)" gives the name and the typed arguments; the body
// is compiled over the arguments alone, and its field references become
// argument references.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kz {
class CKzComposite;
}

namespace kz::expr {

class UdfList;
struct UdfEntry;

// Declaration codes.
enum UdfDeclarationError : int {
    UdfDeclOk = 0,
    UdfDeclNameInUse = 1,
    UdfDeclNoOpenParen = 2,
    UdfDeclInvalidArgument = 3,
    UdfDeclNoCloseParen = 4,
    UdfDeclInvalidName = 5,
    UdfDeclArgumentInUse = 6,
    UdfDeclNoMemory = 7,
    UdfDeclMissingArgument = 8,
    UdfDeclNameNotUnique = 9,
};

// The definition error code (definition_errors.h) that shows a declaration
// code.
int udfDeclarationToDefinitionError(int code);

// What a declaration gives: the function's name and its typed arguments.
struct UdfDeclaration {
    std::string name;                               // cut to 20 characters
    std::vector<std::string> argumentNames;         // upper-cased, without the type prefix
    std::vector<std::uint32_t> argumentFieldTypes;  // value-type bits of each argument
    std::vector<std::uint8_t> argumentTypes;        // count byte, then type codes
};

// Checks a declaration. With self given (a function that has an id), the
// name must not be another function's or a built-in's, nor share its first
// four characters with one. Answers a declaration code; position receives
// the offset of the trouble.
int parseUdfDeclaration(std::string_view text, const UdfList& udfs, const UdfEntry* self, UdfDeclaration& out,
                        int& position);

// Rewrites a compiled body: field references (OpPushField) become argument
// references (OpPushParameter); previous-value references
// (OpPushPreviousField) become OpPushPreviousParameter and mark the
// argument's type code with 0x20.
void markUdfArguments(std::vector<std::uint8_t>& code, std::vector<std::uint8_t>& argumentTypes);

// Declares and compiles a function of the model's list (modelUdfs): on
// success its name, declaration, argument list, result type and code are
// set. Answers 0, a definition error code of the declaration (with
// position in the declaration) or the compiler's code (position in the
// body). The report's field list is put back whatever happens.
int compileUdf(CKzComposite& model, UdfEntry& udf, std::string_view declaration, std::string_view body, int& position);

}  // namespace kz::expr
