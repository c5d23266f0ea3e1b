#include <gtest/gtest.h>

#include "compile_fixture.h"
#include "expr/definitions/definition_errors.h"
#include "expr/definitions/field_definition.h"
#include "expr/run/interpreter_model.h"
#include "expr/definitions/udf.h"
#include "expr/definitions/function_library.h"
#include "platform/dialogs/message_sink.h"

#include <algorithm>

namespace kz::expr::test {
namespace {

class UdfDefinitionTest : public ::testing::Test {
protected:
    CompilerModel m;

    int defineUdf(const std::string& declaration, const std::string& body, UdfEntry** fn, int* affected = nullptr,
                  bool apply = true) {
        FieldDefinitionRequest req;
        req.kind = DefUserFunction;
        req.name = declaration;
        req.expression = body;
        req.function = fn ? *fn : nullptr;
        int count = 0;
        int rc = prepareFieldDefinition(m.model, req, count);
        status = req.status;
        if (affected) *affected = count;
        if (rc) return rc;
        if (apply)
            applyFieldDefinition(m.model, req);
        else
            cancelFieldDefinition(m.model, req);
        if (fn && apply) *fn = req.function;
        return 0;
    }
    int status = 0;
};

TEST_F(UdfDefinitionTest, DefineUseRedefineRenameAndDelete) {
    UdfEntry* tax = nullptr;
    ASSERT_EQ(defineUdf("TAX(N_X)", "X * 2", &tax), 0);
    ASSERT_NE(tax, nullptr);
    EXPECT_EQ(tax->resultType, 1);
    FieldEntry* user = m.define("WITHTAX", "TAX(AMOUNT) + 1");
    EXPECT_FALSE(user->code.empty());

    // A new result type breaks the caller: counted, and cancel keeps all.
    int affected = 0;
    ASSERT_EQ(defineUdf("TAX(N_X)", "STR(X)", &tax, &affected, false), 0);
    EXPECT_EQ(affected, 1);
    EXPECT_EQ(tax->resultType, 1);
    EXPECT_FALSE(user->code.empty());

    // A rename rewrites the callers' texts, other functions' bodies too.
    UdfEntry* outer = nullptr;
    ASSERT_EQ(defineUdf("ZOUT(N_Y)", "TAX(Y) * 2", &outer), 0);
    ASSERT_EQ(defineUdf("LEVY(N_X)", "X * 3", &tax), 0);
    EXPECT_EQ(tax->name, "LEVY");
    EXPECT_EQ(user->exprText.substr(0, 16), "LEVY(AMOUNT) + 1");
    EXPECT_EQ(outer->body.substr(0, 12), "LEVY(Y) * 2 ");

    // A declaration error concerns the name.
    EXPECT_EQ(defineUdf("BAD N_X)", "1", nullptr), kErrNoOpenParen);
    EXPECT_EQ(status, kDefConcernsName);

    // Deleting the function takes its callers with it.
    FieldDefinitionRequest del;
    del.kind = DefUserFunction;
    del.status = kDefStatusDelete;
    del.function = tax;
    ASSERT_EQ(prepareFieldDefinition(m.model, del, affected), 0);
    EXPECT_EQ(affected, 1);
    applyFieldDefinition(m.model, del);
    EXPECT_EQ(modelUdfs(m.model).size(), 0u);
    for (auto& f : m.model.fields) EXPECT_NE(f->name, "WITHTAX");
}

}  // namespace
}  // namespace kz::expr::test

