// Pictures in kzdrun's runs: a report moved with its picture files into
// another folder (one named with an accented letter too) prints them from
// there whatever folder kzdrun starts in, the picture of a file on every
// page and each record's picture field; a picture found nowhere is said in
// the run status, never passed over as a good run. Checked in the PDF with
// poppler's pdfimages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QImage>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/kz_doc.h"
#include "model/composite.h"
#include "tests/document/doc_test_support.h"
#include "tests/document/saved_instant_report.h"
#include "tests/support/test_support.h"

namespace kz {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::string program(const char* name) { return (fs::path(test::buildFolder()) / "bin" / name).string(); }

// kzdrun on a control file, started in `folder`; its exit status.
int runViewerIn(const TempDir& dir, const fs::path& folder, const std::string& keys) {
    test::writeFile(folder / "keys.txt", keys);
    fs::create_directories(dir / "run");
    ::chmod((dir / "run").c_str(), 0700);
    const std::string env = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (dir / "config").string() +
                            "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' ";
    const int status = std::system(
        ("cd '" + folder.string() + "' && " + env + program("kzdrun") + " /Tkeys.txt > log.txt 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void writeImage(const fs::path& path, int width, int height, Qt::GlobalColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
}

// Page -> the sizes ("WxH") of the images pdfimages -list finds on it.
std::map<int, std::multiset<std::string>> imagesByPage(const std::string& pdf) {
    std::map<int, std::multiset<std::string>> pages;
    static const std::regex row(R"(^\s*(\d+)\s+\d+\s+\w+\s+(\d+)\s+(\d+))");
    std::istringstream lines(test::commandOutput("pdfimages -list '" + pdf + "'"));
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, row)) pages[std::stoi(m[1].str())].insert(m[2].str() + "x" + m[3].str());
    }
    return pages;
}

// NAME C8, PIC C12: 120 records, enough for several pages, each naming
// one of two pictures beside the report by a bare name.
std::string picturesTable() {
    std::string b = doctest::dbfTable({{"NAME", 'C', 8, 0}, {"PIC", 'C', 12, 0}});
    b.pop_back();
    constexpr std::uint32_t kRows = 120;
    for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(4 + i)] = static_cast<char>((kRows >> (8 * i)) & 0xFF);
    for (std::uint32_t i = 0; i < kRows; ++i) {
        char row[32];
        std::snprintf(row, sizeof row, " N%-7u%-12s", i, i % 2 ? "tall.png" : "wide.png");
        b += row;
    }
    return b + "\x1A";
}

struct PictureRun : ::testing::Test {
    TempDir dir;
    fs::path made;  // where the report and its pictures were made

    // The report: a picture file (41 x 23) in the page header, the PIC
    // field as a picture on the record line; its stored paths name `made`.
    void SetUp() override {
        fs::create_directories(dir / "data");
        fs::create_directories(dir / "elsewhere");
        made = dir / "made";
        fs::create_directories(made);
        test::writeFile(dir / "data" / "PICS.DBF", picturesTable());
        ASSERT_NO_FATAL_FAILURE(writeImage(made / "logo.png", 41, 23, Qt::red));
        ASSERT_NO_FATAL_FAILURE(writeImage(made / "wide.png", 30, 10, Qt::green));
        ASSERT_NO_FATAL_FAILURE(writeImage(made / "tall.png", 10, 30, Qt::blue));
        ASSERT_NO_FATAL_FAILURE(writeImage(made / "blank.png", 5, 5, Qt::white));
        ASSERT_NO_FATAL_FAILURE(doctest::saveInstantReport(dir / "data" / "PICS.DBF", made / "pics.kzd",
                                                           [&](CKzDoc& doc, CKzComposite& model) {
                                                               doc::PictureObject logo;
                                                               logo.line = 4;  // the page header
                                                               logo.left = 600;
                                                               logo.xinch = logo.yinch = 20;
                                                               logo.option = 2;
                                                               logo.path = (made / "logo.png").string();
                                                               doc.pictures.push_back(logo);
                                                               int pic = -1;
                                                               for (std::size_t i = 0; i < model.fields.size(); ++i)
                                                                   if (model.fields[i]->name == "PIC")
                                                                       pic = static_cast<int>(i);
                                                               ASSERT_GE(pic, 0);
                                                               doc::PictureObject field;
                                                               field.line = 5;  // the record line
                                                               field.left = 500;
                                                               field.xinch = field.yinch = 15;
                                                               field.option = 2;
                                                               field.path = (made / "blank.png").string();
                                                               field.field = pic;
                                                               doc.pictures.push_back(field);
                                                           }));
    }

    std::string keys(const fs::path& report, const fs::path& pdf) const {
        return "RI_REPORT=" + report.string() + "\nRI_PRINTER=0\nRI_WPTR=K&Z PDF Export\nRI_OUTFILE=" + pdf.string() +
               "\nRI_DISPERR=N\n";
    }
};

TEST_F(PictureRun, AReportMovedWithItsPicturesPrintsThemFromAnyFolder) {
    for (const char* folder : {"moved", "Z\xC3\xBCrich"}) {
        SCOPED_TRACE(folder);
        const fs::path to = dir / folder;
        fs::rename(made, to);
        const fs::path pdf = dir / "elsewhere" / "pics.pdf";
        fs::remove(pdf);
        ASSERT_EQ(runViewerIn(dir, dir / "elsewhere", keys(to / "pics.kzd", pdf)), 0)
            << test::readFile(dir / "elsewhere" / "log.txt") << test::readFile(dir / "elsewhere" / "kzdrun.out");
        EXPECT_NE(test::readFile(dir / "elsewhere" / "kzdrun.out").find("RO_ECODE=N"), std::string::npos);
        const auto pages = imagesByPage(pdf.string());
        ASSERT_GE(pages.size(), 2u) << "the report has several pages";
        for (const auto& [page, sizes] : pages) {
            EXPECT_EQ(sizes.count("41x23"), 1u) << "page " << page;
            EXPECT_GE(sizes.count("30x10") + sizes.count("10x30"), 2u) << "page " << page;
            EXPECT_EQ(sizes.count("5x5"), 0u) << "page " << page;  // no record falls back on the placeholder
        }
        made = to;
    }
}

TEST_F(PictureRun, APictureFoundNowhereIsSaidInTheRunStatus) {
    fs::remove(made / "logo.png");
    const fs::path pdf = dir / "elsewhere" / "pics.pdf";
    EXPECT_EQ(runViewerIn(dir, dir / "elsewhere", keys(made / "pics.kzd", pdf)), 2);
    const std::string status = test::readFile(dir / "elsewhere" / "kzdrun.out");
    EXPECT_EQ(status.find("RO_ECODE=N"), std::string::npos) << status;
    // The report's reader meets it first and names the picture as the
    // report stores it.
    EXPECT_NE(status.find("RO_EMSG=Cannot open picture file logo.png"), std::string::npos) << status;
}

}  // namespace
}  // namespace kz
