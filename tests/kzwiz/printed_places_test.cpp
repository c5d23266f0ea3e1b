// Where wizard reports print: reports made through the wizard's windows
// from the designer's New chooser, saved, printed by kzdrun to a PDF and
// read back with poppler. Each column's heading, values and totals share
// their edge, nothing passes the right margin, the title's date prints
// whole; labels stand across the sheet as their stock says, through the
// wizard and through a text definition made into a report by kzsample,
// and a label line prints as the wizard's preview shows it.
#include <QComboBox>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "app/new_report_chooser.h"
#include "app/preview_window.h"
#include "app/wizard_handover.h"
#include "document/kz_doc.h"
#include "platform/gdi/screen_metrics.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"
#include "tests/document/doc_test_support.h"
#include "tests/kzwiz/designer_with_wizard.h"
#include "tests/support/pdf_words.h"

namespace kz::kzwiz::test {
namespace {

using kz::test::PdfWord;
using kz::test::ProgramFolder;

// A wide table of one-word values: NAME C10, CITY C8, QTY N5, AMOUNT N9.2,
// ORDERED D, PAID L, PRICE N7.2, WEIGHT N6.1, NOTE C12; rows records,
// every third in Bexley, the rest in Ashby.
std::string wideTable(int rows) {
    std::string b = kz::doctest::dbfTable({{"NAME", 'C', 10, 0},
                                           {"CITY", 'C', 8, 0},
                                           {"QTY", 'N', 5, 0},
                                           {"AMOUNT", 'N', 9, 2},
                                           {"ORDERED", 'D', 8, 0},
                                           {"PAID", 'L', 1, 0},
                                           {"PRICE", 'N', 7, 2},
                                           {"WEIGHT", 'N', 6, 1},
                                           {"NOTE", 'C', 12, 0}});
    b.pop_back();
    b[4] = static_cast<char>(rows);
    auto pad = [](std::string t, std::size_t n, bool right) {
        return right ? std::string(n - t.size(), ' ') + t : t + std::string(n - t.size(), ' ');
    };
    for (int r = 1; r <= rows; ++r) {
        char name[16], amount[16], date[16], price[16], weight[16];
        std::snprintf(name, sizeof name, "N%02d", r);
        std::snprintf(amount, sizeof amount, "%.2f", 1000.0 + r * 11.25);
        std::snprintf(date, sizeof date, "202601%02d", r % 28 + 1);
        std::snprintf(price, sizeof price, "%.2f", 2.0 + r * 0.5);
        std::snprintf(weight, sizeof weight, "%.1f", 10.0 + r * 0.1);
        b += " " + pad(name, 10, false) + pad(r % 3 == 0 ? "Bexley" : "Ashby", 8, false) +
             pad(std::to_string(r), 5, true) + pad(amount, 9, true) + date + (r % 2 ? "T" : "F") + pad(price, 7, true) +
             pad(weight, 6, true) + pad("note" + std::to_string(r), 12, false);
    }
    return b + "\x1A";
}

// A table of the fields with its records given as their padded texts.
std::string tableOf(std::initializer_list<kz::doctest::Column> fields, const std::vector<std::string>& records) {
    std::string b = kz::doctest::dbfTable(fields);
    b.pop_back();
    const auto n = static_cast<std::uint32_t>(records.size());
    for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(4 + i)] = static_cast<char>(n >> (8 * i) & 0xFF);
    for (const std::string& r : records) b += " " + r;
    return b + "\x1A";
}

std::string padded(const std::string& t, std::size_t n, bool right = false) {
    return right ? std::string(n - t.size(), ' ') + t : t + std::string(n - t.size(), ' ');
}

class PrintedPlaces : public DesignerWithWizard {
protected:
    void SetUp() override {
        table = folder.root / "WIDE.DBF";
        kz::test::writeFile(table, wideTable(40));
        DesignerWithWizard::SetUp();
    }

