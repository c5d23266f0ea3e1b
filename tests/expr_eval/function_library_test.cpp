#include "expr/definitions/function_library.h"

#include <gtest/gtest.h>

#include "eval_fixture.h"
#include "library_fixture.h"
#include "expr/run/interpreter_model.h"
#include "expr/definitions/udf.h"
#include "expr/definitions/udf_compile.h"

namespace kz::expr {
namespace {

using test::defineInLibrary;
using test::runNumber;

TEST(FunctionLibrary, RecordsRoundTrip) {
    UdfEntry u;
    u.id = 7;
    u.typeWord = 0x10004;  // upper half set: written as a 4-byte type word
    u.declaration = "TWICE(N_X)";
    u.body = "X * 2     ";  // rename reserve is not written
    auto bytes = encodeUdfRecords(u, LibraryTime{2024, 1, 2, 3, 4, 5});
    UdfRecords r;
    ASSERT_TRUE(decodeUdfRecords(bytes.data(), bytes.size(), r));
    EXPECT_EQ(r.typeWord, 0x10004u);
    EXPECT_EQ(r.declaration, "TWICE(N_X)");
    EXPECT_EQ(r.body, "X * 2");
    EXPECT_TRUE(r.windowsText);
    EXPECT_EQ(bytes[0], 1);  // header first
    EXPECT_EQ(bytes[1], 9);
    EXPECT_EQ(bytes.back(), 0);  // end record with no data
    // Damaged streams.
    auto cut = bytes;
    cut.resize(cut.size() - 3);
    EXPECT_FALSE(decodeUdfRecords(cut.data(), cut.size(), r));  // no end record
    auto badHeader = bytes;
    badHeader[3] = 2;
    EXPECT_FALSE(decodeUdfRecords(badHeader.data(), badHeader.size(), r));
    auto unknown = bytes;
    unknown[12] = 0x55;  // the type of the id record
    EXPECT_FALSE(decodeUdfRecords(unknown.data(), unknown.size(), r));
    auto overrun = bytes;
    overrun[13] = 0xFF;
    EXPECT_FALSE(decodeUdfRecords(overrun.data(), overrun.size(), r));
}

TEST(FunctionLibrary, WrittenAndReadBackInPasses) {
    MemoryFunctionLibrary lib;
    lib.exists = false;
    {
        test::EvalModel writer;
        UdfLibraryManager mgr;
        defineInLibrary(writer.model, mgr, lib, "BASE(N_X)", "X + 1");
        defineInLibrary(writer.model, mgr, lib, "TOP(N_Y)", "BASE(Y) * 10");
    }
    // The caller comes first in the directory: it loads in a later pass.
    std::swap(lib.entries[0], lib.entries[1]);
    test::EvalModel reader;
    UdfLibraryManager mgr;
    ASSERT_EQ(mgr.refresh(reader.model, lib, nullptr), 0);
    ASSERT_EQ(modelUdfs(reader.model).size(), 2u);
    EXPECT_DOUBLE_EQ(runNumber(reader.model, "TOP(4)"), 50);
    // A loaded body keeps room for renames of what it names: 20 characters
    // for each user-function name (BASE: 16 more).
    const UdfEntry* top = modelUdfs(reader.model).findByName("TOP");
    ASSERT_NE(top, nullptr);
    EXPECT_GT(top->body.size(), std::string("BASE(Y) * 10").size());
    EXPECT_EQ(top->body.substr(0, 12), "BASE(Y) * 10");

    // Unchanged library: nothing reloaded.
    UdfEntry* before = &modelUdfs(reader.model).at(0);
    ASSERT_EQ(mgr.refresh(reader.model, lib, nullptr), 0);
    EXPECT_EQ(&modelUdfs(reader.model).at(0), before);
    // Changed by another program: an update is refused, a refresh reloads.
    ++lib.stamp;
    EXPECT_EQ(mgr.beginUpdate(lib), UdfLibNotCurrent);
    ASSERT_EQ(mgr.refresh(reader.model, lib, nullptr), 0);
    EXPECT_EQ(mgr.beginUpdate(lib), UdfLibOk);
    mgr.endUpdate(lib);
}

TEST(FunctionLibrary, AFunctionCallingItselfIsDefinedAndLoadsBack) {
    MemoryFunctionLibrary lib;
    lib.exists = false;
    {
        test::EvalModel writer;
        UdfLibraryManager mgr;
        // Defined new, not only redefined: the body finds the function.
        defineInLibrary(writer.model, mgr, lib, "COUNTDN(N_X)", "IIF(X > 0, COUNTDN(X - 1) + 1, 0)");
        defineInLibrary(writer.model, mgr, lib, "ENDLESS(N_X)", "ENDLESS(X) + 1");
        EXPECT_DOUBLE_EQ(runNumber(writer.model, "COUNTDN(5)"), 5);
    }
    test::EvalModel reader;
    UdfLibraryManager mgr;
    ASSERT_EQ(mgr.refresh(reader.model, lib, nullptr), 0);
    ASSERT_EQ(modelUdfs(reader.model).size(), 2u);
    const UdfEntry* countdown = modelUdfs(reader.model).findByName("COUNTDN");
    ASSERT_NE(countdown, nullptr);
    EXPECT_FALSE(countdown->code.empty());
    EXPECT_DOUBLE_EQ(runNumber(reader.model, "COUNTDN(7)"), 7);
    // Calling itself without end: past the call limit the innermost call
    // gives a blank zero and the evaluation still completes.
    EXPECT_DOUBLE_EQ(runNumber(reader.model, "ENDLESS(1)"), 0);
}

TEST(FunctionLibrary, SystemLibraryAndBrokenEntries) {
    MemoryFunctionLibrary user, system;
    user.exists = false;  // no user library at all
    {
        test::EvalModel writer;
        UdfLibraryManager mgr;
        defineInLibrary(writer.model, mgr, system, "SYSF(N_X)", "X * 3");
    }
    UdfEntry broken;
    broken.declaration = "BROKEN(N_X)";
    broken.body = "X +";
    broken.typeWord = 4;
    system.entries.emplace_back("BROKEN", encodeUdfRecords(broken, {}));
    system.entries.emplace_back("JUNK", std::vector<std::uint8_t>{9, 9, 9});

    test::EvalModel reader;
    UdfLibraryManager mgr;
    ASSERT_EQ(mgr.refresh(reader.model, user, &system), 0);
    UdfList& udfs = modelUdfs(reader.model);
    ASSERT_EQ(udfs.size(), 2u);  // the damaged entry is dropped
    EXPECT_EQ(udfs.at(0).libraryFlag, 1);
    EXPECT_DOUBLE_EQ(runNumber(reader.model, "SYSF(2)"), 6);
    const UdfEntry* kept = udfs.findByName("BROKEN");
    ASSERT_NE(kept, nullptr);  // kept without code until it is defined again
    EXPECT_FALSE(kept->hasCode());
}

TEST(FunctionLibrary, RenameAndDelete) {
    MemoryFunctionLibrary lib;
    test::EvalModel m;
    UdfLibraryManager mgr;
    defineInLibrary(m.model, mgr, lib, "OLDNAME(N_X)", "X");
    UdfEntry& u = modelUdfs(m.model).at(0);
    int pos;
    ASSERT_EQ(compileUdf(m.model, u, "NEWNAME(N_X)", "X", pos), 0);
    ASSERT_EQ(mgr.beginUpdate(lib), 0);
    EXPECT_EQ(mgr.save(lib, u, "OLDNAME", {}), 0);
    EXPECT_FALSE(lib.hasEntry("OLDNAME"));
    EXPECT_TRUE(lib.hasEntry("NEWNAME"));
    EXPECT_EQ(mgr.remove(lib, u), 0);
    EXPECT_EQ(mgr.remove(lib, u), UdfLibDeleteError);
    mgr.endUpdate(lib);
    EXPECT_EQ(udfLibraryErrorText(UdfLibWriteError, "Disk full", "TAX"), "Disk full writing function 'TAX'");
    EXPECT_EQ(udfLibraryErrorText(UdfLibNotCurrent, "", ""), "Functions are not current");
}

}  // namespace
}  // namespace kz::expr
