#pragma once
// The record model the expression benchmarks evaluate over: one table T
// with AMOUNT (a number of width 10), NAME (a text) and DUE (a date), each
// field on a value buffer of its own that a benchmark writes as a record
// read would.
#include <cstdint>
#include <memory>
#include <vector>

#include "model/composite.h"
#include "model/field_entry.h"
#include "model/table_slot.h"

namespace kz::bench {

struct FieldModel {
    CKzComposite model;
    std::vector<std::unique_ptr<std::uint8_t[]>> buffers;
    FieldEntry* amount;
    FieldEntry* name;
    FieldEntry* due;

    explicit FieldModel(int nameWidth) {
        int i = model.AddTableSlot();
        model.Slot(i)->alias = "T";
        amount = add("AMOUNT", kFfNumeric, 10);
        name = add("NAME", 0, nameWidth);
        due = add("DUE", kFfDate, 8);
    }
    FieldEntry* add(const char* n, std::uint32_t type, int width) {
        FieldEntry* e = model.AddFieldEntry();
        e->name = n;
        e->fieldFlags = type;
        e->width = width;
        e->displayWidth = width;
        buffers.push_back(std::make_unique<std::uint8_t[]>(1024));
        e->value = buffers.back().get();
        return e;
    }
};

}  // namespace kz::bench
