// The rich-text and HTML exports of a run, read back by programs that
// consume those formats (unrtf, xmllint, Python's HTML parser) and by a
// small reader of rich-text control words.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <map>

#include "drivers/writers/html_page_writer.h"
#include "export/page_export.h"
#include "tests/run_pass/run_fixture.h"
#include "tests/support/driver_page_export.h"
#include "tests/support/test_support.h"

namespace kz {
namespace {

using run::test::num;
using run::test::str;

// Runs the command through the shell and returns what it wrote to standard output, read to the
// end. The status is the raw wait status of pclose, so 0 means a normal exit with code 0. When
// popen fails the status is left untouched, which is why callers start it at -1. Standard error is
// caught only if the command redirects it.
std::string capture(const std::string& cmd, int* status = nullptr) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        // pclose waits for the child, so it must follow the loop that drains the pipe; only then
        // is the status final.
        const int rc = pclose(p);
        if (status) *status = rc;
    }
    return out;
}

// A title, a record line of a name and a right-aligned amount, a framed
// box around the record line and a summary line.
struct PriceList : run::test::RunFixture {
    // The field handles are initialised before the constructor body runs, which needs them for
    // place().
    int name = textField("NAME", 12);
    int amount = numberField("AMOUNT", 8, 2);
    PriceList() {
        text(line(5), 0, "Price list", run::Alignment::Left, 200).style = 1;  // bold
        const int rec = line(60);
        place(rec, name, 0, 119);
        place(rec, amount, 130, 130 + 79);
        // The box starts and ends on the record line itself, so each printed record gets its own:
        // two records make the two shapes the rich-text test counts. Its span of 0 to 220 takes in
        // both fields, which end at 119 and 209.
        graphic(run::ObjectKind::Box, rec, rec, 0, 220);
        text(line(110), 0, "End");
    }
};

// Runs the price list over the given rows through a driver module. Lengths are in 1/720 inch: the
// default 7920 is 11 inches, and the margins of 360 are half an inch each. Only the HTML tests
// pass options; without them the pointer stays null.
PageExportResult exportRows(const std::string& driverName, int type, const std::filesystem::path& target,
                            std::vector<run::RowsRecordSource::Row> rows, int pageLength = 7920,
                            const KzHtmlOptions* html = nullptr) {
    PriceList r;
    r.layout.finish();
    // The values of a row are matched to the fields by position, so each row must give the name
    // first and then the amount.
    run::RowsRecordSource source({r.name, r.amount}, std::move(rows));
    PageExportSettings s;
    s.exportType = type;
    s.target = target;
    s.driverName = driverName;
    s.pageLength = pageLength;
    s.leftMargin = 100;
    s.title = "Prices & <more>";
    s.htmlOptions = html;
    r.settings.topMargin = 360;
    r.settings.bottomMargin = 360;
    return test::exportThroughDriverModule(s, r.layout, r.fields, source, r.settings);
}

// ---- a reader of rich-text control words ---------------------------------

struct RtfWords {
    // Tests read this with operator[], which adds a count of 0 for a word never met. That is how
    // the absence of pagebb can be checked, and why the object is not const in the tests.
    std::map<std::string, int> counts;  // control words without their numbers
    std::vector<std::string> withArgs;  // control words with their numbers, in order
    // Goes false when a group closes that was never opened, or when one is still open at the end.
    bool balanced = true;
    std::string text;  // text outside the header groups
};

// Walks the bytes once. A brace changes the depth, a backslash before a letter starts a control
// word, a backslash before anything else is a two-character symbol, and the rest is text.
RtfWords readRtf(const std::string& rtf) {
    RtfWords w;
    int depth = 0;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            // The flag is never set back, so "}{" counts as unbalanced although its depth ends at
            // 0.
            if (--depth < 0) w.balanced = false;
        } else if (c == '\\' && i + 1 < rtf.size()) {
            const char n = rtf[i + 1];
            if (std::isalpha(static_cast<unsigned char>(n))) {
                // j stops after the letters and k after the number. For "\fs20 End" the word is
                // "fs", the form with its number is "fs20", and k rests on the space.
                std::size_t j = i + 1;
                while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
                const std::string word = rtf.substr(i + 1, j - i - 1);
                std::size_t k = j;
                // One minus sign or first digit is taken here, and the digits that follow by the
                // next loop, so a negative number stays part of its control word.
                if (k < rtf.size() && (rtf[k] == '-' || std::isdigit(static_cast<unsigned char>(rtf[k])))) ++k;
                while (k < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[k]))) ++k;
                ++w.counts[word];
                w.withArgs.push_back(rtf.substr(i + 1, k - i - 1));
                if (word == "tab") w.text += '\t';
                if (word == "par") w.text += '\n';
                // One space after a control word only ends it and is no text, so it is skipped.
                // Otherwise i must stop at k - 1, because the loop's own step then lands on k: in
                // "\par\b" the second backslash is still seen.
                i = (k < rtf.size() && rtf[k] == ' ') ? k : k - 1;
            } else {
                // An escaped brace or backslash is a literal character. Stepping over it here also
                // keeps it from changing the depth.
                if (n == '{' || n == '}' || n == '\\') w.text += n;
                ++i;
            }
        } else if (c != '\n' && c != '\r') {
            // Bare line ends in rich text carry no meaning; paragraphs come from \par, so only
            // other bytes are kept.
            w.text += c;
        }
    }
    if (depth != 0) w.balanced = false;
    return w;
}

