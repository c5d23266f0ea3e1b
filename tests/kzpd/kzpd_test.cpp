// The page driver loaded as the program loads it, driven through its
// ordinals: it measures as the run composed, draws the page records, lines
// and boxes of real pages into PDFs that poppler reads back, checks every
// argument, and replaces its target only when the job ends well.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRawFont>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/drivers/driver_module.h"
#include "platform/gdi/embedded_item.h"
#include "platform/gdi/image_store.h"
#include "platform/gdi/paint_device.h"
#include "platform/gdi/qt_font_provider.h"
#include "platform/print/printer_job.h"
#include "run/font_measure.h"
#include "run/output/driver_page_output.h"
#include "run/page_record.h"
#include "run/report_fonts.h"
#include "tests/kzpd/kzpd_support.h"
#include "tests/run_pass/run_fixture.h"
#include "tests/support/test_support.h"

namespace kz {
namespace {

using run::Ordinal;

using kzpdtest::command;
const drivers::DriverModule& kzpd() { return kzpdtest::kzpdModule(); }

KzFontFace face(const char* name, int lineDraw = 0) {
    KzFontFace f{};
    std::snprintf(f.face, sizeof f.face, "%s", name);
    f.flags = 1;
    f.lineDraw = lineDraw;
    return f;
}

constexpr int kArial = 0, kCourierNew = 1, kLineDraw = 2;
const KzFontFace kFaces[] = {face("Arial"), face("Courier New"), face("Darevez-AD", 1)};

// A job on a page of a size in inches at 1200 dpi, half an inch of left
// margin, writing the given file.
struct Job {
    KzPageContext ctx{};
    std::string target;
    std::unique_ptr<run::DriverPageOutput> out;

