// A page-style export: the report's run into the text export driver, the
// file replacing the target only when the run ended well.
#include <gtest/gtest.h>

#include "document/kz_doc.h"
#include "export/export_strings.h"
#include "export/page_export.h"
#include "platform/dynlib/dynlib.h"
#include "run/output/page_output_table.h"
#include "tests/run_pass/run_fixture.h"
#include "tests/support/test_support.h"

namespace kz {
namespace {

using run::test::num;
using run::test::str;

struct TextDriver {
    dynlib::Library library;
    drivers::DriverModule module;
};

std::optional<TextDriver> loadTextDriver() {
    auto lib = dynlib::Library::openByName("kztxtx.so");
    if (!lib) return std::nullopt;
    auto module = drivers::DriverModule::fromExport(lib->function<KzDriverTableFn>("kzDriverTable"), kKzPageDriver);
    if (!module) return std::nullopt;
    return TextDriver{std::move(*lib), *module};
}

// A title, a record line of a name and an amount, and a summary line.
struct SmallReport : run::test::RunFixture {
    int name = textField("NAME", 10);
    int amount = numberField("AMOUNT", 8, 2);
    SmallReport() {
        text(line(5), 0, "Price list");
        const int rec = line(60);
        place(rec, name, 0, 79);
        place(rec, amount, 96, 96 + 63);
        text(line(110), 0, "End");
    }
};

struct Host : run::RunHost {
    int cancelAfter = -1;
    int calls = 0;
    std::vector<unsigned> messages;
    std::vector<std::string> texts;
    void message(unsigned id, const std::string& text) override {
        messages.push_back(id);
        texts.push_back(text);
    }
    int checkCancel() override { return cancelAfter >= 0 && ++calls > cancelAfter ? run::kCancelled : run::kRunning; }
};

PageExportSettings settingsFor(const std::filesystem::path& target) {
    PageExportSettings s;
    s.target = target;
    s.driverName = "kztxtx";
    return s;
}

TEST(PageExport, TextExportOfARun) {
    auto driver = loadTextDriver();
    ASSERT_TRUE(driver);
    test::TempDir dir;
    SmallReport r;
    r.layout.finish();
    run::RowsRecordSource source({r.name, r.amount}, {{str("Apples"), num(1.5)}, {str("Pears"), num(12)}});
    Host host;
    const auto result =
        runPageExport(driver->module, settingsFor(dir / "list.txt"), r.layout, r.fields, source, r.settings, host);
    ASSERT_TRUE(result.done) << result.runState;
    const std::string text = test::readFile(dir / "list.txt");
    // The lines with text, each ended by CR LF; the amounts right-aligned
    // on one column.
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        if (end > at) lines.push_back(text.substr(at, end - at));
    ASSERT_EQ(lines.size(), 4u) << text;
    EXPECT_EQ(lines[0], "Price list");
    EXPECT_EQ(lines[1].substr(0, 6), "Apples");
    EXPECT_EQ(lines[2].substr(0, 5), "Pears");
    EXPECT_EQ(lines[1].substr(lines[1].size() - 5), " 1.50");
    EXPECT_EQ(lines[2].substr(lines[2].size() - 5), "12.00");
    EXPECT_EQ(lines[1].size(), lines[2].size());
    EXPECT_EQ(lines[3], "End");
}

TEST(PageExport, ACancelledRunKeepsTheOldFile) {
    auto driver = loadTextDriver();
    ASSERT_TRUE(driver);
    test::TempDir dir;
    test::writeFile(dir / "list.txt", "old");
    SmallReport r;
    r.layout.finish();
    std::vector<run::RowsRecordSource::Row> rows;
    for (int i = 0; i < 200; ++i) rows.push_back({str("x"), num(i)});
    run::RowsRecordSource source({r.name, r.amount}, rows);
    Host host;
    host.cancelAfter = 0;  // the run asks for events at most every 20 ms: cancel at the first
    const auto result =
        runPageExport(driver->module, settingsFor(dir / "list.txt"), r.layout, r.fields, source, r.settings, host);
    EXPECT_FALSE(result.done);
    EXPECT_EQ(result.runState, run::kCancelled);
    EXPECT_EQ(test::readFile(dir / "list.txt"), "old");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1u);
}

TEST(PageExport, ATargetThatIsAFolderIsRefused) {
    auto driver = loadTextDriver();
    ASSERT_TRUE(driver);
    test::TempDir dir;
    std::filesystem::create_directory(dir / "list.txt");
    SmallReport r;
    r.layout.finish();
    run::RowsRecordSource source({r.name, r.amount}, {});
    Host host;
    const auto result =
        runPageExport(driver->module, settingsFor(dir / "list.txt"), r.layout, r.fields, source, r.settings, host);
    EXPECT_FALSE(result.done);
    EXPECT_EQ(host.messages, std::vector<unsigned>{kStrCannotCreateOutput});
}

// The driver's answer to the start of the export picks a text to show:
// ours, filled with the file's name when that is all it takes, else a plain
// text with the number; a negative answer stops the export, the old file
// whole.
TEST(PageExport, TheDriversAnswerShowsOnlyATextTheExportCanFill) {
    static int answer = 0;
    KzDriverTable table{};
    table.magic = kKzDriverMagic;
    table.abiVersion = kKzDriverAbiVersion;
    table.size = sizeof table;
    table.kind = kKzPageDriver;
    table.ord[kKzOrdStartExport].startExport = [](KzPageContext*, const KzExportPage*, const char*,
                                                  const char*) -> int32_t { return answer; };
    const auto module = drivers::DriverModule::fromTable(&table, kKzPageDriver);
    ASSERT_TRUE(module);
    test::TempDir dir;
    const std::string target = (dir / "list.txt").string();
    test::writeFile(target, "old");
    const struct {
        int answer;
        std::string shown;
    } cases[] = {
        {-620, "Cannot open file: " + target},
        {-61040, "Message 61040"},  // "Copies limited to %d": a number the export has not
        {-59999, "Message 59999"},  // no text of ours
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        answer = c.answer;
        SmallReport r;
        r.layout.finish();
        run::RowsRecordSource source({r.name, r.amount}, {});
        Host host;
        const auto result = runPageExport(*module, settingsFor(target), r.layout, r.fields, source, r.settings, host);
        EXPECT_FALSE(result.done);
        EXPECT_EQ(result.message, static_cast<unsigned>(-c.answer));
        EXPECT_EQ(host.texts, std::vector<std::string>{c.shown});
        EXPECT_EQ(test::readFile(target), "old");
    }
}

// Pictures reach the export driver as the print job gives them to the page
// driver: decoded once through the program's image library, each picture
// passing its image's handle; without a library, its picture number.
TEST(PageExport, PicturesPassTheImagesOfTheProgramsLibrary) {
    struct Library : imaging::ImageLibrary {
        std::vector<std::string> decoded;
        int held = 0;
        int decompressFile(const std::string& path) override {
            decoded.push_back(std::filesystem::path(path).filename().string());
            ++held;
            return 70;
        }
        int deleteBitmap(int handle) override { return handle == 70 && held-- > 0 ? 0 : -1; }
    };
    test::TempDir dir;
    test::writeFile(dir / "logo.png", "x");
    CKzDoc doc;
    doc.pictures.push_back(doc::PictureObject{});
    doc.pictures[0].path = (dir / "logo.png").string();
    for (const bool withLibrary : {true, false}) {
        SmallReport r;
        run::RunObject& logo = r.graphic(run::ObjectKind::Picture, 0, 0, 200, 231);
        logo.image = 0;
        r.layout.finish();
        run::RowsRecordSource source({r.name, r.amount}, {{str("Apples"), num(1.5)}});
        run::RecordingOutput rec(7920);
        rec.logOnly(run::OrdinalSet{run::Ordinal::Picture});
        run::PageOutputTable table(rec.ordinals());
        run::PageOutputTable::setDefaultOutput(&rec);
        auto driver = drivers::DriverModule::fromTable(table.table(), kKzPageDriver);
        ASSERT_TRUE(driver);
        Library library;
        PageExportSettings s = settingsFor(dir / "list.htm");
        s.document = &doc;
        if (withLibrary) s.images = &library;
        Host host;
        const auto result = runPageExport(*driver, s, r.layout, r.fields, source, r.settings, host);
        run::PageOutputTable::setDefaultOutput(nullptr);
        EXPECT_EQ(result.runState, run::kRunning);
        ASSERT_EQ(rec.log().size(), 1u) << withLibrary;
        EXPECT_EQ(rec.log()[0].rfind(withLibrary ? "20 picture image=70 " : "20 picture image=0 ", 0), 0u)
            << rec.log()[0];
        EXPECT_EQ(library.decoded, withLibrary ? std::vector<std::string>{"logo.png"} : std::vector<std::string>{});
        EXPECT_EQ(library.held, 0);  // freed when the run ended
    }
}

}  // namespace
}  // namespace kz
