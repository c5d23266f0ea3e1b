/*
 * Builds a report model in memory by filling table slots and field entries directly, without
 * opening a table file here. The constructor adds CUST before ORD, because a child table looks up
 * its parent's slot by index, and keeps the field indexes that tests pass around. Only define runs
 * the expression code; addBroken and addTotal write their entries by hand.
 */
#include "calc_fixture.h"

#include "expr/definitions/field_definition.h"

namespace kz::fields::test {

CalcModel::CalcModel() {
    addTable("CUST", -1);
    addTable("ORD", 0);
    name = addField("NAME", 0, 0, 20);
    amount = addField("AMOUNT", 0, kFfNumeric, 10, 2);
    ordName = addField("NAME", 1, 0, 15);
    qty = addField("QTY", 1, kFfNumeric, 5);
}

int CalcModel::addTable(const char* alias, int parent) {
    int i = model.AddTableSlot();
    TableSlot* s = model.Slot(i);
    s->alias = alias;
    s->tableNumber = std::uint8_t(i);
    if (parent >= 0) {
        s->level = 1;
        s->relationFlags |= kRelScan;
        s->parent = model.Slot(parent);
        // The parent keeps its first child only; a second child would still point up to it but is
        // not chained to the first here.
        if (!s->parent->firstChild) s->parent->firstChild = s;
    }
    return i;
}

int CalcModel::addField(const char* fieldName, int table, std::uint32_t type, int width, int decimals) {
    FieldEntry* e = model.AddFieldEntry();
    e->name = fieldName;
    e->tableSlot = std::uint8_t(table);
    e->fieldFlags = type;
    e->width = width;
    e->displayWidth = width;
    e->decimals = std::uint8_t(decimals);
    e->picture = (type & kFfNumeric) ? 0x3005 : 0x11;
    return int(model.fieldCount()) - 1;
}

int CalcModel::define(const std::string& calcName, const std::string& text) {
    expr::FieldDefinitionRequest req;
    req.kind = expr::DefCalculation;
    req.name = calcName;
    req.expression = text;
    int affected = 0;
    // Apply runs only on a request that prepare accepted, and the new field's index comes from the
    // entry left in that request.
    if (expr::prepareFieldDefinition(model, req, affected) != 0) return -1;
    expr::applyFieldDefinition(model, req);
    return model.GetFieldIndex(req.entry);
}

int CalcModel::addBroken(const char* calcName) {
    FieldEntry* e = model.AddFieldEntry();
    e->name = calcName;
    e->tableSlot = 255;
    e->fieldFlags = kFfNumeric | kFfUserDefined | kFfCalculation;
    e->exprText = "AMOUNT +";
    return int(model.fieldCount()) - 1;
}

int CalcModel::addTotal(const char* totalName, int source, const char* condition) {
    FieldEntry* e = model.AddFieldEntry();
    e->name = totalName;
    e->tableSlot = model.GetFieldEntry(source)->tableSlot;
    e->fieldFlags = kFfNumeric | kFfUserDefined;
    e->kindFlags = kKfTotal;
    e->sourceIndex = source;
    e->totalKind = 1;
    e->totalLevel = 255;
    e->evalLevel = 252;
    e->totalCondText = condition;
    return int(model.fieldCount()) - 1;
}

int CalcModel::indexOf(const std::string& fieldName) const {
    // The first match wins and duplicates are passed over, so NAME, which both tables have, gives
    // CUST's field.
    for (std::size_t i = 0; i < model.fields.size(); ++i)
        if (model.fields[i]->name == fieldName && !model.fields[i]->isDuplicate()) return int(i);
    return -1;
}

}  // namespace kz::fields::test