    explicit Job(std::string file, double widthInch = 8.5, double heightInch = 11) : target(std::move(file)) {
        ctx.size = sizeof ctx;
        ctx.fonts = kFaces;
        ctx.fontCount = 3;
        ctx.courierFont = -1;
        ctx.courierNewFont = kCourierNew;
        ctx.deviceDpiX = ctx.deviceDpiY = 1200;
        ctx.physicalWidth = static_cast<int>(widthInch * 1200);
        ctx.physicalHeight = static_cast<int>(heightInch * 1200);
        ctx.pageLength = static_cast<int>(heightInch * 720);
        ctx.leftMarginDevice = 600;
        ctx.outputName = target.c_str();
        out = std::make_unique<run::DriverPageOutput>(kzpd(), ctx);
    }
    ~Job() {
        out->endOutput(-2);
        if (ctx.freeDriverState) ctx.freeDriverState(ctx.driverState);
    }
    bool start() {
        KzJobStart job{};
        return out->startJob(job);
    }
    // One line of data at the current position.
    bool put(const std::string& data, int height = 200, int descent = 40) {
        return out->openLine(height, true) && out->copyCell(data) && out->closeLine(descent, true);
    }
    // Holds the pages for the preview in place of writing them (set before
    // start()).
    void holdForPreview() {
        ctx.outputName = nullptr;
        ctx.outputToPreview = 1;
    }
    // The held page painted on a white letter page at 100 dpi; a null image
    // when the driver painted nothing.
    QImage paintHeld(int page) {
        QImage image(850, 1100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(100.0 / 1200, 100.0 / 1200);
        KzPaintDevice device{&painter};
        ctx.paintDevice = &device;
        ctx.currentPage = page;
        const bool painted = out->paintPage(nullptr);
        painter.end();
        ctx.paintDevice = nullptr;
        return painted ? image : QImage();
    }
};

std::string lineOf(const std::function<void(run::LineWriter&)>& write) {
    char buf[512];
    run::LineWriter w(buf, sizeof buf);
    write(w);
    return std::string(buf, w.size());
}

// A word of pdftotext -bbox: its box in points.
struct Word {
    double xMin = -1, yMin = -1, xMax = -1, yMax = -1;
};
std::vector<std::pair<std::string, Word>> words(const std::string& pdf, int page) {
    const std::string html =
        command("pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf + "' -");
    std::vector<std::pair<std::string, Word>> out;
    const std::regex re(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back(
            {(*it)[5], Word{std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])}});
    return out;
}
Word wordOf(const std::vector<std::pair<std::string, Word>>& list, const std::string& text) {
    for (const auto& [t, w] : list)
        if (t == text) return w;
    return {};
}

TEST(KzpdMeasure, AnswersAsTheRunsFontTableMeasures) {
    test::TempDir dir;
    Job job((dir / "m.pdf").string());
    gdi::QtFontProvider provider;
    run::ReportFonts table;
    table.LoadPrinterFonts(provider, "Arial", 100);
    run::FontTableMeasure runMeasure(table);
    const std::string text = "Total W\xe9ight 1,234.50 \x80";
    struct Row {
        int font;
        const char* face;
        int style, size;
    };
    for (const Row r :
         {Row{kArial, "Arial", 0, 100}, Row{kArial, "Arial", 1, 240}, Row{kCourierNew, "Courier New", 2, 85}}) {
        const int runFont = table.FindFontFace(r.face);
        ASSERT_GE(runFont, 0) << r.face;
        long long sum = 0;
        for (unsigned char c : text) {
            const int w = job.out->charWidth(c, r.font, r.style, r.size);
            EXPECT_EQ(w, runMeasure.charWidth(c, runFont, r.style, r.size)) << r.face << " " << int(c);
            sum += w;
        }
        // The sum is the text's advance in the font's own metrics, at the
        // driver's unit, within a unit a character.
        QFont q(QString::fromStdString(table.entry(runFont).family.drawFamily));
        q.setPixelSize(r.size * 1440 / 720);
        q.setHintingPreference(QFont::PreferNoHinting);
        q.setKerning(false);
        q.setBold(r.style & 1);
        q.setItalic(r.style & 2);
        const double advance =
            QFontMetricsF(q).horizontalAdvance(QString::fromLatin1(text.c_str()).replace(QChar(0x80), QChar(0x20AC)));
        EXPECT_NEAR(static_cast<double>(sum), advance, static_cast<double>(text.size())) << r.face;

        // Ordinal 8 on a one-font line: height plus descent is ordinal 2.
        const auto m = job.out->measureLine(lineOf([&](run::LineWriter& w) {
                                                w.font(r.font, r.style, r.size);
                                                w.text("Abc");
                                            }),
                                            false);
        ASSERT_TRUE(m);
        EXPECT_GT(m->descent, 0);
        EXPECT_EQ(m->height + m->descent, job.out->lineHeight(r.font, r.style, r.size, false)) << r.face;
    }
    EXPECT_EQ(job.out->widthToUnits(250), 3600);
    // A line of two sizes takes the taller font's height and descent.
    const auto small =
        job.out->measureLine(lineOf([](run::LineWriter& w) { w.font(kArial, 0, 80), w.text("a"); }), false);
    const auto big =
        job.out->measureLine(lineOf([](run::LineWriter& w) { w.font(kArial, 0, 200), w.text("a"); }), false);
    const auto both = job.out->measureLine(
        lineOf([](run::LineWriter& w) { w.font(kArial, 0, 80), w.text("a"), w.font(kArial, 0, 200), w.text("b"); }),
        false);
    ASSERT_TRUE(small && big && both);
    EXPECT_LT(small->height, big->height);
    EXPECT_EQ(both->height, big->height);
    EXPECT_EQ(both->descent, big->descent);
}

TEST(KzpdArguments, EveryPageRecordArgumentIsChecked) {
    test::TempDir dir;
    Job job((dir / "a.pdf").string());
    ASSERT_TRUE(job.start());
    ASSERT_TRUE(job.out->startPage(720, true));
    struct Case {
        const char* what;
        std::string data;
        bool accepted;
    };
    const std::string esc = "\x1b";
    const Case cases[] = {
        {"good", lineOf([](run::LineWriter& w) { w.position(10), w.font(kArial, 0, 100), w.text("ok"); }), true},
        {"font number at the count", lineOf([](run::LineWriter& w) { w.font(3, 0, 100), w.text("x"); }), false},
        {"negative font number", lineOf([](run::LineWriter& w) { w.font(-1, 0, 100); }), false},
        {"size 0", lineOf([](run::LineWriter& w) { w.font(kArial, 0, 0); }), false},
        {"size past the largest", lineOf([](run::LineWriter& w) { w.font(kArial, 0, 20000); }), false},
        {"negative position", lineOf([](run::LineWriter& w) { w.position(-5); }), false},
        {"negative right end", lineOf([](run::LineWriter& w) { w.rightAligned(), w.text("x"), w.rightEnd(-1); }),
         false},
        {"lowered past the page", lineOf([](run::LineWriter& w) { w.lower(8000); }), false},
        {"colour out of range", lineOf([](run::LineWriter& w) { w.colour(0, 300, 0); }), false},
        {"record cut short", esc + "\x01\x05", false},
        {"unknown opcode", esc + "\x63" + "abc", false},
        {"lone escape at the end", "abc" + esc, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(job.out->measureLine(c.data, false).has_value(), c.accepted) << c.what;
        ASSERT_TRUE(job.out->openLine(200, true));
        EXPECT_EQ(job.out->copyCell(c.data), c.accepted) << c.what;
        ASSERT_TRUE(job.out->closeLine(40, true));
    }
    KzLineBoxRecord r{};
    r.x1 = 0, r.x2 = 100, r.y1 = 800, r.y2 = 900, r.edges = 15;
    EXPECT_TRUE(job.out->box(r));
    r.x1 = -1;
    EXPECT_FALSE(job.out->box(r));
    r.x1 = 0, r.y2 = 40000;
    EXPECT_FALSE(job.out->line(r));
    // Calls out of order fail instead of drawing.
    EXPECT_FALSE(job.out->copyCell("x"));
    EXPECT_FALSE(job.out->closeLine(0, true));
    ASSERT_TRUE(job.out->openLine(100, true));
    EXPECT_FALSE(job.out->openLine(100, true));
    EXPECT_LT(job.out->endPage(true), 0);
}

// Texts at their columns: layout pixels are 3/4 of a point, the left
// margin half an inch (36 points).
constexpr double kMargin = 36, kPerPixel = 0.75, kTolerance = 1.0;

TEST(KzpdPdf, PagesTextsLinesAndFontsAsComposed) {
    test::TempDir dir;
    const std::string pdf = (dir / "report.pdf").string();
    {
        Job job(pdf);
        ASSERT_TRUE(job.start());
        // Page 1: left, right-aligned and centred texts, and a box.
        ASSERT_TRUE(job.out->startPage(720, true));
        EXPECT_TRUE(job.put(lineOf([](run::LineWriter& w) {
            w.position(0), w.font(kArial, 0, 120), w.text("Customer");
            w.position(300), w.text("Amount");
            w.rightAligned(), w.font(kCourierNew, 0, 100), w.text("1,234.50"), w.rightEnd(600);
        })));
        EXPECT_TRUE(job.put(lineOf(
            [](run::LineWriter& w) { w.centred(), w.font(kArial, 1, 120), w.text("Centred"), w.centreEnd(384); })));
        EXPECT_TRUE(job.put(lineOf([](run::LineWriter& w) {
            w.position(0), w.font(kLineDraw, 0, 120),
                w.text(
                    "\xda\xc4\xc4\xbf\xfa"
                    "A");
        })));
        KzLineBoxRecord box{};
        box.x1 = 0, box.x2 = 600, box.y1 = 700, box.y2 = 1500, box.edges = 15, box.penWidth = 1;
        box.backColour = kKzNoColour, box.fillPattern = 255;
        EXPECT_TRUE(job.out->box(box));
        EXPECT_EQ(job.out->position(), 720 + 3 * 240);
        EXPECT_EQ(job.out->spaceLeft(720), 7920 - 720 - 1440);
        EXPECT_EQ(job.out->endPage(true), 1);
        // An invisible page (before the starting page) is not drawn.
        ASSERT_TRUE(job.out->startPage(720, false));
        EXPECT_TRUE(job.put(lineOf([](run::LineWriter& w) { w.font(kArial, 0, 120), w.text("Hidden"); }), 200, 40));
        EXPECT_EQ(job.out->endPage(false), 2);
        ASSERT_TRUE(job.out->startPage(1440, true));
        EXPECT_TRUE(
            job.put(lineOf([](run::LineWriter& w) { w.position(96), w.font(kArial, 2, 100), w.text("Second page"); })));
        EXPECT_EQ(job.out->endPage(true), 3);
        job.out->endOutput(0);
    }
    const std::string info = command("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;

    const auto page1 = words(pdf, 1);
    const Word customer = wordOf(page1, "Customer"), amount = wordOf(page1, "Amount"),
               money = wordOf(page1, "1,234.50"), centred = wordOf(page1, "Centred");
    EXPECT_NEAR(customer.xMin, kMargin, kTolerance);
    EXPECT_NEAR(amount.xMin, kMargin + 300 * kPerPixel, kTolerance);
    EXPECT_NEAR(money.xMax, kMargin + 600 * kPerPixel, kTolerance);
    EXPECT_NEAR((centred.xMin + centred.xMax) / 2, kMargin + 384 * kPerPixel, kTolerance);
    // The first line's baseline is 200/720 inch below its top at one inch:
    // the 12-point text stands above it.
    EXPECT_LT(customer.yMax, 72 + 20 + 4);
    EXPECT_GT(customer.yMax, 72 + 20 - 2);
    EXPECT_GT(centred.yMin, customer.yMax - 2);  // the next line is below
    EXPECT_EQ(wordOf(page1, "Hidden").xMin, -1);
    const std::string text1 = command("pdftotext -f 1 -l 1 -layout '" + pdf + "' -");
    EXPECT_NE(text1.find("\u250c\u2500\u2500\u2510 A"), std::string::npos) << text1;  // box drawing, 250 a blank

    const Word second = wordOf(words(pdf, 2), "Second");
    EXPECT_NEAR(second.xMin, kMargin + 96 * kPerPixel, kTolerance);
    EXPECT_NEAR(second.yMax, 144 + 20 + 3, 4.0);

    // Every font embedded.
    const std::string fonts = command("pdffonts '" + pdf + "'");
    int rows = 0;
    std::istringstream lines(fonts);
    std::string line;
    for (int n = 0; std::getline(lines, line); ++n) {
        if (n < 2) continue;
        ++rows;
        EXPECT_NE(line.find(" yes "), std::string::npos) << line;
    }
    EXPECT_GE(rows, 2) << fonts;
    EXPECT_NE(fonts.find("Liberation"), std::string::npos) << fonts;
}

// Record 10 lowers a text within a tall line by a distance of the layout,
// in layout pixels as the run writes it: 48 pixels are half an inch.
TEST(KzpdPdf, ALoweredTextMovesDownByLayoutPixels) {
    test::TempDir dir;
    const std::string pdf = (dir / "lowered.pdf").string();
    {
        Job job(pdf);
        ASSERT_TRUE(job.start());
        ASSERT_TRUE(job.out->startPage(720, true));
        EXPECT_TRUE(job.put(lineOf([](run::LineWriter& w) {
                                w.position(0), w.font(kArial, 0, 120), w.text("Level");
                                w.position(200), w.lower(48), w.text("Lowered");
                            }),
                            720, 40));
        EXPECT_EQ(job.out->endPage(true), 1);
        job.out->endOutput(0);
    }
    const auto page = words(pdf, 1);
    const Word level = wordOf(page, "Level"), lowered = wordOf(page, "Lowered");
    ASSERT_GT(level.yMax, 0);
    ASSERT_GT(lowered.yMax, 0);
    EXPECT_NEAR(lowered.yMax - level.yMax, 48 * kPerPixel, kTolerance);
    EXPECT_NEAR(lowered.xMin, kMargin + 200 * kPerPixel, kTolerance);
}

TEST(KzpdPdf, PageSizeAndOrientationFromThePhysicalPage) {
    test::TempDir dir;
    struct Case {
        double w, h;
        const char* size;
    };
    for (const Case c : {Case{8.27, 11.69, "595 x 842"}, Case{11.69, 8.27, "842 x 595"}, Case{14, 8.5, "1008 x 612"}}) {
        const std::string pdf = (dir / "size.pdf").string();
        {
            Job job(pdf, c.w, c.h);
            ASSERT_TRUE(job.start());
            ASSERT_TRUE(job.out->startPage(720, true));
            EXPECT_TRUE(job.put(lineOf([](run::LineWriter& w) { w.font(kArial, 0, 100), w.text("x"); })));
            EXPECT_GT(job.out->endPage(true), 0);
            job.out->endOutput(0);
        }
        const std::string info = command("pdfinfo '" + pdf + "'");
        EXPECT_NE(info.find(c.size), std::string::npos) << c.size << "\n" << info;
    }
}

// Whether a folder holds only the named files.
std::vector<std::string> listing(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(KzpdPdf, TheTargetIsReplacedOnlyWhenTheJobEndsWell) {
    test::TempDir dir;
    const auto target = dir / "out.pdf";
    auto onePage = [&](Job& job) {
        ASSERT_TRUE(job.start());
        ASSERT_TRUE(job.out->startPage(720, true));
        EXPECT_TRUE(job.put(lineOf([](run::LineWriter& w) { w.font(kArial, 0, 100), w.text("new"); })));
    };
    struct Case {
        const char* what;
        std::function<void(Job&)> end;
    };
    const Case failures[] = {
        {"cancelled by the user",
         [](Job& j) {
             j.ctx.abortRequested = 1;
             EXPECT_EQ(j.out->endPage(true), -3);
             j.out->endOutput(-3);
         }},
        {"failed run",
         [](Job& j) {
             j.out->endPage(true);
             j.out->endOutput(-2);
         }},
        {"never ended", [](Job& j) { j.out->endPage(true); }},
    };
    for (const Case& c : failures) {
        test::writeFile(target, "old contents");
        {
            Job job(target.string());
            onePage(job);
            c.end(job);
        }
        EXPECT_EQ(test::readFile(target), "old contents") << c.what;
        EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"out.pdf"}) << c.what;
    }
    // A target that is a link is replaced as a name: the file it pointed
    // to is never written.
    test::writeFile(dir / "victim", "victim's contents");
    std::filesystem::remove(target);
    std::filesystem::create_symlink(dir / "victim", target);
    {
        Job job(target.string());
        onePage(job);
        EXPECT_EQ(job.out->endPage(true), 1);
        EXPECT_TRUE(job.out->endOutput(0));
    }
    EXPECT_EQ(test::readFile(dir / "victim"), "victim's contents");
    EXPECT_FALSE(std::filesystem::is_symlink(target));
    EXPECT_EQ(test::readFile(target).substr(0, 5), "%PDF-");
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"out.pdf", "victim"}));
    // The finished file cannot be put in place (a folder holds the name):
    // the end says so, and nothing is left beside the folder.
    std::filesystem::create_directories(dir / "taken.pdf" / "inside");
    {
        Job job((dir / "taken.pdf").string());
        onePage(job);
        EXPECT_EQ(job.out->endPage(true), 1);
        EXPECT_FALSE(job.out->endOutput(0));
        EXPECT_FALSE(job.out->endOutput(0));  // asked again: still not written
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.pdf" / "inside"));
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"out.pdf", "taken.pdf", "victim"}));
    // A folder that cannot be written: the job does not start.
    Job job((dir / "missing" / "x.pdf").string());
    EXPECT_FALSE(job.start());
}