    // New > Report Wizard on the table, then the kind of report.
    void startWizard(const std::string& kind) {
        ASSERT_NO_FATAL_FAILURE(openWizard());
        click(form("frmStart"), kind);
    }
    // The fields put into the step's slots in turn, from the field list.
    void addFields(QDialog* step, const std::vector<std::string>& fields) {
        auto* list = control<QListWidget>(step, "lstFields");
        for (const std::string& f : fields) {
            const auto items = list->findItems(QString::fromStdString(f), Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1) << f;
            list->setCurrentItem(items.front());
            QTest::keyClick(list, Qt::Key_Return);
        }
    }
    // Sum chosen for every numeric column of the totals step.
    void sumEverything(QDialog* step) {
        auto* numeric = control<QComboBox>(step, "cboNList");
        for (int i = 0; i < numeric->count(); ++i) {
            numeric->setCurrentIndex(i);
            auto* sum = control<QRadioButton>(step, "optTT1");
            QTest::mouseClick(sum, Qt::LeftButton, {}, QPoint(6, sum->height() / 2));
        }
    }
    void typeTitle(QDialog* last, const QString& title) {
        QLineEdit* box = control<QLineEdit>(last, "txtTitle");
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, title);
    }
    // Finish on the last step, the preview closed once it is up; the report
    // saved and printed by kzdrun. Answers the PDF's path.
    std::string finishAndPrint(QDialog* last, const std::string& name) {
        finishAndClosePreview(last);
        EXPECT_TRUE(doc->reportOpen) << (hook.shown().empty() ? "" : hook.shown().back().text);
        if (!doc->reportOpen) return {};
        const std::filesystem::path report = folder.root / (name + ".kzd");
        EXPECT_EQ(doc->SaveReportFile(report), Outcome::Done);
        doc->modified = false;
        return print(report);
    }
    std::string print(const std::filesystem::path& report) {
        const std::filesystem::path dir = folder.root.path();
        const std::string pdf = (dir / (report.stem().string() + ".pdf")).string();
        printWithKzdrun(dir, report, pdf);
        return pdf;
    }
    // The printable width the designer gave the wizard, in points.
    double printableWidth() const {
        std::smatch m;
        const std::regex width(R"(PageWidth=([0-9.]+))");
        EXPECT_TRUE(std::regex_search(runner.inputSeen, m, width)) << runner.inputSeen;
        return m.empty() ? 0 : std::stod(m[1]) * 72;
    }
};

// A column of the printed page: its heading, the alignment its items share
// (0 left edge, 1 centre, 2 right edge) and what its values and totals are.
struct PrintedColumn {
    std::string heading;
    int alignment;
    std::function<bool(const std::string&)> isItem;
};

double edgeOf(const PdfWord& w, int alignment) {
    return alignment == 0 ? w.x0 : alignment == 1 ? (w.x0 + w.x1) / 2 : w.x1;
}

bool isNumber(const std::string& t, const std::string& pattern) { return std::regex_match(t, std::regex(pattern)); }

// Every column's items on the page share the heading's edge within a point;
// no word passes the right margin (the first column starts at the left
// one); the title's date is a whole date.
void expectColumnsAtTheirEdges(const std::string& pdf, const std::vector<PrintedColumn>& columns,
                               double printableWidth) {
    const std::vector<PdfWord> words = kz::test::pdfPageWords(pdf);
    ASSERT_FALSE(words.empty()) << pdf;
    std::string all;
    for (const PdfWord& w : words) all += w.text + " ";
    // The page footer's line ends the columns.
    const auto footer = std::find_if(words.begin(), words.end(), [](const PdfWord& w) { return w.text == "Page"; });
    ASSERT_NE(footer, words.end()) << all;
    double margin = 0;
    double headingsTop = 0;
    for (const PrintedColumn& c : columns) {
        // A heading is cut to its column when the columns shrink to the line.
        const auto heading = std::find_if(words.begin(), words.end(), [&](const PdfWord& w) {
            return w.text.size() >= 2 && c.heading.starts_with(w.text);
        });
        ASSERT_NE(heading, words.end()) << c.heading << "\n" << all;
        if (&c == &columns.front()) margin = heading->x0;
        headingsTop = heading->y0;
        int items = 0;
        for (const PdfWord& w : words) {
            if (w.y0 <= heading->y0 || w.y0 >= footer->y0 - 1 || !c.isItem(w.text)) continue;
            ++items;
            EXPECT_NEAR(edgeOf(w, c.alignment), edgeOf(*heading, c.alignment), 1.0)
                << c.heading << ": " << w.text << " at " << w.x0 << ".." << w.x1 << ", heading " << heading->x0 << ".."
                << heading->x1;
        }
        EXPECT_GT(items, 1) << c.heading << "\n" << all;
    }
    for (const PdfWord& w : words) EXPECT_LE(w.x1, margin + printableWidth + 0.5) << w.text;
    // The title's date: above the headings, month, day and year.
    const auto date = std::find_if(words.begin(), words.end(), [&](const PdfWord& w) {
        return w.y1 < headingsTop && isNumber(w.text, R"([0-9]{1,2}/[0-9]{1,2}/[0-9]{2,4})");
    });
    EXPECT_NE(date, words.end()) << all;
}

