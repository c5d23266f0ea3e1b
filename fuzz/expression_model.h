#pragma once
// The record model the expression targets compile and run against: one
// table with a field of each type, each with its own value buffers.
#include <cstdint>
#include <memory>
#include <vector>

#include "expr/run/interpreter.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "model/table_slot.h"

namespace kz::fuzz {

struct ExpressionModel {
    kz::CKzComposite model;
    kz::expr::Interpreter interp;
    std::vector<std::unique_ptr<std::uint8_t[]>> buffers;

    ExpressionModel() {
        const int i = model.AddTableSlot();
        kz::TableSlot* s = model.Slot(i);
        s->alias = "T";
        s->tableNumber = static_cast<std::uint8_t>(i);
        interp.setFields(&model.fields);
        add("NAME", 0, 20);
        add("AMOUNT", kz::kFfNumeric, 10, 2);
        add("PAID", kz::kFfLogical, 1);
        add("DUE", kz::kFfDate, 8);
        add("NOTES", kz::kFfMemo, 10);
    }
    void add(const char* name, std::uint32_t type, int width, int decimals = 0) {
        kz::FieldEntry* e = model.AddFieldEntry();
        e->name = name;
        e->tableSlot = 0;
        e->fieldFlags = type;
        e->width = width;
        e->displayWidth = width;
        e->decimals = static_cast<std::uint8_t>(decimals);
        buffers.push_back(std::make_unique<std::uint8_t[]>(1200));
        e->value = buffers.back().get();
        e->previous = e->value + 600;
    }
};

}  // namespace kz::fuzz
