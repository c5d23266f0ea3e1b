// What the document tells the expressions about the report: its name,
// the report library in use and the folder of the user-function libraries.
#include <gtest/gtest.h>

#include "document/kz_doc.h"
#include "expr/compile/compile.h"
#include "expr/run/interpreter_model.h"
#include "model/composite.h"
#include "tests/document/doc_test_support.h"

namespace {

TEST(DocumentValues, ReportLibraryAndFunctionFolderNames) {
    kz::doctest::MessageRecorder recorder;
    kz::CKzDoc doc;
    auto* model = new kz::CKzComposite;
    doc.SetRecordModel(model, [](kz::CKzComposite* m) { delete m; });
    doc.udfFolder = "/opt/kz/shared";
    doc.NewEmptyReport();
    auto eval = [&](const std::string& text) {
        kz::expr::CompileOutput out;
        EXPECT_EQ(kz::expr::compileExpression(*model, text, out), 0) << text;
        std::vector<std::uint8_t> code(kz::expr::codeArea(*model), kz::expr::codeArea(*model) + out.codeLength);
        std::uint8_t dest[600] = {};
        std::uint32_t flags = 0;
        kz::expr::evaluateCode(*model, code.data(), dest, 0, &flags, nullptr);
        return std::string(reinterpret_cast<const char*>(dest));
    };
    EXPECT_EQ(eval("REPNAME()"), "Untitled");
    EXPECT_EQ(eval("LIBNAME()"), "");
    EXPECT_EQ(eval("UDFNAME()"), "/opt/kz/shared/KZ.UDF");
    // A report file: its name without the extension, or in full.
    doc.reportName = "/reports/My Sales.kzd";
    EXPECT_EQ(eval("REPNAME()"), "My Sales");
    EXPECT_EQ(eval("REPNAME(1)"), "/reports/My Sales.kzd");
    EXPECT_EQ(eval("LIBNAME()"), "");
    // A library entry: the entry's name, and the library in use.
    doc.reportName = "Monthly";
    doc.titleLocked = true;
    doc.paths.set(kz::kPathReportFile, "/reports/sales.qv5");
    EXPECT_EQ(eval("REPNAME()"), "Monthly");
    EXPECT_EQ(eval("LIBNAME()"), "/reports/sales.qv5");
}

}  // namespace
