// Evaluation routines of the SQL edition's built-in functions.
#include "document/sql_builtins.h"

#include "expr/builtins/builtins_common.h"
#include "expr/builtins/builtins_sql.h"
#include "expr/run/interpreter.h"
#include "model/field_entry.h"
#include "services/collation.h"

namespace kz::doc {

namespace {

using kz::expr::detail::in;

// The NULL mark the SQL layer sets on a value the data source gave as NULL.
constexpr std::uint8_t kKfSqlNull = 0x8;

int evalIsnull() {
    kz::expr::Interpreter& i = in();
    // The field's blank mark tells the answer: it must not make the
    // answer itself blank, as it would any other expression on that field.
    const std::uint32_t saved = i.pendingFlags();
    const kz::FieldEntry* e = i.popFieldRef();
    i.pendingFlags() = saved;
    i.pushNumber(e && (e->kindFlags & kKfSqlNull) ? 1.0 : 0.0);
    return kz::expr::EvalDone;
}

int evalLike() {
    kz::expr::Interpreter& i = in();
    char* text = i.textBuffer1();
    char* pattern = i.textBuffer2();
    i.popString(text);
    i.popString(pattern);
    i.pushNumber(kz::wildcardMatch(pattern, text) ? 1.0 : 0.0);
    return kz::expr::EvalDone;
}

int evalSqlexp() {
    kz::expr::Interpreter& i = in();
    const std::size_t n = i.popString(i.textBuffer1());
    i.pushNumber(static_cast<double>(n));
    return kz::expr::EvalDone;
}

// The expression's value stays on the stack: KZ() only marks what the
// engine evaluates instead of the data source.
int evalKz() { return kz::expr::EvalDone; }

}  // namespace

void installSqlBuiltins() { kz::expr::setSqlBuiltinRoutines({evalLike, evalSqlexp, evalKz, evalIsnull}); }

}  // namespace kz::doc
