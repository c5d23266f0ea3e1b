/*
 * Keeps one shared, do-nothing measure, created on the first call.
 */
#include "run/text_measure.h"

namespace kz::run {

TextMeasure& noTextMeasure() {
    static TextMeasure none;
    return none;
}

}  // namespace kz::run
