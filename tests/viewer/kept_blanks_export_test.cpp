// Blanks in texts the report makes (SPACE(2), 'ab  '+'cd') and in a typed
// text are blanks in every output: kzdrun exports the report by each
// record-style and page-style type, and each file's own reader (Python's
// csv module, pgdbf, gnumeric's ssconvert, an HTML parser,
// pdftotext) reads the blanks back, never the kept-blank mark (byte 183).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace kz::test {
namespace {

std::string program(const char* name) {
    return (std::filesystem::path(kz::test::buildFolder()) / "bin" / name).string();
}

struct Output {
    const char* printer;  // RI_PRINTER
    const char* file;
    const char* reader;  // a command reading {} (the file) as text; empty: the bytes
    bool records;        // a record-style type: the record band's fields only
    bool binary;         // the file's bytes are not its text
    bool oneBlank;       // the reader shows a run of blanks as one
};

TEST(KeptBlanks, EveryExportWritesBlanks) {
    TempDir dir;
    std::filesystem::copy_file(sourceFolder() / "samples" / "orders.dbf", dir / "orders.dbf");
    writeFile(dir / "blanks.spt",
              "[Report]\nMasterTable=orders.dbf\n\n[Title]\nTextField=\"typed  text\",F,0,0\n\n"
              "[Record]\nCharField=CUSTOMER,F,0\nCalcChar=Spaced,F,2.5,0,,6,\"'x'+SPACE(2)+'y'\"\n"
              "CalcChar=Joined,F,3.5,0,,8,\"'ab  '+'cd'\"\n");
    ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && '" + program("kzsample") +
                           "' blanks.spt blanks.kzd > make.txt 2>&1")
                              .c_str()),
              0)
        << readFile(dir / "make.txt");
    std::filesystem::create_directories(dir / "run");
    const std::string csv =
        "python3 -c 'import csv,sys\nfor r in csv.reader(open(sys.argv[1], encoding=\"cp1252\")): "
        "print(\"|\".join(r))' {}";
    const Output outputs[] = {
        {"C", "out.csv", csv.c_str(), true, false, false},
        {"M", "merge.txt", csv.c_str(), true, false, false},
        {"X", "out.dbf", "pgdbf {}", true, true, false},
        {"W", "out.xls", "ssconvert --export-type=Gnumeric_stf:stf_csv {} fd://1 2>/dev/null", true, true, false},
        {"A", "out.txt", "", false, false, false},
        // LibreOffice leaves the positioned lines out of its text: the
        // rich text is read as it stands.
        {"R", "out.rtf", "", false, false, false},
        {"H", "out.htm",
         "python3 -c 'import html.parser,sys\nclass P(html.parser.HTMLParser):\n"
         " def handle_data(self, d): print(d)\nP().feed(open(sys.argv[1], encoding=\"cp1252\").read())' {}",
         false, false, false},
        // pdftotext lays a run of blanks out as one.
        {"0\nRI_WPTR=K&Z PDF Export", "out.pdf", "pdftotext -layout {} -", false, true, true},
    };
    for (const Output& o : outputs) {
        SCOPED_TRACE(o.file);
        const std::filesystem::path file = dir / o.file;
        writeFile(dir / "keys.txt", "RI_REPORT=" + (dir / "blanks.kzd").string() + "\nRI_PRINTER=" + o.printer +
                                        "\nRI_OUTFILE=" + file.string() + "\nRI_DISPERR=N\n");
        const int status = std::system(("cd '" + dir.path().string() + "' && HOME='" + dir.path().string() +
                                        "' QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (dir / "config").string() +
                                        "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' " + program("kzdrun") +
                                        " keys.txt > log.txt 2>&1")
                                           .c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(dir / "log.txt");
        const std::string bytes = readFile(file);
        if (!o.binary) {
            EXPECT_EQ(bytes.find('\xB7'), std::string::npos) << bytes;
        }
        std::string text = bytes;
        if (*o.reader) {
            std::string command = o.reader;
            for (std::size_t at; (at = command.find("{}")) != std::string::npos;)
                command.replace(at, 2, "'" + file.string() + "'");
            text = commandOutput(command);
        }
        // A non-breaking space is a blank too (rich text and HTML keep the
        // typed blanks from breaking the line).
        for (const std::string nbsp : {"\xC2\xA0", "\xA0"})
            for (std::size_t at; (at = text.find(nbsp)) != std::string::npos;) text.replace(at, nbsp.size(), " ");
        EXPECT_EQ(text.find("\xC2\xB7"), std::string::npos) << text;
        EXPECT_EQ(text.find('\xB7'), std::string::npos) << text;
        const std::string two = o.oneBlank ? " " : "  ";
        EXPECT_NE(text.find("x" + two + "y"), std::string::npos) << text;
        EXPECT_NE(text.find("ab" + two + "cd"), std::string::npos) << text;
        if (!o.records) {
            EXPECT_NE(text.find("typed" + two + "text"), std::string::npos) << text;
        }
    }
}

}  // namespace
}  // namespace kz::test
