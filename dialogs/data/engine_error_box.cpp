/*
 * Gives the record model a callback that says its message for an engine code through the prompts
 * and answers 1.
 */
#include "dialogs/data/engine_error_box.h"

#include <string_view>

#include "dialogs/fields/calc_prompts.h"
#include "model/composite.h"

namespace kz::data {

void showEngineError(CKzComposite& model, fields::CalcPrompts& prompts, EngineError code) {
    model.ShowEngineErrorFor(
        [&prompts](std::string_view m) {
            prompts.error(m);
            return 1;
        },
        code);
}

}  // namespace kz::data
