#pragma once
// The interpreter of a record model: made on first use and kept in the
// model's expression state, bound to the model's field list and user
// functions. These are the record model's evaluation entry points
// (EvaluateCode, EvaluateCalculation) in free-function form.
#include <cstdint>

namespace kz {
class CKzComposite;
struct FieldEntry;
}  // namespace kz

namespace kz::expr {

class Interpreter;
class UdfList;

// The model's interpreter; its settings are refreshed from the model on
// every evaluation (long character values, space-dot character, number
// tolerance).
Interpreter& modelInterpreter(CKzComposite& model);
// The model's list of user functions (also handed to the compiler).
UdfList& modelUdfs(CKzComposite& model);

// Runs code into dest (see Interpreter::evaluate).
int evaluateCode(CKzComposite& model, const std::uint8_t* code, std::uint8_t* dest, int width,
                 std::uint32_t* flags, int* previousMemo);

// Clears the entry's current value-state bits, evaluates its compiled
// expression into its value buffer with its width and ORs the flags into
// the value state; a memo field's previous value as the result marks the
// entry. Answers the evaluation's result (0 when the entry has no code).
int evaluateCalculation(CKzComposite& model, FieldEntry& entry);

}  // namespace kz::expr
