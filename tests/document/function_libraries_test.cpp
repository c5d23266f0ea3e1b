// The user-defined functions of the function libraries reach the reports:
// loaded before a report is made or opened, so that a calculation calling
// one compiles, runs and is saved again as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <variant>

#include "document/kz_doc.h"
#include "document/report_codec.h"
#include "expr/compile/compile.h"
#include "expr/definitions/udf.h"
#include "expr/definitions/udf_compile.h"
#include "expr/run/interpreter_model.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "platform/storage/compound_file.h"
#include "tests/document/doc_test_support.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

using kz::CKzDoc;
using namespace kz::doc;

namespace {

// The function into the user library of the folder, as the function
// dialogs write it.
void defineFunction(const std::filesystem::path& folder, const char* declaration, const char* body) {
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    CKzDoc doc;
    doc.SetRecordModel(&model, nullptr);
    doc.SetFunctionFolder(folder, kz::Edition::Xbase);
    ASSERT_TRUE(doc.RefreshUdfs());
    kz::expr::UdfEntry& udf = kz::expr::modelUdfs(model).add();
    int position = 0;
    ASSERT_EQ(kz::expr::compileUdf(model, udf, declaration, body, position), 0);
    auto& manager = doc.Functions().manager();
    ASSERT_EQ(manager.beginUpdate(*doc.Functions().userLibrary()), kz::expr::UdfLibOk);
    ASSERT_EQ(manager.save(*doc.Functions().userLibrary(), udf, "", kz::expr::LibraryTime{}), kz::expr::UdfLibOk);
    manager.endUpdate(*doc.Functions().userLibrary());
}

// The records of a saved report, the header's time of writing left out.
kz::doc::Bytes recordsOf(const std::filesystem::path& file) {
    const auto root = kz::storage::readCompoundFile(file);
    EXPECT_TRUE(root);
    if (!root) return {};
    const auto* contents = root->find("Contents");
    MemoryRecordSource src(contents->data.data(), contents->data.size());
    ReportContent content;
    EXPECT_EQ(decodeReport(src, Encoding::Storage, &content).status, DecodeStatus::Ok);
    content.header = HeaderRecord{};
    // Field numbers are the positions at the save: a report read again
    // lists its entries in the order it was written, not as they were made.
    for (auto& item : content.items)
        std::visit(
            [](auto& v) {
                if constexpr (requires { v.entry.field.number; }) v.entry.field.number = 0;
            },
            item.item);
    return encodeReport(content, Encoding::Storage, nullptr);
}

}  // namespace

TEST(FunctionLibraries, ReportCallingALibraryFunctionOpensRunsAndSavesUnchanged) {
    kz::doctest::MessageRecorder recorder;
    kz::test::TempDir dir;
    const auto shared = dir / "shared";
    std::filesystem::create_directories(shared);
    kz::test::writeFile(dir / "ORDERS.DBF", kz::doctest::dbfTable({{"AMOUNT", 'N', 10, 2}}));
    defineFunction(shared, "TWICE(N_X)", "X * 2");

    {
        kz::CKzComposite model;
        kz::XbaseTables::attach(model);
        CKzDoc doc;
        doc.SetRecordModel(&model, nullptr);
        doc.SetFunctionFolder(shared, kz::Edition::Xbase);
        doc.modified = false;
        ASSERT_EQ(doc.NewReport(NewReportMode::Blank, (dir / "ORDERS.DBF").string()), kz::Outcome::Done);
        ASSERT_GE(doc.AddSystemField("DOUBLED", "TWICE(21)", -1, 0, 0, 0, 0), 0);
        ASSERT_EQ(doc.SaveReportFile(dir / "calls.kzd"), kz::Outcome::Done);
    }

    // Another program run: the functions come from the library at the open.
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    CKzDoc doc;
    doc.SetRecordModel(&model, nullptr);
    doc.SetFunctionFolder(shared, kz::Edition::Xbase);
    ASSERT_EQ(doc.OpenReportFile(dir / "calls.kzd"), kz::Outcome::Done);
    EXPECT_TRUE(recorder.texts.empty()) << recorder.texts.front();  // nothing "must be edited"
    const kz::FieldEntry* doubled = nullptr;
    for (const auto& f : model.fields)
        if (f->name == "DOUBLED") doubled = f.get();
    ASSERT_NE(doubled, nullptr);
    ASSERT_FALSE(doubled->code.empty());
    std::uint8_t value[16] = {};
    ASSERT_EQ(kz::expr::evaluateCode(model, doubled->code.data(), value, 0, nullptr, nullptr), 0);
    double result = 0;
    std::memcpy(&result, value, sizeof result);
    EXPECT_DOUBLE_EQ(result, 42);

    ASSERT_EQ(doc.SaveReportFile(dir / "again.kzd"), kz::Outcome::Done);
    const auto again = recordsOf(dir / "again.kzd"), first = recordsOf(dir / "calls.kzd");
    EXPECT_TRUE(again == first) << "differ from " << kz::doctest::firstRecordDifference(again, first);
}

// A library that cannot be read stops the open with its message, before
// anything of the report is read.
TEST(FunctionLibraries, UnreadableLibraryStopsTheOpen) {
    kz::doctest::MessageRecorder recorder;
    kz::test::TempDir dir;
    kz::test::writeFile(dir / "kz.udf", "not a library at all, but long enough to be taken for one...");
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    CKzDoc doc;
    doc.SetRecordModel(&model, nullptr);
    doc.SetFunctionFolder(dir.path(), kz::Edition::Xbase);
    doc.modified = false;
    EXPECT_EQ(doc.NewReport(NewReportMode::Blank, ""), kz::Outcome::Failed);
    ASSERT_EQ(recorder.texts.size(), 1u);
    EXPECT_NE(recorder.texts[0].find("user function"), std::string::npos) << recorder.texts[0];
}
