#pragma once
// The document's work blocks are the shell's (services/work_blocks.h).
#include "services/work_blocks.h"

namespace kz::doc {
using ReportSettings = kz::ReportSettings;
using ReportPaths = kz::ReportPaths;
}  // namespace kz::doc