const std::vector<PrintedColumn> kWideColumns = {
    {"NAME", 0, [](const std::string& t) { return isNumber(t, "N[0-9]{2}"); }},
    // Character values are cut to their column when it shrinks.
    {"CITY", 0,
     [](const std::string& t) {
         return t.size() >= 3 && (std::string("Ashby").starts_with(t) || std::string("Bexley").starts_with(t));
     }},
    {"QTY", 2, [](const std::string& t) { return isNumber(t, "[0-9]{1,4}"); }},
    {"AMOUNT", 2, [](const std::string& t) { return isNumber(t, "[0-9,]{4,}\\.[0-9]{2}") && t.size() > 6; }},
    {"ORDERED", 1, [](const std::string& t) { return isNumber(t, "[0-9]{1,2}/[0-9]{1,2}/[0-9]{2,4}"); }},
    {"PAID", 0, [](const std::string& t) { return t == "T" || t == "F"; }},
    {"PRICE", 2, [](const std::string& t) { return isNumber(t, "[0-9]{1,3}\\.[0-9]{2}"); }},
    {"WEIGHT", 2, [](const std::string& t) { return isNumber(t, "[0-9]{1,4}\\.[0-9]"); }},
};

TEST_F(PrintedPlaces, AColumnarReportOfEightSlotsPrintsEachColumnAtItsEdge) {
    ASSERT_NO_FATAL_FAILURE(startWizard("cmdBasic"));
    QDialog* s1 = form("frmS2IR");
    ASSERT_NO_FATAL_FAILURE(addFields(s1, {"NAME", "CITY", "QTY", "AMOUNT", "ORDERED", "PAID", "PRICE", "WEIGHT"}));
    click(s1, "cmdNext");
    sumEverything(form("frmS3IR"));
    click(form("frmS3IR"), "cmdNext");
    click(form("frmBCSort"), "cmdNext");
    QDialog* last = form("frmS4IR");
    typeTitle(last, "Wide");
    const std::string pdf = finishAndPrint(last, "columnar");
    ASSERT_FALSE(pdf.empty());
    expectColumnsAtTheirEdges(pdf, kWideColumns, printableWidth());
}

TEST_F(PrintedPlaces, AGroupedReportPrintsItsTotalsUnderTheirColumns) {
    ASSERT_NO_FATAL_FAILURE(startWizard("cmdGrouped"));
    QDialog* s1 = form("frmS2GC");
    ASSERT_NO_FATAL_FAILURE(dragField(s1, "CITY", control<QLabel>(s1, "lblGH")));
    ASSERT_NO_FATAL_FAILURE(addFields(s1, {"NAME", "QTY", "AMOUNT", "ORDERED", "PAID", "PRICE", "WEIGHT", "NOTE"}));
    click(s1, "cmdNext");
    sumEverything(form("frmGCTotals"));
    click(form("frmGCTotals"), "cmdNext");
    click(form("frmGCSort"), "cmdNext");
    QDialog* last = form("frmGCLayout");
    typeTitle(last, "Grouped");
    // The last step shows each total under the field it totals.
    for (int i = 0; i < wiz::kColumnSlots; ++i) {
        const auto* field = control<QLabel>(last, "lblF" + std::to_string(i));
        const auto* total = control<QLabel>(last, "lblGF" + std::to_string(i));
        if (total->isVisible()) {
            EXPECT_EQ(total->geometry().left(), field->geometry().left()) << i;
        }
    }
    const std::string pdf = finishAndPrint(last, "grouped");
    ASSERT_FALSE(pdf.empty());
    std::vector<PrintedColumn> columns(kWideColumns.begin(), kWideColumns.end());
    columns.erase(columns.begin() + 1);  // CITY is the group
    expectColumnsAtTheirEdges(pdf, columns, printableWidth());
}

