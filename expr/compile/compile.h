#pragma once
// The compile entry of the expression language: every expression of a
// report (calculations, total conditions, parameters, the query, user
// function bodies) is tokenized, parsed to code and analysed here. The
// compiler keeps its state in the record model's expression state; one
// compilation runs at a time and its code is copied away by the caller
// before the next one.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "services/date_text.h"
#include "services/edition.h"
#include "expr/compile/expr_text.h"
#include "expr/compile/tokens.h"

namespace kz {
class CKzComposite;
struct FieldEntry;
struct TableSlot;
}  // namespace kz

namespace kz::expr {

// What the compiler needs to know of one user-defined function.
struct UdfInfo {
    int id = 0;
    std::string_view name;
    // Count byte followed by kind bytes, as the built-in rows; nullptr when
    // the function has no parameter list.
    const std::uint8_t* parameters = nullptr;
    std::uint8_t resultType = 0;  // 1 number, 4 character, 7 date, 9 memo, 0x16, 0x17, 0x41
    std::uint32_t flags = 0;      // value type and attribute bits 0x01 0x40 0x400 0x800 0x1000
    const std::uint8_t* code = nullptr;
    std::size_t codeLength = 0;
};

// The record model's list of user functions, as the user-function code
// keeps it; the compiler reads it through this view.
class UdfCatalog {
public:
    virtual ~UdfCatalog() = default;
    virtual int count() const = 0;
    // The function at a position of the list (list order).
    virtual bool at(int position, UdfInfo& out) const = 0;
    // The function with an id.
    virtual bool byId(int id, UdfInfo& out) const = 0;
};

// The analysis of a compiled code.
struct CodeAnalysis {
    std::size_t codeLength = 0;
    std::uint32_t typeFlags = 0;  // field type bits + attributes 0x01 0x40 0x400 0x800
    int homeTable = 255;
    int totalField = -1;
    // The SQL edition's analysis can refuse a code (SQLEXP() misplaced or
    // rejected by the data source): its error code, 0 none.
    int error = 0;
};

// What the SQL edition's analysis asks of the data layer: whether the
// derived-column text of SQLEXP() is valid for the data source (blanks
// restored; calculation tells a calculation kind). 0 or an error code.
using SqlExpCheck = std::function<int(std::string_view derived, FieldEntry* entry, bool calculation)>;

// Everything one compilation works with: the prepared text, the tokenizer's
// and parser's state, what is being compiled and the analysis of the last
// successful compilation.
struct CompileState {
    PrescannedText text;
    // The longest text taken (a run's filter takes kFilterTextLimit).
    int textLimit = kExprTextLimit;
    // Tokenizer
    bool aliasFirst = false;
    bool checkFlag = true;
    int textRoom = 0;
    int udfTextRoom = 0;
    bool definitionMode = false;
    // Field names resolve among the entries from this index on (a
    // calculation compiled in the context of an entry).
    int fieldListStart = 0;
    const UdfCatalog* udfs = nullptr;
    std::shared_ptr<UdfCatalog> udfCatalog;  // an owned view, when one was made
    // The report's date order and time settings for date literals.
    DateTimeTextSettings dateSettings;
    bool sqlEdition = false;
    // SQL edition: the kind of expression being compiled (1 and 2 the
    // calculation kinds, 4 parameters and the others), whether the report's
    // SQL statement is the user's own (the data layer answers, unset: no),
    // the data layer's SQLEXP() check, and
    // the analysis mode (bit 0x01 check the SQLEXP() text, 0x04 a
    // calculation kind; the record model's re-analysis of stored code uses
    // 2). The declared type is the entry's type before the compilation.
    int sqlKind = 4;
    std::function<bool()> userSqlStatement;
    SqlExpCheck sqlExpCheck;
    int analysisMode = 2;
    std::uint32_t declaredType = 0;
    // Parser
    std::size_t sp = 0;           // parse stack: bytes used
    std::size_t emit = 0;         // code area: bytes used
    std::size_t lastOp = 0;       // offset of the last opcode emitted
    std::size_t savedLastOp = 0;  // ... before the current round of reductions
    bool codeOverflow = false;
    bool stackOverflow = false;
    int error = 0;
    int lastCallClass = 0;
    std::array<std::int32_t, 100> iifStack{};
    int iifTop = -1;
    std::array<std::uint8_t, 256> argTypes{};  // argument count is a byte: room for every argument
    int argTop = -1;
    // What is being compiled.
    FieldEntry* entry = nullptr;
    int udfId = 0;          // 0 none
    int udfResultType = 0;  // the candidate result type of that function
    std::uint32_t udfFlags = 0;
    bool udfFlagsSet = false;
    // Analysis of the last successful compilation.
    CodeAnalysis analysis;
};

// The record model's compile state, made on first use.
CompileState& compileState(CKzComposite& model);

// The edition the program was built as (fixed by its main()); the SQL
// edition qualifies names with a point and analyses SQLEXP().
void setCompilerEdition(CKzComposite& model, Edition edition);

class UdfList;
// The compiler reads the record model's user functions through this list
// (nullptr: none).
void setCompilerUdfList(CKzComposite& model, const UdfList* list);

// ---- Tokenizer -----------------------------------------------------------

// Pre-scans the text into the compile state's working copy: 0,
// kErrUnterminatedString or kErrTextOverflow.
int prescanForCompile(CKzComposite& model, std::string_view text);
// One token from the position of the working copy (see tokens.h).
int getToken(CKzComposite& model, int& pos, TokenValue& value, int& size, bool check);
// Copies a name from the text; answers the position after it.
int scanName(const char* text, int pos, int length, std::string& name);
// Finds the field a name (qualified or not) stands for; true when found,
// with its index in fieldNumber (-1 when ambiguous and check is set).
bool lookupFieldName(CKzComposite& model, std::string_view name, int& fieldNumber, bool check);
// Finds the table an alias names (the text file's alias included); true
// when found, with its table number.
bool findTableAlias(CKzComposite& model, std::string_view name, int& tableNumber);
// The token of a plain logical word (TRUE, YES, ON: TokTrue; FALSE, NO,
// OFF: TokFalse; AND, OR, NOT), or 0 when the name is none of them.
int lookupLogicalWord(std::string_view name);
// Finds a function by its name or, from four characters, its beginning;
// true when found, with a built-in row or minus a user function's id in
// code.
bool findFunction(CKzComposite& model, std::string_view name, int& code);

// ---- Parser --------------------------------------------------------------

// Parses the pre-scanned text into the code area: 0 or an error code with
// the offset of the offending token.
int parseExpression(CKzComposite& model, int& position);
// The code area of the work block and the length used by the last parse.
const std::uint8_t* codeArea(CKzComposite& model);

// ---- Compile entry and analysis -------------------------------------------

// What compileExpression tells its caller: the error position, the code's
// length, its type bits, home table and the total it depends on.
struct CompileOutput {
    int position = 0;
    std::size_t codeLength = 0;
    std::uint32_t typeFlags = 0;
    int homeTable = 255;
    int totalField = -1;
};

// Compiles a text for a field entry, a user function (udfId, its flags and
// result type through the catalog) or neither. On success the code is in
// the code area (codeArea()).
int compileExpression(CKzComposite& model, std::string_view text, CompileOutput& out, FieldEntry* entry = nullptr,
                      int udfId = 0);
// compileExpression for a run's filter, which may be as long as
// kFilterTextLimit allows.
int compileFilterExpression(CKzComposite& model, std::string_view text, CompileOutput& out);

// Walks a code and fills the analysis; writes the attribute bits of the
// field entry being defined when one is given.
void analyzeCode(CKzComposite& model, const std::uint8_t* code, CodeAnalysis& out, FieldEntry* entry = nullptr,
                 int udfId = 0);

// Relation-tree helpers of the analysis.
// The table number of a table slot (kMaxTables when it is none of them).
int findSlotIndex(CKzComposite& model, const TableSlot* slot);
// The table whose records drive a related table: the nearest scanned table
// (or the master) on its way up the relation tree; the master, and a table
// whose level has bit 0x80, answer themselves.
int getControllingTable(CKzComposite& model, int table);
// That table, or its last sibling linked through the same field.
int getControllingSibling(CKzComposite& model, int table);

// Widens two-digit years of the text's date literals in the report's date
// order (the current year decides the century unless force19 is set).
bool expandDateLiterals(CKzComposite& model, std::string& text, bool force19 = false);

// The message "Invalid date" (kStrInvalidDate) when the text is not an
// eight-character date in month-day-year order, else nothing.
std::optional<std::string> validateDateText(std::string_view text);

// Upper-cased, case-insensitive comparison of Windows-1252 names.
bool sameName(std::string_view a, std::string_view b);

}  // namespace kz::expr
