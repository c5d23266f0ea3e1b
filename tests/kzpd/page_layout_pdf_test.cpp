// The run's page layouts drawn by the page driver into a PDF that poppler
// reads back: records down two page columns, then across; groups each on
// pages of their own.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "platform/drivers/driver_module.h"
#include "run/output/driver_page_output.h"
#include "tests/kzpd/kzpd_support.h"
#include "tests/kzpd/run_to_pdf.h"
#include "tests/run_pass/run_fixture.h"
#include "tests/support/test_support.h"

namespace kz {
namespace {

using kzpdtest::command;

// The words of a page with their left edges in points.
std::map<std::string, std::pair<double, double>> wordsOf(const std::string& pdf, int page) {
    const std::string html =
        command("pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf + "' -");
    std::map<std::string, std::pair<double, double>> out;
    const std::regex re(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator(); ++it)
        out[(*it)[3]] = {std::stod((*it)[1]), std::stod((*it)[2])};
    return out;
}

TEST(PageLayoutPdf, RecordsFillTwoPageColumnsDownThenAcross) {
    test::TempDir dir;
    const std::string pdf = (dir / "columns.pdf").string();
    run::test::RunFixture f;
    const int name = f.textField("NAME", 10);
    f.text(f.line(run::kPageHeader), 0, "Names");
    f.place(f.line(run::kRecord), name, 0, 95);
    f.settings.pageColumns = 2;
    f.settings.cellWidth = 300;  // layout pixels: 225 points
    std::vector<run::test::Row> rows;
    for (int i = 1; i <= 120; ++i) rows.push_back({run::test::str("N" + std::to_string(i))});
    ASSERT_EQ(kzpdtest::runToPdf(f, {name}, rows, pdf), 2);
    const auto page1 = wordsOf(pdf, 1);
    ASSERT_TRUE(page1.count("N1") && page1.count("Names")) << command("pdftotext '" + pdf + "' -");
    // The first record of the second column stands level with the first
    // record of the first, one column width (225 points) to its right.
    std::string second;
    for (int i = 2; i <= 120 && second.empty(); ++i)
        if (auto it = page1.find("N" + std::to_string(i)); it != page1.end() && it->second.first > 200)
            second = it->first;
    ASSERT_FALSE(second.empty());
    EXPECT_NEAR(page1.at(second).first - page1.at("N1").first, 225, 1.0);
    EXPECT_NEAR(page1.at(second).second, page1.at("N1").second, 1.0);
    EXPECT_EQ(page1.count("Names"), 1u);
    const auto page2 = wordsOf(pdf, 2);
    EXPECT_TRUE(page2.count("N120"));
}

TEST(PageLayoutPdf, EachGroupOnPagesNumberedFromOne) {
    test::TempDir dir;
    const std::string pdf = (dir / "groups.pdf").string();
    run::test::RunFixture f;
    const int city = f.textField("CITY", 10);
    const int page = f.numberField("PAGE", 4, 0);
    f.pageField = page;
    f.group(0, city, run::kGroupResetPage);
    const int header = f.line(run::kPageHeader);
    f.text(header, 0, "Page");
    f.place(header, page, 60, 99);
    f.place(f.line(run::kRecord), city, 0, 95);
    std::vector<run::test::Row> rows;
    for (const char* c : {"Ashby", "Ashby", "Kettering", "Marlow"}) rows.push_back({run::test::str(c)});
    ASSERT_EQ(kzpdtest::runToPdf(f, {city}, rows, pdf), 3);
    for (int p = 1; p <= 3; ++p) {
        const std::string text =
            command("pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) + " -layout '" + pdf + "' -");
        EXPECT_NE(text.find("Page"), std::string::npos) << text;
        EXPECT_NE(text.find(" 1\n"), std::string::npos) << "page " << p << " numbered 1:\n" << text;
    }
}

}  // namespace
}  // namespace kz