// The words of every page of a PDF.
std::vector<PdfWord> allPageWords(const std::string& pdf) {
    std::vector<PdfWord> all;
    for (int page = 1;; ++page) {
        const std::vector<PdfWord> words = kz::test::pdfPageWords(pdf, page);
        if (words.empty()) return all;
        all.insert(all.end(), words.begin(), words.end());
    }
}

// AMOUNT values of four integer digits over 150 records: the grand total
// has seven, three more than any value, the group totals six. Every total
// prints whole (no asterisks), its right edge at the column's.
TEST_F(PrintedPlaces, TotalsFitTheirSums) {
    std::vector<std::string> records;
    std::map<std::string, double> sums;
    for (int r = 1; r <= 150; ++r) {
        const std::string region = r % 2 ? "East" : "West";
        const double amount = 9000 + r * 6.5;
        sums[region] += amount;
        sums["grand"] += amount;
        char a[16];
        std::snprintf(a, sizeof a, "%.2f", amount);
        records.push_back(padded(region, 6) + padded("N" + std::to_string(r), 10) + padded(a, 7, true));
    }
    kz::test::writeFile(table, tableOf({{"REGION", 'C', 6, 0}, {"NAME", 'C', 10, 0}, {"AMOUNT", 'N', 7, 2}}, records));
    for (const bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "grouped" : "columnar");
        ASSERT_NO_FATAL_FAILURE(startWizard(grouped ? "cmdGrouped" : "cmdBasic"));
        QDialog* s1 = form(grouped ? "frmS2GC" : "frmS2IR");
        if (grouped) {
            ASSERT_NO_FATAL_FAILURE(dragField(s1, "REGION", control<QLabel>(s1, "lblGH")));
        }
        ASSERT_NO_FATAL_FAILURE(addFields(s1, {"NAME", "AMOUNT"}));
        click(s1, "cmdNext");
        QDialog* totals = form(grouped ? "frmGCTotals" : "frmS3IR");
        sumEverything(totals);
        click(totals, "cmdNext");
        click(form(grouped ? "frmGCSort" : "frmBCSort"), "cmdNext");
        const std::string pdf = finishAndPrint(form(grouped ? "frmGCLayout" : "frmS4IR"), grouped ? "grouped" : "sums");
        ASSERT_FALSE(pdf.empty());
        const std::vector<PdfWord> words = allPageWords(pdf);
        const auto heading =
            std::find_if(words.begin(), words.end(), [](const PdfWord& w) { return w.text == "AMOUNT"; });
        ASSERT_NE(heading, words.end());
        std::string all;
        for (const PdfWord& w : words) all += w.text + " ";
        EXPECT_EQ(all.find('*'), std::string::npos) << all;
        for (const auto& [name, sum] : sums) {
            if (!grouped && name != "grand") continue;
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", sum);
            const auto total = std::find_if(words.begin(), words.end(), [&](const PdfWord& w) {
                std::string digits = w.text;
                std::erase(digits, ',');
                return digits == text;
            });
            ASSERT_NE(total, words.end()) << name << " " << text << "\n" << all;
            EXPECT_NEAR(total->x1, heading->x1, 1.0) << name;
        }
        runner.wizard.reset();
    }
}

// Four columns that fit the line keep their widths: headings and values
// print whole.
TEST_F(PrintedPlaces, ColumnsThatFitPrintWhole) {
    std::vector<std::string> records;
    for (int r = 1; r <= 5; ++r)
        records.push_back("A000000" + std::to_string(r) + "Abernathy-Whitfields" +
                          padded(std::to_string(r) + "00.25", 12, true) + padded(std::to_string(r * 1111), 12, true));
    kz::test::writeFile(
        table, tableOf({{"ORDER_ID", 'C', 8, 0}, {"CUSTOMER", 'C', 20, 0}, {"AMOUNT", 'N', 12, 2}, {"QTY", 'N', 12, 0}},
                       records));
    ASSERT_NO_FATAL_FAILURE(startWizard("cmdBasic"));
    QDialog* s1 = form("frmS2IR");
    ASSERT_NO_FATAL_FAILURE(addFields(s1, {"ORDER_ID", "CUSTOMER", "AMOUNT", "QTY"}));
    click(s1, "cmdNext");
    click(form("frmS3IR"), "cmdNext");
    click(form("frmBCSort"), "cmdNext");
    const std::string pdf = finishAndPrint(form("frmS4IR"), "fit");
    ASSERT_FALSE(pdf.empty());
    std::multiset<std::string> printed;
    for (const PdfWord& w : kz::test::pdfPageWords(pdf)) printed.insert(w.text);
    for (const char* heading : {"ORDER_ID", "CUSTOMER", "AMOUNT", "QTY"})
        EXPECT_EQ(printed.count(heading), 1u) << heading;
    EXPECT_EQ(printed.count("Abernathy-Whitfields"), 5u);
    for (int r = 1; r <= 5; ++r) {
        EXPECT_EQ(printed.count("A000000" + std::to_string(r)), 1u) << r;
        EXPECT_EQ(printed.count(std::to_string(r * 1111)), 1u) << r;
    }
}

