/*
 * Takes an expression text through compiler, verifier and interpreter in turn, and keeps the
 * outcome of each step in one result. The model starts with a single table slot, to which added
 * fields belong. The interpreter reads the model's own field list, so fields must be added before
 * a text that names them is evaluated.
 */
#include "eval_fixture.h"

#include <gtest/gtest.h>

#include "expr/run/expr_code.h"
#include "model/table_slot.h"

namespace kz::expr::test {

EvalModel::EvalModel() {
    int i = model.AddTableSlot();
    TableSlot* s = model.Slot(i);
    s->alias = "T";
    s->tableNumber = std::uint8_t(i);
    interp.setFields(&model.fields);
}

FieldEntry& EvalModel::addField(const char* name, std::uint32_t type, int width, int decimals) {
    FieldEntry* e = model.AddFieldEntry();
    e->name = name;
    e->tableSlot = 0;
    e->fieldFlags = type;
    e->width = width;
    e->displayWidth = width;
    e->decimals = std::uint8_t(decimals);
    buffers.push_back(std::make_unique<std::uint8_t[]>(1200));
    e->value = buffers.back().get();
    // The 1200 bytes are split evenly between current and previous value.
    e->previous = e->value + 600;
    return *e;
}

Evaluated EvalModel::eval(const std::string& text, int width) {
    Evaluated r;
    CompileOutput out;
    r.compileError = compileExpression(model, text, out);
    // rc and verify are still 0 here, so compileError has to be checked first.
    if (r.compileError) return r;
    r.type = out.typeFlags;
    std::vector<std::uint8_t> code(codeArea(model), codeArea(model) + out.codeLength);
    // Everything the compiler writes must pass the verifier of stored code.
    CodeLimits limits;
    limits.fieldCount = model.fieldCount();
    r.verify = verifyCode(code.data(), code.size(), limits);
    // Runs even when the verifier objected, so both answers can be seen.
    r.rc = interp.evaluate(code.data(), r.dest, width, &r.flags, nullptr);
    return r;
}

Evaluated evalClean(EvalModel& m, const std::string& text, int width) {
    Evaluated r = m.eval(text, width);
    EXPECT_EQ(r.compileError, 0) << text;
    EXPECT_EQ(r.verify, 0) << text;
    EXPECT_EQ(r.rc, 0) << text;
    return r;
}

}  // namespace kz::expr::test