namespace kz::expr::test {
namespace {

// A function's body passes its dependencies on: a calculation that calls a
// function reading PREVIOUS(), RECNO() or PAGENO() depends on the same
// things, and a function that calls a look-up carries the look-up mark.
TEST_F(UdfDefinitionTest, FunctionsPassTheirDependenciesToCallers) {
    struct Case {
        const char* declaration;
        const char* body;
        std::uint32_t bits;  // expected in the function's type word and the caller's flags
        bool lookup;
    } cases[] = {
        {"ZPRV(N_X)", "PREVIOUS(X) + 1", kFfPrevDepend, false},
        {"ZREC(N_X)", "X + RECNO()", kFfRecordNumberDepend, false},
        {"ZPAG(N_X)", "X + PAGENO()", kFfPageDepend, false},
        {"ZLOK(C_X)", "CLOOKUP(X, 'T', 'I', 'F')", 0, true},
        {"ZPLN(N_X)", "X * 2", 0, false},
    };
    for (const auto& c : cases) {
        UdfEntry* fn = nullptr;
        ASSERT_EQ(defineUdf(c.declaration, c.body, &fn), 0) << c.body;
        ASSERT_NE(fn, nullptr);
        const std::uint32_t deps = kFfPrevDepend | kFfTotalDerived | kFfRecordNumberDepend | kFfPageDepend;
        EXPECT_EQ(fn->typeWord & deps, c.bits) << c.declaration;
        EXPECT_EQ((fn->typeWord & 0x1000) != 0, c.lookup) << c.declaration;

        std::string call = fn->name + (c.lookup ? "(ORD->NAME)" : "(AMOUNT)");
        FieldEntry* calc = m.define(std::string("C_") + fn->name, call);
        ASSERT_NE(calc, nullptr) << call;
        EXPECT_EQ(calc->fieldFlags & deps, c.bits) << call;
        EXPECT_EQ((calc->kindFlags & kKfLookup) != 0, c.lookup) << call;
        if (c.bits & (kFfPageDepend | kFfRecordNumberDepend)) {
            EXPECT_EQ(calc->tableSlot, kClassAfterTables) << call;
        }
    }
}

// A function whose character result grows or shrinks takes its callers'
// measured lengths along.
TEST_F(UdfDefinitionTest, CharacterCallersAreMeasuredAgain) {
    auto length = [](const FieldEntry* e) { return e->resultSizeLow + 256 * e->resultSizeHigh; };
    UdfEntry* fn = nullptr;
    ASSERT_EQ(defineUdf("ZPAD(C_X)", "X + '12345'", &fn), 0);
    FieldEntry* calc = m.define("PADDED", "ZPAD(CUST->NAME)");
    FieldEntry* outer = m.define("OUTER", "PADDED + 'x'");
    ASSERT_NE(outer, nullptr);
    const int before = length(calc);
    ASSERT_EQ(defineUdf("ZPAD(C_X)", "X + '1'", &fn), 0);
    EXPECT_EQ(length(calc), before - 4);
    EXPECT_EQ(length(outer), before - 3);
}

// Applied changes reach the user library: a new function is written, a
// rename replaces the old entry and rewrites its callers' entries, and a
// deletion removes the entries of the function and of its callers; a
// library failure is a warning and keeps the function.
TEST_F(UdfDefinitionTest, AppliedChangesReachTheUserLibrary) {
    MemoryFunctionLibrary lib;
    UdfLibraryManager manager;
    UdfStore& store = udfStore(m.model);
    store.library = &lib;
    store.manager = &manager;
    ASSERT_EQ(lib.open(true), 0);
    std::vector<std::string> warnings;
    auto previous = setMessageHandler([&](int, std::string_view text) {
        warnings.emplace_back(text);
        return int(kIdOk);
    });
    auto names = [&] {
        auto n = lib.entryNames();
        std::sort(n.begin(), n.end());
        return n;
    };

    UdfEntry* inner = nullptr;
    ASSERT_EQ(defineUdf("ZIN(N_X)", "X + 1", &inner), 0);
    UdfEntry* outer = nullptr;
    ASSERT_EQ(defineUdf("ZOUTER(N_X)", "ZIN(X) * 2", &outer), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"ZIN", "ZOUTER"}));

    ASSERT_EQ(defineUdf("ZINNER(N_X)", "X + 1", &inner), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"ZINNER", "ZOUTER"}));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(lib.readEntry("ZOUTER", bytes));
    UdfRecords rec;
    ASSERT_TRUE(decodeUdfRecords(bytes.data(), bytes.size(), rec));
    EXPECT_EQ(rec.body.substr(0, 13), "ZINNER(X) * 2");
    EXPECT_TRUE(warnings.empty());

    // Deleting the inner function takes its caller along.
    FieldDefinitionRequest del;
    del.kind = DefUserFunction;
    del.status = kDefStatusDelete;
    del.function = inner;
    int affected = 0;
    ASSERT_EQ(prepareFieldDefinition(m.model, del, affected), 0);
    applyFieldDefinition(m.model, del);
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(modelUdfs(m.model).findByName("ZOUTER"), nullptr);

    // A library that refuses: a warning, and the function stays.
    UdfEntry* kept = nullptr;
    ASSERT_EQ(defineUdf("ZKEEP(N_X)", "X", &kept), 0);
    lib.entries.clear();
    FieldDefinitionRequest del2;
    del2.kind = DefUserFunction;
    del2.status = kDefStatusDelete;
    del2.function = kept;
    ASSERT_EQ(prepareFieldDefinition(m.model, del2, affected), 0);
    applyFieldDefinition(m.model, del2);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("ZKEEP"), std::string::npos);
    EXPECT_NE(modelUdfs(m.model).findByName("ZKEEP"), nullptr);

    setMessageHandler(previous);
    store = UdfStore{};
}

// Names are letters of the program's character set, upper-cased by it,
// whatever locale the process runs in.
TEST_F(UdfDefinitionTest, NamesUseTheProgramsCharacterSet) {
    UdfEntry* fn = nullptr;
    ASSERT_EQ(defineUdf("\xe9t\xe9(n_\xe0x)", "\xc0X + 1", &fn), 0);
    EXPECT_EQ(fn->name, "\xc9T\xc9");
    FieldEntry* calc = m.define("SUMMER", "\xc9T\xc9(AMOUNT)");
    ASSERT_NE(calc, nullptr);
    EXPECT_FALSE(calc->code.empty());
}

// A stored function compiles again to the same type, or says why not.
TEST_F(UdfDefinitionTest, RecompileUdfKeepsTheType) {
    UdfEntry* base = nullptr;
    ASSERT_EQ(defineUdf("ZBASE(N_X)", "X + 1", &base), 0);
    UdfEntry* user = nullptr;
    ASSERT_EQ(defineUdf("ZUSER(N_X)", "ZBASE(X) * 2", &user), 0);
    const auto code = user->code;
    user->code.clear();
    EXPECT_EQ(recompileUdf(m.model, *user, false), 0);
    EXPECT_TRUE(user->code.empty());
    EXPECT_EQ(recompileUdf(m.model, *user, true), 0);
    EXPECT_EQ(user->code, code);
    // The function it calls now answers text: the stored body no longer
    // gives a number.
    base->typeWord = 0;
    base->resultType = 4;
    EXPECT_NE(recompileUdf(m.model, *user, true), 0);
    EXPECT_EQ(user->code, code);
}

}  // namespace
}  // namespace kz::expr::test
