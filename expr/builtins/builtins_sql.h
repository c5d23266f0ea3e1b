#pragma once
// The four functions of the SQL edition (LIKE, SQLEXP, KZ, ISNULL) have
// their bodies in the SQL data layer, which installs them here; without
// them a call ends the evaluation as an unknown function.
#include "expr/builtins/builtin_table.h"

namespace kz::expr {

// The evaluation routines the SQL data layer gives the four functions.
struct SqlBuiltinRoutines {
    BuiltinEvalFn like = nullptr;
    BuiltinEvalFn sqlexp = nullptr;
    BuiltinEvalFn kz = nullptr;
    BuiltinEvalFn isnull = nullptr;
};

// Installs them (null routines stay unknown functions).
void setSqlBuiltinRoutines(const SqlBuiltinRoutines& routines);

}  // namespace kz::expr