// A report run over rows: the record pass composes its lines through the
// driver's measuring, and the PDF has the run's pages with its columns.
TEST(KzpdPdf, AReportRunThroughTheDriver) {
    test::TempDir dir;
    const std::string pdf = (dir / "run.pdf").string();
    run::test::RunFixture f;
    const int n = f.numberField("N", 6, 0);
    const int name = f.textField("NAME", 12);
    const int header = f.line(run::kPageHeader);
    f.text(header, 0, "Number");
    f.text(header, 200, "Name");
    const int rec = f.line(run::kRecord);
    f.place(rec, n, 0, 59);
    f.place(rec, name, 200, 299);
    std::vector<run::test::Row> rows;
    for (int i = 1; i <= 120; ++i) rows.push_back({run::test::num(i), run::test::str("Name" + std::to_string(i))});
    f.layout.finish();
    int pages = 0;
    {
        Job job(pdf);
        ASSERT_TRUE(job.start());
        run::RowsRecordSource source({n, name}, rows);
        run::ReportRun r(f.layout, f.fields, source, *job.out, f.settings);
        EXPECT_EQ(r.RunReport(), run::kRunning);
        job.out->endOutput(r.runState());
        pages = r.pageNumber();
    }
    ASSERT_GT(pages, 1);
    const std::string info = command("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("Pages:           " + std::to_string(pages) + "\n"), std::string::npos) << info;
    const auto last = words(pdf, pages);
    const Word head = wordOf(last, "Name"), value = wordOf(last, "Name120");
    EXPECT_NEAR(head.xMin, kMargin + 200 * kPerPixel, kTolerance);
    EXPECT_NEAR(value.xMin, kMargin + 200 * kPerPixel, kTolerance);
    EXPECT_GT(value.yMin, head.yMax - 1);
    const std::string text = command("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find("Name1\n"), std::string::npos);
}

}  // namespace
}  // namespace kz