// A memo column wraps within the width the wizard gave it: its words
// never reach the column after it.
TEST_F(PrintedPlaces, AMemoColumnWrapsWithinItsColumn) {
    const std::string note = "Kept cool and dry, delivered on the second Monday of each month";
    std::vector<std::string> records;
    std::string memo(512, '\0');  // dBASE III memo file: the next free block first
    for (int r = 1; r <= 4; ++r) {
        records.push_back(padded("N" + std::to_string(r), 6) + padded(std::to_string(r), 10, true) +
                          padded(std::to_string(r * 10) + ".50", 8, true));
        std::string block = note + "\x1A\x1A";
        block.resize(512, '\0');
        memo += block;
    }
    memo[0] = 5;
    std::string dbf = tableOf({{"NAME", 'C', 6, 0}, {"NOTES", 'M', 10, 0}, {"AMOUNT", 'N', 8, 2}}, records);
    dbf[0] = static_cast<char>(0x83);
    kz::test::writeFile(table, dbf);
    kz::test::writeFile(folder.root / "WIDE.DBT", memo);
    ASSERT_NO_FATAL_FAILURE(startWizard("cmdBasic"));
    QDialog* s1 = form("frmS2IR");
    ASSERT_NO_FATAL_FAILURE(addFields(s1, {"NAME", "NOTES", "AMOUNT"}));
    click(s1, "cmdNext");
    click(form("frmS3IR"), "cmdNext");
    click(form("frmBCSort"), "cmdNext");
    const std::string pdf = finishAndPrint(form("frmS4IR"), "memo");
    ASSERT_FALSE(pdf.empty());
    const std::vector<PdfWord> words = kz::test::pdfPageWords(pdf);
    const auto amount = std::find_if(words.begin(), words.end(), [](const PdfWord& w) { return w.text == "AMOUNT"; });
    ASSERT_NE(amount, words.end());
    double amountLeft = amount->x0;
    for (const PdfWord& w : words)
        if (isNumber(w.text, R"([0-9]+\.50)")) amountLeft = std::min(amountLeft, w.x0);
    int memoWords = 0;
    for (const PdfWord& w : words) {
        if (note.find(w.text) == std::string::npos) continue;
        ++memoWords;
        EXPECT_LT(w.x1, amountLeft) << w.text << " at " << w.x0 << ".." << w.x1;
    }
    EXPECT_GE(memoWords, 4 * 12);
}

