/*
 * Checks the table of built-in functions and the name and prototype helpers around it, without
 * compiling an expression. A row's index doubles as the function code, so the tests address rows
 * by fixed numbers and the two name searches return such an index, or -1. The last test turns to
 * the byte code and checks how long single instructions are.
 */
#include "expr/builtins/builtin_table.h"

#include <gtest/gtest.h>

#include "expr/run/code_format.h"

namespace kz::expr {
namespace {

// Codes are positions, so a reserved row keeps its place with an empty name. Only a null name, at
// 138, ends the table.
TEST(BuiltinTable, RowsReservedAndTerminator) {
    const BuiltinFuncEntry* t = builtinTable();
    EXPECT_STREQ(t[0].name, "MIN");
    EXPECT_STREQ(t[137].name, "REPORTPAGE");
    EXPECT_EQ(t[138].name, nullptr);
    for (int code : {83, 85, 89, 91, 99, 105, 106, 118}) {
        EXPECT_STREQ(t[code].name, "") << code;
        EXPECT_EQ(t[code].syntaxTextId, -1) << code;
        EXPECT_EQ(t[code].argumentList, nullptr) << code;
    }
    // The unnamed DTEADD forms are complete rows.
    EXPECT_STREQ(t[123].name, "");
    EXPECT_EQ(t[123].resultType, kResultDateTime);
    EXPECT_EQ(t[124].resultType, kResultTime);
    EXPECT_EQ(t[58].argumentList[0], 0xFF);  // INLIST repeats one kind
    EXPECT_EQ(t[62].argumentList[0], 0x00);  // CASE rules
    EXPECT_EQ(t[30].resultType, kResultLogical);
}

// Both editions share one numbering: row 83 is reserved by default and LIKE here, while rows 74
// and 128 are empty.
TEST(BuiltinTable, SqlEditionDiffers) {
    const BuiltinFuncEntry* s = builtinTable(Edition::Sql);
    EXPECT_STREQ(s[83].name, "LIKE");
    EXPECT_STREQ(s[118].name, "ISNULL");
    EXPECT_STREQ(s[74].name, "");
    EXPECT_STREQ(s[128].name, "");
    EXPECT_EQ(s[29].argumentList[1], kArgNothing);
    EXPECT_EQ(findBuiltinExact("DELETED", Edition::Sql), -1);
    EXPECT_EQ(findBuiltinExact("LIKE", Edition::Xbase), -1);
}

// An abbreviation must be the beginning of a name: MINI runs past MIN and fails. MONT gives row
// 25, but MON, which also begins MONLEN and MONSBTWN, gives nothing.
TEST(BuiltinTable, NameLookup) {
    EXPECT_EQ(findBuiltinExact("MIN"), 0);
    EXPECT_EQ(findBuiltinExact("mini"), -1);
    EXPECT_EQ(findBuiltinAbbreviation("MINI"), -1);
    EXPECT_EQ(findBuiltinAbbreviation("MONT"), 25);
    EXPECT_EQ(findBuiltinAbbreviation("MON"), -1);
    EXPECT_EQ(findBuiltinAbbreviation("CAPF"), 61);
    EXPECT_EQ(findBuiltinExact(""), -1);  // reserved rows are never found
}

TEST(BuiltinTable, Prototypes) {
    const BuiltinFuncEntry* t = builtinTable();
    EXPECT_EQ(formatPrototype("MIN", t[0].argumentList), "MIN(num,num)");
    EXPECT_EQ(formatPrototype("AT", t[7].argumentList), "AT(char,char,opt num)");
    EXPECT_EQ(formatPrototype("INLIST", t[58].argumentList), "INLIST(value...)");
    EXPECT_EQ(formatPrototype("CASE", t[62].argumentList), "CASE(value...)");
    EXPECT_EQ(formatPrototype("RECNO", t[29].argumentList), "RECNO(opt table)");
    EXPECT_EQ(formatPrototype("DTEADD", t[119].argumentList), "DTEADD(interval,num,dt)");
    EXPECT_EQ(formatPrototype("DATE", t[18].argumentList), "DATE()");
    EXPECT_EQ(formatPrototype("F", nullptr), "F()");
    // The first byte is the count and the kinds follow it. Forty arguments would overrun the
    // limit, so the text is cut at 79 characters.
    std::uint8_t many[41] = {40};
    for (int i = 1; i <= 40; ++i) many[i] = 0x84;
    EXPECT_EQ(formatPrototype("LONGNAME", many).size(), 79u);
}

TEST(CodeFormat, InstructionLengths) {
    // One opcode byte, a four-byte length of 3 that counts the closing zero, and three bytes of
    // text make 8.
    const std::uint8_t text[] = {OpPushText, 3, 0, 0, 0, 'A', 'B', 0};
    EXPECT_EQ(instructionLength(text), 8u);
    EXPECT_EQ(fixedInstructionLength(OpPushNumber), 10);
    EXPECT_EQ(fixedInstructionLength(OpCallUdf), 6);
    EXPECT_EQ(fixedInstructionLength(OpPushDateTime), 13);
    EXPECT_EQ(fixedInstructionLength(OpPushKeyword), 3);
    EXPECT_EQ(fixedInstructionLength(38), 0);
    EXPECT_EQ(fixedInstructionLength(45), 0);
    EXPECT_EQ(fixedInstructionLength(OpAdd), 1);
}

}  // namespace
}  // namespace kz::expr