namespace kz {
namespace {

// A preview job holds its pages as page records; the paint call draws the
// current one on the host's painter. Past the memory budget pages go to
// the spill file and come back the same.
TEST(KzpdPreview, HoldsPagesAndPaintsTheCurrentOne) {
    test::TempDir dir;
    Job job("");
    job.holdForPreview();
    job.ctx.minMemoryKb = 16;
    ASSERT_TRUE(job.start());
    const std::string text = lineOf([](run::LineWriter& w) { w.font(kArial, 0, 240), w.text("Held page text"); });
    const int pages = 60;  // about twice what the budget holds
    for (int p = 0; p < pages; ++p) {
        ASSERT_TRUE(job.out->startPage(720, true));
        for (int l = 0; l < 20; ++l) ASSERT_TRUE(job.put(text));
        KzLineBoxRecord box{};
        box.x1 = 10, box.x2 = 300, box.y1 = 8 * 720, box.y2 = 9 * 720, box.edges = 15, box.penWidth = 2;
        box.lineColour = 0, box.backColour = kKzNoColour, box.fillColour = kKzNoColour, box.fillPattern = 255;
        ASSERT_TRUE(job.out->box(box));
        ASSERT_EQ(job.out->endPage(true), p + 1);
    }
    job.out->endOutput(0);
    EXPECT_EQ(job.ctx.heldPages, pages);

    const auto paint = [&](int page) { return job.paintHeld(page); };
    const QImage first = paint(0), last = paint(pages - 1);
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(last.isNull());
    EXPECT_EQ(first, last);  // the spilled last page reads back as drawn
    // The box's top edge at eight inches (800 px at 100 dpi), its left edge
    // at the margin plus 10 layout pixels; the text lines above it.
    const int left = static_cast<int>(std::lround((600 + 10 * 12.5) / 12.0));
    EXPECT_LT(first.pixelColor(left, 850).lightness(), 128);
    EXPECT_LT(first.pixelColor(left + 10, 800).lightness(), 128);
    EXPECT_EQ(first.pixelColor(left + 10, 820).lightness(), 255);
    int dark = 0;
    for (int y = 100; y < 200; ++y)
        for (int x = 50; x < 300; ++x) dark += first.pixelColor(x, y).lightness() < 128;
    EXPECT_GT(dark, 100);
    // No page there, or no painter: nothing is painted.
    EXPECT_TRUE(paint(pages).isNull());
    job.ctx.currentPage = 0;
    EXPECT_FALSE(job.out->paintPage(nullptr));
}

}  // namespace
}  // namespace kz

