// A report whose lines print nothing still makes pages: a Blank Report
// saved as it was made, and a report whose only line holds an empty text,
// run by kzdrun to a PDF and to each page-style export, write a file at
// RI_OUTFILE with as many pages as the run status counts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "tests/document/doc_test_support.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace kz {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::string program(const char* name) { return (fs::path(test::buildFolder()) / "bin" / name).string(); }

int runIn(const TempDir& dir, const std::string& command) {
    fs::create_directories(dir / "run");
    ::chmod((dir / "run").c_str(), 0700);
    const std::string env = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (dir / "config").string() +
                            "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' ";
    const int status =
        std::system(("cd '" + dir.path().string() + "' && " + env + command + " > out.txt 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The pages of an output as its own reader counts them.
int pagesOf(const std::string& printer, const fs::path& file) {
    const std::string bytes = test::readFile(file);
    if (printer == "0")
        return std::stoi(test::commandOutput("pdfinfo '" + file.string() + "' | sed -n 's/^Pages: *//p'"));
    if (printer == "T") return count(bytes, "\f") + 1;
    if (printer == "R") return count(bytes, "\\page") + 1;
    if (printer == "H") return count(bytes, "id=\"page");
    // The viewer file ends with its page count: op 7, length 4, the count.
    if (bytes.size() < 9 || bytes[bytes.size() - 9] != 7) return -1;
    std::uint32_t pages = 0;
    for (int i = 0; i < 4; ++i)
        pages |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[bytes.size() - 4 + i])) << (8 * i);
    return static_cast<int>(pages);
}

TEST(BlankPagesRun, APageCountedIsAPageWritten) {
    TempDir dir;
    test::writeFile(dir / "CITY.DBF", doctest::cityTable());
    {
        // File > New > Blank Report over the table, saved untouched.
        MessageHandler old = setMessageHandler([](int, std::string_view) { return kIdOk; });
        CKzComposite model;
        XbaseTables::attach(model);
        CKzDoc doc;
        doc.SetRecordModel(&model, nullptr);
        ASSERT_EQ(doc.NewReport(doc::NewReportMode::Blank, (dir / "CITY.DBF").string()), Outcome::Done);
        ASSERT_EQ(doc.SaveReportFile(dir / "blank.kzd"), Outcome::Done);
        setMessageHandler(old);
    }
    test::writeFile(dir / "empty.spt", "[Report]\nMasterTable=CITY.DBF\n\n[Record]\nTextField=\"\",F,0.3\n");
    ASSERT_EQ(runIn(dir, program("kzsample") + " empty.spt empty.kzd"), 0) << test::readFile(dir / "out.txt");
    for (const char* report : {"blank", "empty"}) {
        for (const char* printer : {"0", "T", "R", "H", "V"}) {
            SCOPED_TRACE(std::string(report) + " to " + printer);
            const fs::path target = dir / (std::string(report) + ".out" + printer);
            std::string keys = "RI_REPORT=" + (dir / (std::string(report) + ".kzd")).string() +
                               "\nRI_PRINTER=" + printer + "\nRI_OUTFILE=" + target.string() + "\nRI_DISPERR=N\n";
            if (std::string(printer) == "0") keys += "RI_WPTR=K&Z PDF Export\n";
            test::writeFile(dir / "jobs.txt", keys);
            EXPECT_EQ(runIn(dir, program("kzdrun") + " /Tjobs.txt"), 0) << test::readFile(dir / "out.txt");
            const std::string status = test::readFile(dir / "kzdrun.out");
            EXPECT_NE(status.find("RO_ECODE=N\r\n"), std::string::npos) << status;
            std::smatch pages;
            ASSERT_TRUE(std::regex_search(status, pages, std::regex("RO_PAGES=(\\d+)"))) << status;
            EXPECT_GE(std::stoi(pages[1].str()), 1);
            ASSERT_TRUE(fs::exists(target)) << status;
            EXPECT_EQ(pagesOf(printer, target), std::stoi(pages[1].str()));
        }
    }
}

}  // namespace
}  // namespace kz
