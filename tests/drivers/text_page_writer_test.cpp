// The text export's lines: columns from positions at the report's pitch,
// right-aligned and centred runs, kept blanks, the DOS character set and
// one break per band.
#include <gtest/gtest.h>

#include <functional>

#include "drivers/writers/text_page_writer.h"
#include "run/page_record.h"
#include "tests/support/test_support.h"

namespace kz::exportw {
namespace {

std::string lineData(const std::function<void(run::LineWriter&)>& build) {
    char buf[512];
    run::LineWriter w(buf, sizeof buf);
    build(w);
    return std::string(w.data(), w.size());
}

std::string render(TextPageOptions options, const std::vector<std::string>& lines, bool bandEnd = false) {
    test::TempDir dir;
    OutputSink sink;
    EXPECT_TRUE(sink.open(dir / "t.txt"));
    TextPageWriter w(sink, options);
    for (const auto& l : lines) {
        w.openLine();
        EXPECT_TRUE(w.copyCell(l));
        w.closeLine();
    }
    if (bandEnd) w.bandDone();
    EXPECT_TRUE(sink.close());
    return test::readFile(dir / "t.txt");
}

TEST(TextPageWriter, ColumnsAlignmentAndBlanks) {
    const std::string line = lineData([](run::LineWriter& w) {
        w.font(0, 0, 100);
        w.text("Name\xB7here");  // a kept blank
        w.position(96);          // one inch: column 10 at 10 characters per inch
        w.rightAligned();
        w.text("12.50");
        w.rightEnd(192);  // ends at column 20
        w.centred();
        w.text("mid");
        w.centreEnd(288);  // centred on column 30
        w.position(336);
        w.centreIn(96);  // ten columns from 35
        w.text("ab");
        w.centreInEnd();
    });
    EXPECT_EQ(render({10, 183, false, false}, {line}), "Name here      12.50         mid       ab\r\n");
    EXPECT_EQ(render({12, 183, false, false}, {lineData([](run::LineWriter& w) {
                         w.position(96);
                         w.text("x");
                     })}),
              std::string(12, ' ') + "x\r\n");
}

TEST(TextPageWriter, DosCharacterSetAndOneBreakPerBand) {
    const std::string a = lineData([](run::LineWriter& w) { w.text("\xE9t\xE9"); });
    const std::string b = lineData([](run::LineWriter& w) { w.text("b"); });
    EXPECT_EQ(render({10, 250, true, false}, {a}), "\x82t\x82\r\n");
    // The DOS blank is 250 of the OEM set: the kept blank 183 becomes it
    // there and prints as a space, while the letter 250 of the ANSI set
    // (u acute) is another character and keeps its place.
    const std::string blanks = lineData([](run::LineWriter& w) {
        w.text(
            "a\xB7"
            "b a\xFA"
            "b");
    });
    EXPECT_EQ(render({10, 250, true, false}, {blanks}),
              "a b a\xA3"
              "b\r\n");
    EXPECT_EQ(render({10, 183, false, true}, {a, b}, true), "\xE9t\xE9 b\r\n");
}

TEST(TextPageWriter, MalformedLineDataIsRefused) {
    test::TempDir dir;
    OutputSink sink;
    ASSERT_TRUE(sink.open(dir / "t.txt"));
    TextPageWriter w(sink, {});
    w.openLine();
    EXPECT_FALSE(w.copyCell(std::string("ok\x1B\x63", 4)));
}

}  // namespace
}  // namespace kz::exportw
