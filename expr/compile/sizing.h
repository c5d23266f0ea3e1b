#pragma once
// The compile-time sizing pass: walks compiled code on a stack of sizing
// cells that describe values (type, width, decimals, picture) instead of
// holding them, and writes the result's default format into the field
// entry. Built-in size routines (see builtin_table.h) take no parameters:
// they reach the running pass through the free functions below, pop their
// argument cells (the last argument on top) and push exactly one cell.
#include <cstddef>
#include <cstdint>

namespace kz {
class CKzComposite;
struct FieldEntry;
}  // namespace kz

namespace kz::expr {

// Kinds of a sizing cell (bits 0-14); bit 15 marks a constant whose value
// is known.
enum CellKind : std::int32_t {
    CellNumber = 1,
    CellDate = 2,
    CellCharacter = 3,  // also memo
    CellLogical = 4,
    CellTableAlias = 5,
    CellAbsent = 6,
    CellDateTime = 7,
    CellTime = 8,
    CellKeyword = 9,
};
constexpr std::int32_t kCellConstant = 0x8000;
constexpr std::int32_t kCellKindMask = 0x7FFF;

// One cell of the sizing pass's stack: what is known of a value without
// computing it (kind, picture, width, decimals, a constant's value).
struct ExprStackCell {
    std::int32_t kind = 0;
    std::uint32_t picture = 0;
    std::uint32_t timePicture = 0;
    std::int32_t length = 0;  // character length, 0 unknown
    std::int32_t width = 0;   // display width in characters
    std::uint8_t decimals = 0;
    std::uint8_t intDigits = 0;  // a minus sign counts as one
    double value = 0;            // known constant value

    int baseKind() const { return kind & kCellKindMask; }
    bool isConstant() const { return (kind & kCellConstant) != 0; }
};

// Picture words.
constexpr std::uint32_t kPicNumber = 0x3005;
constexpr std::uint32_t kPicCharacter = 0x11;
constexpr std::uint32_t kPicMemo = 0x140;
constexpr std::uint32_t kPicLogical = 0x11;
constexpr std::uint32_t kPicDate = 0xA100;
constexpr std::uint32_t kPicDateVariant = 0xA110;
constexpr std::uint32_t kPicDateTimeTime = 0x8030;
constexpr std::uint32_t kPicTime = 0x0100;
constexpr std::uint32_t kPicTimeTime = 0x8000;

// ---- Operations on the running sizing pass (for size routines) ----------
// All of them do nothing when no pass runs or the cell stack overflowed.

// Pushes and pops a cell; popCell answers false (and a zeroed cell) when the
// stack is empty or overflowed.
void pushCell(const ExprStackCell& cell);
bool popCell(ExprStackCell& cell);
// The cell n below the top (0 the top) without popping; nullptr when absent.
const ExprStackCell* peekCell(int n);

// Push the cell of a result of one kind with its default picture and
// width: a number (its digits kept below 20 in all), text, a character
// value, a memo, a date, a date-time, a time, a logical value, and the
// keyword argument of the interval and time-picture functions.
void pushNumberCell(int intDigits, int decimals, std::uint32_t picture);
void pushDefaultNumberCell(int intDigits, int decimals);
void pushTextCell(int width, int length, std::uint32_t picture);
void pushCharCell(int width, int length);
void pushMemoCell(int width, int length);
void pushDateCell(bool variant = false);
void pushDateTimeCell();
void pushTimeCell();
void pushLogicalCell();
void pushKeywordCell(int kind, int code);
// Pops the top cell and pushes it back without the constant bit.
void unmarkConstant();
// A logical cell becomes a number of one digit (constant value 1.0 when
// it was non-zero); other cells are left alone.
void logicalToNumberCell(ExprStackCell& cell);

// The argument count of the call being sized (the byte after OpCallBuiltin).
int sizingArgumentCount();
// Whether the instruction before the call left a logical value.
bool sizingLastResultLogical();
// The longest character value (254, or 512 with long character values).
int sizingMaxText();
// The record model being sized against; nullptr when no pass runs.
CKzComposite* sizingModel();
// The display width of logical values of the document.
int logicalDisplayWidth();

// Number-picture merge rule of the arithmetic operators.
std::uint32_t mergeNumberPictures(int opcode, std::uint32_t left, std::uint32_t right);

// ---- The pass itself -----------------------------------------------------

// Sizes the code and writes the entry's picture, second picture (only when
// its current one is above 0x8000), decimals, display width and stored
// character length. Always 0: every trouble ends in the default format of
// the entry's type.
int computeExpressionWidth(CKzComposite& model, const std::uint8_t* code, std::size_t codeLength, FieldEntry& entry);
// Runs the pass but keeps the entry's picture, decimals and display width.
int validateExpressionWidth(CKzComposite& model, const std::uint8_t* code, std::size_t codeLength, FieldEntry& entry);
// The default format of the entry's type.
void setDefaultFormat(CKzComposite& model, FieldEntry& entry);

}  // namespace kz::expr
