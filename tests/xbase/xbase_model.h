#pragma once
// Test helper: the xBase engine of a record model, attached on first use
// (the programs attach it when they make the model).
#include "model/composite.h"
#include "xbase/xbase_tables.h"

namespace kz::test {

inline XbaseTables& xbase(CKzComposite& model) {
    if (XbaseTables* tables = XbaseTables::of(model)) return *tables;
    return XbaseTables::attach(model);
}

}  // namespace kz::test
