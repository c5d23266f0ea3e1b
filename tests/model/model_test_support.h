#pragma once
// A record model over small tables written for the test, read with the
// xBase engine, with calculations compiled by the expression language and
// relations set up as the report reader sets them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expr/definitions/field_definition.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "tests/support/test_support.h"
#include "tests/xbase/dbf_builder.h"
#include "xbase/xbase_tables.h"

namespace kz::test {

// A host that keeps the report's group and sort order and records what the
// model shows.
struct OrderHost : ModelHost {
    ReportOrder order;
    std::vector<std::string> boxes;
    ReportOrder reportOrder() const override { return order; }
    void clearGroupBreaks() override {
        for (auto& g : order.groups) g.runState &= static_cast<std::uint8_t>(~1u);
    }
    int errorBox(std::string_view text) override {
        boxes.emplace_back(text);
        return 1;
    }
};

struct TableModel {
    TempDir dir;
    OrderHost host;
    CKzComposite model;
    XbaseTables& tables;

    TableModel() : tables(XbaseTables::attach(model)) {
        model.host = &host;
        expr::exprState(model);
    }

    // Writes and opens a table; answers its slot.
    int open(const std::string& file, const DbfBuilder& table) {
        writeFile(dir / file, table.bytes());
        std::string path = (dir / file).string();
        const std::string alias = file.substr(0, file.find('.'));
        int slot = -1;
        const EngineError rc = tables.mfopen(path, slot, true, alias.c_str());
        EXPECT_EQ(rc, EngineError::Ok) << file;
        return slot;
    }
    // The index of the (first, not duplicate) entry of that name; -1 none.
    int index(const std::string& name) const {
        for (std::size_t i = 0; i < model.fields.size(); ++i)
            if (model.fields[i]->name == name && !model.fields[i]->isDuplicate()) return static_cast<int>(i);
        return -1;
    }
    FieldEntry* entry(const std::string& name) const { return model.GetFieldEntry(index(name)); }
    // A calculation of the type compiled from its text (no code when the
    // text does not compile).
    FieldEntry* calc(const std::string& name, const std::string& text, std::uint32_t type = kFfNumeric) {
        FieldEntry* e = model.AddFieldEntry();
        e->name = name;
        e->exprText = text;
        e->fieldFlags = kFfCalculation | kFfUserDefined | kFfUsed | type;
        e->tableSlot = kClassReport;
        if (expr::recompileField(model, *e, true) != 0) e->code.clear();
        return e;
    }
    // A total of a field at a level (255 report, 254 page, 0..7 groups).
    FieldEntry* total(const std::string& name, const std::string& source, std::uint8_t level,
                      bool preprocessed = false) {
        FieldEntry* e = model.AddFieldEntry();
        e->name = name;
        e->fieldFlags = kFfUserDefined | kFfUsed | kFfNumeric;
        e->kindFlags = static_cast<std::uint8_t>(kKfTotal | (preprocessed ? kKfPreTotal : 0));
        e->sourceIndex = index(source);
        e->totalLevel = level;
        e->evalLevel = 0xFC;
        e->tableSlot = kClassReport;
        return e;
    }
    // Relates a table through a link field: an index path, or by record
    // number (a numeric link field) when none is given.
    EngineError relate(int slot, const std::string& linkField, int kind, int bits = kRelNoMatchBlank,
                       const std::string& indexPath = std::string(1, '\xFF'), const std::string& tag = {}) {
        const FieldEntry* link = entry(linkField);
        const int parent = link && link->tableSlot < kMaxTables ? link->tableSlot : 255;
        return tables.SetTableIndex(parent, slot, index(linkField), indexPath, kind, bits, tag);
    }
    // The names along an evaluation chain.
    static std::vector<std::string> names(const FieldEntry* first) {
        std::vector<std::string> out;
        for (const FieldEntry* e = first; e && out.size() < 1000; e = e->evalNext) out.push_back(e->name);
        return out;
    }
    std::vector<std::string> tableChain(int slot) const {
        const TableSlot* t = model.Slot(slot);
        return t ? names(model.GetFieldEntry(t->fieldChain)) : std::vector<std::string>{};
    }
};

// A small table of the given fields with records given as field values.
inline DbfBuilder table(std::vector<DbfField> fields, const std::vector<std::vector<std::string>>& records = {}) {
    DbfBuilder b;
    b.fields = std::move(fields);
    for (const auto& r : records) b.records.push_back(b.record(r));
    return b;
}

}  // namespace kz::test
