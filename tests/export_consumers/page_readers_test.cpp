// The rich-text and HTML exports of a run as people open them: LibreOffice
// Writer (headless) prints the rich text to PDF, read back by pdftotext;
// html5lib's strict parser takes the HTML pages; a headless Chromium shows
// a page as its committed snapshot.
//
// The snapshot matches when at most 0.5% of its pixels differ by more than
// 24 levels in a colour channel (anti-aliasing may shift a level or two; a
// moved line or a lost text does not pass). Chromium draws with the faces of
// a private font configuration (Liberation Sans for Arial, DejaVu), so the
// machine's other fonts do not change it. After a deliberate change to the
// HTML layout, regenerate it with
//   KZ_UPDATE_EXPORT_SNAPSHOTS=1 build/tests/test_export_consumers --gtest_filter='*Chromium*'
// and look at it before committing.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>

#include "export/page_export.h"
#include "services/calendar.h"
#include "tests/export_consumers/outside_program.h"
#include "tests/run_pass/run_fixture.h"
#include "tests/support/driver_page_export.h"
#include "tests/support/image_compare.h"
#include "tests/support/test_support.h"

namespace kz {
namespace {

using run::test::num;
using run::test::str;

// A title, a record line of a name, a right-aligned amount and a date, a
// box around the record line, and a summary line.
struct PriceList : run::test::RunFixture {
    int name = textField("NAME", 16);
    int amount = numberField("AMOUNT", 8, 2);
    int date = dateField();
    PriceList() {
        text(line(5), 0, "Price list", run::Alignment::Left, 200).style = 1;  // bold
        const int rec = line(60);
        place(rec, name, 0, 139);
        place(rec, amount, 150, 150 + 79);
        place(rec, date, 250, 339);
        graphic(run::ObjectKind::Box, rec, rec, 0, 350);
        text(line(110), 0, "End of list");
        layout.finish();
    }
    int dateField() {
        run::RunField f;
        f.name = "WHEN";
        f.format.typeFlags = kFfDate;
        f.format.width = 10;
        f.format.picture = 0x4000 | 0x10;  // year-month-day
        return fields.add(std::move(f));
    }
};

std::vector<run::RowsRecordSource::Row> priceRows(int count) {
    const char* const names[] = {"Apples & <pears>", "Cr\xE8me br\xFBl\xE9\x65", "\"Quoted\" figs"};
    std::vector<run::RowsRecordSource::Row> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({str(i < 3 ? names[i] : "Item " + std::to_string(i)), num(1.5 + i * 10.25),
                        run::RowsRecordSource::Value::day(dayFromYmd(2024, 2, 27 + i % 3))});
    return rows;
}

// Exports the rows through the driver module into `target`; false when it
// did not end well.
bool exportPrices(const std::string& driverName, int type, const std::filesystem::path& target, int rows,
                  int pageLength = 7920, const KzHtmlOptions* html = nullptr) {
    PriceList r;
    run::RowsRecordSource source({r.name, r.amount, r.date}, priceRows(rows));
    PageExportSettings s;
    s.exportType = type;
    s.target = target;
    s.driverName = driverName;
    s.pageLength = pageLength;
    s.leftMargin = 50;
    s.title = "Prices & <more>";
    s.htmlOptions = html;
    r.settings.topMargin = 360;
    r.settings.bottomMargin = 360;
    std::vector<unsigned> messages;
    const PageExportResult result =
        test::exportThroughDriverModule(s, r.layout, r.fields, source, r.settings, &messages);
    EXPECT_TRUE(messages.empty()) << testing::PrintToString(messages);
    return result.done;
}

// ---- rich text through LibreOffice Writer -----------------------------------

TEST(PageReaders, LibreOfficeWriterPrintsTheRichTextInOrder) {
    KZ_REQUIRE_PROGRAM("soffice", "libreoffice-writer-nogui");
    test::TempDir dir;
    const auto rtf = dir / "prices.rtf";
    ASSERT_TRUE(exportPrices("kzrtfx", 5, rtf, 40, 1440 * 3));  // pages of three inches
    const auto run = test::runProgram("soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                                          " --headless --norestore --nolockcheck --convert-to pdf --outdir '" +
                                          (dir / "pdf").string() + "' '" + rtf.string() + "'",
                                      480);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string pdf = (dir / "pdf" / "prices.pdf").string();
    const std::string text = test::commandOutput("pdftotext -layout -enc UTF-8 '" + pdf + "' -");
    // Every text, in the order the report printed it.
    std::size_t at = 0;
    std::vector<std::string> wanted = {"Price list", "Apples & <pears>", "1.50",  "2024-02-27", "Crème brûlée",
                                       "11.75",      "\"Quoted\" figs",  "22.00", "2024-02-29"};
    for (int i = 3; i < 40; ++i) wanted.push_back("Item " + std::to_string(i));
    wanted.push_back("End of list");
    for (const std::string& w : wanted) {
        const std::size_t found = text.find(w, at);
        ASSERT_NE(found, std::string::npos) << w << " after offset " << at << "\n" << text;
        at = found + w.size();
    }
    // The export's page breaks are Writer's pages.
    const std::string info = test::commandOutput("pdfinfo '" + pdf + "'");
    const int pages = std::atoi(info.c_str() + info.find("Pages:") + 6);
    const std::string rtfText = test::readFile(rtf);
    int breaks = 0;
    for (std::size_t p = rtfText.find("\\pagebb"); p != std::string::npos; p = rtfText.find("\\pagebb", p + 1))
        ++breaks;
    EXPECT_GE(breaks, 1);
    EXPECT_EQ(pages, breaks + 1) << info;
}

// ---- HTML ------------------------------------------------------------------

TEST(PageReaders, Html5libStrictParserTakesEveryPage) {
    if (test::runProgram("/usr/bin/python3 -c \"import html5lib\"", 60).status != 0)
        GTEST_FAIL() << "Python's html5lib is missing: scripts/install-deps --tests installs python3-html5lib";
    test::TempDir dir;
    KzHtmlOptions options{};
    options.backgroundKind = 1;
    options.red = 0xF0;
    options.green = 0xF0;
    options.blue = 0xE0;
    options.borderWidth = 1;
    struct Case {
        const char* file;
        int rows;
        const KzHtmlOptions* options;
    } cases[] = {{"plain.htm", 3, nullptr}, {"long.htm", 40, &options}};
    for (const Case& c : cases) {
        const auto page = dir / c.file;
        ASSERT_TRUE(exportPrices("kzhtml", 8, page, c.rows, 1440 * 3, c.options)) << c.file;
        // A parse error raises, naming the line and the error.
        const auto run = test::runProgram(
            "/usr/bin/python3 -c \"import sys, html5lib; "
            "d = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(open(sys.argv[1], 'rb')); "
            "print(len(d.findall('.//tr')), ''.join(d.find('body').itertext()).count('Item'))\" '" +
                page.string() + "'",
            120);
        ASSERT_EQ(run.status, 0) << c.file << "\n" << run.output;
        EXPECT_EQ(run.output.substr(run.output.find(' ') + 1), std::to_string(std::max(0, c.rows - 3)) + "\n")
            << c.file;
    }
}

// ---- Chromium ----------------------------------------------------------------

constexpr int kShotWidth = 480, kShotHeight = 200;
constexpr int kLevels = 24;
constexpr double kDifferentShare = 0.005;

using test::channelDistance;

// Pixels well away from white: text, rules and the box.
long inkedPixels(const QImage& img) {
    long n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (channelDistance(img.pixel(x, y), qRgb(255, 255, 255)) > 96) ++n;
    return n;
}

// Faces for Chromium alone: Liberation and DejaVu, Arial as Liberation Sans.
void writeFontConfig(const test::TempDir& dir) {
    test::writeFile(
        dir / "fonts.conf",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
        "<dir>/usr/share/fonts/truetype/liberation</dir>\n"
        "<dir>/usr/share/fonts/truetype/dejavu</dir>\n"
        "<cachedir>" +
            (dir / "fontcache").string() +
            "</cachedir>\n"
            "<alias binding=\"same\"><family>Arial</family><prefer><family>Liberation Sans</family></prefer>"
            "</alias>\n"
            "<alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>\n"
            "</fontconfig>\n");
}

TEST(PageReaders, ChromiumShowsThePageAsItsSnapshot) {
    KZ_REQUIRE_PROGRAM("chromium", "chromium");
    test::TempDir dir;
    const auto page = dir / "prices.htm";
    ASSERT_TRUE(exportPrices("kzhtml", 8, page, 3));
    writeFontConfig(dir);
    const auto shot = dir / "shot.png";
    const auto run = test::runProgram(
        "FONTCONFIG_FILE='" + (dir / "fonts.conf").string() + "' chromium --headless --no-sandbox --disable-gpu" +
            " --user-data-dir='" + (dir / "profile").string() + "' --no-first-run --disable-background-networking" +
            " --disable-component-update --disable-sync --host-resolver-rules='MAP * ~NOTFOUND'" +
            " --hide-scrollbars --force-device-scale-factor=1 --window-size=" + std::to_string(kShotWidth) + "," +
            std::to_string(kShotHeight) + " --screenshot='" + shot.string() + "' 'file://" + page.string() + "'",
        300);
    ASSERT_EQ(run.status, 0) << run.output;
    const QImage img = QImage(QString::fromStdString(shot.string())).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(img.isNull()) << run.output;
    EXPECT_GT(inkedPixels(img), 1500) << "the page shows its texts and box";

    const auto golden = test::sourceFile("tests/export_consumers/snapshots/price-list.png");
    const char* update = std::getenv("KZ_UPDATE_EXPORT_SNAPSHOTS");
    if (update && *update && std::string(update) != "0") {
        std::filesystem::create_directories(golden.parent_path());
        ASSERT_TRUE(img.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither)
                        .save(QString::fromStdString(golden.string()), "PNG", 0));
        return;
    }
    const QImage want = QImage(QString::fromStdString(golden.string())).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(want.isNull()) << "no snapshot " << golden << " (KZ_UPDATE_EXPORT_SNAPSHOTS=1 writes it)";
    const double share = test::differentShare(img, want, kLevels);
    if (share > kDifferentShare) {
        const auto failed = std::filesystem::current_path() / "export-snapshot-failures";
        std::filesystem::create_directories(failed);
        img.save(QString::fromStdString((failed / "price-list.png").string()));
        ADD_FAILURE() << share * 100 << "% of the pixels differ (the screenshot is in " << failed << ")";
    }
}

}  // namespace
}  // namespace kz
