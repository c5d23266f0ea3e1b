#pragma once
// The entry table of a page-style export module: every call goes to the
// export output the module makes for a context at its first call (measuring
// comes before the export starts). Ordinal 11 answers 1 when the file was
// written whole, 0 when it was not, so that the host never takes a
// half-written file for a good one.
#include <memory>

#include "drivers/writers/export_page_output.h"
#include "run/output/page_output_table.h"

namespace kz::exportw {

struct ExportDriverState : KzDriverState {
    std::unique_ptr<ExportPageOutput> owned;
};

using ExportOutputMaker = std::unique_ptr<ExportPageOutput> (*)(KzPageContext& ctx);

const KzDriverTable* exportDriverTable(ExportOutputMaker maker);

}  // namespace kz::exportw
