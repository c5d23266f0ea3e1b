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

// kzdrun started inside the Zürich folder with relative names: the control
// file on its command line, the report and the output in it. The status
// file lands beside them and names the output as the report files keep
// names (Windows-1252).
TEST_F(NamesInAnyLanguage, TheViewerStartedInsideAFolderNamedWithThemTakesRelativeNames) {
    writeFile(zurich / "k.txt",
              "RI_REPORT=orders.kzd\r\nRI_PRINTER=0\r\nRI_WPTR=K&Z PDF Export\r\n"
              "RI_OUTFILE=z\u00FC.pdf\r\nRI_DISPERR=N\r\n");
    const int status = std::system(("cd '" + zurich.string() + "' && QT_QPA_PLATFORM=offscreen '" +
                                    (buildFolder() / "bin" / "kzdrun").string() + "' k.txt > log.txt 2>&1")
                                       .c_str());
    EXPECT_EQ(status, 0) << readFile(zurich / "log.txt") << readFile(zurich / "kzdrun.out");
    const std::string text = commandOutput("pdftotext -layout '" + (zurich / "z\u00FC.pdf").string() + "' - 2>&1");
    EXPECT_NE(text.find("Orders by city"), std::string::npos) << text;
    const std::string outcome = readFile(zurich / "kzdrun.out");
    EXPECT_NE(outcome.find("RO_ECODE=N"), std::string::npos) << outcome;
    EXPECT_EQ(outcome.find('\xC3'), std::string::npos) << outcome;  // nothing of it in UTF-8
    EXPECT_EQ(commandOutput("LC_ALL=C ls -A '" + zurich.string() + "'"),
              "k.txt\nkzdrun.out\nlog.txt\norders.kzd\nz\u00FC.pdf\n");
}

// kzsample on a definition a Linux editor wrote (UTF-8) in the Ünïcödé
// folder: the report stores its master table and its texts in
// Windows-1252, so the run-time API hands the table's name back so and the
// printed title reads as written.
TEST_F(NamesInAnyLanguage, KzsampleStoresADefinitionsNamesAndTextsInWindows1252) {
    std::filesystem::copy_file(dir / "orders.dbf", unicode / "orders.dbf");
    std::string definition = readFile(sourceFolder() / "samples" / "orders.spt");
    const std::string title = "\"Orders by city\"";
    ASSERT_NE(definition.find(title), std::string::npos);
    definition.replace(definition.find(title), title.size(), "\"Bestellungen f\u00FCr Z\u00FCrich\"");
    writeFile(unicode / "d\u00E9f.spt", definition);
    const std::filesystem::path report = unicode / "r\u00E9port.kzd";
    const std::string made = commandOutput("'" + (buildFolder() / "bin" / "kzsample").string() + "' '" +
                                           (unicode / "d\u00E9f.spt").string() + "' '" + report.string() + "' 2>&1");
    ASSERT_TRUE(std::filesystem::exists(report)) << made;

    const std::filesystem::path printed = dir / "printed.pdf";
    const std::string out = commandOutput("cd '" + dir.path().string() + "' && '" +
                                          (buildFolder() / "tests" / "tools" / "runapi_c").string() + "' '" +
                                          report.string() + "' '" + printed.string() + "' 2> messages.txt");
    const std::string ansiUnicode = dir.path().string() +
                                    "/\xDCn\xEF"
                                    "c\xF6"
                                    "d\xE9";
    EXPECT_NE(out.find("master=" + ansiUnicode + "/orders.dbf\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ran=1 letter=N"), std::string::npos) << out << readFile(dir / "messages.txt");
    const std::string text = commandOutput("pdftotext -layout '" + printed.string() + "' - 2>&1");
    EXPECT_NE(text.find("Bestellungen f\u00FCr Z\u00FCrich"), std::string::npos) << text;
}

}  // namespace
}  // namespace kz::test