namespace kz {
namespace {

// A print job draws on the host's printer: here a QPrinter printing to a
// PDF file, which poppler reads back. A queue the print system does not
// know is refused with its name before anything is drawn.
TEST(KzpdPrint, DrawsOnTheHostsPrinter) {
    test::TempDir dir;
    const std::string pdf = (dir / "printed.pdf").string();
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        KzPaintDevice device;
        device.pages = &printer;
        device.printer = &printer;
        Job job("");
        job.ctx.outputName = nullptr;
        job.ctx.printer = &device;
        ASSERT_TRUE(job.start());
        for (int p = 0; p < 2; ++p) {
            ASSERT_TRUE(job.out->startPage(720, true));
            ASSERT_TRUE(job.put(lineOf(
                [&](run::LineWriter& w) { w.font(kArial, 0, 120), w.text("Printed page " + std::to_string(p + 1)); })));
            ASSERT_EQ(job.out->endPage(true), p + 1);
        }
        job.out->endOutput(0);
    }
    EXPECT_EQ(kzpdtest::pdfPages(pdf), 2);
    const Word w = wordOf(words(pdf, 2), "2");
    // At the half-inch margin, on the baseline of a line an inch down and
    // 200/720 inch high (92 pt), as on the PDF device.
    EXPECT_NEAR(w.xMin,
                36 + QFontMetricsF([] {
                         QFont f("Arial");
                         f.setPixelSize(1000);
                         return f;
                     }())
                             .horizontalAdvance("Printed page ") *
                         12.0 / 1000,
                3.0);
    EXPECT_GT(w.yMax, 91);
    EXPECT_LT(w.yMax, 97);

    std::string error;
    EXPECT_EQ(print::PrinterJob::open("kz-no-such-queue", "Report", 1, &error), nullptr);
    EXPECT_EQ(error, "The printer \"kz-no-such-queue\" does not exist.");
}

}  // namespace
}  // namespace kz

namespace kz {
namespace {

// The PDF rendered by poppler: a box's edges, a filled box and a rule at
// their expected pixels (100 dpi), their insides and outsides blank.
TEST(KzpdPdf, BoxesAndRulesWhereTheyBelong) {
    test::TempDir dir;
    const std::string pdf = (dir / "boxes.pdf").string();
    {
        Job job(pdf);
        ASSERT_TRUE(job.start());
        ASSERT_TRUE(job.out->startPage(720, true));
        KzLineBoxRecord frame{};
        // Layout pixels from the half-inch margin (96 an inch), 1/720 inch down.
        frame.x1 = 96, frame.x2 = 288, frame.y1 = 1440, frame.y2 = 2880, frame.edges = 15, frame.penWidth = 2;
        frame.lineColour = 0, frame.backColour = kKzNoColour, frame.fillColour = kKzNoColour, frame.fillPattern = 255;
        ASSERT_TRUE(job.out->box(frame));
        KzLineBoxRecord filled = frame;
        filled.x1 = 384, filled.x2 = 480, filled.edges = 0;
        filled.backColour = 0x0000FF;  // red (BGR)
        ASSERT_TRUE(job.out->box(filled));
        KzLineBoxRecord rule{};
        rule.x1 = 0, rule.x2 = 576, rule.y1 = 3600, rule.y2 = 3600, rule.penWidth = 1, rule.lineColour = 0;
        ASSERT_TRUE(job.out->line(rule));
        ASSERT_EQ(job.out->endPage(true), 1);
        job.out->endOutput(0);
    }
    ASSERT_EQ(std::system(("pdftoppm -r 100 -png -singlefile '" + pdf + "' '" + (dir / "page").string() + "'").c_str()),
              0);
    const QImage page(QString::fromStdString((dir / "page.png").string()));
    ASSERT_EQ(page.width(), 850);
    auto dark = [&](int x, int y) { return page.pixelColor(x, y).lightness() < 128; };
    // The frame: left edge at 0.5 + 1 inch, right at 0.5 + 3, top 2 inches, bottom 4.
    EXPECT_TRUE(dark(150, 300));
    EXPECT_TRUE(dark(350, 300));
    EXPECT_TRUE(dark(250, 200));
    EXPECT_TRUE(dark(250, 400));
    EXPECT_FALSE(dark(250, 300));  // inside
    EXPECT_FALSE(dark(140, 300));  // outside
    EXPECT_FALSE(dark(360, 300));
    // The filled box: red from 4.5 to 5.5 inches across.
    const QColor fill = page.pixelColor(500, 300);
    EXPECT_GT(fill.red(), 200);
    EXPECT_LT(fill.green(), 60);
    EXPECT_EQ(page.pixelColor(560, 300).lightness(), 255);
    // The rule at five inches down, from the margin on for six inches.
    EXPECT_TRUE(dark(60, 500));
    EXPECT_TRUE(dark(640, 500));
    EXPECT_FALSE(dark(700, 500));
    EXPECT_FALSE(dark(300, 510));
}

}  // namespace
}  // namespace kz

