// Function libraries in real library files: created on the first change,
// written, read back by another record model, refused when foreign.
#include "expr/definitions/function_library_file.h"

#include <gtest/gtest.h>

#include "services/library_engine.h"
#include "eval_fixture.h"
#include "library_fixture.h"
#include "expr/run/interpreter_model.h"
#include "expr/definitions/udf.h"
#include "expr/definitions/udf_compile.h"
#include "tests/support/test_support.h"

namespace kz::expr {
namespace {

using test::defineInLibrary;
using test::runNumber;

TEST(FunctionLibraryFile, WrittenAndLoadedByAnotherModel) {
    kz::test::TempDir dir;
    LibraryEngine engine;
    FileFunctionLibrary user(engine, userUdfLibraryPath(dir.path(), Edition::Xbase));
    FileFunctionLibrary system(engine, systemUdfLibraryPath(dir.path(), Edition::Xbase));
    EXPECT_EQ(user.path().filename(), "kz.udf");
    EXPECT_EQ(systemUdfLibraryPath(dir.path(), Edition::Sql).filename(), "syskqd.udf");

    test::EvalModel writer;
    UdfLibraryManager wm;
    // Neither library exists yet: nothing to load, no error.
    ASSERT_EQ(wm.refresh(writer.model, user, &system), 0);
    defineInLibrary(writer.model, wm, user, "BASE(N_X)", "X + 1");
    // A body longer than one cell runs over a chain of cells.
    defineInLibrary(writer.model, wm, user, "TOP(N_Y)", "BASE(Y) * 10 + 0 * (1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9)");
    ASSERT_TRUE(std::filesystem::exists(user.path()));

    test::EvalModel reader;
    UdfLibraryManager rm;
    ASSERT_EQ(rm.refresh(reader.model, user, &system), 0);
    ASSERT_EQ(modelUdfs(reader.model).size(), 2u);
    EXPECT_DOUBLE_EQ(runNumber(reader.model, "TOP(4)"), 50);

    // A replacement in place and a rename, then a delete.
    defineInLibrary(writer.model, wm, user, "BASE(N_X)", "X + 2", "BASE");
    defineInLibrary(writer.model, wm, user, "PLUSTWO(N_X)", "X + 2", "BASE");
    ASSERT_EQ(user.open(false), 0);
    EXPECT_FALSE(user.hasEntry("BASE"));
    EXPECT_TRUE(user.hasEntry("PLUSTWO"));
    user.close();
    ASSERT_EQ(rm.refresh(reader.model, user, &system), 0);
    EXPECT_DOUBLE_EQ(runNumber(reader.model, "PLUSTWO(1)"), 3);
    // TOP still calls the function by its old name: kept without code.
    const UdfEntry* top = modelUdfs(reader.model).findByName("TOP");
    ASSERT_NE(top, nullptr);
    EXPECT_FALSE(top->hasCode());

    // The reader's copy is stale now: its update is refused.
    ASSERT_EQ(wm.beginUpdate(user), 0);
    EXPECT_EQ(wm.remove(user, modelUdfs(writer.model).at(1)), 0);
    wm.endUpdate(user);
    EXPECT_EQ(rm.beginUpdate(user), UdfLibNotCurrent);
}

TEST(FunctionLibraryFile, ForeignAndDamagedFiles) {
    kz::test::TempDir dir;
    LibraryEngine engine;
    // A report library (format word 5) is not a function library.
    std::uint16_t format = 5;
    LibraryFile* other =
        engine.OpenLibraryFile(dir / "kz.udf", LibraryShare::Exclusive, LibraryAccess::ReadWrite, &format, 32);
    ASSERT_NE(other, nullptr);
    engine.CloseLibraryFile(other);
    FileFunctionLibrary user(engine, dir / "kz.udf");
    EXPECT_EQ(user.open(false), UdfLibInvalid);
    test::EvalModel m;
    UdfLibraryManager mgr;
    EXPECT_EQ(mgr.refresh(m.model, user, nullptr), UdfLibInvalid);

    // Bytes that are no library at all.
    kz::test::writeFile(dir / "bad.udf", std::string(600, '\x7f'));
    FileFunctionLibrary bad(engine, dir / "bad.udf");
    EXPECT_EQ(bad.open(false), UdfLibOpenError);
    EXPECT_EQ(bad.open(true), UdfLibOpenError);

    FileFunctionLibrary missing(engine, dir / "none" / "kz.udf");
    EXPECT_EQ(missing.open(false), UdfLibNotFound);
    EXPECT_NE(missing.open(true), UdfLibOk);
    EXPECT_EQ(missing.lastWriteTime(), 0u);
}

}  // namespace
}  // namespace kz::expr
