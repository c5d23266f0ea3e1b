#pragma once
// The driver side of the interface for drivers written in C++: a driver
// table whose entries call a PageOutput. A module built on it keeps its
// output in the context's driver state (or sets a default for calls that
// come before it has a state, such as measuring) and exports the table.
// Entries exist only for the ordinals the output has when the table is made.
#include "platform/drivers/kz_driver_abi.h"
#include "run/output/page_output.h"

// What a C++ driver keeps in the context: the output its calls go to.
struct KzDriverState {
    kz::run::PageOutput* output = nullptr;
};

namespace kz::run {

class PageOutputTable {
public:
    // A page-driver table with the ordinals of `ordinals`.
    explicit PageOutputTable(OrdinalSet ordinals);
    const KzDriverTable* table() const { return &table_; }

    // The output of calls whose context has no driver state (one per module).
    static void setDefaultOutput(PageOutput* output);
    // Makes the driver state of a context that has none at its first call
    // (a driver whose measuring reads the context's font table); it sets
    // the context's freeDriverState too. Null: the default output answers.
    using StateMaker = KzDriverState* (*)(KzPageContext* ctx);
    static void setStateMaker(StateMaker maker);

private:
    KzDriverTable table_{};
};

}  // namespace kz::run
