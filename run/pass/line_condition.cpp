/*
 * Settles a line's condition from its field's saved or current value, with blankness tested before
 * type.
 */
#include "run/pass/line_condition.h"

#include "model/field_entry.h"

namespace kz::run {

bool LineConditionHolds(const RunLayout& layout, const RunFields& fields, int line, bool saved) {
    const RunLine& l = layout.lines[static_cast<std::size_t>(line)];
    // An index outside the field table counts as no condition, so the line prints even with the
    // invert flag.
    if (l.condition < 0 || l.condition >= fields.count()) return true;
    bool on;
    const RunField& f = fields.at(l.condition);
    if (fields.isBlank(l.condition, saved))
        on = false;
    else if (f.format.typeFlags & kFfLogical)
        on = (saved ? f.saved : f.current)[0] != 0;
    else if (f.format.typeFlags & kFfNumeric)
        on = fields.number(l.condition, saved) != 0;
    else
        on = true;
    return (l.flags & kLineInvert) ? !on : on;
}

}  // namespace kz::run
