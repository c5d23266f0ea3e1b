#pragma once
// Defining functions into a library and running expressions that call them,
// for the function library tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "expr/compile/compile.h"
#include "expr/definitions/function_library.h"
#include "expr/run/interpreter_model.h"
#include "expr/definitions/udf.h"
#include "expr/definitions/udf_compile.h"
#include "model/composite.h"

namespace kz::expr::test {

// The number an expression gives in the model.
inline double runNumber(CKzComposite& model, const char* text) {
    CompileOutput out;
    EXPECT_EQ(compileExpression(model, text, out), 0) << text;
    std::vector<std::uint8_t> code(codeArea(model), codeArea(model) + out.codeLength);
    std::uint8_t dest[16] = {};
    EXPECT_EQ(evaluateCode(model, code.data(), dest, 0, nullptr, nullptr), 0) << text;
    return readDouble(dest);
}

// Defines a function in a model and writes it into the library; with a
// previous name, the model's function of that name is redefined in place.
inline void defineInLibrary(CKzComposite& model, UdfLibraryManager& mgr, FunctionLibrary& lib, const char* decl,
                            const char* body, const char* previous = "") {
    UdfList& udfs = modelUdfs(model);
    UdfEntry* u = nullptr;
    if (*previous)
        for (std::size_t i = 0; i < udfs.size(); ++i)
            if (udfs.at(i).name == previous) u = &udfs.at(i);
    if (!u) u = &udfs.add();
    int pos = 0;
    ASSERT_EQ(compileUdf(model, *u, decl, body, pos), 0) << decl;
    ASSERT_EQ(mgr.beginUpdate(lib), 0);
    EXPECT_EQ(mgr.save(lib, *u, previous, LibraryTime{2024, 5, 6, 7, 8, 9}), 0);
    mgr.endUpdate(lib);
}

}  // namespace kz::expr::test
