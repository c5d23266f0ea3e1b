#pragma once
// One page exported through a page-style export driver module as the
// export run drives it: the module opened by name (its image routines
// handed over when given), a page context of one Arial face on a Letter
// page writing `file` with the HTML options, a page started, the caller's
// records sent, the page and the output ended. Answers the file's text.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/dynlib/dynlib.h"
#include "run/output/driver_page_output.h"
#include "tests/support/test_support.h"

namespace kz::test {

template <class Draw>
std::string exportModulePage(const char* moduleFile, const std::filesystem::path& file, const KzHtmlOptions* options,
                             Draw draw, const KzImageFuncs* images = nullptr) {
    auto lib = dynlib::Library::openByName(moduleFile);
    EXPECT_TRUE(lib) << moduleFile;
    if (!lib) return {};
    if (images) {
        EXPECT_EQ(lib->function<KzImageFuncsFn>("pwImgFuncs")(images), 1);
    }
    auto module = drivers::DriverModule::fromExport(lib->function<KzDriverTableFn>("kzDriverTable"), kKzPageDriver);
    EXPECT_TRUE(module) << moduleFile;
    if (!module) return {};
    KzFontFace arial{};
    std::snprintf(arial.face, sizeof arial.face, "Arial");
    const std::string name = file.string();
    KzPageContext ctx{};
    ctx.size = sizeof ctx;
    ctx.fonts = &arial;
    ctx.fontCount = 1;
    ctx.pageLength = 7920;
    ctx.htmlOptions = options;
    ctx.outputName = name.c_str();
    ctx.outputFd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    {
        run::DriverPageOutput out(*module, ctx);
        EXPECT_EQ(out.startExport(KzExportPage{}, "", moduleFile), 0);
        EXPECT_TRUE(out.startPage(720, true));
        draw(out);
        EXPECT_GT(out.endPage(true), 0);
        const KzDriverEntry end = module->entry(kKzOrdEndOutput);
        EXPECT_EQ(end.endOutput(&ctx, 0), 1);
    }
    if (ctx.driverState && ctx.freeDriverState) ctx.freeDriverState(ctx.driverState);
    return readFile(file);
}

}  // namespace kz::test
