// A grouped report over a real table with a bar chart in its group footer
// and a pie in its summary, run by kzdrun to a PDF: each footer chart's
// bar heights and the pie's slice areas, read from the page's pixels, are
// proportional to SQLite's GROUP BY sums over the same table.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "chart/chart_picture.h"
#include "chart/chart_record.h"
#include "chart/report_chart_services.h"
#include "document/kz_doc.h"
#include "document/report_script.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/profile/profile.h"
#include "run/pass/run_from_document.h"
#include "services/units.h"
#include "tests/document/saved_instant_report.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace kz::test {
namespace {

std::string program(const char* name) { return (std::filesystem::path(kz::test::buildFolder()) / "bin" / name).string(); }

std::string command(const std::string& cmd) { return test::commandOutput(cmd); }

constexpr int kPalette = 5;  // eight distinct colours
constexpr int kChartLines = 14;

// The definition: categories (suppliers within) and a category total; the
// records themselves print nothing (the charts show them), so the run never
// reads ahead for its footers; the category header, the category footer and
// the summary get extra lines the charts stand on (a dot at their right end
// keeps each line from being compressed away).
std::string definition() {
    std::string s =
        "[Report]\nMasterTable=sorted.dbf\nReportName=Prices\n\n[PageFormat]\nTopMargin=0.5\nBottomMargin=0.5\n"
        "LeftMargin=0.5\n\n[Title]\nTextField=\"Prices by category\",F,0,0,B\n\n[GroupHeader1]\n"
        "TextField=\"Header chart\",F,0.3,0,B\nNumField=CATEGORYID,F,2.0\nNumField=SUPPLIERID,F,3.0\n"
        "NumField=UNITPRICE,F,4.0\n";
    for (int i = 0; i < kChartLines; ++i) s += "\n[GroupHeader1]\nTextField=\".\",F,7.5\n";
    s += "\n[GroupFooter1]\nTextField=\"Category chart\",F,0.3,0,B\nCalcNum=CATSUM,F,4.0,0,,,,1,1,UNITPRICE,1,E,T\n";
    for (int i = 0; i < kChartLines; ++i) s += "\n[GroupFooter1]\nTextField=\".\",F,7.5\n";
    s += "\n[Summary]\nTextField=\"Summary chart\",F,0.3,0,B\n";
    for (int i = 0; i < kChartLines; ++i) s += "\n[Summary]\nTextField=\".\",F,7.5\n";
    s += "\n[Sort]\nSortField1=CATEGORYID\nGroupField1=CATEGORYID\n";
    return s;
}

int fieldNamed(const CKzComposite& model, const std::string& name) {
    for (std::size_t i = 0; i < model.fields.size(); ++i) {
        std::string n = model.fields[i]->name;
        std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::toupper(c); });
        if (n == name) return static_cast<int>(i);
    }
    return -1;
}

// The chart over the lines of a band (all but its first), left 20 to 400.
chart::ChartEntry chartOver(const run::RunLayout& layout, int band, int type) {
    int first = -1, last = -1;
    for (int i = 0; i <= layout.lastLine; ++i)
        if (layout.lines[static_cast<std::size_t>(i)].band == band) {
            if (first < 0) first = i;
            last = i;
        }
    const run::RunLine& top = layout.lines[static_cast<std::size_t>(first + 1)];
    chart::ChartEntry e;
    e.flags = chart::kStoredChartFlags;
    e.bandLine = static_cast<std::uint8_t>(first + 1);
    e.frame.left = 20;
    e.frame.right = 400;
    e.frame.top = top.bottom - top.height + 2;
    e.bandOffset = top.bottom - e.frame.top;
    e.frame.bottom = layout.lines[static_cast<std::size_t>(last)].bottom - 2;
    e.height = e.frame.bottom - e.frame.top + 1;
    chart::CKzChart& c = *e.chart;
    c.chartType = type;
    c.chartStyle = 1;
    c.palette = kPalette;
    c.labelPoints = 0;
    c.styleFlags = 1;  // pies without labels
    return e;
}

