// A title or a summary longer than a page, printed by kzdrun to PDF from a
// report kzsample made over the sample table: every line lands on a page,
// once and in order, inside the margins; the pages of a summary that keeps
// the page header and footer show both, the footer below the summary.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace kz {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::string program(const char* name) { return (fs::path(test::buildFolder()) / "bin" / name).string(); }

// Runs the command through the shell with dir as its working folder, so relative names such as
// long.spt resolve there. Both output streams go to out.txt, which each run overwrites; out may be
// null when the caller does not want that text.
int runIn(const TempDir& dir, const std::string& command, std::string* out) {
    // A second run in the same dir finds the folder already there, which create_directories
    // accepts. The XDG rules want a runtime folder open to its owner alone, hence mode 0700.
    fs::create_directories(dir / "run");
    ::chmod((dir / "run").c_str(), 0700);
    const std::string env = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (dir / "config").string() +
                            "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' ";
    // The assignments in env stand directly before the command and hold for it alone; && skips it
    // if the cd fails.
    const int status = std::system(
        ("cd '" + dir.path().string() + "' && " + env + command + " > '" + (dir / "out.txt").string() + "' 2>&1")
            .c_str());
    if (out) *out = test::readFile(dir / "out.txt");
    // A shell that did not exit normally gives -1, outside the 0 to 255 of real exit statuses, so
    // a comparison with 0 fails.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Word {
    std::string text;
    // In points from the page's upper edge, growing downwards: a larger top is lower on the page.
    double top, bottom;
};
using Page = std::vector<Word>;

// The words of each page as pdftotext -bbox gives them, and the page height.
std::vector<Page> pdfWords(const fs::path& pdf, double& height) {
    const std::string text = test::commandOutput("pdftotext -bbox '" + pdf.string() + "' -");
    static const std::regex page(R"re(<page width="[0-9.]+" height="([0-9.]+)")re");
    static const std::regex word(
        R"re(<word xMin="[0-9.]+" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="([0-9.]+)">([^<]*)<)re");
    std::vector<Page> pages;
    std::istringstream in(text);
    std::smatch m;
    // Relies on each page and word tag having its own line; a word belongs to the page opened
    // last.
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, m, page)) {
            // Each page overwrites height, so the last one's value remains, and without a page the
            // caller's value stays.
            height = std::stod(m[1]);
            pages.emplace_back();
        } else if (std::regex_search(line, m, word) && !pages.empty()) {
            // The matches point into line, so they are copied out before the next getline changes
            // it.
            pages.back().push_back({m[3], std::stod(m[1]), std::stod(m[2])});
        }
    }
    return pages;
}

TEST(LongTitleSummary, EveryLineOnAPageInsideTheMargins) {
    constexpr int kLines = 80;
    for (const std::string band : {"Summary", "Title"}) {
        SCOPED_TRACE(band);
        TempDir dir;
        fs::copy_file(test::sourceFolder() / "samples" / "orders.dbf", dir / "orders.dbf");
        std::string spt =
            "[Report]\nMasterTable=orders.dbf\nReportName=Long\n\n[PageFormat]\nTopMargin=0.5\nBottomMargin=0.5\n\n"
            "[PageHeader]\nTextField=\"Head\",F,0.3\n\n[Record]\nCharField=CUSTOMER,F,0.3\n\n"
            "[PageFooter]\nTextField=\"Foot\",F,0.3\n";
        for (int i = 1; i <= kLines; ++i)
            spt += "\n[" + band + "]\nTextField=\"" + band + " line " + std::to_string(i) + "\",F,0.3\n";
        test::writeFile(dir / "long.spt", spt);
        std::string out;
        ASSERT_EQ(runIn(dir, program("kzsample") + " long.spt long.kzd", &out), 0) << out;
        test::writeFile(dir / "jobs.txt", "RI_REPORT=" + (dir / "long.kzd").string() +
                                              "\nRI_PRINTER=0\nRI_WPTR=K&Z PDF Export\nRI_OUTFILE=" +
                                              (dir / "long.pdf").string() + "\nRI_DISPERR=N\n");
        ASSERT_EQ(runIn(dir, program("kzdrun") + " /Tjobs.txt", &out), 0) << out << test::readFile(dir / "kzdrun.out");

        double height = 0;
        const std::vector<Page> pages = pdfWords(dir / "long.pdf", height);
        ASSERT_FALSE(pages.empty());
        const double margin = 36;  // half an inch in points
        // Declared outside the page loop, so the numbers run on across page breaks.
        std::vector<int> numbers;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            const Page& words = pages[p];
            double lowest = 0;
            bool any = false, foot = false;
            double footTop = 0;
            for (std::size_t i = 0; i < words.size(); ++i) {
                const Word& w = words[i];
                // Half a point is allowed for rounding: on a page 792 high, words must lie between
                // 35.5 and 756.5.
                EXPECT_GE(w.top, margin - 0.5) << "page " << p + 1 << ": " << w.text;
                EXPECT_LE(w.bottom, height - margin + 0.5) << "page " << p + 1 << ": " << w.text;
                if (w.text == "Foot") foot = true, footTop = w.top;
                if (i + 2 < words.size() && w.text == band && words[i + 1].text == "line") {
                    numbers.push_back(std::stoi(words[i + 2].text));
                    lowest = std::max(lowest, words[i + 2].bottom);
                    any = true;
                }
            }
            // The summary keeps the page header and footer on its pages.
            if (band == "Summary" && any) {
                EXPECT_EQ(words.front().text, "Head") << "page " << p + 1;
                EXPECT_TRUE(foot) << "page " << p + 1;
                // Without a footer footTop stays 0, so this check fails as well.
                EXPECT_GT(footTop, lowest) << "page " << p + 1;
            }
        }
        std::vector<int> want(kLines);
        for (int i = 0; i < kLines; ++i) want[static_cast<std::size_t>(i)] = i + 1;
        // Comparing whole vectors catches a lost, repeated or misplaced line alike.
        EXPECT_EQ(numbers, want);
    }
}

}  // namespace
}  // namespace kz
