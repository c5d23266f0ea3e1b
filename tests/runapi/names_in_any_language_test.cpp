// Names in any language from the user to the file system and back: a
// report in a folder named Zürich printed into a folder named Ünïcödé,
// through a C program on the run-time API and through the viewer's own
// control files, each with the names in UTF-8 (as Linux programs write
// them) and in Windows-1252 (as Windows programs do).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/sample_report.h"
#include "tests/support/test_support.h"

namespace kz::test {
namespace {

struct NamesInAnyLanguage : ::testing::Test {
    TempDir dir;
    std::filesystem::path zurich, unicode, pdf;
    // The same names as Windows-1252 bytes.
    std::string ansiZurich, ansiPdf;
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(copySampleOrdersReport(dir.path()));
        useOwnUserFolders(dir.path());
        zurich = dir / "Z\u00FCrich";
        unicode = dir / "\u00DCn\u00EFc\u00F6d\u00E9";
        pdf = unicode / "z\u00FC.pdf";
        std::filesystem::create_directories(zurich);
        std::filesystem::create_directories(unicode);
        std::filesystem::copy_file(dir / "orders.kzd", zurich / "orders.kzd");
        ansiZurich = dir.path().string() + "/Z\xFCrich";
        ansiPdf = dir.path().string() +
                  "/\xDCn\xEF"
                  "c\xF6"
                  "d\xE9/z\xFC.pdf";
    }
    // The PDF was written under the name given, and nothing else beside it
    // (no name read twice); it is removed for the next case.
    void expectPdf(const std::string& what) {
        const std::string text = commandOutput("pdftotext -layout '" + pdf.string() + "' - 2>&1");
        EXPECT_NE(text.find("Orders by city"), std::string::npos) << what << "\n" << text;
        std::filesystem::remove(pdf);
        EXPECT_EQ(commandOutput("ls -A '" + unicode.string() + "'"), "") << what;
    }
};

// The library hands the report's name back in Windows-1252 whichever way
// it was given.
TEST_F(NamesInAnyLanguage, ACProgramOnTheRunTimeApi) {
    const struct {
        const char* what;
        std::string report, pdf;
    } cases[] = {
        {"UTF-8", (zurich / "orders.kzd").string(), pdf.string()},
        {"Windows-1252", ansiZurich + "/orders.kzd", ansiPdf},
    };
    for (const auto& c : cases) {
        const std::string out = commandOutput("cd '" + dir.path().string() + "' && '" +
                                              (buildFolder() / "tests" / "tools" / "runapi_c").string() + "' '" +
                                              c.report + "' '" + c.pdf + "' 2> messages.txt");
        EXPECT_NE(out.find("report=" + ansiZurich + "/orders.kzd\n"), std::string::npos) << c.what << "\n" << out;
        EXPECT_NE(out.find("ran=1 letter=N"), std::string::npos) << c.what << "\n"
                                                                 << out << readFile(dir / "messages.txt");
        expectPdf(c.what);
    }
}

// kzdrun started on a control file in the Zürich folder (its name on the
// command line in UTF-8, as a desktop or a shell gives it).
TEST_F(NamesInAnyLanguage, TheViewerOnAUtf8AndAWindows1252ControlFile) {
    const auto keys = [](const std::string& report, const std::string& output) {
        return "RI_REPORT=" + report + "\r\nRI_PRINTER=0\r\nRI_WPTR=K&Z PDF Export\r\nRI_OUTFILE=" + output +
               "\r\nRI_DISPERR=N\r\n";
    };
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"UTF-8", keys((zurich / "orders.kzd").string(), pdf.string())},
        {"Windows-1252", keys(ansiZurich + "/orders.kzd", ansiPdf)},
    };
    const std::filesystem::path control = zurich / "r\u00FCn.kzs";
    for (const auto& c : cases) {
        writeFile(control, c.text);
        const int status =
            std::system(("cd '" + dir.path().string() + "' && QT_QPA_PLATFORM=offscreen '" +
                         (buildFolder() / "bin" / "kzdrun").string() + "' '/T" + control.string() + "' > log.txt 2>&1")
                            .c_str());
        EXPECT_EQ(status, 0) << c.what << "\n" << readFile(dir / "log.txt") << readFile(dir / "kzdrun.out");
        expectPdf(c.what);
    }
}

}  // namespace
}  // namespace kz::test