// Writes the report file: the definition read as kzsample reads it, then
// the charts: the category header's and footer's bars, the summary's pie.
void makeReport(const std::filesystem::path& dir) {
    writeFile(dir / "prices.spt", definition());
    doctest::saveNewReport(dir / "sorted.dbf", dir / "prices.kzd", [&](CKzDoc& doc, CKzComposite& model) {
        doc.paths.set(kPathMasterTable, (dir / "sorted.dbf").string());
        doc::ModelScriptHost host(doc, model);
        doc::ScriptResult result;
        ASSERT_EQ(doc::ReadReportScript(doc, dir / "prices.spt", host, &result), Outcome::Done);
        UnitMetrics metrics;
        metrics.pixelsPerInchX = doc.screenDpiX;
        metrics.charsPerInch = doc.CharsPerInch();
        for (doc::FieldPlacement p : result.placements) {
            if (p.field < 0) continue;
            p.column = (p.left * doc.CharsPerInch() + 5) / 10;
            doc.fieldPlacements.push_back(p);
        }
        for (doc::TextObject& t : doc.textObjects) {
            const int tenths = t.layout.left;
            t.layout.left = tenths * doc.screenDpiX / 10;
            t.layout.width = columnsToPixels(metrics, static_cast<int>(t.text.size()) + 1);
            t.hrow = static_cast<std::uint8_t>(std::min(255, (tenths * doc.CharsPerInch() + 5) / 10));
        }
        doc.UpdateLastBandLine();
        doc.reportOpen = true;

        run::RunLayout layout;
        run::RunFields fields;
        std::string error;
        ASSERT_TRUE(run::buildRunLayout(doc, model, layout, fields, &error)) << error;
        chart::ReportChartServices services(model, &layout);
        const int supplier = fieldNamed(model, "SUPPLIERID"), category = fieldNamed(model, "CATEGORYID");
        const int price = fieldNamed(model, "UNITPRICE"), catSum = fieldNamed(model, "CATSUM");
        ASSERT_TRUE(supplier >= 0 && category >= 0 && price >= 0 && catSum >= 0);

        chart::ChartEntry bars = chartOver(layout, 70, chart::kGraphBar);
        bars.chart->chartTitle = "Suppliers";
        // Each record's price, equal suppliers combined into their sum.
        ASSERT_TRUE(bars.chart->AddSeries(services, supplier, price, supplier, 1, -1, -1, -1, 1));
        chart::ChartEntry pie = chartOver(layout, 110, chart::kGraphPie);
        ASSERT_TRUE(pie.chart->AddSeries(services, category, catSum, category, 1, -1, -1, -1, 1));
        // The header's the same bars, from the chart pre-pass.
        chart::ChartEntry ahead = chartOver(layout, 20, chart::kGraphBar);
        ahead.chart->chartTitle = "Ahead";
        ASSERT_TRUE(ahead.chart->AddSeries(services, supplier, price, supplier, 1, -1, -1, -1, 1));
        doc.charts.push_back({chart::writeChartRecord(ahead)});
        doc.charts.push_back({chart::writeChartRecord(bars)});
        doc.charts.push_back({chart::writeChartRecord(pie)});
    });
}

