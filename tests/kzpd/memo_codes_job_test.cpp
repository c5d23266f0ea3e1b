// A memo's format codes in a print job: a report saved with two faces
// prints a word-wrapped memo whose codes switch bold and italic on, name
// the report's second face, change the size and go back to the field's own
// font. Read back from the PDF with poppler: the codes print nothing, the
// fonts they name are the ones embedded, the sized word is taller, and a
// code naming a face the report does not have prints as written.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "run/job/page_job.h"
#include "tests/kzpd/kzpd_support.h"
#include "tests/support/pdf_words.h"
#include "tests/support/test_support.h"
#include "tests/xbase/dbf_builder.h"

namespace kz::run {
namespace {

// NAME C8, NOTE M10 (a dBASE III memo file): one record whose memo is `memo`.
void writeMemoTable(const std::filesystem::path& dir, const std::string& memo) {
    test::DbfBuilder b;
    b.version = 0x83;
    b.fields = {{"NAME", 'C', 8}, {"NOTE", 'M', 10}};
    b.records.push_back(b.record({"Oslo", "         1"}));
    std::string dbt(512, '\0');
    dbt += memo + "\x1A\x1A";
    dbt.resize((dbt.size() + 511) / 512 * 512, '\0');
    test::writeFile(dir / "NOTES.DBF", b.bytes());
    test::writeFile(dir / "NOTES.DBT", dbt);
}

const test::PdfWord* findWord(const std::vector<test::PdfWord>& words, const std::string& text) {
    const auto it = std::find_if(words.begin(), words.end(), [&](const test::PdfWord& w) { return w.text == text; });
    return it == words.end() ? nullptr : &*it;
}

TEST(MemoCodesJob, CodesChangeTheFontOfThePrintedText) {
    test::TempDir dir;
    kzpdtest::QuietMessages quiet;
    writeMemoTable(dir.path(),
                   "Plain <B>Heavy<N> <I>Slanted<N> <FDejaVu Serif>Serif<D> <P24>Large<D> "
                   "<FNoSuchFace>kept end");
    ASSERT_NO_FATAL_FAILURE(kzpdtest::saveInstantReport(dir / "NOTES.DBF", dir / "notes.kzd", [](CKzDoc& d, auto&) {
        // The report's objects are in its first face; the second is one a
        // user chose for some other object.
        d.content.fontFaces = {"Liberation Sans", "DejaVu Serif"};
    }));
    const auto r = kzpdtest::openReport(dir / "notes.kzd");
    PageJobRequest pdf;
    pdf.outputFile = (dir / "notes.pdf").string();
    const PageJobResult printed = RunPageJob(r->doc, r->model, kzpdtest::kzpdModule(), pdf, noRunHost());
    ASSERT_EQ(printed.runState, kRunning) << printed.error;

    const std::vector<test::PdfWord> words = test::pdfPageWords(pdf.outputFile);
    std::string all;
    for (const test::PdfWord& w : words) all += w.text + " ";
    for (const char* word : {"Plain", "Heavy", "Slanted", "Serif", "Large", "end"})
        EXPECT_NE(findWord(words, word), nullptr) << word << " in: " << all;
    // An unknown face leaves its code as text; a valid code prints nothing.
    EXPECT_NE(findWord(words, "&lt;FNoSuchFace&gt;kept"), nullptr) << all;
    for (const char* code : {"&lt;B", "&lt;I", "&lt;N", "&lt;D", "&lt;FDejaVu", "&lt;P"})
        EXPECT_EQ(all.find(code), std::string::npos) << code << " in: " << all;

    const std::set<std::string> fonts = test::pdfFontNames(pdf.outputFile);
    for (const char* font : {"LiberationSans", "LiberationSans-Bold", "LiberationSans-Italic", "DejaVuSerif"})
        EXPECT_TRUE(fonts.count(font)) << font << " in: " << testing::PrintToString(fonts);

    // 24 points against the field's own size.
    const test::PdfWord* large = findWord(words, "Large");
    const test::PdfWord* plain = findWord(words, "Plain");
    ASSERT_TRUE(large && plain);
    EXPECT_GT(large->y1 - large->y0, 1.5 * (plain->y1 - plain->y0));
}

}  // namespace
}  // namespace kz::run
