/*
 * Gives the host a table of entry points and, through the registered makeState, ties a page
 * context to an export output of its own, made by the maker that was stored last.
 */
#include "drivers/writers/export_driver_table.h"

namespace kz::exportw {
namespace {

ExportOutputMaker g_maker = nullptr;

void freeState(KzDriverState* state) { delete static_cast<ExportDriverState*>(state); }

KzDriverState* makeState(KzPageContext* ctx) {
    if (!g_maker || !ctx) return nullptr;
    auto* state = new ExportDriverState;
    state->owned = g_maker(*ctx);
    state->output = state->owned.get();
    // The state owns the output and the output field is only a plain pointer to it, so freeing the
    // state through the context frees both.
    ctx->freeDriverState = freeState;
    return state;
}

std::int32_t endOutputEntry(KzPageContext* ctx, std::int32_t status) {
    if (!ctx || !ctx->driverState) return 0;
    auto* state = static_cast<ExportDriverState*>(ctx->driverState);
    if (!state->owned) return 0;
    return state->owned->endOutput(status) ? 1 : 0;
}

KzDriverTable makeTable() {
    run::PageOutputTable base(ExportPageOutput::supported());
    KzDriverTable t = *base.table();
    t.ord[kKzOrdEndOutput].endOutput = endOutputEntry;
    return t;
}

}  // namespace

const KzDriverTable* exportDriverTable(ExportOutputMaker maker) {
    g_maker = maker;
    run::PageOutputTable::setStateMaker(makeState);
    static const KzDriverTable table = makeTable();
    return &table;
}

}  // namespace kz::exportw