namespace kz {
namespace {

// A 40 x 20 picture: red on the left half, blue on the right.
int twoColourPicture() {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, 20, 20, Qt::red);
    return gdi::ImageStore::instance().add(image);
}

KzPictureRecord pictureAt(int image, int x, int bottom, int width, int height) {
    KzPictureRecord r{};
    r.image = image, r.x = x, r.y = bottom, r.width = width, r.height = height;
    r.fileName = "two.png";
    return r;
}

std::string renderPage(const std::string& pdf, const test::TempDir& dir, int dpi = 100) {
    const std::string png = (dir / "page").string();
    if (std::system(("pdftoppm -r " + std::to_string(dpi) + " -png -singlefile '" + pdf + "' '" + png + "'").c_str()) !=
        0)
        return {};
    return png + ".png";
}

bool reddish(const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }
bool bluish(const QColor& c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; }

// Pictures land in their frames on the PDF - x the left edge, y the bottom
// - scaled to the frame, in crop mode only their top-left part; one image
// drawn twice is one image in the file. A handle the store does not have
// draws nothing and the page goes on; a frame out of range is refused.
TEST(KzpdPictures, DrawnInTheirFramesOnThePdf) {
    test::TempDir dir;
    const std::string pdf = (dir / "pictures.pdf").string();
    const int picture = twoColourPicture();
    {
        Job job(pdf);
        ASSERT_TRUE(job.start());
        ASSERT_TRUE(job.out->startPage(720, true));
        // 1 inch right of the half-inch margin, 2 by 1 inch, bottom 4 inches down.
        ASSERT_TRUE(job.out->picture(pictureAt(picture, 96, 2880, 192, 720)));
        ASSERT_TRUE(job.out->picture(pictureAt(picture, 384, 2880, 192, 720)));
        KzPictureRecord cropped = pictureAt(picture, 96, 4320, 96, 720);
        cropped.cropWidth = 20, cropped.cropHeight = 20;
        ASSERT_TRUE(job.out->picture(cropped));
        EXPECT_TRUE(job.out->picture(pictureAt(picture + 1000, 96, 5760, 96, 720)));
        EXPECT_TRUE(job.out->picture(pictureAt(-1, 96, 5760, 96, 720)));
        EXPECT_FALSE(job.out->picture(pictureAt(picture, -1, 2880, 96, 720)));
        EXPECT_FALSE(job.out->picture(pictureAt(picture, 0, 2880, 96, 40000)));
        ASSERT_EQ(job.out->endPage(true), 1);
        job.out->endOutput(0);
    }
    // pdfimages: the whole picture (used twice, one object) and its part.
    std::map<std::string, std::set<std::string>> objects;  // size -> object ids
    int uses = 0;
    std::istringstream list(command("pdfimages -list '" + pdf + "'"));
    std::string row;
    while (std::getline(list, row)) {
        std::istringstream cols(row);
        std::string page, num, type, width, height, color, comp, bpc, enc, interp, object;
        if (!(cols >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >> interp >> object) ||
            type != "image")
            continue;
        ++uses;
        objects[width + "x" + height].insert(object);
    }
    EXPECT_EQ(uses, 3);
    EXPECT_EQ(objects["40x20"].size(), 1u);
    EXPECT_EQ(objects["20x20"].size(), 1u);

    const QImage page(QString::fromStdString(renderPage(pdf, dir)));
    ASSERT_EQ(page.width(), 850);
    // First frame: 1.5 to 3.5 inches across, 3 to 4 inches down.
    EXPECT_TRUE(reddish(page.pixelColor(200, 350)));
    EXPECT_TRUE(bluish(page.pixelColor(300, 350)));
    EXPECT_EQ(page.pixelColor(140, 350).lightness(), 255);
    EXPECT_EQ(page.pixelColor(200, 290).lightness(), 255);
    EXPECT_EQ(page.pixelColor(200, 410).lightness(), 255);
    // The second, 3 inches further right.
    EXPECT_TRUE(reddish(page.pixelColor(500, 350)));
    EXPECT_TRUE(bluish(page.pixelColor(600, 350)));
    // The cropped one: only the red square, over the whole 1 by 1 inch frame.
    EXPECT_TRUE(reddish(page.pixelColor(160, 510)));
    EXPECT_TRUE(reddish(page.pixelColor(240, 590)));
    EXPECT_EQ(page.pixelColor(260, 550).lightness(), 255);
}

// One preview page holding the picture over 1.5 to 3.5 inches across, 3 to
// 4 inches down.
void holdPicturePage(Job& job, int picture) {
    job.holdForPreview();
    job.ctx.minMemoryKb = 16;
    ASSERT_TRUE(job.start());
    ASSERT_TRUE(job.out->startPage(720, true));
    ASSERT_TRUE(job.out->picture(pictureAt(picture, 96, 2880, 192, 720)));
    ASSERT_EQ(job.out->endPage(true), 1);
    job.out->endOutput(0);
}

// A held preview page paints its pictures even after the run freed their
// images in the store (picture fields are freed at the end of the run).
TEST(KzpdPictures, PreviewPaintsHeldPicturesAfterTheStoreFreedThem) {
    const int picture = twoColourPicture();
    Job job("");
    ASSERT_NO_FATAL_FAILURE(holdPicturePage(job, picture));
    ASSERT_EQ(gdi::ImageStore::instance().deleteBitmap(picture), 0);
    const QImage image = job.paintHeld(0);
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(reddish(image.pixelColor(200, 350)));
    EXPECT_TRUE(bluish(image.pixelColor(300, 350)));
    EXPECT_EQ(image.pixelColor(140, 350).lightness(), 255);
}

// The preview paints TIFF and paletted pictures (8-bit TIFF, BMP, PNG)
// in their own colours: orange on the left half, blue on the right.
TEST(KzpdPictures, PreviewPaintsTiffAndPalettedPicturesInTheirColours) {
    for (const char* file : {"halves-rgb.tif", "halves-palette.tif", "halves-palette.bmp", "halves-palette.png",
                              "halves-1bit.png"}) {
        const int picture =
            gdi::ImageStore::instance().decompressFile(test::sourceFile(std::string("tests/pictures/") + file).string());
        ASSERT_GE(picture, 0) << file;
        Job job("");
        ASSERT_NO_FATAL_FAILURE(holdPicturePage(job, picture)) << file;
        const QImage image = job.paintHeld(0);
        ASSERT_FALSE(image.isNull()) << file;
        EXPECT_EQ(image.pixelColor(200, 350), QColor(230, 120, 20)) << file;
        EXPECT_EQ(image.pixelColor(300, 350), QColor(40, 90, 200)) << file;
        EXPECT_EQ(gdi::ImageStore::instance().deleteBitmap(picture), 0);
    }
}

// Box fills on the PDF: hatches in the fill colour (a horizontal hatch
// darkens whole rows, a vertical one whole columns), a shading pattern over
// its background, no pattern (255) only the background.
TEST(KzpdFills, HatchesAndShadingsOnThePdf) {
    test::TempDir dir;
    const std::string pdf = (dir / "fills.pdf").string();
    struct Fill {
        int pattern;
        std::uint32_t back;
    };
    const Fill fills[] = {{0, kKzNoColour}, {1, kKzNoColour}, {102, 0xFFFFFF}, {255, 0x00FF00}, {255, kKzNoColour}};
    {
        Job job(pdf);
        ASSERT_TRUE(job.start());
        ASSERT_TRUE(job.out->startPage(720, true));
        int x = 0;
        for (const Fill& f : fills) {
            // 1.5 inches square each, side by side from the margin, 1 inch down.
            KzLineBoxRecord box{};
            box.x1 = x, box.x2 = x + 144, box.y1 = 720, box.y2 = 720 + 1080, box.edges = 0;
            box.fillPattern = f.pattern, box.fillColour = 0, box.backColour = f.back;
            ASSERT_TRUE(job.out->box(box));
            x += 144;
        }
        ASSERT_EQ(job.out->endPage(true), 1);
        job.out->endOutput(0);
    }
    const QImage page(QString::fromStdString(renderPage(pdf, dir, 300)));
    ASSERT_EQ(page.width(), 2550);
    // Inside box i (300 dpi): x from 150 + 450 i, y from 300, 450 px square;
    // 100 px in its middle are scanned.
    auto scan = [&](int box) {
        struct {
            int darkRows = 0, darkColumns = 0, dark = 0, green = 0;
            double lightness = 0;
        } s;
        const int x0 = 325 + 450 * box, y0 = 475;
        for (int y = y0; y < y0 + 100; ++y) {
            int inRow = 0;
            for (int x = x0; x < x0 + 100; ++x) {
                const QColor c = page.pixelColor(x, y);
                inRow += c.lightness() < 128;
                s.green += c.green() > 200 && c.red() < 60;
                s.lightness += c.lightness();
            }
            s.darkRows += inRow > 90;
            s.dark += inRow;
        }
        for (int x = x0; x < x0 + 100; ++x) {
            int inColumn = 0;
            for (int y = y0; y < y0 + 100; ++y) inColumn += page.pixelColor(x, y).lightness() < 128;
            s.darkColumns += inColumn > 90;
        }
        s.lightness /= 10000;
        return s;
    };
    const auto horizontal = scan(0), vertical = scan(1), shading = scan(2), solid = scan(3), none = scan(4);
    // Eight layout pixels (25 px here) a hatch step: four lines in 100 px.
    EXPECT_GE(horizontal.darkRows, 4);
    EXPECT_EQ(horizontal.darkColumns, 0);
    EXPECT_LT(horizontal.dark, 10000 / 3);
    EXPECT_GE(vertical.darkColumns, 4);
    EXPECT_EQ(vertical.darkRows, 0);
    // The half-tone: about half ink.
    EXPECT_GT(shading.lightness, 60);
    EXPECT_LT(shading.lightness, 200);
    EXPECT_EQ(solid.green, 10000);
    EXPECT_EQ(none.dark, 0);
    EXPECT_EQ(none.lightness, 255);
}

// ---- embedded documents ------------------------------------------------------

void put32(storage::Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A cached-presentation stream of the format given, holding the bitmap of
// the two-colour picture (its bitmap file without the file header).
storage::Bytes presentationStream(std::uint32_t format = 8, int sizeSlack = 0) {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, 20, 20, Qt::red);
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    const QByteArray dib = file.mid(14);
    storage::Bytes b;
    put32(b, 0xFFFFFFFFu), put32(b, format), put32(b, 4);  // no target device
    put32(b, 1), put32(b, 0xFFFFFFFFu), put32(b, 0), put32(b, 0), put32(b, 1058), put32(b, 529);
    put32(b, static_cast<std::uint32_t>(dib.size() + sizeSlack));
    b.insert(b.end(), dib.begin(), dib.end());
    return b;
}

storage::Element embeddedStorage(const std::string& name, storage::Bytes presentation) {
    storage::Element object;
    object.isStorage = true;
    storage::Bytes compObj(28, 0);
    put32(compObj, static_cast<std::uint32_t>(name.size() + 1));
    compObj.insert(compObj.end(), name.begin(), name.end());
    compObj.push_back(0);
    object
        .stream(
            "\x01"
            "CompObj")
        .data = compObj;
    if (!presentation.empty())
        object
            .stream(
                "\x02"
                "OlePres000")
            .data = std::move(presentation);
    return object;
}

KzEmbeddedRecord embeddedAt(const KzEmbeddedItem& item, int x, int bottom, int width, int height, int mode) {
    KzEmbeddedRecord r{};
    r.item = &item, r.x = x, r.y = bottom, r.width = width, r.height = height, r.displayMode = mode;
    return r;
}

// The name and cached picture of an object's storage; damaged or foreign
// presentations give no picture and never a read past the stream.
TEST(KzpdEmbedded, TheItemOfAnObjectsStorage) {
    const KzEmbeddedItem item = gdi::embeddedItemOf(embeddedStorage("Paintbrush Picture", presentationStream()));
    EXPECT_EQ(item.name, "Paintbrush Picture");
    ASSERT_EQ(item.presentation.size(), QSize(40, 20));
    EXPECT_TRUE(reddish(item.presentation.pixelColor(5, 5)));
    EXPECT_TRUE(bluish(item.presentation.pixelColor(35, 5)));

    storage::Bytes cut = presentationStream();
    cut.resize(60);
    storage::Bytes huge = presentationStream();
    huge[40 + 4] = 0xFF, huge[40 + 5] = 0xFF, huge[40 + 6] = 0xFF, huge[40 + 7] = 0x0F;  // width of the bitmap
    const struct {
        const char* what;
        storage::Bytes stream;
    } damaged[] = {
        {"a metafile, not a bitmap", presentationStream(3)},
        {"data past the stream's end", presentationStream(8, 1)},
        {"cut in the bitmap header", cut},
        {"a bitmap too large", huge},
        {"empty", storage::Bytes{0, 0, 0, 0}},
    };
    for (const auto& d : damaged) EXPECT_TRUE(gdi::presentationBitmap(d.stream).isNull()) << d.what;
}

// On the page: stretched over its frame, cropped to the part the container
// shows, or as a frame with its name when it has no picture to show.
TEST(KzpdEmbedded, DrawnInTheirFramesOnThePdfAndThePreview) {
    test::TempDir dir;
    const std::string pdf = (dir / "embedded.pdf").string();
    const KzEmbeddedItem picture = gdi::embeddedItemOf(embeddedStorage("Paintbrush Picture", presentationStream()));
    const KzEmbeddedItem bare = gdi::embeddedItemOf(embeddedStorage("Sound", {}));
    ASSERT_TRUE(bare.presentation.isNull());
    auto draw = [&](run::DriverPageOutput& out) {
        EXPECT_TRUE(out.startPage(720, true));
        EXPECT_TRUE(out.embedded(embeddedAt(picture, 96, 2880, 192, 720, 2)));
        KzEmbeddedRecord cropped = embeddedAt(picture, 96, 4320, 96, 720, 1);
        cropped.extentX = 400, cropped.extentY = 200, cropped.shownWidth = 200, cropped.shownHeight = 200;
        EXPECT_TRUE(out.embedded(cropped));
        EXPECT_TRUE(out.embedded(embeddedAt(bare, 384, 4320, 192, 720, 0)));
        EXPECT_FALSE(out.embedded(embeddedAt(picture, -1, 2880, 96, 720, 0)));
        EXPECT_EQ(out.endPage(true), 1);
    };
    {
        Job job(pdf);
        ASSERT_TRUE(job.start());
        draw(*job.out);
        job.out->endOutput(0);
    }
    const QImage page(QString::fromStdString(renderPage(pdf, dir)));
    ASSERT_EQ(page.width(), 850);
    EXPECT_TRUE(reddish(page.pixelColor(200, 350)));
    EXPECT_TRUE(bluish(page.pixelColor(300, 350)));
    EXPECT_EQ(page.pixelColor(140, 350).lightness(), 255);
    EXPECT_TRUE(reddish(page.pixelColor(240, 590)));  // only the red half was shown
    // The bare item: a frame (4.5 to 6.5 inches across, 5 to 6 down), its name inside.
    const auto darkest = [](const QImage& img, QRect area) {
        int least = 255;
        for (int x = area.left(); x <= area.right(); ++x)
            for (int y = area.top(); y <= area.bottom(); ++y) least = std::min(least, img.pixelColor(x, y).lightness());
        return least;
    };
    EXPECT_LT(darkest(page, QRect(447, 550, 7, 1)), 200);  // left edge
    EXPECT_LT(darkest(page, QRect(550, 497, 1, 7)), 200);  // top edge
    EXPECT_EQ(darkest(page, QRect(430, 550, 10, 1)), 255);
    int dark = 0;
    for (int x = 460; x < 640; ++x)
        for (int y = 510; y < 590; ++y) dark += page.pixelColor(x, y).lightness() < 128;
    EXPECT_GT(dark, 20) << "the name is written in the frame";

    Job preview("");
    preview.holdForPreview();
    ASSERT_TRUE(preview.start());
    draw(*preview.out);
    const QImage image = preview.paintHeld(0);
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(reddish(image.pixelColor(200, 350)));
    EXPECT_TRUE(bluish(image.pixelColor(300, 350)));
    EXPECT_LT(darkest(image, QRect(447, 550, 7, 1)), 200);
}

}  // namespace
}  // namespace kz
