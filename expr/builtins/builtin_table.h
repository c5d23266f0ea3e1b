#pragma once
// The built-in function table: one row per function; the row number is the
// function code that compiled code carries after OpCallBuiltin. Constant
// data: nothing writes to it at run time.
#include <cstdint>
#include <string>
#include <string_view>

#include "services/edition.h"

namespace kz::expr {

// Evaluation and size routines take no parameters: an evaluation routine
// reaches the running interpreter through activeInterpreter()
// (expr/run/interpreter.h), pops its arguments (the last one on top), pushes
// exactly one result and answers 0 or a code that ends the evaluation. A
// size routine does the same on the sizing cells of the running sizing pass.
using BuiltinEvalFn = int (*)();
using BuiltinSizeFn = int (*)();

// One row of the built-in function table: the function's name, its
// syntax line and help ids, result and argument types, and its routines.
struct BuiltinFuncEntry {
    // Upper-case name; "" marks a reserved row (or the unnamed DTEADD
    // forms 123 and 124); nullptr ends the table.
    const char* name;
    std::int32_t syntaxTextId;  // string-table id of the syntax line; -1 reserved
    std::int32_t helpId;        // help-context id; 0 reserved
    std::uint8_t resultType;    // low six bits the value kind, 0x40 logical
    // Count byte followed by kind bytes: 1..127 a fixed list; 0x80..0xFF a
    // repeating group of 256 - count kinds; 0 the CASE rules. nullptr in
    // reserved rows.
    const std::uint8_t* argumentList;
    BuiltinEvalFn evaluate;
    BuiltinSizeFn size;
    std::uint8_t indexFlag;  // 1: may stand in an index key expression
};

using kz::Edition;

// Rows of each edition's table, and the highest function code.
constexpr int kBuiltinRowCount = 138;
constexpr int kHighestBuiltinCode = 137;

// The table of an edition: rows 0..137 and a terminating row (name nullptr).
const BuiltinFuncEntry* builtinTable(Edition edition = Edition::Xbase);

// Row of a code in the edition's table; nullptr when the code is outside
// 0..137.
const BuiltinFuncEntry* builtinEntry(int code, Edition edition = Edition::Xbase);

// Result type bytes.
constexpr std::uint8_t kResultNumber = 0x01;
constexpr std::uint8_t kResultCharacter = 0x04;
constexpr std::uint8_t kResultDate = 0x07;
constexpr std::uint8_t kResultAsLastArgument = 0x12;
constexpr std::uint8_t kResultQueryMarker = 0x15;
constexpr std::uint8_t kResultDateTime = 0x16;
constexpr std::uint8_t kResultTime = 0x17;
constexpr std::uint8_t kResultLogicalBit = 0x40;
constexpr std::uint8_t kResultLogical = 0x41;
constexpr std::uint8_t kResultKindMask = 0x3F;

// Argument kind bytes: low five bits the kind, 0x80 optional, 0x20 a bare
// field whose previous value the run keeps.
constexpr std::uint8_t kArgKindMask = 0x1F;
constexpr std::uint8_t kArgOptional = 0x80;
constexpr std::uint8_t kArgKeepsPrevious = 0x20;
constexpr std::uint8_t kArgNumber = 0x01;
constexpr std::uint8_t kArgCharacter = 0x04;
constexpr std::uint8_t kArgFieldName = 0x05;
constexpr std::uint8_t kArgNothing = 0x06;
constexpr std::uint8_t kArgDate = 0x07;
constexpr std::uint8_t kArgTableAlias = 0x08;
constexpr std::uint8_t kArgAnyValue = 0x09;
constexpr std::uint8_t kArgNoMemoNoAlias = 0x10;
constexpr std::uint8_t kArgNoAlias = 0x11;
constexpr std::uint8_t kArgSameAsPrevious = 0x12;
constexpr std::uint8_t kArgSqlAny = 0x14;
constexpr std::uint8_t kArgDateOrTime = 0x16;
constexpr std::uint8_t kArgDateTimeOrTime = 0x17;
constexpr std::uint8_t kArgInterval = 0x1A;
constexpr std::uint8_t kArgTimePicture = 0x1B;

// Codes the rest of the system names.
enum BuiltinCode : int {
    FnPageno = 28,
    FnRecno = 29,
    FnIif = 56,
    FnInlist = 58,
    FnCase = 62,
    FnError = 63,
    FnPrevious = 68,
    FnCopy = 69,
    FnQuery = 70,
    FnClookup = 100,
    FnDlookup = 101,
    FnLlookup = 102,
    FnNlookup = 103,
    FnSqlexp = 105,  // the SQL edition's row
    FnDteadd = 119,
    FnDteaddDateTime = 123,
    FnDteaddTime = 124,
    FnDtlookup = 128,
    FnPercomp = 134,
    FnLastpage = 136,
    FnReportpage = 137,
};

// Name look-up over the built-in rows only (the record model adds the user
// functions, see FindFunction). The name arrives upper-cased.
// Exact pass: the first row whose name equals the name, case ignored.
int findBuiltinExact(std::string_view name, Edition edition = Edition::Xbase);
// Abbreviation pass, for names of four or more characters: the first row
// whose name begins with the given name, case ignored. -1 when none.
int findBuiltinAbbreviation(std::string_view name, Edition edition = Edition::Xbase);

// Type name of an argument kind or result byte as shown in prototypes,
// with the optional marker placed as the string table says.
std::string argumentTypeName(std::uint8_t kind);

// "NAME(type,type,...)" for a name and an argument list (nullptr: a user
// function without a parameter list), cut at 79 characters.
std::string formatPrototype(std::string_view name, const std::uint8_t* argumentList);

}  // namespace kz::expr
