/*
 * Builds the model the compiler tests share, customers with orders below them, and wraps the
 * compiler so that a test gets error, position and code in one value. Two helpers walk finished
 * code one instruction at a time, and define() takes a field through the full definition steps.
 */
#include "compile_fixture.h"

#include <gtest/gtest.h>

#include "expr/definitions/field_definition.h"

namespace kz::expr::test {

CompilerModel::CompilerModel() {
    // The order matters: CUST becomes slot 0 and ORD slot 1, numbers that the fields below and the
    // tests rely on.
    addTable("CUST", 0, -1);
    addTable("ORD", 1, 0, true);
    name = addField("NAME", 0, 0, 20);
    amount = addField("AMOUNT", 0, kFfNumeric, 10, 2);
    paid = addField("PAID", 0, kFfLogical, 1);
    due = addField("DUE", 0, kFfDate, 8);
    notes = addField("NOTES", 0, kFfMemo, 10);
    // The second NAME, so tests write CUST->NAME to say which one they mean.
    ordName = addField("NAME", 1, 0, 15);
    qty = addField("QTY", 1, kFfNumeric, 5);
    stamp = addField("STAMP", 1, kFfDateTime, 8);
    clock = addField("CLOCK", 1, kFfTime, 8);
}

int CompilerModel::addTable(const char* alias, int level, int parent, bool scan) {
    int i = model.AddTableSlot();
    TableSlot* s = model.Slot(i);
    s->alias = alias;
    s->level = std::uint8_t(level);
    s->tableNumber = std::uint8_t(i);
    if (scan) s->relationFlags |= kRelScan;
    if (parent >= 0) {
        s->parent = model.Slot(parent);
        // The parent must already have its slot; it points only to the first child added.
        if (!s->parent->firstChild) s->parent->firstChild = s;
    }
    return i;
}

int CompilerModel::addField(const char* fieldName, int table, std::uint32_t type, int width, int decimals) {
    FieldEntry* e = model.AddFieldEntry();
    e->name = fieldName;
    e->tableSlot = std::uint8_t(table);
    e->fieldFlags = type;
    e->width = width;
    e->displayWidth = width;
    e->decimals = std::uint8_t(decimals);
    // Numeric is tested before date; a type matching neither, such as text with type 0, gets 0x11.
    e->picture = (type & kFfNumeric) ? 0x3005 : (type & kFfDate) ? 0xA100 : 0x11;
    return int(model.fieldCount()) - 1;
}

int CompilerModel::addCalculation(const char* calcName, std::uint32_t type) {
    FieldEntry* e = model.AddFieldEntry();
    e->name = calcName;
    // 255 stands for no table, as a calculation has none of its own yet.
    e->tableSlot = 255;
    e->fieldFlags = type | kFfUserDefined | kFfCalculation;
    e->displayWidth = 10;
    return int(model.fieldCount()) - 1;
}

Compiled CompilerModel::compile(const std::string& text, FieldEntry* entry) {
    Compiled c;
    c.error = compileExpression(model, text, c.out, entry);
    c.position = c.out.position;
    if (c.error == 0) {
        const std::uint8_t* code = codeArea(model);
        // The code area belongs to the model, so the bytes are copied out; after an error the code
        // stays empty.
        c.code.assign(code, code + c.out.codeLength);
    }
    return c;
}

std::vector<int> opcodes(const std::vector<std::uint8_t>& code) {
    std::vector<int> ops;
    std::size_t i = 0;
    while (i < code.size()) {
        ops.push_back(code[i]);
        if (code[i] == OpEnd) break;
        std::size_t len = instructionLength(code.data() + i);
        // A length of 0 would keep the walk on the same byte forever.
        if (len == 0) break;
        i += len;
    }
    return ops;
}

// Counts built-in and user function calls together from 0, so n = 1 is the second call; 0xFFFFFFFF
// means there are fewer.
std::uint32_t callWord(const std::vector<std::uint8_t>& code, int n, int* argc) {
    std::size_t i = 0;
    while (i < code.size() && code[i] != OpEnd) {
        if (code[i] == OpCallBuiltin || code[i] == OpCallUdf) {
            if (n-- == 0) {
                // A call is its opcode, a four-byte word and then the argument count at offset 5.
                if (argc) *argc = code[i + 5];
                return readU32(code.data() + i + 1);
            }
        }
        i += instructionLength(code.data() + i);
    }
    return 0xFFFFFFFF;
}

FieldEntry* CompilerModel::define(const std::string& name, const std::string& text) {
    FieldDefinitionRequest req;
    req.name = name;
    req.expression = text;
    int affected = 0;
    EXPECT_EQ(prepareFieldDefinition(model, req, affected), 0) << text;
    // Applying works on the same request that was prepared, and the entry is read from it
    // afterwards.
    applyFieldDefinition(model, req);
    return req.entry;
}

}  // namespace kz::expr::test
