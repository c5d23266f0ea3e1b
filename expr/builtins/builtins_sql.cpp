/*
 * Forwards the four SQL edition functions through one shared table of routines, answering
 * EvalUnknownFunction for an entry that is null.
 */
#include "expr/builtins/builtins_sql.h"

#include "expr/builtins/builtins_routines.h"
#include "expr/run/interpreter.h"

namespace kz::expr {

namespace {
SqlBuiltinRoutines gSql;

int forward(BuiltinEvalFn fn) { return fn ? fn() : EvalUnknownFunction; }
}  // namespace

// Replaces the whole table, so a null member also removes a routine installed earlier.
void setSqlBuiltinRoutines(const SqlBuiltinRoutines& routines) { gSql = routines; }

int evalLike() { return forward(gSql.like); }
int evalSqlexp() { return forward(gSql.sqlexp); }
int evalKz() { return forward(gSql.kz); }
int evalIsnull() { return forward(gSql.isnull); }

}  // namespace kz::expr
