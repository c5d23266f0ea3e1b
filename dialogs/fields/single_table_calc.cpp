#include "dialogs/fields/single_table_calc.h"

#include "dialogs/fields/field_kinds.h"
#include "expr/compile/code_analysis.h"
#include "model/composite.h"

namespace kz::fields {

bool isSingleTableCalc(const CKzComposite& model, const FieldEntry* entry) {
    if (!entry || entry->code.empty()) return false;
    bool single = true;
    bool ended = false;
    int table = -1;
    // A jump is stepped over like any instruction: following it would skip
    // the else-branch of an IIF and miss the fields read there.
    expr::walkCode(entry->code.data(), entry->code.size(), [&](const std::uint8_t* ip) {
        switch (*ip) {
        case expr::OpPushField:
        case expr::OpPushPreviousField: {
            const FieldEntry* f = model.GetFieldEntry(expr::readI32(ip + 1));
            if (!f || isCalculated(*f) || isTotal(*f)) return single = false;
            if (table < 0) table = f->tableSlot;
            if (f->tableSlot != table) return single = false;
            return true;
        }
        case expr::OpPushTable:
        case expr::OpPushParameter:
        case expr::OpPushPreviousParameter: return single = false;
        case expr::OpEnd: ended = true; return false;
        default: return true;
        }
    });
    return single && ended;
}

}  // namespace kz::fields