// Titles of 20, 60 and 254 characters over the table's name and the date:
// no two words of the title band overlap, none passes a margin, and every
// word of the title prints.
TEST_F(PrintedPlaces, TheTitleStaysInItsRoom) {
    std::string sentence;
    for (int i = 1; sentence.size() < 254; ++i)
        sentence += "Sales" + std::to_string(i) + " of region " + std::to_string(i) + ", ";
    for (const std::size_t length : {20u, 60u, 254u}) {
        std::string title = sentence.substr(0, length);
        SCOPED_TRACE(title);
        ASSERT_NO_FATAL_FAILURE(startWizard("cmdBasic"));
        QDialog* s1 = form("frmS2IR");
        ASSERT_NO_FATAL_FAILURE(addFields(s1, {"NAME", "AMOUNT"}));
        click(s1, "cmdNext");
        click(form("frmS3IR"), "cmdNext");
        click(form("frmBCSort"), "cmdNext");
        QDialog* last = form("frmS4IR");
        typeTitle(last, QString::fromStdString(title));
        const std::string pdf = finishAndPrint(last, "title" + std::to_string(length));
        ASSERT_FALSE(pdf.empty());
        const std::vector<PdfWord> words = kz::test::pdfPageWords(pdf);
        const auto heading =
            std::find_if(words.begin(), words.end(), [](const PdfWord& w) { return w.text == "NAME"; });
        ASSERT_NE(heading, words.end());
        const double margin = heading->x0, right = margin + printableWidth();
        std::vector<PdfWord> band;
        std::string printed;
        for (const PdfWord& w : words)
            if (w.y1 <= heading->y0) {
                band.push_back(w);
                printed += w.text + " ";
            }
        for (std::size_t i = 0; i < band.size(); ++i) {
            const PdfWord& a = band[i];
            EXPECT_GE(a.x0, margin - 0.5) << a.text;
            EXPECT_LE(a.x1, right + 0.5) << a.text;
            for (std::size_t j = 0; j < i; ++j) {
                const PdfWord& b = band[j];
                const bool sameLine = a.y0 < b.y1 - 0.5 && b.y0 < a.y1 - 0.5;
                EXPECT_FALSE(sameLine && a.x0 < b.x1 - 0.5 && b.x0 < a.x1 - 0.5) << a.text << " over " << b.text;
            }
        }
        std::istringstream titleWords(title);
        for (std::string word; titleWords >> word;)
            EXPECT_NE(printed.find(word + " "), std::string::npos) << word << "\n" << printed;
        runner.wizard.reset();
    }
}

// The label words of page 1: the x of each NAME value.
std::vector<double> nameColumns(const std::string& pdf, int* perPage) {
    std::set<long> xs;
    int n = 0;
    for (const PdfWord& w : kz::test::pdfPageWords(pdf))
        if (std::regex_match(w.text, std::regex("N[0-9]{2}"))) {
            xs.insert(std::lround(w.x0));
            ++n;
        }
    *perPage = n;
    return {xs.begin(), xs.end()};
}

// Labels across: as many x positions as the stock has labels across, one
// record width apart, and (for a sheet) across x down labels on a page.
void expectLabelsAcross(const std::string& pdf, int across, double recordWidthInches, int perPage) {
    int seen = 0;
    const std::vector<double> xs = nameColumns(pdf, &seen);
    ASSERT_EQ(static_cast<int>(xs.size()), across) << pdf;
    for (std::size_t i = 1; i < xs.size(); ++i) EXPECT_NEAR(xs[i] - xs[i - 1], recordWidthInches * 72, 1.5) << i;
    if (perPage > 0) {
        EXPECT_EQ(seen, perPage);
    }
}

TEST_F(PrintedPlaces, WizardLabelsStandAcrossTheSheetAndPrintAsPreviewed) {
    struct Case {
        std::string stock;  // empty: User-defined, one across
        int across;
        double recordWidth;
        int perPage;
    };
    for (const Case& k : {Case{"L-ADDR-30", 3, 2.75, 30}, Case{"L-ADDR-20", 2, 4.19, 20}, Case{"", 1, 0, 0}}) {
        SCOPED_TRACE(k.stock);
        ASSERT_NO_FATAL_FAILURE(startWizard("cmdLabels"));
        QDialog* s1 = form("frmS2");
        ASSERT_NO_FATAL_FAILURE(dragField(s1, "NAME", control<QLineEdit>(s1, "txtF0")));
        ASSERT_NO_FATAL_FAILURE(dragField(s1, "CITY", control<QLineEdit>(s1, "txtF7")));
        QTest::keyClicks(control<QLineEdit>(s1, "txtF8"), ",");
        ASSERT_NO_FATAL_FAILURE(dragField(s1, "QTY", control<QLineEdit>(s1, "txtF9")));
        click(s1, "cmdNext");
        click(form("frmS3"), "cmdNext");
        QDialog* stocks = form("frmS4");
        auto* list = control<QComboBox>(stocks, "cboLList");
        if (k.stock.empty()) {
            list->setCurrentIndex(0);
            for (int n = 0; n < 9 && control<QLineEdit>(stocks, "txtNoA")->text() != "1"; ++n)
                click(stocks, "Spin3Down");
        } else {
            list->setCurrentIndex(list->findText(QString::fromStdString(k.stock)));
        }
        const std::string pdf = finishAndPrint(stocks, "labels" + std::to_string(k.across));
        // The open report previews and prints as its saved file does.
        const int recordWidth = doc->recordWidthPixels;
        doc->UpdatePageMeasures();
        EXPECT_EQ(recordWidth, doc->recordWidthPixels);
        ASSERT_FALSE(pdf.empty());
        ASSERT_NO_FATAL_FAILURE(expectLabelsAcross(pdf, k.across, k.recordWidth, k.perPage));
        // The preview's line, "Ashby, 1" for the first record.
        const std::string text = kz::test::commandOutput("pdftotext -layout '" + pdf + "' -");
        EXPECT_TRUE(std::regex_search(text, std::regex("Ashby, 1\\b"))) << text;
        runner.wizard.reset();
    }
}

