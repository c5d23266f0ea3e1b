// The viewer file: a run exported through the driver module and played
// back by the reader; damaged files refused whole, never a crash.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "drivers/writers/rtf_page_writer.h"
#include "drivers/writers/viewer_file.h"
#include "export/image_list.h"
#include "export/page_export.h"
#include "platform/dynlib/dynlib.h"
#include "tests/run_pass/run_fixture.h"
#include "tests/support/test_support.h"

namespace kz {
namespace {

using exportw::ViewerFileError;
using exportw::ViewerFileReader;
using run::test::num;
using run::test::str;

// Feeds ViewerFileReader from two sources, a real run exported through the kzviewx module and
// bytes assembled by hand. The reader settles its verdict when constructed; error() tells it, and
// replay() then plays the pages into a RecordingOutput, which notes breaches of the call contract.
// The last two tests need no run: they drive the page writers directly, in the order startExport,
// startPage, pictures or charts, endPage, endOutput, and look at the image list left behind.
struct PriceList : run::test::RunFixture {
    // Member initialisers run before the constructor body, so the field ids exist when place uses
    // them. The record source later takes the same ids, in the order of each row's values.
    int name = textField("NAME", 12);
    int amount = numberField("AMOUNT", 8, 2);
    PriceList() {
        text(line(5), 0, "Price list");
        // The line's id is kept because both fields and the box hang on it; the box starts and
        // ends on this line, which gives one box for each record.
        const int rec = line(60);
        place(rec, name, 0, 119);
        place(rec, amount, 130, 209);
        graphic(run::ObjectKind::Box, rec, rec, 0, 220);
        text(line(110), 0, "End");
    }
};

// Messages are dropped, so a failed export shows only in the result's done flag.
struct Host : run::RunHost {
    void message(unsigned, const std::string&) override {}
};

// Exports rows to a viewer file; the file's bytes.
std::string exportViewerFile(const std::filesystem::path& target, int rows, int pageLength = 7920) {
    // ASSERT macros cannot be used in a function that returns a value, so a failure is recorded
    // with EXPECT and an empty string returned. The library is declared before the module taken
    // from it and therefore outlives it.
    auto lib = dynlib::Library::openByName("kzviewx.so");
    EXPECT_TRUE(lib);
    if (!lib) return {};
    auto module = drivers::DriverModule::fromExport(lib->function<KzDriverTableFn>("kzDriverTable"), kKzPageDriver);
    EXPECT_TRUE(module);
    if (!module) return {};
    PriceList r;
    // The fixture's constructor leaves the layout open; it is finished here, before the run.
    r.layout.finish();
    std::vector<run::RowsRecordSource::Row> data;
    // Row 0 reads "Item 0" and 0.50, row 39 "Item 39" and 39.50, the texts the playback test
    // searches for.
    for (int i = 0; i < rows; ++i) data.push_back({str("Item " + std::to_string(i)), num(i + 0.5)});
    run::RowsRecordSource source({r.name, r.amount}, data);
    PageExportSettings s;
    s.exportType = 9;
    s.target = target;
    s.driverName = "kzviewx";
    s.pageLength = pageLength;
    s.title = "Prices";
    Host host;
    const auto result = runPageExport(*module, s, r.layout, r.fields, source, r.settings, host);
    EXPECT_TRUE(result.done);
    return test::readFile(target);
}

TEST(ViewerFile, AnExportPlaysBackPageForPage) {
    test::TempDir dir;
    // Pages of 2880 units are short enough to spread 40 records over more than two pages.
    exportViewerFile(dir / "prices.pdi", 40, 1440 * 2);
    ViewerFileReader reader(dir / "prices.pdi");
    ASSERT_EQ(reader.error(), ViewerFileError::None) << exportw::describeViewerFileError(reader.error());
    const auto& h = reader.header();
    EXPECT_EQ(h.title, "Prices");
    EXPECT_EQ(h.pageLength, 1440 * 2);
    ASSERT_EQ(h.faces.size(), 1u);
    EXPECT_STREQ(h.faces[0].face, "Arial");
    EXPECT_GT(h.pages, 2);

    // The recording gets the page length from the file's header, so that it judges the playback by
    // the page the export used.
    run::RecordingOutput out(h.pageLength);
    ASSERT_EQ(reader.replay(out), ViewerFileError::None);
    out.endOutput(0);
    EXPECT_TRUE(out.breaches().empty()) << out.breaches().front();
    EXPECT_EQ(out.pagesEnded(), h.pages);
    // A record line's two fields arrive in one CopyCell, hence 1 + 40 + 1.
    EXPECT_EQ(out.calls(run::Ordinal::CopyCell), 42);  // the title, 40 records, the summary
    EXPECT_EQ(out.calls(run::Ordinal::Box), 40);
    const std::string log = out.logText();
    for (const char* want : {"Price list", "Item 0", "0.50", "Item 39", "39.50", "End"})
        EXPECT_NE(log.find(want), std::string::npos) << want;
}

// Lowest byte first: 500, which is 0x1F4, becomes F4 01 00 00.
std::string u32(std::uint32_t v) {
    std::string b;
    for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

// A minimal file built by hand: header, one face, the given records.
std::string handMade(const std::string& records, std::uint32_t faces = 1, std::uint32_t version = 1) {
    std::string f(exportw::kViewerFileMagic, 8);
    f += u32(version) + u32(7920) + u32(0) + u32(0) + u32(faces);
    // At most two faces are written whatever the header claims, so a count of 100000 makes a small
    // file with a false header.
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(faces, 2); ++i) {
        char name[32] = "Arial";
        // The whole zero-filled array is appended, not just the five letters, since a face entry
        // has a fixed size: 32 bytes of name and three numbers, 44 in all.
        f.append(name, 32);
        f += u32(1) + u32(0) + u32(0);
    }
    // The explicit length matters: without it the string would end at the first zero byte and be
    // empty.
    f += std::string("\0\0", 2);
    return f + records;
}
// A record is one byte of kind, four bytes of payload length, then the payload; endRec(1) is 07,
// 04 00 00 00, 01 00 00 00, nine bytes.
std::string rec(int op, const std::string& payload) {
    return std::string(1, static_cast<char>(op)) + u32(static_cast<std::uint32_t>(payload.size())) + payload;
}
// Only the top and the data vary between cases; a top of 90000 lies far below the 7920-unit page
// that handMade declares.
std::string lineRec(const std::string& data, std::uint32_t top = 0) {
    return rec(2, u32(top) + u32(100) + u32(20) + data);
}
const std::string kPage = rec(1, "");
const std::string kPageEnd = rec(6, "");
// The count must equal the pages before it: one page with endRec(5) is refused.
std::string endRec(std::uint32_t pages) { return rec(7, u32(pages)); }

TEST(ViewerFile, DamagedFilesAreRefused) {
    // Lengths are given because the bytes contain zeros. The record asks for font 2, while
    // handMade writes a single face by default.
    const std::string fontTwo = std::string("\x1b\x03", 2) + std::string("\x02\x00\x00\x00\x78\x00", 6);
    // The expected error depends on how the file is wrong, not only on where: a payload length of
    // 500 that runs past the end is Truncated, while 0xFFFFFFF0 is refused as BadRecord.
    const struct {
        const char* what;
        std::string bytes;
        ViewerFileError want;
    } cases[] = {
        {"good", handMade(kPage + lineRec("Hello") + kPageEnd + endRec(1)), ViewerFileError::None},
        {"not ours", "%PDF-1.4 and more bytes of something else", ViewerFileError::NotAViewerFile},
        {"empty", "", ViewerFileError::NotAViewerFile},
        {"newer", handMade(endRec(0), 1, 9), ViewerFileError::NewerVersion},
        {"no faces", handMade(endRec(0), 0), ViewerFileError::BadHeader},
        {"faces beyond the limit", handMade(endRec(0), 100000), ViewerFileError::BadHeader},
        {"no end", handMade(kPage + lineRec("Hello") + kPageEnd), ViewerFileError::Truncated},
        {"payload past the end", handMade(kPage + rec(2, "").substr(0, 1) + u32(500) + "abc"),
         ViewerFileError::Truncated},
        {"huge payload", handMade(std::string(1, '\x02') + u32(0xFFFFFFF0u)), ViewerFileError::BadRecord},
        {"unknown record", handMade(kPage + rec(99, "") + kPageEnd + endRec(1)), ViewerFileError::BadRecord},
        {"line outside a page", handMade(lineRec("Hello") + endRec(0)), ViewerFileError::OutOfOrder},
        {"page in a page", handMade(kPage + kPage + kPageEnd + endRec(1)), ViewerFileError::OutOfOrder},
        {"font not in the table", handMade(kPage + lineRec(fontTwo + "x") + kPageEnd + endRec(1)),
         ViewerFileError::BadLineData},
        {"cut record in a line", handMade(kPage + lineRec("ab\x1b") + kPageEnd + endRec(1)),
         ViewerFileError::BadLineData},
        {"line beyond the page", handMade(kPage + lineRec("x", 90000) + kPageEnd + endRec(1)),
         ViewerFileError::BadRecord},
        {"wrong page count", handMade(kPage + kPageEnd + endRec(5)), ViewerFileError::BadRecord},
        {"bytes after the end", handMade(kPage + kPageEnd + endRec(1) + "x"), ViewerFileError::OutOfOrder},
        {"short box", handMade(kPage + rec(3, u32(1)) + kPageEnd + endRec(1)), ViewerFileError::BadRecord},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        test::writeFile(dir / "x.pdi", c.bytes);
        ViewerFileReader reader(dir / "x.pdi");
        EXPECT_EQ(reader.error(), c.want) << c.what;
        run::RecordingOutput out;
        // A refused file shows nothing at all.
        EXPECT_EQ(reader.replay(out), c.want) << c.what;
        // This holds even where the fault comes after a sound page, as with the wrong page count,
        // so the reader has to check the file to its end before it plays anything.
        if (c.want != ViewerFileError::None) {
            EXPECT_EQ(out.calls(run::Ordinal::StartPage), 0) << c.what;
        }
    }
    // A file that does not exist is told apart from an empty one, which is NotAViewerFile.
    ViewerFileReader missing(dir / "none.pdi");
    EXPECT_EQ(missing.error(), ViewerFileError::CannotOpen);
}

// Every cut of a real file and every single-byte change of its first
// kilobyte is read without a crash; a cut file is always refused.
TEST(ViewerFile, CutsAndFlippedBytesNeverCrash) {
    test::TempDir dir;
    const std::string good = exportViewerFile(dir / "good.pdi", 3);
    ASSERT_FALSE(good.empty());
    // The step grows with the length: every cut up to 64 bytes is tried, then every second one,
    // from 128 every third, which keeps the number of files down. The full length is left out, as
    // that file is good.
    for (std::size_t n = 0; n < good.size(); n += 1 + n / 64) {
        test::writeFile(dir / "cut.pdi", good.substr(0, n));
        EXPECT_NE(ViewerFileReader(dir / "cut.pdi").error(), ViewerFileError::None) << n;
    }
    for (std::size_t i = 0; i < std::min<std::size_t>(good.size(), 1024); ++i) {
        std::string bad = good;
        // XOR with a non-zero value changes any byte, and starting from a fresh copy keeps the
        // damage to one byte at a time.
        bad[i] = static_cast<char>(bad[i] ^ 0xA5);
        test::writeFile(dir / "bad.pdi", bad);
        ViewerFileReader reader(dir / "bad.pdi");
        run::RecordingOutput out;
        reader.replay(out);  // either refused or played within the recording's contract
        // A change inside a text can leave a valid file, so acceptance is no failure; only then
        // must the playback keep the contract.
        if (reader.error() == ViewerFileError::None) {
            EXPECT_TRUE(out.breaches().empty()) << i;
        }
    }
}

// The image list names each picture once, whatever its case; a list that
// cannot be written fails the picture, so the export is not taken as good.
TEST(ViewerFile, ImageListNamesEachPictureOnce) {
    test::TempDir dir;
    const std::string list = (dir / "images.ini").string();
    // The writable pass comes first and leaves the list checked after the loop; the second pass
    // points at a folder that does not exist and cannot touch it.
    for (const bool writable : {true, false}) {
        const std::string listPath = writable ? list : (dir / "no such folder" / "images.ini").string();
        KzFontFace arial{};
        std::snprintf(arial.face, sizeof arial.face, "Arial");
        KzPageContext ctx{};
        ctx.fonts = &arial;
        ctx.fontCount = 1;
        ctx.pageLength = 7920;
        // The context keeps only a pointer, so listPath has to live as long as the writer does.
        ctx.imageListFile = listPath.c_str();
        const auto target = dir / "p.pdi";
        ctx.outputFd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        exportw::ViewerFileOutput out(ctx, nullptr);
        ASSERT_EQ(out.startExport(KzExportPage{}, "", ""), 0);
        ASSERT_TRUE(out.startPage(720, true));
        bool all = true;
        for (const char* name : {"logo.bmp", "chart one.png", "LOGO.BMP"}) {
            KzPictureRecord p{};
            p.image = 1;
            p.width = 10;
            p.height = 720;
            p.y = 1440;
            p.fileName = name;
            // The call stands left of && so that it is made for every picture, even after one has
            // failed.
            all = out.picture(p) && all;
        }
        EXPECT_EQ(all, writable);
        out.endPage(true);
        out.endOutput(0);
    }
    // LOGO.BMP adds no entry. FileCount stands before File2 because the list grows picture by
    // picture: the count keeps its place and its value is updated.
    EXPECT_EQ(test::readFile(list), "[Images]\nFile1=logo.bmp\nFileCount=2\nFile2=chart one.png\n");
    EXPECT_EQ(ImageList(list).count(), 2);
}

// A chart is kept as the picture of it that the driver's hook wrote beside
// the file, recorded in the image list as other pictures are; the rich-text
// export places the chart's PNG as it places pictures.
TEST(ViewerFile, ChartsAreKeptAsPictures) {
    // One object answers for both writers: the viewer file asks for a file name, the rich text for
    // the PNG bytes. No chart file is written to the folder.
    struct Charts : exportw::ViewerFilePictures, exportw::RtfPictures {
        std::optional<std::string> chartFile(const KzChartRecord&, int number) override {
            return "p Chart " + std::to_string(number) + ".png";
        }
        std::optional<std::string> pngOf(const KzChartRecord&) override { return std::string("\x89PNG-chart"); }
    } charts;
    test::TempDir dir;
    const std::string list = (dir / "p.ini").string();
    KzFontFace arial{};
    std::snprintf(arial.face, sizeof arial.face, "Arial");
    KzChartRecord chart{};
    chart.y = 1440;
    chart.width = 200;
    chart.height = 720;
    // Both passes name the same image list, so the count of 2 at the end also shows that the
    // rich-text pass added nothing to it.
    for (const bool rtf : {false, true}) {
        KzPageContext ctx{};
        ctx.fonts = &arial;
        ctx.fontCount = 1;
        ctx.pageLength = 7920;
        ctx.imageListFile = list.c_str();
        const auto target = dir / (rtf ? "p.rtf" : "p.pdi");
        ctx.outputFd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        std::unique_ptr<exportw::ExportPageOutput> out;
        if (rtf)
            out = std::make_unique<exportw::RtfPageOutput>(ctx, nullptr, charts);
        else
            out = std::make_unique<exportw::ViewerFileOutput>(ctx, nullptr, charts);
        ASSERT_EQ(out->startExport(KzExportPage{}, "", ""), 0);
        ASSERT_TRUE(out->startPage(720, true));
        EXPECT_TRUE(out->chart(chart));
        // The same record again must count as a new chart: the writer passes number 2, which gives
        // "p Chart 2.png".
        EXPECT_TRUE(out->chart(chart));
        out->endPage(true);
        out->endOutput(0);
        ASSERT_TRUE(out->outputGood());
        const std::string written = test::readFile(target);
        if (rtf) {
            std::size_t frames = 0;
            // Each find starts one past the last match, so every embedded picture is counted once.
            for (std::size_t at = 0; (at = written.find("\\pngblip", at)) != std::string::npos; ++at) ++frames;
            EXPECT_EQ(frames, 2u) << written;
        } else {
            EXPECT_NE(written.find("p Chart 1.png"), std::string::npos);
            EXPECT_NE(written.find("p Chart 2.png"), std::string::npos);
        }
    }
    EXPECT_EQ(ImageList(list).count(), 2);
}

}  // namespace
}  // namespace kz