TEST(RichTextExport, APositionedDocumentThatAReaderTakes) {
    test::TempDir dir;
    const auto target = dir / "prices.rtf";
    // The names hold the three characters rich text reserves, both braces and the backslash.
    // Written unescaped they would upset the group balance or start a control word.
    const auto result = exportRows("kzrtfx", 5, target, {{str("Apples {1}"), num(1.5)}, {str("Pears\\"), num(12)}});
    ASSERT_TRUE(result.done) << result.runState;
    const std::string rtf = test::readFile(target);
    ASSERT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    RtfWords w = readRtf(rtf);
    EXPECT_TRUE(w.balanced);
    // One paragraph a printed line (title, two records, summary), each of
    // an exact height; right tabs for the amounts; the box as a shape.
    EXPECT_EQ(w.counts["par"], 4);
    EXPECT_EQ(w.counts["slmult"], 4);
    EXPECT_EQ(w.counts["tqr"], 2);
    // One shape for each of the two record lines, since the box is drawn anew with every record.
    EXPECT_EQ(w.counts["shp"], 2);
    EXPECT_GE(w.counts["b"], 1);
    EXPECT_EQ(w.counts["pagebb"], 0);
    EXPECT_NE(w.text.find("Apples {1}"), std::string::npos) << w.text;
    EXPECT_NE(w.text.find("Pears\\"), std::string::npos);
    // The whole font table is compared: the report uses one face, so exactly one entry, numbered
    // 0, may appear.
    EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}"), std::string::npos);

    int status = -1;
    const std::string text = capture("unrtf --text '" + target.string() + "' 2>/dev/null", &status);
    ASSERT_EQ(status, 0) << "unrtf (scripts/install-deps --tests installs it)";
    // The amounts are looked for as formatted with the field's two decimals: 1.5 becomes 1.50 and
    // 12 becomes 12.00.
    for (const char* want : {"Price list", "Apples {1}", "1.50", "12.00", "End"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

TEST(RichTextExport, OnePageBreakBetweenPages) {
    test::TempDir dir;
    std::vector<run::RowsRecordSource::Row> rows;
    for (int i = 0; i < 60; ++i) rows.push_back({str("Item " + std::to_string(i)), num(i)});
    const auto result = exportRows("kzrtfx", 5, dir / "long.rtf", rows, 1440 * 2);  // pages of two inches
    ASSERT_TRUE(result.done);
    RtfWords w = readRtf(test::readFile(dir / "long.rtf"));
    EXPECT_TRUE(w.balanced);
    EXPECT_GT(w.counts["pagebb"], 3);
    // The last record must be there too, so breaking the pages has not cut off the end.
    EXPECT_NE(w.text.find("Item 59"), std::string::npos);
}

// A write that fails part way (the file-size limit) fails the export and
// leaves the old file as it was, in both formats.
TEST(PageStyleExports, AWriteFailureKeepsTheOldFile) {
    for (const auto& [driver, type, file] : {std::tuple{"kzrtfx", 5, "big.rtf"}, std::tuple{"kzhtml", 8, "big.htm"}}) {
        test::TempDir dir;
        const auto target = dir / file;
        test::writeFile(target, "the old export");
        std::vector<run::RowsRecordSource::Row> rows;
        // The rows must yield more than the limit of 64 KiB set below, or the write would not
        // fail: 65536 bytes over 3000 rows is about 22 bytes a row.
        for (int i = 0; i < 3000; ++i) rows.push_back({str("Row " + std::to_string(i)), num(i)});
        struct rlimit old {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        // Copying the old limits keeps the hard limit as it is. Only the soft one drops, so the
        // process may raise it again afterwards.
        struct rlimit small = old;
        small.rlim_cur = 64 * 1024;
        // By default SIGXFSZ ends the process. With the signal ignored, a write past the limit
        // returns an error instead, which the export can report.
        const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const auto result = exportRows(driver, type, target, rows);
        // The limit goes back before anything is checked, so that neither the checks nor later
        // tests run under it.
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(result.done) << driver;
        EXPECT_EQ(test::readFile(target), "the old export") << driver;
        // Just the target may remain in the folder: a failed export must not leave a partial file
        // beside it.
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
        EXPECT_EQ(files, 1u) << driver;
    }
}

// ---- HTML ------------------------------------------------------------------

// Python's HTML parser: the rows' texts, the elements seen, the body's style.
const char* kHtmlReader = R"PY(
import sys, html.parser
class P(html.parser.HTMLParser):
    def __init__(s):
        super().__init__(); s.rows=[]; s.tags={}; s.body=''; s.intr=False; s.sheets=0; s.border=None
    def handle_starttag(s, t, a):
        s.tags[t]=s.tags.get(t,0)+1
        d=dict(a)
        if t=='tr': s.rows.append(''); s.intr=True
        if t=='body': s.body=d.get('style','')
        if t=='div' and d.get('class')=='kzsheet': s.sheets+=1
        if t=='table' and s.border is None: s.border=d.get('border')
    def handle_endtag(s, t):
        if t=='tr': s.intr=False
    def handle_data(s, d):
        if s.intr: s.rows[-1]+=d+' '
p=P(); p.feed(open(sys.argv[1],encoding='utf-8').read())
print('sheets=%d border=%s body=%s b=%d' % (p.sheets, p.border, p.body, p.tags.get('b',0)))
for r in p.rows:
    if r.strip(): print(' '.join(r.split()))
)PY";

TEST(HtmlExport, ValidPageWithEscapedTextsAndTheOptions) {
    test::TempDir dir;
    const auto target = dir / "prices.htm";
    KzHtmlOptions options{};
    // The colour bytes 40, 80 and FF come back as #4080FF in the body's style, and the border
    // width as the table's border attribute.
    options.backgroundKind = 1;
    options.red = 0x40;
    options.green = 0x80;
    options.blue = 0xFF;
    options.borderWidth = 2;
    const auto result =
        exportRows("kzhtml", 8, target, {{str("<b>&\"x\"</b>"), num(3)}, {str("Cr\xE8me"), num(12)}}, 7920, &options);
    ASSERT_TRUE(result.done) << result.runState;
    const std::string page = test::readFile(target);
    EXPECT_EQ(page.find("<b>"), std::string::npos) << "a value's markup is text, never markup";
    // The bold title names its face's class and the bold class, which the
    // page's style sheet defines.
    EXPECT_NE(page.find(".kzb{font-weight:bold}"), std::string::npos);
    EXPECT_NE(page.find(".kzf0{font-family:\"Arial\"}"), std::string::npos);
    // The title's size of 200 is in tenths of a point, hence 20.0pt.
    EXPECT_NE(page.find("<span class=\"kzf0 kzb\" style=\"font-size:20.0pt\">Price list</span>"), std::string::npos)
        << page;

    int status = -1;
    // Standard error is folded into the output, so the check for an empty string also catches
    // complaints that leave the exit status at 0.
    const std::string lint = capture("xmllint --html --noout '" + target.string() + "' 2>&1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lint, "");

    test::writeFile(dir / "reader.py", kHtmlReader);
    // The fixed locale makes Python print UTF-8 whatever the environment says, so the bytes can be
    // compared exactly.
    const std::string read =
        capture("LC_ALL=C.UTF-8 python3 '" + (dir / "reader.py").string() + "' '" + target.string() + "'");
    // The parser turns character references back into text, so the first name reads as it was
    // given. b=0 shows that neither that value nor the bold title made a b element. The byte E8 of
    // the Windows character set arrives as C3 A8 in UTF-8.
    EXPECT_EQ(read,
              "sheets=1 border=2 body=background-color:#4080FF b=0\n"
              "Price list\n"
              "<b>&\"x\"</b> 3.00\n"
              "Cr\xC3\xA8me 12.00\n"
              "End\n");
}

TEST(HtmlExport, EveryPageASheet) {
    test::TempDir dir;
    std::vector<run::RowsRecordSource::Row> rows;
    for (int i = 0; i < 60; ++i) rows.push_back({str("Item " + std::to_string(i)), num(i)});
    const auto result = exportRows("kzhtml", 8, dir / "long.htm", rows, 1440 * 2);
    ASSERT_TRUE(result.done);
    test::writeFile(dir / "reader.py", kHtmlReader);
    const std::string read =
        capture("LC_ALL=C.UTF-8 python3 '" + (dir / "reader.py").string() + "' '" + (dir / "long.htm").string() + "'");
    // The 7 skips "sheets=" itself; atoi then stops at the space after the number.
    const int sheets = std::atoi(read.c_str() + read.find("sheets=") + 7);
    EXPECT_GT(sheets, 3);
    EXPECT_NE(read.find("Item 59 59.00"), std::string::npos) << read;
    int status = -1;
    capture("xmllint --html --noout '" + (dir / "long.htm").string() + "' 2>&1", &status);
    EXPECT_EQ(status, 0);
}

// A field marked to keep its angle brackets is written as the HTML it
// holds, in every record column; the other field's value stays text. The
// page is still well formed.
TEST(HtmlExport, AFieldThatIsHtmlKeepsItsMarkup) {
    for (const int across : {1, 2}) {
        test::TempDir dir;
        const auto target = dir / "marked.htm";
        run::test::RunFixture r;
        const int html = r.textField("NOTE", 20);
        const int plain = r.textField("NAME", 12);
        const int rec = r.line(60);
        // The mark belongs to the placed object, not to the field.
        r.place(rec, html, 0, 159).keepsMarkup = true;
        r.place(rec, plain, 170, 269);
        r.layout.finish();
        // The run settings and the export settings below each take the number of columns and their
        // width, and the two must agree.
        r.settings.recordsAcross = across;
        r.settings.cellWidth = 300;
        run::RowsRecordSource source(
            {html, plain}, {{str("<b>bold</b> &amp; co"), str("<i>no</i>")}, {str("<b>more</b>"), str("x<y")}});
        PageExportSettings s;
        s.exportType = 8;
        s.target = target;
        s.driverName = "kzhtml";
        s.recordColumns = across;
        s.columnWidth = 300;
        const auto result = test::exportThroughDriverModule(s, r.layout, r.fields, source, r.settings);
        ASSERT_TRUE(result.done) << result.runState;
        const std::string page = test::readFile(target);
        EXPECT_NE(page.find("<b>bold</b> &amp; co"), std::string::npos) << page;
        EXPECT_NE(page.find("<b>more</b>"), std::string::npos) << page;
        EXPECT_NE(page.find("&lt;i&gt;no&lt;/i&gt;"), std::string::npos) << page;
        EXPECT_NE(page.find("x&lt;y"), std::string::npos) << page;
        int status = -1;
        const std::string lint = capture("xmllint --html --noout '" + target.string() + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << lint;
        test::writeFile(dir / "reader.py", kHtmlReader);
        const std::string read =
            capture("LC_ALL=C.UTF-8 python3 '" + (dir / "reader.py").string() + "' '" + target.string() + "'");
        // Two b elements, one from each NOTE value, in either layout. The space before and the
        // line end after make the match exact, so 12 or 20 would not pass.
        EXPECT_NE(read.find(" b=2\n"), std::string::npos) << across << "\n" << read;
    }
}

// The charts' hook: each chart's image is linked where the chart stands;
// without images nothing is written for it.
TEST(HtmlExport, ChartImagesThroughTheirHook) {
    struct Charts : exportw::HtmlChartImages {
        std::optional<std::string> chartImage(const KzChartRecord&, int number) override {
            // The same record is sent twice, so only the running number, which starts at 1, tells
            // the charts apart. The second one gets no image.
            if (number == 2) return std::nullopt;
            // The space in the name must come out as %20 in the link.
            return "charts/chart " + std::to_string(number) + ".png";
        }
    } charts;
    test::TempDir dir;
    const auto path = dir / "c.htm";
    KzFontFace arial{};
    std::snprintf(arial.face, sizeof arial.face, "Arial");
    KzPageContext ctx{};
    // The context only points at the font, so arial has to outlive the writer; it is declared
    // first and is therefore destroyed last.
    ctx.fonts = &arial;
    ctx.fontCount = 1;
    ctx.pageLength = 7920;
    ctx.outputFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    exportw::HtmlPageOutput out(ctx, nullptr, charts);
    ASSERT_EQ(out.startExport(KzExportPage{}, "", ""), 0);
    ASSERT_TRUE(out.startPage(720, true));
    KzChartRecord chart{};
    chart.x = 10;
    chart.y = 1440;
    chart.width = 200;
    chart.height = 720;
    EXPECT_TRUE(out.chart(chart));
    // A chart without an image is still a success; it must not stop the page.
    EXPECT_TRUE(out.chart(chart));
    EXPECT_GT(out.endPage(true), 0);
    out.endOutput(0);
    ASSERT_TRUE(out.outputGood());
    const std::string page = test::readFile(path);
    // The vertical measures are in 1/720 inch and a CSS inch is 96 pixels. The top is 1440 less
    // the 720 the page was started with, so 720 or 96px, and the height of 720 gives 96px too.
    // Left and width pass through as pixels.
    EXPECT_NE(page.find("<img class=\"kzg\" alt=\"\" src=\"charts/chart%201.png\" style=\"left:10px;top:96.00px;"
                        "width:200px;height:96.00px\">"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("chart%202"), std::string::npos);
}

}  // namespace
}  // namespace kz