TEST_F(PrintedPlaces, ATextDefinitionsLabelStockStandsAcrossTheSheet) {
    // kzsample finds the stocks beside it, as the designer does. A sort
    // field is read as a group too: one that prints no band of its own
    // leaves the labels across (each name its own group here).
    for (const auto& [stock, across, width, perPage, sort] :
         {std::tuple{"L-ADDR-30", 3, 2.75, 30, ""}, std::tuple{"L-ADDR-20", 2, 4.19, 20, ""},
          std::tuple{"U-CARD-10", 1, 5.0, 0, ""}, std::tuple{"L-ADDR-20", 2, 4.19, 20, "[Sort]\r\nSortField1=NAME\r\n"},
          std::tuple{"L-ADDR-30", 3, 2.75, 30, "[Sort]\r\nSortField1=CITY\r\n"}}) {
        SCOPED_TRACE(std::string(stock) + sort);
        const std::filesystem::path dir = folder.root.path();
        kz::test::writeFile(dir / "labels.spt", std::string("[Report]\r\nMasterTable=WIDE.DBF\r\n[RecordFormat]\r\n") +
                                                    "AveryLabel=" + stock +
                                                    "\r\n[Record]\r\nCharField=NAME, T, +.1, 0\r\n[Record]\r\n"
                                                    "CharField=CITY, T, +.1, 0\r\nTextField=\",\", T, +.1, 0\r\n"
                                                    "TextField=\"\xB7\", T, +.1, 0\r\nNumField=QTY, T, +.1, 0\r\n" +
                                                    sort);
        const std::string sample = (kz::test::buildFolder() / "bin" / "kzsample").string();
        const std::string made =
            kz::test::commandOutput("cd '" + dir.string() + "' && " + sample + " labels.spt labels.kzd 2>&1");
        ASSERT_TRUE(std::filesystem::exists(dir / "labels.kzd")) << made;
        const std::string pdf = print(dir / "labels.kzd");
        ASSERT_NO_FATAL_FAILURE(expectLabelsAcross(pdf, across, width, perPage));
        // Trimmed items at an offset from trimmed ones print on after them.
        const std::string text = kz::test::commandOutput("pdftotext -layout '" + pdf + "' -");
        EXPECT_TRUE(std::regex_search(text, std::regex("Ashby, 1\\b"))) << text;
        std::filesystem::remove(dir / "labels.kzd");
    }
}

// A text definition over a text file: kzsample reads the file's blocks into
// fields, and kzdrun prints each block's text where it was placed.
TEST_F(PrintedPlaces, ATextDefinitionsTextFileBlocksPrint) {
    const std::filesystem::path dir = folder.root.path();
    kz::test::writeFile(dir / "notes.txt", ".Greeting\r\n{Hello from the notes}\r\n.Other\r\n{unused}\r\n");
    kz::test::writeFile(dir / "notes.spt",
                        "[Report]\r\nMasterTable=WIDE.DBF\r\nTextFile=notes.txt\r\n"
                        "[Summary]\r\nCharField=Greeting, T, 0.1, 0\r\n");
    const std::string sample = (kz::test::buildFolder() / "bin" / "kzsample").string();
    const std::string made =
        kz::test::commandOutput("cd '" + dir.string() + "' && " + sample + " notes.spt notes.kzd 2>&1");
    ASSERT_TRUE(std::filesystem::exists(dir / "notes.kzd")) << made;
    const std::string pdf = print(dir / "notes.kzd");
    const std::string text = kz::test::commandOutput("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find("Hello from the notes"), std::string::npos) << text;
    std::filesystem::remove(dir / "notes.kzd");
}

}  // namespace
}  // namespace kz::kzwiz::test
