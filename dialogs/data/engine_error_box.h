#pragma once
// The data dialogs' word on an engine code: the record model's message for
// it (with the table or file it names), said through the dialog's prompts.
#include "model/engine_errors.h"

namespace kz {
class CKzComposite;
namespace fields {
class CalcPrompts;
}
}  // namespace kz

namespace kz::data {

void showEngineError(CKzComposite& model, fields::CalcPrompts& prompts, EngineError code);

}  // namespace kz::data