int runViewer(const TempDir& dir, const std::string& keys) {
    writeFile(dir / "keys.txt", keys);
    std::filesystem::create_directories(dir / "run");
    const std::string env = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (dir / "config").string() +
                            "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' ";
    const int status = std::system(
        ("cd '" + dir.path().string() + "' && " + env + program("kzdrun") + " keys.txt > log.txt 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QRgb colourOf(int element, int elements) {
    const std::vector<int> pattern = chart::makeChartColorPattern(kPalette, elements, 1);
    const std::uint32_t c = chart::chartPaletteColour(kPalette, pattern[static_cast<std::size_t>(element)]);
    return qRgb((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

// The pixels of one colour in a rectangle of the page: count, leftmost and
// rightmost column.
struct Patch {
    int count = 0, left = 1 << 30, right = -1;
};
// A pixel of a colour: exactly, or, in a lossy image (the HTML export's
// JPG charts), nearer to it than to any other colour of the chart and near.
struct ColourMatch {
    std::vector<QRgb> others;  // the chart's other colours; empty: exact matching
    bool operator()(QRgb pixel, QRgb colour) const {
        if (others.empty()) return (pixel & 0xFFFFFF) == (colour & 0xFFFFFF);
        auto distance = [pixel](QRgb c) {
            const int r = qRed(pixel) - qRed(c), g = qGreen(pixel) - qGreen(c), b = qBlue(pixel) - qBlue(c);
            return r * r + g * g + b * b;
        };
        const int d = distance(colour);
        if (d > 40 * 40) return false;
        for (QRgb o : others)
            if (o != colour && distance(o) <= d) return false;
        return true;
    }
};
ColourMatch g_match;

// In a lossy image a pixel counts when its four neighbours match too:
// stray pixels at the edges of texts and swatches do not.
bool matchesAt(const QImage& page, int x, int y, QRgb colour) {
    if (!g_match(page.pixel(x, y), colour)) return false;
    if (g_match.others.empty()) return true;
    if (x < 1 || y < 1 || x + 1 >= page.width() || y + 1 >= page.height()) return false;
    return g_match(page.pixel(x - 1, y), colour) && g_match(page.pixel(x + 1, y), colour) &&
           g_match(page.pixel(x, y - 1), colour) && g_match(page.pixel(x, y + 1), colour);
}

Patch patchOf(const QImage& page, const QRect& area, QRgb colour) {
    Patch p;
    for (int y = std::max(0, area.top()); y <= std::min(page.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(page.width() - 1, area.right()); ++x)
            if (matchesAt(page, x, y, colour)) {
                ++p.count;
                p.left = std::min(p.left, x);
                p.right = std::max(p.right, x);
            }
    return p;
}
int columnHeight(const QImage& page, const QRect& area, int x, QRgb colour) {
    int n = 0;
    for (int y = std::max(0, area.top()); y <= std::min(page.height() - 1, area.bottom()); ++y)
        if (g_match(page.pixel(x, y), colour)) ++n;
    return n;
}

// Where a word starts on each page (pdftotext -bbox), points.
struct WordAt {
    int page = 0;
    double x = 0, y = 0;
};
std::vector<WordAt> wordsNamed(const std::string& pdf, const std::string& word) {
    std::vector<WordAt> out;
    std::istringstream in(command("pdftotext -bbox '" + pdf + "' -"));
    std::string line;
    int page = 0;
    while (std::getline(in, line)) {
        if (line.find("<page ") != std::string::npos) ++page;
        const auto at = line.find(">" + word + "<");
        if (at == std::string::npos) continue;
        WordAt w;
        w.page = page;
        std::sscanf(line.c_str() + line.find("xMin=\"") + 6, "%lf", &w.x);
        std::sscanf(line.c_str() + line.find("yMin=\"") + 6, "%lf", &w.y);
        out.push_back(w);
    }
    return out;
}

// SQLite's sums over the table sorted into dir: per category, and per
// supplier within each category (in supplier order).
struct Sums {
    std::map<int, double> categories;
    std::map<int, std::vector<double>> suppliers;
};
std::optional<Sums> tableSums(const TempDir& dir) {
    const std::string oracle = command("/usr/bin/python3 '" + sourceFile("tests/chart_run/sorted_table.py").string() +
                                       "' '" + sharedFixture("xbase/infused-dbf/dbase_31.dbf").string() + "' '" +
                                       (dir / "sorted.dbf").string() + "' CATEGORYID SUPPLIERID UNITPRICE");
    if (oracle.empty()) return std::nullopt;
    Sums sums;
    std::istringstream in(oracle);
    std::string line;
    while (std::getline(in, line)) {
        int k = 0, s = 0;
        double v = 0;
        if (std::sscanf(line.c_str(), "C|%d|%lf", &k, &v) == 2) sums.categories[k] = v;
        if (std::sscanf(line.c_str(), "M|%d|%d|%lf", &k, &s, &v) == 3) sums.suppliers[k].push_back(v);
    }
    return sums;
}

// One category's bar chart within an area of an image: one bar per
// supplier, in supplier order, as high as its sum relative to the highest.
void expectBars(const QImage& page, const QRect& area, const std::vector<double>& sums, int key) {
    const double highest = *std::max_element(sums.begin(), sums.end());
    int tallest = 0;
    std::vector<int> heights;
    int lastLeft = -1;
    const bool lossy = !g_match.others.empty();
    for (std::size_t i = 0; i < sums.size(); ++i) {
        const QRgb colour = colourOf(static_cast<int>(i), static_cast<int>(sums.size()));
        const Patch p = patchOf(page, area, colour);
        // A bar of a few pixels does not survive a lossy image's edges.
        if (lossy && sums[i] < highest / 20) {
            heights.push_back(-1);
            continue;
        }
        ASSERT_GT(p.count, 0) << "category " << key << " bar " << i;
        EXPECT_GT(p.left, lastLeft) << "bars in supplier order";
        lastLeft = p.left;
        heights.push_back(columnHeight(page, area, (p.left + p.right) / 2, colour));
        tallest = std::max(tallest, heights.back());
    }
    for (std::size_t i = 0; i < sums.size(); ++i)
        if (heights[i] >= 0) {
            EXPECT_NEAR(heights[i], sums[i] / highest * tallest, lossy ? 3.0 : 2.0)
                << "category " << key << " supplier bar " << i << " of " << sums.size();
        }
}

// The pie: each category's slice as large as its share.
void expectSlices(const QImage& page, const QRect& area, const std::map<int, double>& categories) {
    double total = 0, pixels = 0;
    std::vector<int> areas;
    for (const auto& [key, sum] : categories) {
        total += sum;
        areas.push_back(patchOf(page, area, colourOf(static_cast<int>(areas.size()), 8)).count);
        pixels += areas.back();
    }
    ASSERT_GT(pixels, 0);
    int i = 0;
    for (const auto& [key, sum] : categories)
        EXPECT_NEAR(areas[static_cast<std::size_t>(i++)] / pixels, sum / total, g_match.others.empty() ? 0.01 : 0.02)
            << "category " << key;
}

TEST(ChartPdfRun, FooterBarsAndSummaryPieFollowTheGroupSums) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    TempDir dir;
    const auto sums = tableSums(dir);
    if (!sums) GTEST_SKIP() << "python3-dbfread is not installed";
    const auto& categorySums = sums->categories;
    const auto& supplierSums = sums->suppliers;
    ASSERT_EQ(categorySums.size(), 8u);
    makeReport(dir.path());
    if (HasFatalFailure()) return;

    const std::string pdf = (dir / "prices.pdf").string();
    const int rc = runViewer(dir, "RI_REPORT=" + (dir / "prices.kzd").string() +
                                      "\nRI_PRINTER=0\nRI_WPTR=K&Z PDF Export\nRI_OUTFILE=" + pdf + "\nRI_DISPERR=N\n");
    ASSERT_EQ(rc, 0) << readFile(dir / "log.txt");

    // Pages at 100 dpi: a point is 100/72 pixels.
    constexpr double kScale = 100.0 / 72.0;
    const auto footers = wordsNamed(pdf, "Category");
    ASSERT_EQ(footers.size(), 8u) << "one footer per category";
    const auto headers = wordsNamed(pdf, "Header");
    ASSERT_EQ(headers.size(), 8u) << "one header per category";
    std::map<int, QImage> pages;
    auto pageImage = [&](int n) -> const QImage& {
        if (!pages.count(n)) {
            const std::string base = (dir / ("page" + std::to_string(n))).string();
            command("pdftoppm -r 100 -f " + std::to_string(n) + " -l " + std::to_string(n) + " -singlefile '" + pdf +
                    "' '" + base + "'");
            pages[n] = QImage(QString::fromStdString(base + ".ppm")).convertToFormat(QImage::Format_RGB32);
        }
        return pages[n];
    };

    // Each category's footer chart: one bar per supplier, in supplier order,
    // as high as its sum relative to the highest.
    // So does each category's header chart, from the chart pre-pass.
    int category = 0;
    for (const auto& [key, bars] : supplierSums) {
        for (const auto* band : {&headers, &footers}) {
            const WordAt w = (*band)[static_cast<std::size_t>(category)];
            const QImage& page = pageImage(w.page);
            ASSERT_FALSE(page.isNull());
            // Below the band's first line, the chart's 14 lines (6 per inch).
            const QRect area(0, static_cast<int>(w.y * kScale) + 10, page.width(),
                             static_cast<int>(kChartLines * 100 / 6.0));
            expectBars(page, area, bars, key);
        }
        ++category;
    }

    // The summary pie: each category's slice as large as its share.
    const auto summary = wordsNamed(pdf, "Summary");
    ASSERT_EQ(summary.size(), 1u);
    const QImage& page = pageImage(summary[0].page);
    const QRect area(0, static_cast<int>(summary[0].y * kScale) + 10, page.width(),
                     static_cast<int>(kChartLines * 100 / 6.0));
    expectSlices(page, area, categorySums);
}

// The HTML export of the same report: one image file per chart drawn,
// linked from the page in output order; each header's and footer's image
// shows its category's supplier sums, the summary's its category shares.
TEST(ChartPdfRun, HtmlExportWritesOneImagePerChart) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    TempDir dir;
    const auto sums = tableSums(dir);
    if (!sums) GTEST_SKIP() << "python3-dbfread is not installed";
    ASSERT_EQ(sums->categories.size(), 8u);
    makeReport(dir.path());
    if (HasFatalFailure()) return;
    const std::filesystem::path page = dir / "prices.htm";
    const int rc = runViewer(dir, "RI_REPORT=" + (dir / "prices.kzd").string() +
                                      "\nRI_PRINTER=H\nRI_OUTFILE=" + page.string() + "\nRI_DISPERR=N\n");
    ASSERT_EQ(rc, 0) << readFile(dir / "log.txt");
    const std::string html = readFile(page);
    std::vector<std::string> links;
    for (std::size_t at = html.find("<img class=\"kzg\""); at != std::string::npos;
         at = html.find("<img class=\"kzg\"", at + 1)) {
        const std::size_t src = html.find("src=\"", at) + 5;
        std::string link = html.substr(src, html.find('"', src) - src);
        for (std::size_t p; (p = link.find("%20")) != std::string::npos;) link.replace(p, 3, " ");
        links.push_back(link);
    }
    ASSERT_EQ(links.size(), 17u) << "eight header and eight footer charts, and the summary chart";
    int images = 0;
    for (const auto& f : std::filesystem::directory_iterator(dir.path()))
        if (f.path().extension() == ".JPG" && f.path().filename().string().rfind("Chart ", 0) == 0) ++images;
    EXPECT_EQ(images, 17) << "in the options' format (JPG when none is set), beside the page";
    // JPG: colours matched to the nearest of the chart's, white, black and the grid's.
    g_match.others = {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(128, 128, 128), qRgb(192, 192, 192)};
    for (int n : {8, 3, 4, 5, 6, 7})
        for (int i = 0; i < n; ++i) g_match.others.push_back(colourOf(i, n));
    // Each category's header chart, then its footer chart, both its bars.
    std::size_t n = 0;
    for (const auto& [key, supplierSums] : sums->suppliers) {
        for (int band = 0; band < 2; ++band) {
            const QImage image =
                QImage(QString::fromStdString((dir / links[n++]).string())).convertToFormat(QImage::Format_RGB32);
            ASSERT_FALSE(image.isNull()) << links[n - 1];
            expectBars(image, image.rect(), supplierSums, key);
        }
    }
    const QImage pie = QImage(QString::fromStdString((dir / links[16]).string())).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(pie.isNull());
    expectSlices(pie, pie.rect(), sums->categories);
}

}  // namespace
}  // namespace kz::test
