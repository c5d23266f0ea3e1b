#pragma once
// A small report's field dictionary for the Calculations dialogs: a master
// table CUST and a related ORD (each with a NAME), calculations defined
// through the field definition path, a total, a parameter and a report
// dictionary calculation.
#include <string>

#include "model/composite.h"

namespace kz::fields::test {

class CalcModel {
public:
    CalcModel();

    CKzComposite model;
    int name = -1, amount = -1, ordName = -1, qty = -1;

    int addTable(const char* alias, int parent);
    int addField(const char* name, int table, std::uint32_t type, int width, int decimals = 0);
    // Defines a calculation through prepare and apply; -1 when refused.
    int define(const std::string& name, const std::string& text);
    // A calculation whose text did not compile (no code).
    int addBroken(const char* name);
    // A total of a field, with an optional condition text (never compiled).
    int addTotal(const char* name, int source, const char* condition = "");
    int indexOf(const std::string& name) const;
};

}  // namespace kz::fields::test
