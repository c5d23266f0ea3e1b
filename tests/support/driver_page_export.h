#pragma once
// A report's run exported through a page-style export driver module as the
// export run drives it: the module named by the settings' driver name
// opened from the module folder, the run's pages into it, the host's
// messages kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/page_export.h"
#include "platform/dynlib/dynlib.h"

namespace kz::test {

inline PageExportResult exportThroughDriverModule(const PageExportSettings& settings, run::RunLayout& layout,
                                                  run::RunFields& fields, run::RecordSource& source,
                                                  const run::RunSettings& runSettings,
                                                  std::vector<unsigned>* messages = nullptr) {
    const std::string file = settings.driverName + ".so";
    auto lib = dynlib::Library::openByName(file);
    EXPECT_TRUE(lib) << file;
    if (!lib) return {};
    auto module = drivers::DriverModule::fromExport(lib->function<KzDriverTableFn>("kzDriverTable"), kKzPageDriver);
    EXPECT_TRUE(module) << file;
    if (!module) return {};
    struct Host : run::RunHost {
        std::vector<unsigned> ids;
        void message(unsigned id, const std::string&) override { ids.push_back(id); }
    } host;
    PageExportResult result = runPageExport(*module, settings, layout, fields, source, runSettings, host);
    if (messages) *messages = host.ids;
    return result;
}

}  // namespace kz::test
